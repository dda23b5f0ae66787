/*
 * Tests the editor's phoneme keyboard through a fixture that opens the editor, finds the grid
 * buttons by their names and drives the three view switches synchronously. Previews are read by
 * draining the processor's preview queue, so each drain returns only what was queued since the
 * last one, and tests compare it against table rows with expectPreview. Some tests press buttons
 * by setting their state directly. Others first put the window on the desktop and send mouse and
 * key events through its peer, so showWindow must come before mouse, pressAt or typeText. Further
 * tests close and reopen the window, check focus and Tab order, and save a picture.
 */
#include "EditorTestFixture.h"
#include "WindowManagerAtoms.h"

namespace
{
// Splits on single spaces with no quote characters. The text goes through fromUTF8 because several
// names hold umlauts.
juce::StringArray words (const char* utf8)
{
    return juce::StringArray::fromTokens (juce::String::fromUTF8 (utf8), " ", "");
}

// 59 names, one per grid cell, in the order the sorted view shows: marker and pause first, umlauts
// last.
const auto allRowsSorted = words ("- / a a2 a3 ah b ch d e e2 eh er f g gg h h2 h3 h4 h5 i ie j k k2 l l2 l3 l4 m n ng "
                                  "o o2 oh p r r2 r3 s sch ss t th th2 u u2 uh w w2 x y ä ä2 ö öh ü üh");

// The 40 names shown without the extra rows. The unsorted case in
// ButtonTextsFollowTheThreeSwitches shows that these are the first 40 table rows.
const auto baseRowsSorted = words ("- / a ah b ch d e e2 eh er f g gg h i ie j k l m n ng o oh p r s sch ss t u uh w x "
                                   "ä ö öh ü üh");

class KeyboardTest : public EditorTest
{
public:
    // Pops until the queue hands back null, so the queue is empty afterwards. It is public because
    // the listener in PressQueuesTheNoteOnBeforeTheInsertionAndReleaseTheNoteOff calls it from
    // outside the fixture.
    std::vector<std::unique_ptr<PhonemEvent>> queuedPreviews()
    {
        std::vector<std::unique_ptr<PhonemEvent>> events;

        while (auto event = processor.previewQueue.pop())
            events.push_back (std::move (event));

        return events;
    }

protected:
    // Every test starts with a freshly opened editor. Tests that reset the editor call openEditor
    // again themselves when they need it.
    void SetUp() override
    {
        openEditor();
        stopTicks();
        pump();
    }

    PhonemKeyboard& keyboard() { return *editor->keyboard; }

    /** The phoneme buttons in grid order, found by their component names. */
    std::vector<juce::TextButton*> buttons()
    {
        std::vector<juce::TextButton*> found;

        // Names run Button0, Button1 and so on. The walk stops at the first index with no such
        // child, so it returns the cells in grid order, hidden ones included.
        for (int i = 0;; ++i)
        {
            auto* button = dynamic_cast<juce::TextButton*> (findChild (keyboard(), "Button" + juce::String (i)));

            if (button == nullptr)
                return found;

            found.push_back (button);
        }
    }

    juce::StringArray visibleTexts()
    {
        juce::StringArray texts;

        // Hidden cells are skipped, so the result lists only what the current view shows.
        for (auto* button : buttons())
            if (button->isVisible())
                texts.add (button->getButtonText());

        return texts;
    }

    // Synchronous notification lets the keyboard relayout before this returns, so callers can read
    // button texts straight away.
    void setView (bool examples, bool extraPhonems, bool sorted)
    {
        keyboard().showExamplesToggle->setToggleState (examples, juce::sendNotificationSync);
        keyboard().usPhonemsToggle->setToggleState (extraPhonems, juce::sendNotificationSync);
        keyboard().phonemsSortedToggle->setToggleState (sorted, juce::sendNotificationSync);
    }

