/*
 * Checks the opened window against a fixed layout table, its fonts and component names, and the
 * state it takes from the processor at opening. The compile tests count save triggers from the
 * fixture's log. The constructor compiles once, and each switch attached in the on position
 * compiles once more. When a valid marker length is selected, the message loop then adds one more
 * compile and one marker-length write. Other tests cover a keyboard-view switch that writes
 * without compiling, the MIDI input switch starting off, one compile per host switch change, and
 * closing, which detaches every parameter before the first widget is deleted.
 */
#include "EditorTestFixture.h"

#include <optional>

namespace
{
enum class Kind { group, label, codeEditor, keyboard, comboBox, toggle, textButton, slider };
enum class Face { none, mono, sans };

// One expected child: its kind, its shown text and its bounds in the window, plus the font family
// for labels and the maximum for sliders. Fields left at their defaults are not checked.
struct WidgetRow
{
    Kind kind;
    const char* text;
    juce::Rectangle<int> bounds;
    Face face = Face::none;
    double maximum = 0.0;
};

// Each helper fills only the fields its kind uses; the others keep their defaults.
WidgetRow label (const char* text, juce::Rectangle<int> bounds, Face face) { return { Kind::label, text, bounds, face }; }
WidgetRow slider (double maximum, juce::Rectangle<int> bounds)             { return { Kind::slider, "", bounds, Face::none, maximum }; }
WidgetRow toggle (const char* text, juce::Rectangle<int> bounds)           { return { Kind::toggle, text, bounds }; }

const std::vector<WidgetRow>& widgetTable()
{
    const auto mono = Face::mono, sans = Face::sans;

    // Rows are in child-component order: row i is compared with the window's child at index i, so
    // adding or moving a widget means moving its row too. The static vector is built once, on the
    // first call.
    static const std::vector<WidgetRow> rows {
        { Kind::group, "Phonemgeneration", { 16, 366, 688, 80 } },
        label ("Markerlänge:", { 280, 10, 112, 24 }, mono),
        label ("Liquide (l,r):", { 429, 387, 88, 24 }, sans),
        label ("Frikative (s,x):", { 288, 387, 104, 24 }, sans),
        label ("Nasale (n,m):", { 152, 387, 96, 24 }, sans),
        label ("Vokale (a,u):", { 21, 387, 91, 24 }, sans),
        { Kind::group, "Sprachfehler", { 16, 248, 688, 112 } },
        label ("Ausgabe:", { 600, 10, 96, 24 }, mono),
        label ("0", { 554, 10, 46, 24 }, mono),
        label ("Phonem Editor", { 16, 10, 150, 24 }, mono),
        label ("Taktlänge:", { 466, 10, 94, 24 }, mono),
        label ("", { 136, 10, 136, 24 }, mono),
        label ("", { 672, 10, 40, 24 }, mono),
        { Kind::codeEditor, "", { 16, 34, 680, 176 } },
        { Kind::keyboard, "", { 16, 462, 688, 288 } },
        { Kind::comboBox, "1/4", { 392, 10, 64, 24 } },
        toggle ("Stottern", { 32, 269, 96, 24 }),
        toggle ("Rückwärts", { 456, 293, 96, 24 }),
        toggle ("Plosive aus (p,t)", { 152, 269, 136, 24 }),
        toggle ("Nasale aus (n,m)", { 152, 293, 136, 24 }),
        toggle ("Vokale aus (a,u)", { 456, 269, 136, 24 }),
        label ("Allgm. Zufall:", { 592, 270, 112, 24 }, sans),
        toggle ("Stottern 2", { 32, 293, 96, 24 }),
        slider (100, { 592, 295, 104, 24 }),
        toggle ("Frikative aus (s,x)", { 298, 269, 158, 24 }),
        toggle ("Liquide aus (l,r)", { 298, 293, 126, 24 }),
        slider (100, { 104, 387, 51, 24 }),
        slider (100, { 240, 387, 51, 24 }),
        slider (100, { 384, 387, 51, 24 }),
        slider (100, { 518, 387, 51, 24 }),
        label ("Plosive (p,t):", { 565, 387, 83, 24 }, sans),
        slider (100, { 648, 387, 51, 24 }),
        toggle ("Phonem Keyboard/MIDI Eingabe", { 32, 216, 240, 24 }),
        { Kind::textButton, "Laden", { 512, 216, 80, 24 } },
        { Kind::textButton, "Speichern", { 608, 216, 80, 24 } },
        label ("Import/Export:", { 400, 216, 104, 24 }, sans),
        label ("Taktung:", { 24, 413, 72, 24 }, sans),
        label ("Staccato:", { 256, 413, 72, 25 }, sans),
        label ("Dauer (%): ", { 472, 413, 72, 24 }, sans),
        slider (110, { 544, 413, 155, 24 }),
        slider (127, { 320, 413, 152, 24 }),
        slider (16383, { 104, 413, 152, 24 }),
        label ("Vokale Zufall:", { 21, 324, 91, 24 }, sans),
        label ("Nasale Zufall:", { 152, 324, 96, 24 }, sans),
        label ("Frikative Zufall:", { 286, 324, 111, 24 }, sans),
        label ("Liquide Zufall:", { 427, 324, 104, 24 }, sans),
        label ("Plosive Zufall:", { 562, 324, 96, 24 }, sans),
        slider (100, { 648, 324, 51, 24 }),
        slider (100, { 518, 324, 51, 24 }),
        slider (100, { 384, 324, 51, 24 }),
        slider (100, { 240, 324, 51, 24 }),
        slider (100, { 104, 324, 51, 24 }) };

    return rows;
}

/** The kind of a child and the text it shows. */
std::pair<std::optional<Kind>, juce::String> describe (juce::Component& c)
{
    // The first matching cast decides. ToggleButton and TextButton are both juce::Button, so each
    // is tested by its own class. A child of no listed class gets no kind and fails the kind
    // check.
    if (auto* g = dynamic_cast<juce::GroupComponent*> (&c))        return { Kind::group, g->getText() };
    if (auto* l = dynamic_cast<juce::Label*> (&c))                 return { Kind::label, l->getText() };
    if (dynamic_cast<juce::CodeEditorComponent*> (&c) != nullptr)  return { Kind::codeEditor, {} };
    if (dynamic_cast<PhonemKeyboard*> (&c) != nullptr)             return { Kind::keyboard, {} };
    // A combo box reports the text of its current selection.
    if (auto* b = dynamic_cast<juce::ComboBox*> (&c))              return { Kind::comboBox, b->getText() };
    if (auto* t = dynamic_cast<juce::ToggleButton*> (&c))          return { Kind::toggle, t->getButtonText() };
    if (auto* t = dynamic_cast<juce::TextButton*> (&c))            return { Kind::textButton, t->getButtonText() };
    if (dynamic_cast<juce::Slider*> (&c) != nullptr)               return { Kind::slider, {} };
    return { std::nullopt, {} };
}

void expectWidgetTable (VEKEditor& editor)
{
    const auto& rows = widgetTable();
    // Asserted first, so the index loop below never reads past the window's children.
    ASSERT_EQ (editor.getNumChildComponents(), static_cast<int> (rows.size()));

    for (size_t i = 0; i < rows.size(); ++i)
    {
        auto& child = *editor.getChildComponent (static_cast<int> (i));
        const auto& row = rows[i];
        const auto [kind, text] = describe (child);
        // Failure messages count rows from 1.
        SCOPED_TRACE ("widget row " + std::to_string (i + 1));

        EXPECT_EQ (kind, row.kind);
        EXPECT_EQ (text, juce::String::fromUTF8 (row.text));
        EXPECT_EQ (child.getBounds(), row.bounds);
        EXPECT_TRUE (child.isVisible());

        // Only labels whose row names a face get the font checks; that includes the labels with
        // empty text, since their rows give mono.
        if (auto* l = dynamic_cast<juce::Label*> (&child); l != nullptr && row.face != Face::none)
        {
            // The default family names come from juce::Font, so the check holds on any platform.
            const auto expectedFace = row.face == Face::mono ? juce::Font::getDefaultMonospacedFontName()
                                                             : juce::Font::getDefaultSansSerifFontName();
            EXPECT_EQ (l->getFont().getTypefaceName(), expectedFace);
            EXPECT_EQ (l->getFont().getHeight(), 15.0f);
            EXPECT_FALSE (l->isEditable());
        }

        if (auto* s = dynamic_cast<juce::Slider*> (&child))
        {
            EXPECT_EQ (s->getMinimum(), 0.0);
            EXPECT_EQ (s->getMaximum(), row.maximum);
            // Every slider is drawn without a value box.
            EXPECT_EQ (s->getTextBoxPosition(), juce::Slider::NoTextBox);
        }
    }
}
} // namespace

