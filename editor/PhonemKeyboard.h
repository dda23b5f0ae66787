#pragma once

#include "phonemes/PhonemTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <unordered_set>
#include <vector>

class VekAudioProcessor;
class VEKEditor;

/** The grid of phoneme buttons below the script editor: press to hear, and to insert. */
class PhonemKeyboard : public juce::Component,
                       public juce::Button::Listener
{
public:
    PhonemKeyboard (VekAudioProcessor& processor, VEKEditor& editor);
    ~PhonemKeyboard() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    /** The rows the buttons show, in button order. */
    std::vector<const PhonemEntry*> visiblePhonems() const;

    /** Re-binds every button to the current list of visible rows. */
    void refreshButtons();

    /** Runs on every state change of a phoneme button. */
    void handleButtonState (juce::Button& button, const PhonemEntry& phonem);

private:
    std::vector<std::unique_ptr<juce::TextButton>> buttons;
    std::unordered_set<juce::Button*> pressedButtons;
    VekAudioProcessor* processor;
    VEKEditor* editor;
    std::unique_ptr<juce::GroupComponent> alphabetGroup;

public:
    // The window restores these from its settings and writes their changes back.
    std::unique_ptr<juce::ToggleButton> showExamplesToggle;
    std::unique_ptr<juce::ToggleButton> usPhonemsToggle;
    std::unique_ptr<juce::ToggleButton> phonemsSortedToggle;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhonemKeyboard)
};
