/*
 * Creates the processor's host parameters and an initial "VEK" state tree, and supplies small
 * helpers that the window and the audio thread share: a random draw scaled into 0 to 1, a push
 * onto the preview queue, and a pop of one incoming note.
 */
#include "processor/VekAudioProcessor.h"

#include "phonemes/RandomNumber.h"
#include "processor/HostParameters.h"

VekAudioProcessor::VekAudioProcessor()
    : juce::AudioProcessor (BusesProperties()),
      parameters (*this, nullptr)
{
    const auto created = createHostParameters (parameters);
    // These four parameters are picked by their position in the returned list, so that order must
    // match createHostParameters.
    saveTriggerParameter    = created[19];
    taktungParameter        = created[20];
    staccatoParameter       = created[21];
    phonemDurationParameter = created[22];

    // The tree gets its type only once every parameter exists.
    juce::ValueTree state { juce::Identifier ("VEK") };
    addMissingParameterChildren (state);
    parameters.state = state;
}

double VekAudioProcessor::random01()
{
    return static_cast<double> (randomNumber()) / static_cast<double> (randomNumberMax);
}

void VekAudioProcessor::enqueuePreviewEvent (std::unique_ptr<PhonemEvent> event)
{
    previewQueue.push (std::move (event));
}

int VekAudioProcessor::popIncomingNote()
{
    const auto note = incomingNoteQueue.pop();
    // An empty queue gives 0.
    return note != nullptr ? *note : 0;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VekAudioProcessor();
}