TEST_F (EditorTest, WidgetsMatchTheLayoutTableAndKeepItWhenResized)
{
    openEditor();
    EXPECT_EQ (editor->getWidth(), 720);
    EXPECT_EQ (editor->getHeight(), 764);
    EXPECT_FALSE (editor->isResizable());
    expectWidgetTable (*editor);

    // Even when the window is forced to 900 by 900, every child keeps its table bounds, so the
    // layout is fixed and not scaled.
    editor->setSize (900, 900);
    expectWidgetTable (*editor);
}

TEST_F (EditorTest, CodeEditorUsesTheLabelFontAtHeight18)
{
    openEditor();
    const auto font = editor->codeEditor->getFont();
    EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
    EXPECT_EQ (font.getHeight(), 18.0f);
    EXPECT_EQ (editor->codeEditor->getName(), "CodeEditor");
    EXPECT_EQ (editor->lengthLabel->getName(), "NumPhonemCountLabel");
    EXPECT_EQ (editor->midiOutLabel->getName(), "MidiOutLabel");
}

TEST_F (EditorTest, DefaultOpeningCompilesOnceAndOnceMoreFromTheMessageLoop)
{
    openEditor();

    // With nothing stored, the window opens with empty text, the box on "1/4", a length of "0" and
    // an empty status.
    EXPECT_EQ (editor->document.getAllContent(), juce::String());
    EXPECT_EQ (editor->markerLengthBox->getText(), "1/4");
    EXPECT_EQ (editor->lengthLabel->getText(), "0");
    EXPECT_EQ (editor->statusLabel->getText(), juce::String());

    for (auto* toggle : { editor->stutter1Toggle.get(), editor->stutter2Toggle.get(), editor->backwardsToggle.get(),
                          editor->plosiveOffToggle.get(), editor->nasalOffToggle.get(), editor->vocalOffToggle.get(),
                          editor->frikativeOffToggle.get(), editor->liquideOffToggle.get(), editor->midiInputToggle.get() })
        EXPECT_FALSE (toggle->getToggleState()) << toggle->getButtonText();

    // The keyboard view defaults: examples off, sorted on, US on.
    EXPECT_FALSE (editor->keyboard->showExamplesToggle->getToggleState());
    EXPECT_TRUE (editor->keyboard->phonemsSortedToggle->getToggleState());
    EXPECT_TRUE (editor->keyboard->usPhonemsToggle->getToggleState());

    // Only the constructor's own compile so far, and nothing written back.
    EXPECT_EQ (saves.count(), 1u);
    // Before the message loop runs, only the constructor has compiled and the marker length has
    // not been written.
    EXPECT_EQ (stateWrites.count ("vek_marker_duration"), 0);
    ASSERT_NE (std::atomic_load (&processor.midiSequence), nullptr);

    pump();

    // The message loop brings a second compile and one marker-length write, which stores index 2,
    // the choice that shows "1/4".
    EXPECT_EQ (saves.count(), 2u);
    EXPECT_EQ (stateWrites.count ("vek_marker_duration"), 1);
    EXPECT_EQ (processor.getMarkerDuration(), 2);
    EXPECT_EQ (processor.getScript(), juce::String());

    // The view settings are read at opening and never written back.
    for (const auto* setting : { "vek_show_examples", "vek_phonems_sorted", "vek_us_phonems" })
        EXPECT_EQ (stateWrites.count (setting), 0) << setting;
}

