#pragma once

#include "phonemes/ScriptCompiler.h"
#include "processor/VekAudioProcessor.h"
#include "support/KeyTimeline.h"

#include <cstdint>
#include <vector>

/** A transport whose position the test sets; no position at all until it is told one. */
class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override   { return position; }

    void setRunning (int64_t timeInSamples, double sampleRate, double bpm);
    void setStopped();

    juce::Optional<PositionInfo> position;
};

/** One MIDI message of an output buffer, with its sample position. */
struct MidiEvent
{
    int sample = 0;
    std::vector<uint8_t> bytes;

    bool isNoteOn() const   { return (bytes[0] & 0xf0) == 0x90; }
    bool isNoteOff() const  { return (bytes[0] & 0xf0) == 0x80; }
    int note() const        { return bytes[1]; }
};

std::vector<MidiEvent> eventsOf (const juce::MidiBuffer& midi);
std::vector<MidiEvent> noteOnsOf (const juce::MidiBuffer& midi);
std::vector<int> samplesOf (const std::vector<MidiEvent>& events);

/** Compiles with all speech-defect switches off. */
std::shared_ptr<MidiSequence> compile (const juce::String& script, double markerBeats);

/** Sets a parameter to a value of its own range, as the host would. */
void setPlainValue (VekAudioProcessor& processor, const char* parameterId, float value);

/** Calls processBlock with a buffer of numSamples samples and the given input MIDI. */
juce::MidiBuffer processBlock (VekAudioProcessor& processor, int numSamples, juce::MidiBuffer midi = {});

/** The note number of the phoneme with this script name. */
int noteOf (const char* scriptName);

/** A processor at 48 kHz with a test transport, stopped until a test starts it. */
struct ProcessorWithTransport
{
    ProcessorWithTransport();
    ~ProcessorWithTransport();

    /** Processes one block of a transport playing at 120 BPM from the given sample. */
    juce::MidiBuffer playBlock (int64_t timeInSamples, int numSamples);
    juce::MidiBuffer stoppedBlock (int numSamples);

    static constexpr double sampleRate = 48000.0;
    static constexpr double bpm = 120.0;

    VekAudioProcessor processor;
    TestPlayHead playHead;
};

/** One block of a host: where its transport stands and how fast it moves. */
struct HostBlock
{
    int64_t timeInSamples;
    int numSamples;
    double bpm;
};

/** Plays blocks and follows what a receiver that ends a note by its key hears; positions
    count the samples sent so far. */
struct ReceiverFixture
{
    /** Returns the block's MIDI. */
    std::vector<MidiEvent> play (const HostBlock& block);
    void stop();
    void follow (const std::vector<MidiEvent>& events);

    ProcessorWithTransport fixture;
    KeyTimeline timeline;
    int64_t samplesSent = 0;
    int releasesBeforeAStrike = 0;
};
