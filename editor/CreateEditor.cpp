#include "editor/VEKEditor.h"
#include "processor/VekAudioProcessor.h"

// The processor knows its window only here, so the processor code stays free of the editor.
juce::AudioProcessorEditor* VekAudioProcessor::createEditor()
{
    return new VEKEditor (*this, parameters);
}