struct StoredMarkerCase
{
    int storedIndex;
    const char* boxText;
    // "a / a" has two markers: 0.5 is 0.25 per marker at "1/16", 8.0 is 4 per marker at "1", and
    // 2.0 is 1 per marker when no choice matches.
    double loopLength;    // of "a / a", compiled by the constructor
    // Compiles counted once the message loop has run.
    size_t compilesWhenUp;
    int storedWhenUp;     // what the state holds once the window is up

    friend void PrintTo (const StoredMarkerCase& c, std::ostream* os) { *os << "stored index " << c.storedIndex; }
};

class StoredMarkerLength : public EditorTest, public ::testing::WithParamInterface<StoredMarkerCase> {};

TEST_P (StoredMarkerLength, SelectsTheStoredChoice)
{
    const auto& c = GetParam();
    processor.setScript ("a / a");
    processor.setMarkerDuration (c.storedIndex);
    // count() is the size of the script list, so clearing it drops whatever the setup calls
    // triggered and leaves only the window's compiles. The other logged lists are kept.
    saves.scripts.clear();
    stateWrites.writes.clear();

    openEditor();

    EXPECT_EQ (editor->markerLengthBox->getText(), c.boxText);
    EXPECT_EQ (editor->document.getAllContent(), "a / a");
    EXPECT_EQ (std::atomic_load (&processor.midiSequence)->length, c.loopLength);
    EXPECT_EQ (saves.count(), 1u);

    // Changed behind the window's back, so that a write-back shows.
    processor.setMarkerDuration (1);
    // With a valid choice, the pump writes the selected index back over the changed value, with
    // one more compile. With no valid choice the box stays empty, nothing is written and nothing
    // more compiles, so 1 stays.
    pump();

    EXPECT_EQ (saves.count(), c.compilesWhenUp);
    EXPECT_EQ (processor.getMarkerDuration(), c.storedWhenUp);
}

