#pragma once

#include "editor/HighlightRecolouring.h"
#include "editor/PhonemKeyboard.h"
#include "editor/PhonemTokeniser.h"
#include "phonemes/PhonemTable.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <cstdint>
#include <functional>
#include <memory>

class VekAudioProcessor;

/** The plug-in's window: the script editor with its colouring, the speech-defect
    switches, the sliders of the host parameters, the script files and the phoneme
    keyboard. Every edit re-compiles the script; a 33 ms timer shows what sounds.
*/
class VEKEditor : public juce::AudioProcessorEditor,
                  public juce::KeyListener,
                  public juce::Timer,
                  public juce::ComboBox::Listener,
                  public juce::Button::Listener,
                  public juce::Slider::Listener
{
public:
    VEKEditor (VekAudioProcessor& processor, juce::AudioProcessorValueTreeState& parameters);
    ~VEKEditor() override;

    //==============================================================================
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    bool keyStateChanged (bool isKeyDown, juce::Component* originatingComponent) override;
    using juce::Component::keyStateChanged;

    void timerCallback() override;
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;

    //==============================================================================
    /** Stores the script, compiles it and hands the result to the processor and the colouring. */
    void updateSequence();

    /** The marker length in beats for the current choice of the marker-length box. */
    double markerLength() const;

    /** Inserts the phoneme's name at the caret, with blanks as separators, and re-compiles.
        Does nothing while "Phonem Keyboard/MIDI Eingabe" is off.
    */
    void insertPhonem (const PhonemEntry& entry);

    /** Takes the message that names a script file that could not be read or written. */
    using FileProblemReport = std::function<void (const juce::String& message)>;

    /** Replaces the script with the file's text and re-compiles. A file that cannot be
        read, and anything that is not a regular file, changes nothing and is reported.
    */
    void importScript (const juce::File& file, const FileProblemReport& report);

    /** Writes the script as it stands into the file, through a link into the file that
        it names; compiles and stores nothing. A write that fails, or a file that may not
        be written, is reported.
    */
    void exportScript (const juce::File& file, const FileProblemReport& report) const;

    //==============================================================================
    // Public so the phoneme keyboard and the window's tests can reach the widgets.
    juce::CodeDocument document;
    PhonemTokeniser tokeniser;

private:
    void createWidgets();
    void createAttachments();
    void attachWriteBacks();
    void restoreKeyboardView();
    bool takeRestoredState();
    juce::String storeScript();
    bool isSpeechDefectToggle (const juce::Button*) const;
    void chooseFileAndImport();
    void chooseFileAndExport();

    HighlightRecolouring highlightRecolouring { tokeniser };

    bool lastPlaying = false;
    int64_t lastTokenIndex = 0;
    uint64_t lastMarkerIndex = 0;
    uint32_t seenRestores = 0;   // the processor's restore count when this window last read its settings

    VekAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    std::unique_ptr<SliderAttachment> vocalVolumeAttachment;
    std::unique_ptr<SliderAttachment> nasalVolumeAttachment;
    std::unique_ptr<SliderAttachment> frikativeVolumeAttachment;
    std::unique_ptr<SliderAttachment> liquideVolumeAttachment;
    std::unique_ptr<SliderAttachment> plosiveVolumeAttachment;
    std::unique_ptr<SliderAttachment> vocalRandomAttachment;
    std::unique_ptr<SliderAttachment> nasalRandomAttachment;
    std::unique_ptr<SliderAttachment> frikativeRandomAttachment;
    std::unique_ptr<SliderAttachment> liquideRandomAttachment;
    std::unique_ptr<SliderAttachment> plosiveRandomAttachment;
    std::unique_ptr<ButtonAttachment> stutter1Attachment;
    std::unique_ptr<ButtonAttachment> stutter2Attachment;
    std::unique_ptr<ButtonAttachment> plosiveOffAttachment;
    std::unique_ptr<ButtonAttachment> nasalOffAttachment;
    std::unique_ptr<ButtonAttachment> vocalOffAttachment;
    std::unique_ptr<ButtonAttachment> frikativeOffAttachment;
    std::unique_ptr<ButtonAttachment> liquideOffAttachment;
    std::unique_ptr<ButtonAttachment> backwardsAttachment;
    std::unique_ptr<SliderAttachment> phonemRandomizationAttachment;
    std::unique_ptr<SliderAttachment> taktungAttachment;
    std::unique_ptr<SliderAttachment> staccatoAttachment;
    std::unique_ptr<SliderAttachment> phonemDurationAttachment;

public:
    // The widgets, in the order in which they are created and added.
    std::unique_ptr<juce::GroupComponent> phonemGenerationGroup;
    std::unique_ptr<juce::Label> markerLengthCaption;
    std::unique_ptr<juce::Label> liquideVolumeCaption;
    std::unique_ptr<juce::Label> frikativeVolumeCaption;
    std::unique_ptr<juce::Label> nasalVolumeCaption;
    std::unique_ptr<juce::Label> vocalVolumeCaption;
    std::unique_ptr<juce::GroupComponent> speechDefectGroup;
    std::unique_ptr<juce::Label> outputCaption;
    std::unique_ptr<juce::Label> lengthLabel;
    std::unique_ptr<juce::Label> phonemEditorLabel;
    std::unique_ptr<juce::Label> barLengthCaption;
    std::unique_ptr<juce::Label> statusLabel;
    std::unique_ptr<juce::Label> midiOutLabel;
    std::unique_ptr<juce::CodeEditorComponent> codeEditor;
    std::unique_ptr<PhonemKeyboard> keyboard;
    std::unique_ptr<juce::ComboBox> markerLengthBox;
    std::unique_ptr<juce::ToggleButton> stutter1Toggle;
    std::unique_ptr<juce::ToggleButton> backwardsToggle;
    std::unique_ptr<juce::ToggleButton> plosiveOffToggle;
    std::unique_ptr<juce::ToggleButton> nasalOffToggle;
    std::unique_ptr<juce::ToggleButton> vocalOffToggle;
    std::unique_ptr<juce::Label> randomizationCaption;
    std::unique_ptr<juce::ToggleButton> stutter2Toggle;
    std::unique_ptr<juce::Slider> phonemRandomizationSlider;
    std::unique_ptr<juce::ToggleButton> frikativeOffToggle;
    std::unique_ptr<juce::ToggleButton> liquideOffToggle;
    std::unique_ptr<juce::Slider> vocalVolumeSlider;
    std::unique_ptr<juce::Slider> nasalVolumeSlider;
    std::unique_ptr<juce::Slider> frikativeVolumeSlider;
    std::unique_ptr<juce::Slider> liquideVolumeSlider;
    std::unique_ptr<juce::Label> plosiveVolumeCaption;
    std::unique_ptr<juce::Slider> plosiveVolumeSlider;
    std::unique_ptr<juce::ToggleButton> midiInputToggle;
    std::unique_ptr<juce::TextButton> loadButton;
    std::unique_ptr<juce::TextButton> saveButton;
    std::unique_ptr<juce::Label> importExportCaption;
    std::unique_ptr<juce::Label> taktungCaption;
    std::unique_ptr<juce::Label> staccatoCaption;
    std::unique_ptr<juce::Label> durationCaption;
    std::unique_ptr<juce::Slider> durationSlider;
    std::unique_ptr<juce::Slider> staccatoSlider;
    std::unique_ptr<juce::Slider> taktungSlider;
    std::unique_ptr<juce::Label> vocalRandomCaption;
    std::unique_ptr<juce::Label> nasalRandomCaption;
    std::unique_ptr<juce::Label> frikativeRandomCaption;
    std::unique_ptr<juce::Label> liquideRandomCaption;
    std::unique_ptr<juce::Label> plosiveRandomCaption;
    std::unique_ptr<juce::Slider> plosiveRandomSlider;
    std::unique_ptr<juce::Slider> liquideRandomSlider;
    std::unique_ptr<juce::Slider> frikativeRandomSlider;
    std::unique_ptr<juce::Slider> nasalRandomSlider;
    std::unique_ptr<juce::Slider> vocalRandomSlider;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VEKEditor)
};