    // Returns the first visible button with exactly this text. On a miss it records a failure but
    // still returns a button, so the calling test goes on instead of stopping.
    juce::TextButton& buttonShowing (const juce::String& text)
    {
        for (auto* button : buttons())
            if (button->isVisible() && button->getButtonText() == text)
                return *button;

        ADD_FAILURE() << "no button shows " << text;
        return *buttons().front();
    }

    /** Puts the window on the screen, so that mouse events reach it through its peer. */
    juce::ComponentPeer* showWindow()
    {
        // Without the window manager atoms there is no peer. Callers assert on nullptr and fail
        // there.
        if (! windowManagerAtomsCreated())
            return nullptr;

        // Style flags 0 give a plain peer. The pump lets the window reach the screen before events
        // are sent.
        editor->addToDesktop (0);
        editor->setVisible (true);
        pump();
        return editor->getPeer();
    }

    /** Sends one mouse event to the window, as the X server would. */
    static void mouse (juce::ComponentPeer& peer, juce::Point<float> where, juce::ModifierKeys mods)
    {
        // The peer compares the modifier keys with the previous event. An event carrying
        // leftButtonModifier after one without it is a press, and the reverse is a release.
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, mods,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               juce::Time::currentTimeMillis());
    }

    /** Moves the mouse to the point and presses its left button there. */
    static void pressAt (juce::ComponentPeer& peer, juce::Point<float> where)
    {
        // A move without buttons comes first, so the pointer enters the target before the press,
        // as a real mouse would.
        mouse (peer, where, {});
        mouse (peer, where, juce::ModifierKeys::leftButtonModifier);
    }

    juce::Point<float> inWindow (juce::Component& c, juce::Point<int> where) const
    {
        // Converts from c's coordinates into the editor's. Points outside c are allowed, such as
        // the drag target in ReleaseAfterDraggingOffTheButtonStillEndsTheNote.
        return editor->getLocalPoint (&c, where).toFloat();
    }

    juce::Point<float> centreOf (juce::Component& c) const { return inWindow (c, c.getLocalBounds().getCentre()); }

    // Looks at direct children only and matches the name exactly.
    static juce::Component* findChild (juce::Component& parent, const juce::String& name)
    {
        for (auto* child : parent.getChildren())
            if (child->getName() == name)
                return child;

        return nullptr;
    }
};

/** Checks one queued preview event against the row it should sound. */
void expectPreview (const PhonemEvent& event, const PhonemEntry& row, bool noteOn)
{
    // A note-on carries velocity 1 and a pointer to its row. A note-off carries velocity 0 and no
    // row. Both carry the row's note and script name, with time, token index and id all zero.
    EXPECT_EQ (event.isNoteOn, noteOn);
    EXPECT_EQ (event.note, row.note);
    EXPECT_EQ (event.velocity, noteOn ? 1.0f : 0.0f);
    EXPECT_EQ (event.entry, noteOn ? &row : nullptr);
    EXPECT_EQ (event.name, row.scriptName);
    EXPECT_EQ (event.time, 0.0);
    EXPECT_EQ (event.tokenIndex, 0);
    EXPECT_EQ (event.id, 0);
}
} // namespace

TEST_F (KeyboardTest, ButtonTextsFollowTheThreeSwitches)
{
    // Table order is the order in which the phoneme table lists its entries.
    juce::StringArray tableOrder;
    for (const auto& row : getPhonemTable().entries)
        tableOrder.add (juce::String::fromUTF8 (row.scriptName.c_str()));

    struct Case { bool examples, extraPhonems, sorted; juce::StringArray expected; };
    // Examples stay off here so the texts are bare names. Unsorted without extras shows the first
    // 40 table rows, matching the 40 names of baseRowsSorted.
    const Case cases[] = {
        { false, true,  true,  allRowsSorted },
        { false, false, true,  baseRowsSorted },
        { false, true,  false, tableOrder },
        { false, false, false, juce::StringArray (tableOrder.begin(), 40) },
    };

    for (const auto& c : cases)
    {
        setView (c.examples, c.extraPhonems, c.sorted);
        // On failure, the message prints the texts actually shown.
        EXPECT_EQ (visibleTexts(), c.expected) << "extra " << c.extraPhonems << " sorted " << c.sorted
                                               << ": " << visibleTexts().joinIntoString (" ");
    }
}

