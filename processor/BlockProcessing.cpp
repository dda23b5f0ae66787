/*
 * Produces MIDI only and leaves the audio silent. Incoming note-ons are queued for another thread,
 * then queued preview events and changed controller values are written. While the host transport
 * runs, the sequence is played for the block's beat window and its looped position stored;
 * otherwise every sounding note is ended. The sample index where the preview events stopped is
 * where the controllers start, so one block's events keep their order.
 */
#include "processor/VekAudioProcessor.h"

#include <cmath>

namespace
{
/** A transport field the host left out, or one that is no number, counts as 0. */
double finiteOrZero (const juce::Optional<double>& value)
{
    const auto v = value.orFallback (0.0);
    return std::isfinite (v) ? v : 0.0;
}
} // namespace

void VekAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto numSamples = buffer.getNumSamples();

    // An empty block has no window to play, and returning keeps numSamples - 1 in the index clamps
    // below from going negative.
    if (numSamples <= 0)
        return;

    // Read before anything is added to the buffer, so only the host's own note-ons are queued,
    // never the preview notes written next.
    forwardIncomingNotes (midi);
    const auto sample = playPreviewEvents (midi, numSamples);
    sendControllers (midi, sample, numSamples);

    // Cleared first, so a block without a play head or with a stopped transport reports not
    // playing.
    isPlaying.store (false);

    const auto* playHead = getPlayHead();
    const auto position = playHead != nullptr ? playHead->getPosition() : juce::Optional<juce::AudioPlayHead::PositionInfo>();

    if (position.hasValue() && (position->getIsPlaying() || position->getIsRecording()))
    {
        // What the host leaves out counts as 0, as VST 2 transports always reported it:
        // without a tempo the window is empty and nothing plays.
        const auto beatsPerSecond = finiteOrZero (position->getBpm()) / 60.0;

        // In double: a sample position near the end of the 64-bit range would overflow.
        const auto timeInSamples = static_cast<double> (position->getTimeInSamples().orFallback (0));
        // At 120 bpm (2 beats per second) and 48000 Hz, a 480-sample block starting at sample
        // 96000 covers beats 4.0 to 4.02.
        const auto startBeat = timeInSamples / sampleRate * beatsPerSecond;
        const auto endBeat = (timeInSamples + numSamples) / sampleRate * beatsPerSecond;

        generateMidi (midi, numSamples, 0, startBeat, endBeat);

        const auto sequence = std::atomic_load (&midiSequence);
        const auto ppq = finiteOrZero (position->getPpqPosition());
        // The host's beat folded into one pass of the loop: ppq 9.5 in a 4-beat sequence gives
        // 1.5. A zero length would make fmod give NaN, so it reports 0.
        playPosition.store (sequence != nullptr && sequence->length != 0.0 ? std::fmod (ppq, sequence->length) : 0.0);
        isPlaying.store (true);
    }
    else
    {
        allNotesOff (midi);
        playPosition.store (0.0);
    }

    const juce::ScopedNoDenormals noDenormals;

    for (int channel = 0; channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);
}

void VekAudioProcessor::forwardIncomingNotes (const juce::MidiBuffer& midi)
{
    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();

        if (message.isNoteOn())
            incomingNoteQueue.push (std::make_unique<int> (message.getNoteNumber()));
    }
}

int VekAudioProcessor::playPreviewEvents (juce::MidiBuffer& midi, int numSamples)
{
    int sample = 0;

    while (const auto event = previewQueue.pop())
    {
        if (event->note == 0)  // the marker "/" has no sound
            continue;

        if (event->isNoteOn)
        {
            midi.addEvent (juce::MidiMessage::noteOn (midiChannel, event->note, event->velocity), sample);
            currentEntry.store (event->entry);
        }
        else
        {
            midi.addEvent (juce::MidiMessage::noteOff (midiChannel, event->note, event->velocity), sample);
            currentEntry.store (nullptr);
        }

        // Each event takes the next sample so their order survives; past the block's last sample
        // the rest share that last one.
        sample = std::min (sample + 1, numSamples - 1);
    }

    return sample;
}

void VekAudioProcessor::sendControllers (juce::MidiBuffer& midi, int sample, int numSamples)
{
    const auto staccato = staccatoParameter->getValue();

    if (staccato != lastStaccato)
    {
        // Sent only when the value changed since the last block; a normalised 0.5 becomes
        // controller value 63.
        midi.addEvent (juce::MidiMessage::controllerEvent (midiChannel, 1, static_cast<int> (staccato * 127.0f)), sample);
        sample = std::min (sample + 1, numSamples - 1);
        lastStaccato = staccato;
    }

    const auto taktung = taktungParameter->getValue();

    if (taktung != lastTaktung)
    {
        // A normalised 0.5 becomes pitch wheel value 8191.
        midi.addEvent (juce::MidiMessage::pitchWheel (midiChannel, static_cast<int> (taktung * 16383.0f)), sample);
        lastTaktung = taktung;
    }
}

void VekAudioProcessor::allNotesOff (juce::MidiBuffer& midi)
{
    playbackNotes.endAll (midi);
}