// Indexes 7 and -1 both match no choice and behave alike.
INSTANTIATE_TEST_SUITE_P (Table, StoredMarkerLength, ::testing::Values (
    StoredMarkerCase { 0, "1/16", 0.5, 2, 0 },
    StoredMarkerCase { 4, "1", 8.0, 2, 4 },
    StoredMarkerCase { 7, "", 2.0, 1, 1 },
    StoredMarkerCase { -1, "", 2.0, 1, 1 }));

TEST_F (EditorTest, SwitchesOnAtOpeningCompileWhileTheyAreAttached)
{
    processor.setScript ("a uh");
    processor.setMarkerDuration (3);  // two beats, once selected
    setParameter ("vek_stutter2_", 1.0f);
    setParameter ("vek_enable_backwards_", 1.0f);
    // Cleared so that the first logged trigger belongs to the first attachment.
    saves.scripts.clear();
    saves.sequencesBefore.clear();

    openEditor();

    // Attaching "Stottern 2", attaching "Rückwärts", then the constructor's own compile.
    ASSERT_EQ (saves.count(), 3u);
    // No sequence existed before the first compile, so the first logged previous sequence is null.
    // The next two entries are the results of the first and second compiles.
    EXPECT_EQ (saves.sequencesBefore[0], nullptr);
    const auto first = saves.sequencesBefore[1];
    const auto second = saves.sequencesBefore[2];
    const auto third = std::atomic_load (&processor.midiSequence);

    using Names = std::vector<std::string>;
    EXPECT_EQ (noteNames (*first), (Names { "a", "uh", "uh", "a" }));   // backwards still off
    // With backwards on as well, the stuttered order a uh uh a is reversed to uh a a uh.
    EXPECT_EQ (noteNames (*second), (Names { "uh", "a", "a", "uh" }));
    EXPECT_EQ (noteNames (*third), (Names { "uh", "a", "a", "uh" }));
    EXPECT_EQ (first->length, 1.0);    // no marker length chosen yet
    EXPECT_EQ (second->length, 1.0);
    // Only the constructor's compile uses index 3: one marker at two beats gives 2.0.
    EXPECT_EQ (third->length, 2.0);

    EXPECT_TRUE (editor->stutter2Toggle->getToggleState());
    EXPECT_TRUE (editor->backwardsToggle->getToggleState());

    pump();
    // The message loop adds a fourth compile with the same notes.
    EXPECT_EQ (saves.count(), 4u);
    EXPECT_EQ (noteNames (*std::atomic_load (&processor.midiSequence)), (Names { "uh", "a", "a", "uh" }));
}

TEST_F (EditorTest, KeyboardViewComesFromTheStateAndIsWrittenBackOnlyOnChange)
{
    processor.setShowExamples (true);
    processor.setPhonemsSorted (false);
    processor.setUsPhonems (false);
    // Cleared so that only writes made by the window count.
    stateWrites.writes.clear();

    openEditor();
    pump();

    EXPECT_TRUE (editor->keyboard->showExamplesToggle->getToggleState());
    EXPECT_FALSE (editor->keyboard->phonemsSortedToggle->getToggleState());
    EXPECT_FALSE (editor->keyboard->usPhonemsToggle->getToggleState());

    for (const auto* setting : { "vek_show_examples", "vek_phonems_sorted", "vek_us_phonems" })
        EXPECT_EQ (stateWrites.count (setting), 0) << setting;

    const auto compiles = saves.count();
    // A synchronous notification, so the write has happened before the checks below.
    editor->keyboard->usPhonemsToggle->setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (processor.getUsPhonems());
    // Only the changed setting is written, and only once.
    EXPECT_EQ (stateWrites.count ("vek_us_phonems"), 1);
    EXPECT_EQ (stateWrites.count ("vek_show_examples"), 0);
    EXPECT_EQ (saves.count(), compiles);   // a view switch never compiles
}