TEST_F (KeyboardTest, ExamplesStandBesideTheGermanRowsOnly)
{
    setView (true, true, false);
    const auto texts = visibleTexts();

    // In table order, marker and pause come first and then the German rows with their examples in
    // brackets. Index 39 is the last German row, and indexes 40 to 58 are the extra rows, shown
    // bare.
    EXPECT_EQ (texts[0], "/ (MARKER)");
    EXPECT_EQ (texts[1], "- (PAUSE)");
    EXPECT_EQ (texts[2], "uh (Ufer)");
    EXPECT_EQ (texts[3], juce::String::fromUTF8 ("üh (fÜsse)"));
    EXPECT_EQ (texts[39], "g (geiGe)");
    EXPECT_EQ (texts[40], "o2");   // the extra rows have no example
    EXPECT_EQ (texts[58], "h5");
}

TEST_F (KeyboardTest, HiddenCellsKeepTheirPlaceAndLoseTheirText)
{
    // Base rows only: 40 of the 59 cells stay in use.
    setView (false, false, true);
    const auto all = buttons();
    ASSERT_EQ (all.size(), 59u);

    for (size_t i = 0; i < all.size(); ++i)
    {
        // Cells 40 to 58 stay in the list but are hidden, and their text is cleared as well.
        EXPECT_EQ (all[i]->isVisible(), i < 40) << i;

        if (i >= 40)
        {
            EXPECT_EQ (all[i]->getButtonText(), juce::String()) << i;
        }
    }
}

TEST_F (KeyboardTest, GridIsSevenColumnsOfFixedCells)
{
    // The keyboard and its switches sit at fixed pixel positions within the window.
    EXPECT_EQ (keyboard().getBounds(), juce::Rectangle<int> (16, 462, 688, 288));
    EXPECT_EQ (keyboard().getName(), "new component");
    EXPECT_EQ (keyboard().showExamplesToggle->getBounds(), juce::Rectangle<int> (583, 242, 96, 24));
    EXPECT_EQ (keyboard().usPhonemsToggle->getBounds(), juce::Rectangle<int> (435, 242, 152, 24));
    EXPECT_EQ (keyboard().phonemsSortedToggle->getBounds(), juce::Rectangle<int> (297, 242, 130, 24));

    const auto all = buttons();
    ASSERT_EQ (all.size(), 59u);

    for (int i = 0; i < 59; ++i)
    {
        // Cell i sits in column i % 7 and row i / 7, on a 95 by 27 pitch. For example, i = 39
        // gives column 4, row 5, which is position (392, 157). The focus order runs 100 + i, which
        // gives the grid order that Tab follows.
        EXPECT_EQ (all[(size_t) i]->getBounds(), juce::Rectangle<int> ((i % 7) * 95 + 12, (i / 7) * 27 + 22, 91, 23)) << i;
        EXPECT_EQ (all[(size_t) i]->getExplicitFocusOrder(), i + 100);
    }

    // Changing the view only hides cells; nothing moves.
    setView (true, false, false);
    EXPECT_EQ (all[39]->getBounds(), juce::Rectangle<int> (4 * 95 + 12, 5 * 27 + 22, 91, 23));
}

