#pragma once

#include "ProcessorTestSupport.h"

#include <unordered_map>
#include <unordered_set>

/** Playback of a derived sequence as a plain reading of its rules, for a transport that runs
    straight on: the windows of the blocks, their split at the loop end, the random draws, class
    volumes and the pause's velocity, a key released before it is struck again, the note-offs of
    replaced notes and the stop. It knows nothing of jumps, re-derivations or hand-overs, so it
    shows that playback which runs straight on is not changed by what follows them.
*/
class ReferencePlayback
{
public:
    /** Reads the processor's parameters at each note-on, as the processor does. */
    ReferencePlayback (const VekAudioProcessor& settings, std::shared_ptr<const MidiSequence> derived);

    /** The note messages of one block of a transport at sampleRate and bpm. */
    std::vector<MidiEvent> playBlock (int64_t timeInSamples, int numSamples, double sampleRate, double bpm);

    /** The note-offs of a stopped block. */
    std::vector<MidiEvent> stop();

private:
    void playWindow (int numSamples, int startSample, double s, double e);
    void noteOn (const PhonemEvent& event, int sample);
    void noteOff (const PhonemEvent& event, int sample);
    void add (const juce::MidiMessage& message, int sample);

    const VekAudioProcessor& settings;
    std::shared_ptr<const MidiSequence> sequence;
    std::vector<MidiEvent> out;
    int32_t previousNote = 0;
    float previousVelocity = 0.0f;
    std::unordered_set<int> active;
    std::unordered_map<int, int> replaced;
};
