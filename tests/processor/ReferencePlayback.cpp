/*
 * Turns each block into a beat window, split in two where it crosses the loop end. Each event
 * inside a window is placed on a sample in proportion to its position. Note-ons draw random
 * replacements and apply class volumes, and they record sounding keys and replaced ids, so that
 * note-offs and stop release the keys actually struck.
 */
#include "ReferencePlayback.h"

#include <cmath>

ReferencePlayback::ReferencePlayback (const VekAudioProcessor& s, std::shared_ptr<const MidiSequence> derived)
    : settings (s), sequence (std::move (derived))
{
}

std::vector<MidiEvent> ReferencePlayback::playBlock (int64_t timeInSamples, int numSamples, double sampleRate, double bpm)
{
    out.clear();
    const auto beatsPerSecond = bpm / 60.0;
    // Samples to beats: at 48 kHz and 120 BPM a beat is 24,000 samples, so a 512-sample block from
    // 0 spans 0 to about 0.0213.
    auto s = static_cast<double> (timeInSamples) / sampleRate * beatsPerSecond;
    auto e = static_cast<double> (timeInSamples + numSamples) / sampleRate * beatsPerSecond;
    const auto width = e - s;
    const auto length = sequence->length;

    if (numSamples == 0 || width <= 0 || length == 0.0 || sequence->playbackEvents.empty())
        return out;

    // Only values past the length wrap, so a window that ends exactly at the loop end keeps that
    // as its end.
    if (s > length)  s = std::fmod (s, length);
    if (e > length)  e = std::fmod (e, length);

    if (s > e)
    {
        // The first part gets samples in proportion to the beats left before the loop end: s 1.99,
        // e 0.01 and a loop of 2 give 256 of 512.
        const auto first = static_cast<int> (numSamples * std::min ((length - s) / width, 1.0));
        playWindow (std::max (first, 1), 0, s, length);
        playWindow (numSamples - first, first, 0.0, e);
    }
    else
    {
        playWindow (numSamples, 0, s, e);
    }

    return out;
}

std::vector<MidiEvent> ReferencePlayback::stop()
{
    out.clear();

    for (const auto key : active)
        if (key > 0)
            add (juce::MidiMessage::noteOff (1, key, 0.0f), 0);

    active.clear();
    replaced.clear();
    return out;
}

void ReferencePlayback::playWindow (int numSamples, int startSample, double s, double e)
{
    if (numSamples == 0 || e - s <= 0)
        return;

    for (const auto& event : sequence->playbackEvents)
    {
        if (event.time < s || event.time >= e)
            continue;

        const auto x = juce::jlimit (0.0, 1.0, (event.time - s) / (e - s));
        // Clamped so that an event near the window end stays on the window's last sample.
        const auto sample = startSample + std::min (static_cast<int> (numSamples * x), numSamples - 1);

        if (event.isNoteOn)
            noteOn (event, sample);
        else
            noteOff (event, sample);
    }
}

void ReferencePlayback::noteOn (const PhonemEvent& event, int sample)
{
    auto note = event.note;
    auto entry = event.entry;

    const auto pick = [&] (const PhonemEntry* row)
    {
        if (row->note != previousNote)
        {
            note = row->note;
            entry = row;
            replaced[event.id] = note;
        }
    };

    // Both draws happen at every note-on, the overall one first and then its class; a pick counts
    // only when it changes the note from the previous one.
    if (static_cast<double> (settings.getPhonemRandomization()) > VekAudioProcessor::random01())
        pick (randomBasePhonem());

    const auto category = entry != nullptr ? static_cast<int> (entry->category) : 0;

    if (static_cast<double> (settings.getRandomness (category)) > VekAudioProcessor::random01())
        pick (randomPhonemInCategory (category));

    auto velocity = event.velocity * settings.getVolume (entry != nullptr ? static_cast<int> (entry->category) : 0);

    // An event named "-" repeats the previous velocity.
    if (event.name == "-")
        velocity = previousVelocity;

    previousNote = note;
    previousVelocity = velocity;

    if (note <= 0)
        return;

    // A key that is already sounding is released on the same sample, just before it is struck
    // again.
    if (! active.insert (note).second)
        add (juce::MidiMessage::noteOff (1, note, 0.0f), sample);

    add (juce::MidiMessage::noteOn (1, note, velocity), sample);
}

void ReferencePlayback::noteOff (const PhonemEvent& event, int sample)
{
    auto note = event.note;

    // A replaced note-on's id maps to the key actually struck, and the mapping is used only once.
    if (const auto found = replaced.find (event.id); found != replaced.end())
    {
        note = found->second;
        replaced.erase (found);
    }

    if (note > 0)
        add (juce::MidiMessage::noteOff (1, note, event.velocity), sample);

    active.erase (note);
}

void ReferencePlayback::add (const juce::MidiMessage& message, int sample)
{
    const auto* data = message.getRawData();
    out.push_back ({ sample, std::vector<uint8_t> (data, data + message.getRawDataSize()) });
}
