/*
 * A grid of buttons for the phonem table. Pressing a button previews its phonem on the processor
 * and inserts it into the editor's script. Three switches choose whether example words show,
 * whether rows past the first 40 are listed, and alphabetical order. The buttons are created once,
 * one per table row. refreshButtons reassigns texts and state handlers to the rows visible in the
 * current view and hides the rest. A press sends a note-on and records the button; a note-off goes
 * out only for a recorded button. The destructor releases held buttons before it clears the
 * handlers.
 */
#include "editor/PhonemKeyboard.h"

#include "editor/VEKEditor.h"
#include "processor/VekAudioProcessor.h"

#include <algorithm>

namespace
{
constexpr int numColumns = 7;
constexpr int numBaseRows = 40;  // the German rows come first in the table
const juce::Colour background (0xff323e44);

juce::String utf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.c_str());
}

juce::String buttonText (const PhonemEntry& row, bool showExamples)
{
    auto text = utf8 (row.scriptName);

    if (showExamples && ! row.example.empty())
        text << " (" << utf8 (row.example) << ")";

    return text;
}

std::unique_ptr<PhonemEvent> previewEvent (const PhonemEntry& row, bool noteOn)
{
    auto event = std::make_unique<PhonemEvent>();
    event->isNoteOn = noteOn;
    event->note = row.note;
    event->velocity = noteOn ? 1.0f : 0.0f;
    // Only a note-on carries the table row; a note-off has a null entry and zero velocity.
    event->entry = noteOn ? &row : nullptr;
    event->name = row.scriptName;
    return event;
}

/** The keyboard is played with the mouse while the script is typed: a click on it leaves the
    keyboard focus where it was, so the next keys still reach the script. Tab still reaches it. */
void keepFocusInScriptOnClick (juce::Button& button)
{
    button.setMouseClickGrabsKeyboardFocus (false);
}
} // namespace

PhonemKeyboard::PhonemKeyboard (VekAudioProcessor& p, VEKEditor& e)
    : processor (&p), editor (&e)
{
    alphabetGroup = std::make_unique<juce::GroupComponent> ("new group", juce::translate ("Phonem Alphabet"));
    addAndMakeVisible (alphabetGroup.get());
    alphabetGroup->setBounds (0, 0, 688, 280);

    const auto makeSwitch = [this] (const juce::String& text, juce::Rectangle<int> bounds)
    {
        auto toggle = std::make_unique<juce::ToggleButton> ("new toggle button");
        addAndMakeVisible (toggle.get());
        toggle->setButtonText (juce::translate (text));
        toggle->addListener (this);
        // All three switches start on, so the sizing below counts every row of the table.
        toggle->setToggleState (true, juce::dontSendNotification);
        keepFocusInScriptOnClick (*toggle);
        toggle->setBounds (bounds);
        return toggle;
    };

    showExamplesToggle  = makeSwitch ("Beispiele",        { 583, 242, 96, 24 });
    usPhonemsToggle     = makeSwitch ("amerik. Phoneme",  { 435, 242, 152, 24 });
    phonemsSortedToggle = makeSwitch ("alphab. sortiert", { 297, 242, 130, 24 });

    setSize (688, 288);

    // The grid is sized once, for every row of the table; later views only hide cells.
    const auto numButtons = static_cast<int> (visiblePhonems().size());
    const auto columnWidth = (getWidth() - 20) / numColumns;
    // For example, at 688 x 288 with 70 buttons: column width 668 / 7 = 95 and row height 248 / 11
    // = 22.
    const auto rowHeight = (getHeight() - 40) / (numButtons / numColumns + 1);

    for (int i = 0; i < numButtons; ++i)
    {
        auto button = std::make_unique<juce::TextButton> ("Button" + juce::String (i));
        addAndMakeVisible (button.get());
        button->addListener (this);
        button->setColour (juce::TextButton::buttonColourId, juce::Colours::white);
        button->setColour (juce::TextButton::textColourOffId, juce::Colours::black);
        button->setExplicitFocusOrder (i + 100);
        // Held from mouse-down, so the note-off follows the release even when dragged off.
        button->setTriggeredOnMouseDown (true);
        keepFocusInScriptOnClick (*button);
        button->setBounds ((i % numColumns) * columnWidth + 12, (i / numColumns) * rowHeight + 22,
                           columnWidth - 4, rowHeight - 4);
        buttons.push_back (std::move (button));
    }

    refreshButtons();
}

PhonemKeyboard::~PhonemKeyboard()
{
    // A button held while the window closes ends its preview note as its release would;
    // after that nothing may reach the processor's queue while the buttons go.
    for (auto* held : std::vector<juce::Button*> (pressedButtons.begin(), pressedButtons.end()))
        held->setState (juce::Button::buttonNormal);

    for (auto& button : buttons)
        button->onStateChange = nullptr;

    alphabetGroup.reset();
    showExamplesToggle.reset();
    usPhonemsToggle.reset();
    phonemsSortedToggle.reset();
    buttons.clear();
}

void PhonemKeyboard::paint (juce::Graphics& g)
{
    g.fillAll (background);
}

void PhonemKeyboard::resized() {}

void PhonemKeyboard::buttonClicked (juce::Button* button)
{
    if (button == showExamplesToggle.get() || button == usPhonemsToggle.get() || button == phonemsSortedToggle.get())
        refreshButtons();
}

std::vector<const PhonemEntry*> PhonemKeyboard::visiblePhonems() const
{
    const auto& entries = getPhonemTable().entries;
    std::vector<const PhonemEntry*> rows;
    rows.reserve (entries.size());

    for (const auto& row : entries)
        rows.push_back (&row);

    if (! usPhonemsToggle->getToggleState())
        rows.resize (numBaseRows);

    if (phonemsSortedToggle->getToggleState())
        std::sort (rows.begin(), rows.end(),
                   [] (const PhonemEntry* a, const PhonemEntry* b) { return a->scriptName < b->scriptName; });

    return rows;
}

void PhonemKeyboard::refreshButtons()
{
    const auto rows = visiblePhonems();
    const auto showExamples = showExamplesToggle->getToggleState();

    for (size_t i = 0; i < buttons.size(); ++i)
    {
        auto* button = buttons[i].get();

        if (i < rows.size())
        {
            const auto* row = rows[i];
            button->setVisible (true);
            button->setButtonText (buttonText (*row, showExamples));
            // Handlers are reassigned on every refresh, so a button previews the row it shows now.
            button->onStateChange = [this, button, row] { handleButtonState (*button, *row); };
        }
        else
        {
            button->setButtonText ({});
            button->setVisible (false);
        }
    }

    repaint();
}

void PhonemKeyboard::handleButtonState (juce::Button& button, const PhonemEntry& phonem)
{
    // Only the down state previews and inserts. Any other state sends a note-off, and only for a
    // button recorded as pressed, so a hover change sends no stray note-off.
    if (button.getState() == juce::Button::buttonDown)
    {
        processor->enqueuePreviewEvent (previewEvent (phonem, true));
        pressedButtons.insert (&button);
        // The preview is queued whether or not insertPhonem actually inserts, since insertPhonem
        // returns early while the MIDI input switch is off.
        editor->insertPhonem (phonem);
    }
    else if (pressedButtons.count (&button) > 0)
    {
        processor->enqueuePreviewEvent (previewEvent (phonem, false));
        pressedButtons.erase (&button);
    }
}
