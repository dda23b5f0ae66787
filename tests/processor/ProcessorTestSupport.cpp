/*
 * Implements the helpers shared by the processor tests: a play head whose position is set
 * directly, converters from a MidiBuffer to plain event lists, a compile with every switch off,
 * and two fixtures. ProcessorWithTransport owns a processor prepared at the fixture's sample rate
 * with the test play head attached, and runs blocks with the transport running or stopped.
 * ReceiverFixture drives that fixture block by block and follows the notes it produces on a
 * timeline at absolute sample positions, using the count of samples sent so far.
 */
#include "ProcessorTestSupport.h"

void TestPlayHead::setRunning (int64_t timeInSamples, double sampleRate, double bpm)
{
    PositionInfo info;
    info.setIsPlaying (true);
    info.setBpm (bpm);
    info.setTimeInSamples (timeInSamples);
    // Beats are seconds times beats per second: 48000 samples at 48000 Hz and 120 bpm give 1 s × 2
    // = 2 quarter notes.
    info.setPpqPosition (static_cast<double> (timeInSamples) / sampleRate * bpm / 60.0);
    position = info;
}

void TestPlayHead::setStopped()
{
    PositionInfo info;
    info.setIsPlaying (false);
    // A stopped transport is reported at position 0 and 120 bpm.
    info.setBpm (120.0);
    info.setTimeInSamples (0);
    info.setPpqPosition (0.0);
    position = info;
}

std::vector<MidiEvent> eventsOf (const juce::MidiBuffer& midi)
{
    std::vector<MidiEvent> events;

    // Each event keeps its sample offset within the block and a copy of its raw bytes.
    for (const auto metadata : midi)
        events.push_back ({ metadata.samplePosition,
                            std::vector<uint8_t> (metadata.data, metadata.data + metadata.numBytes) });

    return events;
}

std::vector<MidiEvent> noteOnsOf (const juce::MidiBuffer& midi)
{
    auto events = eventsOf (midi);
    // Keeps the note-ons only, in their buffer order.
    events.erase (std::remove_if (events.begin(), events.end(), [] (const MidiEvent& e) { return ! e.isNoteOn(); }),
                  events.end());
    return events;
}

std::vector<int> samplesOf (const std::vector<MidiEvent>& events)
{
    std::vector<int> samples;

    for (const auto& event : events)
        samples.push_back (event.sample);

    return samples;
}

std::shared_ptr<MidiSequence> compile (const juce::String& script, double markerBeats)
{
    juce::String error;
    // All eight switches are off.
    return compileScript (script, markerBeats, false, false, false, false, false, false, false, false, error);
}

void setPlainValue (VekAudioProcessor& processor, const char* parameterId, float value)
{
    auto* parameter = processor.parameters.getParameter (parameterId);
    // setValueNotifyingHost takes a normalised value, so the plain value is first mapped into 0..1
    // by the parameter's own range.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

juce::MidiBuffer processBlock (VekAudioProcessor& processor, int numSamples, juce::MidiBuffer midi)
{
    // The audio buffer has no channels, matching a processor that declares no buses; only the MIDI
    // buffer matters.
    juce::AudioBuffer<float> audio (0, numSamples);
    processor.processBlock (audio, midi);
    // The processor writes its output into the buffer passed in, so that buffer is the result.
    return midi;
}

int noteOf (const char* scriptName)
{
    return findByName (juce::String::fromUTF8 (scriptName))->note;
}

ProcessorWithTransport::ProcessorWithTransport()
{
    // 4096 is the block size announced to prepareToPlay; the tests play blocks of 512 samples, and
    // ReceiverFixture uses the size each block gives.
    processor.prepareToPlay (sampleRate, 4096);
    processor.setPlayHead (&playHead);
}

ProcessorWithTransport::~ProcessorWithTransport()
{
    // Detaching keeps the processor from holding a pointer to the fixture's play head once the
    // fixture is gone.
    processor.setPlayHead (nullptr);
}

juce::MidiBuffer ProcessorWithTransport::playBlock (int64_t timeInSamples, int numSamples)
{
    // The play head reports a running transport at the given time before the block is processed.
    playHead.setRunning (timeInSamples, sampleRate, bpm);
    return processBlock (processor, numSamples);
}

juce::MidiBuffer ProcessorWithTransport::stoppedBlock (int numSamples)
{
    playHead.setStopped();
    return processBlock (processor, numSamples);
}

std::vector<MidiEvent> ReceiverFixture::play (const HostBlock& block)
{
    fixture.playHead.setRunning (block.timeInSamples, ProcessorWithTransport::sampleRate, block.bpm);
    const auto events = eventsOf (processBlock (fixture.processor, block.numSamples));
    follow (events);
    // samplesSent grows by each block's size, so the next block's events land after this one on
    // the timeline whatever time the play head reported.
    samplesSent += block.numSamples;
    return events;
}

void ReceiverFixture::stop()
{
    // The stopped block is 64 samples long and advances the count like any other block.
    follow (eventsOf (fixture.stoppedBlock (64)));
    samplesSent += 64;
}

void ReceiverFixture::follow (const std::vector<MidiEvent>& events)
{
    // An index loop, because the check for a release just before a strike looks at the following
    // event.
    for (size_t i = 0; i < events.size(); ++i)
    {
        const auto& e = events[i];
        // The absolute position is the samples sent before this block plus the event's offset
        // within it.
        const auto position = static_cast<double> (samplesSent + e.sample);

        // Only note-ons and note-offs reach the timeline; other messages are skipped.
        if (e.isNoteOn())
            timeline.noteOn (e.note(), position);
        else if (e.isNoteOff())
            timeline.noteOff (e.note(), position);

        // A release at velocity 0 right before a strike of its key on the same sample.
        if (e.isNoteOff() && e.bytes[2] == 0 && i + 1 < events.size() && events[i + 1].isNoteOn()
            && events[i + 1].note() == e.note() && events[i + 1].sample == e.sample)
            ++releasesBeforeAStrike;
    }
}