TEST_F (KeyboardTest, PressQueuesTheNoteOnBeforeTheInsertionAndReleaseTheNoteOff)
{
    // The toggle is set without notifying its listeners.
    editor->midiInputToggle->setToggleState (true, juce::dontSendNotification);
    auto& button = buttonShowing ("uh");
    const auto& uh = *findByName ("uh");

    // What was queued when the insertion's re-compile reached the host.
    std::vector<std::unique_ptr<PhonemEvent>> queuedAtCompile;
    // The listener drains the preview queue when the save-trigger parameter changes. That shows
    // what had been queued by the time the insertion's re-compile reached the host.
    struct Probe : juce::AudioProcessorListener
    {
        Probe (KeyboardTest& t, std::vector<std::unique_ptr<PhonemEvent>>& q) : test (t), queued (q) {}
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
        {
            if (index == SaveTriggerLog::saveTriggerIndex)
                for (auto& e : test.queuedPreviews())
                    queued.push_back (std::move (e));
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        KeyboardTest& test;
        std::vector<std::unique_ptr<PhonemEvent>>& queued;
    } probe (*this, queuedAtCompile);
    processor.addListener (&probe);

    // Setting the state drives the press without any mouse. The listener is removed at once
    // because it lives on this test's stack, and later drains must not go to it.
    button.setState (juce::Button::buttonDown);
    processor.removeListener (&probe);

    // Exactly the note-on had been queued before the re-compile, and the document already holds
    // the inserted name.
    ASSERT_EQ (queuedAtCompile.size(), 1u);
    expectPreview (*queuedAtCompile[0], uh, true);
    EXPECT_EQ (editor->document.getAllContent(), "uh");

    // Going back to normal counts as the release and queues the matching note-off.
    button.setState (juce::Button::buttonNormal);
    const auto released = queuedPreviews();
    ASSERT_EQ (released.size(), 1u);
    expectPreview (*released[0], uh, false);
}

TEST_F (KeyboardTest, PreviewSoundsWhetherOrNotInsertionIsOn)
{
    // Each round clears the document first, so the content is only what this press inserted. Saves
    // grow by one only in the round with insertion on.
    for (const auto insertion : { false, true })
    {
        editor->midiInputToggle->setToggleState (insertion, juce::dontSendNotification);
        editor->document.replaceAllContent ({});
        const auto savesBefore = saves.count();

        auto& button = buttonShowing ("sch");
        button.setState (juce::Button::buttonDown);
        // Leaving buttonDown for buttonOver also ends the press, so the note-off follows.
        button.setState (juce::Button::buttonOver);

        const auto events = queuedPreviews();
        ASSERT_EQ (events.size(), 2u);
        expectPreview (*events[0], *findByName ("sch"), true);
        expectPreview (*events[1], *findByName ("sch"), false);
        EXPECT_EQ (editor->document.getAllContent(), insertion ? "sch" : "");
        EXPECT_EQ (saves.count(), savesBefore + (insertion ? 1u : 0u));
    }
}

// Without a prior buttonDown, hover and normal queue nothing.
TEST_F (KeyboardTest, StateChangesWithoutAPressQueueNothing)
{
    auto& button = buttonShowing ("a");
    button.setState (juce::Button::buttonOver);
    button.setState (juce::Button::buttonNormal);
    EXPECT_TRUE (queuedPreviews().empty());
}

TEST_F (KeyboardTest, MarkerButtonQueuesNoteZeroWhichThePlayerDrops)
{
    editor->midiInputToggle->setToggleState (true, juce::dontSendNotification);
    auto& marker = buttonShowing ("/");
    // With insertion on, the marker is typed into the script as well as queued.
    marker.setState (juce::Button::buttonDown);
    marker.setState (juce::Button::buttonNormal);
    EXPECT_EQ (editor->document.getAllContent(), "/");

    // One block is enough to play the queued marker event. The buffer has no channels because only
    // the MIDI output is checked.
    processor.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> audio (0, 64);
    juce::MidiBuffer midi;
    processor.processBlock (audio, midi);

    for (const auto metadata : midi)
        EXPECT_FALSE (metadata.getMessage().isNoteOnOrOff()) << metadata.getMessage().getDescription();

    EXPECT_EQ (processor.currentEntry.load(), nullptr);
}

TEST_F (KeyboardTest, ReleaseAfterDraggingOffTheButtonStillEndsTheNote)
{
    auto* peer = showWindow();
    ASSERT_NE (peer, nullptr);

    auto& button = buttonShowing ("m");
    // A point well above and to the left of the button, still expressed in window coordinates.
    const auto outside = inWindow (button, { -200, -150 });

    pressAt (*peer, centreOf (button));
    EXPECT_EQ (button.getState(), juce::Button::buttonDown);
    mouse (*peer, outside, juce::ModifierKeys::leftButtonModifier);
    // The event still carries the left button, so the press holds and only the note-on has been
    // queued.
    EXPECT_EQ (button.getState(), juce::Button::buttonDown);   // held from mouse-down

    auto events = queuedPreviews();
    ASSERT_EQ (events.size(), 1u);
    EXPECT_TRUE (events[0]->isNoteOn);

    // Releasing away from the button must still queue the note-off.
    mouse (*peer, outside, {});
    events = queuedPreviews();
    ASSERT_EQ (events.size(), 1u);
    expectPreview (*events[0], *findByName ("m"), false);
}

// The keyboard is played with the mouse while the script is typed: a click on it must leave
// the keyboard focus in the script, or the next keys are lost.
TEST_F (KeyboardTest, TypingAfterAClickOnTheKeyboardGoesOnInTheScript)
{
    auto* peer = showWindow();
    ASSERT_NE (peer, nullptr);
    ASSERT_TRUE (giveKeyboardFocus (*editor->codeEditor));
    editor->midiInputToggle->setToggleState (true, juce::dontSendNotification);

    const auto script = centreOf (*editor->codeEditor);
    // Clicking the script first gives it the caret and focus before the keyboard is used.
    pressAt (*peer, script);
    mouse (*peer, script, {});

    auto& i = buttonShowing ("i");
    pressAt (*peer, centreOf (i));
    // The " a" goes in while the button is still down. The expected "i a o" shows that the press
    // inserted "i" and focus stayed in the script throughout.
    typeText (*peer, " a");   // while the button is held
    mouse (*peer, centreOf (i), {});
    typeText (*peer, " o");
    EXPECT_EQ (editor->document.getAllContent(), "i a o");

    for (auto* viewSwitch : { keyboard().showExamplesToggle.get(), keyboard().usPhonemsToggle.get(),
                              keyboard().phonemsSortedToggle.get() })
    {
        SCOPED_TRACE (viewSwitch->getButtonText());
        const auto before = editor->document.getAllContent();
        const auto wasOn = viewSwitch->getToggleState();

        // Each switch is clicked through the peer and must actually flip. Then typing must still
        // append to the script.
        pressAt (*peer, centreOf (*viewSwitch));
        mouse (*peer, centreOf (*viewSwitch), {});
        ASSERT_NE (viewSwitch->getToggleState(), wasOn);

        typeText (*peer, " e");
        EXPECT_EQ (editor->document.getAllContent(), before + " e");
    }
}

// Tab still walks the buttons in grid order, then the switches from left to right. The walk
// is the one Tab takes, without the window system's focus, which other windows may hold.
TEST_F (KeyboardTest, TabWalksTheButtonsAndThenTheSwitches)
{
    // With examples off, the button texts are the bare names from allRowsSorted.
    setView (false, true, true);

    const auto textOf = [] (juce::Component* c)
    {
        const auto* button = dynamic_cast<juce::Button*> (c);
        return button != nullptr ? button->getButtonText() : "not a button: " + (c != nullptr ? c->getName() : "none");
    };

    auto expected = allRowsSorted;
    // The switches follow in on-screen order: sorted at x 297, then the extra rows at 435, then
    // examples at 583.
    expected.addArray ({ "alphab. sortiert", "amerik. Phoneme", "Beispiele" });

    auto* current = static_cast<juce::Component*> (buttons().front());
    juce::StringArray walked { textOf (current) };

    // The walk stops at null or once it is as long as the expected list, so a traverser that
    // cycles cannot loop for ever.
    while (current != nullptr && walked.size() < expected.size())
    {
        current = current->createKeyboardFocusTraverser()->getNextComponent (current);
        walked.add (textOf (current));
    }

    EXPECT_EQ (walked, expected) << walked.joinIntoString (" | ");
}

// A held button whose window closes must still queue its note-off, or the preview would sound for ever.
TEST_F (KeyboardTest, ClosingTheWindowWhileAButtonIsHeldQueuesItsNoteOffSoThePreviewEnds)
{
    auto* peer = showWindow();
    ASSERT_NE (peer, nullptr);

    auto& button = buttonShowing ("t");
    pressAt (*peer, centreOf (button));
    ASSERT_EQ (button.getState(), juce::Button::buttonDown);

    // Destroying the editor while the button is down must produce the note-on, followed by the
    // note-off once pending messages run.
    editor.reset();   // the mouse button is still down
    pump();

    const auto events = queuedPreviews();
    ASSERT_EQ (events.size(), 2u);
    expectPreview (*events[0], *findByName ("t"), true);
    expectPreview (*events[1], *findByName ("t"), false);
}

TEST_F (KeyboardTest, ClosingTheWindowWithNoButtonHeldQueuesNothing)
{
    auto* peer = showWindow();
    ASSERT_NE (peer, nullptr);

    // One button pressed and let go, one only hovered: no note is owed when the window closes.
    auto& released = buttonShowing ("t");
    pressAt (*peer, centreOf (released));
    mouse (*peer, centreOf (released), {});

    auto& hovered = buttonShowing ("a");
    mouse (*peer, centreOf (hovered), {});
    ASSERT_EQ (hovered.getState(), juce::Button::buttonOver);
    // The pressed and released button queued its note-on and note-off. Hovering queued nothing,
    // and this drain empties the queue before the close.
    EXPECT_EQ (queuedPreviews().size(), 2u);

    editor.reset();
    pump();

    EXPECT_TRUE (queuedPreviews().empty());
}

TEST_F (KeyboardTest, SwitchesSurviveClosingAndReopeningTheWindow)
{
    setView (true, false, false);
    // The switches write through to the processor, and that is where the reopened editor reads
    // them.
    EXPECT_TRUE (processor.getShowExamples());
    EXPECT_FALSE (processor.getUsPhonems());
    EXPECT_FALSE (processor.getPhonemsSorted());

    editor.reset();
    openEditor();

    EXPECT_TRUE (keyboard().showExamplesToggle->getToggleState());
    EXPECT_FALSE (keyboard().usPhonemsToggle->getToggleState());
    EXPECT_FALSE (keyboard().phonemsSortedToggle->getToggleState());
    // Reopened without the extra rows and with examples, the view shows 40 texts, starting with
    // the marker and its example.
    EXPECT_EQ (visibleTexts().size(), 40);
    EXPECT_EQ (visibleTexts()[0], "/ (MARKER)");
}

// Writes the whole window with the keyboard in its default view into the build folder.
TEST_F (KeyboardTest, WindowPictureWithDefaultKeyboard)
{
    // A snapshot of the whole window at scale 1, which the editor lays out at 720 by 764.
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    ASSERT_EQ (image.getWidth(), 720);
    ASSERT_EQ (image.getHeight(), 764);

    EXPECT_TRUE (writePicture (image, "vek_keyboard_window.png"));
    // The default view is sorted with the extra rows and without examples.
    EXPECT_EQ (visibleTexts(), allRowsSorted);
    EXPECT_FALSE (keyboard().showExamplesToggle->getToggleState());
}
