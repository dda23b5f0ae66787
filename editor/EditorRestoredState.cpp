#include "editor/VEKEditor.h"

#include "processor/VekAudioProcessor.h"

/** Takes the settings of a state that the host restored since this window last read them:
    the script, the marker length and the keyboard's view, as at opening. Writes nothing
    back. True when there was such a restore. */
bool VEKEditor::takeRestoredState()
{
    const auto restores = processor.restoreCount.load();

    if (restores == seenRestores)
        return false;

    // Counted before reading: a restore that comes in meanwhile is taken next time.
    seenRestores = restores;
    document.replaceAllContent (processor.getScript());
    markerLengthBox->setSelectedItemIndex (processor.getMarkerDuration(), juce::dontSendNotification);
    restoreKeyboardView();
    return true;
}
