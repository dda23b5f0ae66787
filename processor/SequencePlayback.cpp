#include "processor/VekAudioProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
const char* randomnessParameterId (int category)
{
    switch (category)
    {
        case 1:  return "plosiveRandomSlider";
        case 2:  return "nasalRandomSlider";
        case 3:  return "vocalRandomSlider";
        case 4:  return "frikativeRandomSlider";
        case 5:  return "liquideRandomSlider";
        default: return nullptr;
    }
}

const char* volumeParameterId (int category)
{
    switch (category)
    {
        case 1:  return "plosiveVolumeSlider";
        case 2:  return "nasalVolumeSlider";
        case 3:  return "vocalVolumeSlider";
        case 4:  return "frikativeVolumeSlider";
        case 5:  return "liquideVolumeSlider";
        default: return nullptr;
    }
}

/** The set's own search: a general lower bound over its iterators would step through
    every event before the window, in every block. */
PhonemEventSet::const_iterator firstEventAtOrAfter (const PhonemEventSet& events, double beat)
{
    PhonemEvent probe;
    probe.time = beat;
    return events.lower_bound (probe);
}

bool playsNothing (const MidiSequence& sequence)
{
    return sequence.length == 0.0 || sequence.playbackEvents.empty();
}

bool strikes (const MidiSequence& sequence, int key)
{
    return ! playsNothing (sequence) && key >= 0 && key < static_cast<int> (sequence.struckNotes.size())
        && sequence.struckNotes[static_cast<size_t> (key)];
}

int categoryOf (const PhonemEntry* entry)
{
    return entry != nullptr ? static_cast<int> (entry->category) : 0;
}
} // namespace

float VekAudioProcessor::plainValue (const char* parameterId) const
{
    return parameters.getRawParameterValue (parameterId)->load();
}

float VekAudioProcessor::getPhonemRandomization() const
{
    return plainValue ("vek_phonem_randomization_") / 100.0f;
}

float VekAudioProcessor::getRandomness (int category) const
{
    const auto* id = randomnessParameterId (category);
    return id != nullptr ? plainValue (id) / 100.0f : 1.0f;
}

float VekAudioProcessor::getVolume (int category) const
{
    const auto* id = volumeParameterId (category);
    return id != nullptr ? plainValue (id) / 100.0f : 1.0f;
}

void VekAudioProcessor::generateMidi (juce::MidiBuffer& midi, int numSamples, int startSample,
                                      double startBeat, double endBeat)
{
    const auto width = endBeat - startBeat;

    if (numSamples == 0 || width <= 0)
        return;

    const auto sequence = withCurrentNoteDurations (std::atomic_load (&midiSequence));

    if (sequence == nullptr)
        return;

    releaseKeysNotStruckBy (midi, *sequence, startSample);

    if (playsNothing (*sequence))
        return;

    const auto loopLength = sequence->length;
    auto s = startBeat;
    auto e = endBeat;

    if (s > loopLength)  s = std::fmod (s, loopLength);
    if (e > loopLength)  e = std::fmod (e, loopLength);

    if (s > e)
    {
        // The window crosses the loop end. The second part gets every remaining
        // sample, so that an event at the very start of the loop is never dropped.
        const auto frac = std::min ((loopLength - s) / width, 1.0);
        const auto firstSamples = static_cast<int> (numSamples * frac);
        // Even when the loop end falls inside the first sample, the events before it
        // still play (on that sample): a dropped note-off would leave its note hanging.
        generateMidi (midi, std::max (firstSamples, 1), startSample, s, loopLength);
        generateMidi (midi, numSamples - firstSamples, startSample + firstSamples, 0.0, e);
        return;
    }

    const auto& events = sequence->playbackEvents;

    for (auto it = firstEventAtOrAfter (events, s); it != events.end() && it->time < e; ++it)
    {
        const auto x = juce::jlimit (0.0, 1.0, (it->time - s) / (e - s));
        const auto offset = std::min (static_cast<int> (numSamples * x), numSamples - 1);
        const auto position = startSample + offset;

        if (it->isNoteOn)
            playNoteOn (midi, *it, position);
        else
            playNoteOff (midi, *it, position);
    }
}

void VekAudioProcessor::playNoteOn (juce::MidiBuffer& midi, const PhonemEvent& event, int position)
{
    const auto prevNote = currentNote.note;
    const auto prevVelocity = currentNote.velocity;
    currentNote = event;

    // Draw order matters (tests pin it): overall test, overall pick, class test, class pick.
    const auto replaceWith = [this, prevNote] (const PhonemEntry* row)
    {
        if (row->note != prevNote)
        {
            currentNote.note = row->note;
            currentNote.entry = row;
            startedNotes[currentNote.id] = row->note;
        }
    };

    if (static_cast<double> (getPhonemRandomization()) > random01())
        replaceWith (randomBasePhonem());

    const auto category = categoryOf (currentNote.entry);

    if (static_cast<double> (getRandomness (category)) > random01())
        replaceWith (randomPhonemInCategory (category));

    currentNote.velocity = currentNote.velocity * getVolume (categoryOf (currentNote.entry));

    // A pause keeps the previous note's velocity.
    if (currentNote.name == "-")
        currentNote.velocity = prevVelocity;

    if (currentNote.note > 0)
    {
        // A key still sounding (after a jump of the transport, a skipped pass, a new sequence
        // or a replacement) is released first: a receiver that stacks a voice per note-on
        // would otherwise keep one sounding past the stop.
        if (! activeNotes.insert (currentNote.note).second)
            midi.addEvent (juce::MidiMessage::noteOff (midiChannel, currentNote.note, 0.0f), position);

        currentEntry.store (currentNote.entry);
        midi.addEvent (juce::MidiMessage::noteOn (midiChannel, currentNote.note, currentNote.velocity), position);
        currentToken.store (event.tokenIndex);
    }
}

void VekAudioProcessor::playNoteOff (juce::MidiBuffer& midi, const PhonemEvent& event, int position)
{
    auto note = event.note;

    if (const auto started = startedNotes.find (event.id); started != startedNotes.end())
    {
        note = started->second;
        startedNotes.erase (started);
    }

    if (note > 0)
        midi.addEvent (juce::MidiMessage::noteOff (midiChannel, note, event.velocity), position);

    if (currentNote.note == note)
        currentEntry.store (nullptr);

    activeNotes.erase (note);
}

void VekAudioProcessor::releaseKeysNotStruckBy (juce::MidiBuffer& midi, const MidiSequence& sequence, int position)
{
    // Only once per hand-over; a sequence that plays nothing ends whatever still sounds.
    if (sequence.handOver == playedHandOver && ! playsNothing (sequence))
        return;

    playedHandOver = sequence.handOver;

    // The replaced sequence's note-offs never come: a key the new one never strikes would
    // sound until the transport stops. A key it strikes ends at its own next note-off.
    for (auto key = activeNotes.begin(); key != activeNotes.end();)
    {
        if (strikes (sequence, *key))
        {
            ++key;
            continue;
        }

        if (*key > 0)
            midi.addEvent (juce::MidiMessage::noteOff (midiChannel, *key, 0.0f), position);

        if (currentNote.note == *key)
            currentEntry.store (nullptr);

        key = activeNotes.erase (key);
    }

    // The new sequence's ids are new: no note-off of the old one's replacements will come.
    startedNotes.clear();
}
