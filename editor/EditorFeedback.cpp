/*
 * Carries the script between the editor and the processor. storeScript and updateSequence push the
 * document's text and the toggle states through compileScript into the processor, the tokeniser
 * and the highlight recolouring, and the labels show the compile error and the loop length. On
 * each tick, the timer first takes any host-restored state, then inserts a phonem for an incoming
 * MIDI note and shows the sounding phonem. It moves the highlight only when the play state, the
 * word or the marker index changed. Key presses, the marker-length box and the speech-defect
 * toggles all end in updateSequence.
 */
#include "editor/VEKEditor.h"

#include "phonemes/MarkerLength.h"
#include "phonemes/ScriptCompiler.h"
#include "processor/VekAudioProcessor.h"

namespace
{
juce::String utf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.c_str());
}

/** Whole bars of four beats, then the remaining whole beats as a fraction of a bar. */
juce::String loopLengthText (double beats)
{
    // For example, 10 beats give bars = 2 (2.5 truncated) and remainder 10 % 4 = 2, so the text is
    // "2 1/2"; 7 beats give "1 3/4". Fractions of a beat are dropped.
    const auto bars = static_cast<int32_t> (beats * 0.25);
    const auto remainder = static_cast<int32_t> (beats) % 4;
    const auto text = juce::String (bars);

    if (remainder == 2)
        return text + " 1/2";

    if (remainder == 1 || remainder == 3)
        return text + " " + juce::String (remainder) + "/4";

    return text;
}
} // namespace

double VEKEditor::markerLength() const
{
    return markerLengthForIndex (markerLengthBox->getSelectedItemIndex());
}

void VEKEditor::updateSequence()
{
    // What gets compiled is exactly the text just handed to the processor, after any pending
    // restore has been taken into the document.
    const auto text = storeScript();

    juce::String error;
    const auto sequence = compileScript (text, markerLength(),
                                         backwardsToggle->getToggleState(),
                                         stutter1Toggle->getToggleState(),
                                         stutter2Toggle->getToggleState(),
                                         vocalOffToggle->getToggleState(),
                                         plosiveOffToggle->getToggleState(),
                                         nasalOffToggle->getToggleState(),
                                         frikativeOffToggle->getToggleState(),
                                         liquideOffToggle->getToggleState(),
                                         error);

    // The tokeniser must get the sequence before sequenceChanged, because the recolouring reads
    // the tokeniser's lit ranges for the new sequence.
    processor.setMidiSequence (sequence);
    tokeniser.setSequence (sequence);
    highlightRecolouring.sequenceChanged();

    statusLabel->setText (error.isEmpty() ? juce::String() : "(" + error + ")", juce::dontSendNotification);
    lengthLabel->setText (loopLengthText (sequence->length), juce::dontSendNotification);
}

juce::String VEKEditor::storeScript()
{
    // A restore lands wholly before or wholly after this: one that came in first is taken
    // (its script stored again), never overwritten by this window's old text.
    const juce::ScopedLock lock (processor.stateLock);
    takeRestoredState();

    const auto text = document.getAllContent();
    processor.setScript (text);
    return text;
}

void VEKEditor::insertPhonem (const PhonemEntry& entry)
{
    if (! midiInputToggle->getToggleState())
        return;

    const auto caret = codeEditor->getCaretPos();
    const auto line = document.getLine (caret.getLineNumber());
    const auto length = line.length();
    const auto index = caret.getIndexInLine();

    // A blank is added only where the neighbouring character is not one already, and none at a
    // line's edge. For example, a caret at index 3 of "a tx" (between t and x) gets a blank on
    // both sides.
    const auto blankAfter = index < length && line[index] != ' ';
    const auto blankBefore = index >= 1 && index <= length && line[index - 1] != ' ';

    codeEditor->insertTextAtCaret ((blankBefore ? " " : "") + utf8 (entry.scriptName) + (blankAfter ? " " : ""));
    updateSequence();
}

void VEKEditor::timerCallback()
{
    if (takeRestoredState())
        updateSequence();

    const auto note = processor.popIncomingNote();

    // Only a positive note is looked up; any other value inserts nothing, and so does a note with
    // no table row.
    if (note > 0)
        if (const auto* row = findByNote (note))
            insertPhonem (*row);

    const auto* sounding = processor.currentEntry.load();
    midiOutLabel->setText (sounding != nullptr ? utf8 (sounding->scriptName) : juce::String(), juce::dontSendNotification);

    // The marker index is the play position in marker lengths, truncated; for example, position
    // 1.3 at length 0.25 gives 5.
    const auto markerIndex = static_cast<int64_t> (processor.playPosition.load() / markerLength());
    const auto playing = processor.isPlaying.load();
    const auto tokenIndex = processor.currentToken.load();

    // When nothing changed, the tick ends here and leaves the tokeniser and the code editor
    // untouched. The last values are stored only after this check.
    if (playing == lastPlaying && tokenIndex == lastTokenIndex && static_cast<uint64_t> (markerIndex) == lastMarkerIndex)
        return;

    lastPlaying = playing;
    lastTokenIndex = tokenIndex;
    lastMarkerIndex = static_cast<uint64_t> (markerIndex);

    tokeniser.setPlaying (playing);
    tokeniser.setCurrentToken (tokenIndex);
    tokeniser.setCurrentMarker (markerIndex);

    // The tokeniser gets the new state first, because the recolouring asks it for the ranges that
    // are lit now.
    highlightRecolouring.highlightMoved (*codeEditor);
}

bool VEKEditor::keyStateChanged (bool, juce::Component*)
{
    // Runs before a key's edit reaches the document and again after it.
    updateSequence();
    // Returning false leaves the key unconsumed for other listeners.
    return false;
}

void VEKEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (box == markerLengthBox.get())
        updateSequence();
}

bool VEKEditor::isSpeechDefectToggle (const juce::Button* button) const
{
    for (const auto* toggle : { backwardsToggle.get(), stutter1Toggle.get(), stutter2Toggle.get(),
                                vocalOffToggle.get(), plosiveOffToggle.get(), nasalOffToggle.get(),
                                frikativeOffToggle.get(), liquideOffToggle.get() })
        if (button == toggle)
            return true;

    return false;
}

void VEKEditor::buttonClicked (juce::Button* button)
{
    if (isSpeechDefectToggle (button))
        updateSequence();
    else if (button == loadButton.get())
        chooseFileAndImport();
    else if (button == saveButton.get())
        chooseFileAndExport();
}
