/*
 * Builds the plug-in window and ties it to the processor. The constructor creates the widgets and
 * loads the processor's script into the document. It then binds sliders and switches to the host
 * parameters, restores the keyboard settings and compiles once. Only after that does it hook up
 * the callbacks that write settings back. The destructor tears down attachments first, then
 * widgets.
 */
#include "editor/VEKEditor.h"

#include "processor/VekAudioProcessor.h"

namespace
{
/** Resets the pointers from left to right. */
template <typename... Pointers>
void resetInOrder (Pointers&... pointers)
{
    (pointers.reset(), ...);
}
} // namespace

VEKEditor::VEKEditor (VekAudioProcessor& p, juce::AudioProcessorValueTreeState& state)
    : juce::AudioProcessorEditor (p), processor (p), parameters (state)
{
    // Timer callbacks come on the message thread, which is busy running this constructor, so the
    // first tick can only arrive once every widget below exists.
    startTimer (33);

    lastPlaying = false;
    lastTokenIndex = 0;
    lastMarkerIndex = 0;

    createWidgets();
    setSize (720, 764);

    // Read before the script, so a restore landing between the two reads leaves the processor's
    // count ahead of seenRestores rather than counted as seen.
    seenRestores = processor.restoreCount.load();
    document.replaceAllContent (processor.getScript());

    // Each switch that is on re-compiles here, before any marker length is chosen.
    createAttachments();

    // In JUCE an id of 0 selects no item. Like the later selection, its change message is posted,
    // not sent, so it arrives after the constructor, when onChange is already set.
    markerLengthBox->setSelectedId (0, juce::sendNotificationAsync);

    // The editor takes the label's font at 18 points, keeping its style flags, horizontal scale
    // and kerning.
    auto font = phonemEditorLabel->getFont();
    font.setSizeAndStyle (18.0f, font.getStyleFlags(), font.getHorizontalScale(), font.getExtraKerningFactor());
    codeEditor->setFont (font);

    // As a keyboard focus container the code editor takes focus itself; as a key listener this
    // window hears its keys but consumes none.
    codeEditor->setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    codeEditor->setWantsKeyboardFocus (true);
    codeEditor->addKeyListener (this);

    // The change message of this selection re-compiles once more when the window is up.
    markerLengthBox->setSelectedItemIndex (processor.getMarkerDuration(), juce::sendNotificationAsync);

    restoreKeyboardView();
    updateSequence();

    // Last, so that nothing the opening itself does is written back.
    attachWriteBacks();
}

// Members are destroyed in reverse order of declaration, which would take the widgets before their
// attachments. resetInOrder, a comma fold that runs left to right, puts the attachments first and
// then the widgets in creation order.
VEKEditor::~VEKEditor()
{
    // The attachments still talk to their widgets while detaching, so they go first.
    resetInOrder (vocalVolumeAttachment, nasalVolumeAttachment, frikativeVolumeAttachment, liquideVolumeAttachment,
                  plosiveVolumeAttachment, vocalRandomAttachment, nasalRandomAttachment, frikativeRandomAttachment,
                  liquideRandomAttachment, plosiveRandomAttachment, stutter1Attachment, stutter2Attachment,
                  plosiveOffAttachment, nasalOffAttachment, vocalOffAttachment, frikativeOffAttachment,
                  liquideOffAttachment, backwardsAttachment, phonemRandomizationAttachment, taktungAttachment,
                  staccatoAttachment, phonemDurationAttachment);

    resetInOrder (phonemGenerationGroup, markerLengthCaption, liquideVolumeCaption, frikativeVolumeCaption,
                  nasalVolumeCaption, vocalVolumeCaption, speechDefectGroup, outputCaption, lengthLabel,
                  phonemEditorLabel, barLengthCaption, statusLabel, midiOutLabel, codeEditor, keyboard,
                  markerLengthBox, stutter1Toggle, backwardsToggle, plosiveOffToggle, nasalOffToggle,
                  vocalOffToggle, randomizationCaption, stutter2Toggle, phonemRandomizationSlider,
                  frikativeOffToggle, liquideOffToggle, vocalVolumeSlider, nasalVolumeSlider,
                  frikativeVolumeSlider, liquideVolumeSlider, plosiveVolumeCaption, plosiveVolumeSlider,
                  midiInputToggle, loadButton, saveButton, importExportCaption, taktungCaption, staccatoCaption,
                  durationCaption, durationSlider, staccatoSlider, taktungSlider, vocalRandomCaption,
                  nasalRandomCaption, frikativeRandomCaption, liquideRandomCaption, plosiveRandomCaption,
                  plosiveRandomSlider, liquideRandomSlider, frikativeRandomSlider, nasalRandomSlider,
                  vocalRandomSlider);
}

//==============================================================================
void VEKEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323e44));
}