TEST_F (EditorTest, MidiInputIsOffInEveryNewWindow)
{
    openEditor();
    editor->midiInputToggle->setToggleState (true, juce::sendNotificationSync);
    editor.reset();

    // The new window's switch starts off, whatever the last window showed.
    openEditor();
    EXPECT_FALSE (editor->midiInputToggle->getToggleState());
}

class SwitchParameter : public EditorTest, public ::testing::WithParamInterface<const char*> {};

TEST_P (SwitchParameter, ChangeWhileOpenCompilesOnce)
{
    openEditor();
    pump();
    const auto before = saves.count();

    // Each change from the host side, on and then off, compiles exactly once while the window is
    // open.
    setParameter (GetParam(), 1.0f);
    EXPECT_EQ (saves.count(), before + 1);

    setParameter (GetParam(), 0.0f);
    EXPECT_EQ (saves.count(), before + 2);
}

// All eight switch parameters.
INSTANTIATE_TEST_SUITE_P (AllEight, SwitchParameter, ::testing::Values (
    "vek_stutter1_", "vek_stutter2_", "vek_enable_plosives_", "vek_enable_nasales_", "vek_enable_vocals_",
    "vek_enable_fricatives_", "vek_enable_liquides_", "vek_enable_backwards_"));

namespace
{
/** When the first widget goes, moves every attached parameter and records what still followed. */
struct FirstWidgetDeletion : juce::ComponentListener
{
    FirstWidgetDeletion (VEKEditor& e, SaveTriggerLog& s, VekAudioProcessor& p)
        : editor (e), saves (s), processor (p) {}

    // Fires when the watched widget is deleted. The parameter changes made here reach a widget, or
    // cause a compile, only if an attachment still links them.
    void componentBeingDeleted (juce::Component&) override
    {
        called = true;
        const auto before = saves.count();

        for (const auto* id : { "vek_stutter1_", "vek_stutter2_", "vek_enable_plosives_", "vek_enable_nasales_",
                                "vek_enable_vocals_", "vek_enable_fricatives_", "vek_enable_liquides_",
                                "vek_enable_backwards_" })
            processor.parameters.getParameter (id)->setValueNotifyingHost (1.0f);

        // 0.25 normalised would move the slider off its 100 if the slider were still attached.
        processor.parameters.getParameter ("vocalVolumeSlider")->setValueNotifyingHost (0.25f);

        // Any compile caused by the switch changes during closing shows in this difference.
        compilesDuringClose = saves.count() - before;
        sliderValueDuringClose = editor.vocalVolumeSlider->getValue();
        stutterToggleDuringClose = editor.stutter1Toggle->getToggleState();
    }

    VEKEditor& editor;
    SaveTriggerLog& saves;
    VekAudioProcessor& processor;
    bool called = false;
    // The start values are ones the expectations reject, so a probe that never runs or never
    // records cannot pass.
    size_t compilesDuringClose = 99;
    double sliderValueDuringClose = -1.0;
    bool stutterToggleDuringClose = true;
};
} // namespace

TEST_F (EditorTest, ClosingDetachesEveryParameterBeforeAnyWidgetGoes)
{
    openEditor();
    pump();
    // The slider starts at its default, 100.
    EXPECT_EQ (editor->vocalVolumeSlider->getValue(), 100.0);

    FirstWidgetDeletion probe (*editor, saves, processor);
    // The probe watches this group; its deletion is the moment the test takes as the first widget
    // going.
    editor->phonemGenerationGroup->addComponentListener (&probe);
    editor.reset();

    // Asserted first, so the checks below never read the probe's start values.
    ASSERT_TRUE (probe.called);
    // No compile, the slider still at 100 and the stutter toggle still off: no switch and no
    // slider was linked any more when the first widget went.
    EXPECT_EQ (probe.compilesDuringClose, 0u);
    EXPECT_EQ (probe.sliderValueDuringClose, 100.0);
    EXPECT_FALSE (probe.stutterToggleDuringClose);

    // The processor keeps the last sequence.
    EXPECT_NE (std::atomic_load (&processor.midiSequence), nullptr);
}
