#include "processor/VekAudioProcessor.h"

#include "phonemes/MarkerLength.h"
#include "phonemes/ScriptCompiler.h"

void VekAudioProcessor::compileRestoredScript()
{
    // Script, marker length and switches of one restore, even with another one on its way.
    const juce::ScopedLock lock (stateLock);

    // A switch is on from half way up, as its toggle in the window is.
    const auto on = [this] (const char* parameterId) { return parameters.getParameter (parameterId)->getValue() >= 0.5f; };

    juce::String error;
    setMidiSequence (compileScript (getScript(), markerLengthForIndex (getMarkerDuration()),
                                    on ("vek_enable_backwards_"),
                                    on ("vek_stutter1_"),
                                    on ("vek_stutter2_"),
                                    on ("vek_enable_vocals_"),
                                    on ("vek_enable_plosives_"),
                                    on ("vek_enable_nasales_"),
                                    on ("vek_enable_fricatives_"),
                                    on ("vek_enable_liquides_"),
                                    error));
}

void VekAudioProcessor::compileRestoredScriptOnMessageThread()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        compileRestoredScript();
        return;
    }

    // The compiler's event ids belong to the message thread. Only the latest of several
    // restores waiting there is compiled, and none once the processor has gone.
    const auto restore = restoreCount.load();

    juce::MessageManager::callAsync ([processor = juce::WeakReference<VekAudioProcessor> (this), restore]
    {
        if (processor != nullptr && processor->restoreCount.load() == restore)
            processor->compileRestoredScript();
    });
}