// Returning false leaves the key unconsumed, so it travels on to other handlers.
bool VEKEditor::keyPressed (const juce::KeyPress&)
{
    return false;
}

// Nothing is laid out again when the window changes size.
void VEKEditor::resized() {}

bool VEKEditor::keyPressed (const juce::KeyPress&, juce::Component*)
{
    // The code editor handles every key itself.
    return false;
}

// Slider values reach the host parameters through the attachments, so this listener has nothing to
// do.
void VEKEditor::sliderValueChanged (juce::Slider*) {}

//==============================================================================
void VEKEditor::createAttachments()
{
    // Each attachment binds the widget to the parameter with that ID in the value-tree state and
    // sets the widget to the parameter's current value at once.
    const auto slider = [this] (const char* id, juce::Slider& widget)
    {
        return std::make_unique<SliderAttachment> (parameters, id, widget);
    };

    const auto button = [this] (const char* id, juce::Button& widget)
    {
        return std::make_unique<ButtonAttachment> (parameters, id, widget);
    };

    // The first ten IDs repeat their widgets' names, the rest carry a vek_ prefix; each must name
    // a parameter in the state.
    vocalVolumeAttachment         = slider ("vocalVolumeSlider", *vocalVolumeSlider);
    nasalVolumeAttachment         = slider ("nasalVolumeSlider", *nasalVolumeSlider);
    frikativeVolumeAttachment     = slider ("frikativeVolumeSlider", *frikativeVolumeSlider);
    liquideVolumeAttachment       = slider ("liquideVolumeSlider", *liquideVolumeSlider);
    plosiveVolumeAttachment       = slider ("plosiveVolumeSlider", *plosiveVolumeSlider);
    vocalRandomAttachment         = slider ("vocalRandomSlider", *vocalRandomSlider);
    nasalRandomAttachment         = slider ("nasalRandomSlider", *nasalRandomSlider);
    frikativeRandomAttachment     = slider ("frikativeRandomSlider", *frikativeRandomSlider);
    liquideRandomAttachment       = slider ("liquideRandomSlider", *liquideRandomSlider);
    plosiveRandomAttachment       = slider ("plosiveRandomSlider", *plosiveRandomSlider);
    stutter1Attachment            = button ("vek_stutter1_", *stutter1Toggle);
    stutter2Attachment            = button ("vek_stutter2_", *stutter2Toggle);
    plosiveOffAttachment          = button ("vek_enable_plosives_", *plosiveOffToggle);
    nasalOffAttachment            = button ("vek_enable_nasales_", *nasalOffToggle);
    vocalOffAttachment            = button ("vek_enable_vocals_", *vocalOffToggle);
    frikativeOffAttachment        = button ("vek_enable_fricatives_", *frikativeOffToggle);
    liquideOffAttachment          = button ("vek_enable_liquides_", *liquideOffToggle);
    backwardsAttachment           = button ("vek_enable_backwards_", *backwardsToggle);
    phonemRandomizationAttachment = slider ("vek_phonem_randomization_", *phonemRandomizationSlider);
    taktungAttachment             = slider ("vek_sample_rate_", *taktungSlider);
    staccatoAttachment            = slider ("vek_modulation_", *staccatoSlider);
    phonemDurationAttachment      = slider ("vek_phonem_duration_", *durationSlider);
}

// No notification is sent, so the processor's values are shown without being written back; the
// buttons are re-bound only after all three switches are set.
void VEKEditor::restoreKeyboardView()
{
    keyboard->showExamplesToggle->setToggleState (processor.getShowExamples(), juce::dontSendNotification);
    keyboard->phonemsSortedToggle->setToggleState (processor.getPhonemsSorted(), juce::dontSendNotification);
    keyboard->usPhonemsToggle->setToggleState (processor.getUsPhonems(), juce::dontSendNotification);
    keyboard->refreshButtons();
}

void VEKEditor::attachWriteBacks()
{
    // Stores the item index, the same kind of index the constructor took from getMarkerDuration.
    markerLengthBox->onChange = [this] { processor.setMarkerDuration (markerLengthBox->getSelectedItemIndex()); };

    // References into the buttons that own the lambdas below, so the lambdas never outlive what
    // they read.
    auto& examples = *keyboard->showExamplesToggle;
    auto& sorted = *keyboard->phonemsSortedToggle;
    auto& usPhonems = *keyboard->usPhonemsToggle;

    // onStateChange fires on hover and press as well, so the toggle state is written on each of
    // those, not only on a click.
    examples.onStateChange  = [this, &examples]  { processor.setShowExamples (examples.getToggleState()); };
    sorted.onStateChange    = [this, &sorted]    { processor.setPhonemsSorted (sorted.getToggleState()); };
    usPhonems.onStateChange = [this, &usPhonems] { processor.setUsPhonems (usPhonems.getToggleState()); };
}
