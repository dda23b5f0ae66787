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
    playbackNotes.takeWindow (startBeat, endBeat, numSamples);
    const auto width = endBeat - startBeat;

    if (numSamples == 0 || width <= 0)
        return;

    // One sequence for the whole block, also when its window crosses the loop end.
    const auto loaded = std::atomic_load (&midiSequence);
    const auto sequence = withCurrentNoteDurations (loaded);

    if (sequence == nullptr)
        return;

    // Another sequence than the one loaded is its re-derivation, or a newer hand-over that
    // the re-derivation lost to; the hand-over's number tells them apart.
    playbackNotes.follow (midi, *sequence, sequence != loaded, startBeat, startSample);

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
        playWindow (midi, *sequence, std::max (firstSamples, 1), startSample, s, loopLength);
        playWindow (midi, *sequence, numSamples - firstSamples, startSample + firstSamples, 0.0, e);
        return;
    }

    playWindow (midi, *sequence, numSamples, startSample, s, e);
}

void VekAudioProcessor::playWindow (juce::MidiBuffer& midi, const MidiSequence& sequence, int numSamples, int startSample,
                                    double s, double e)
{
    if (numSamples == 0 || e - s <= 0)
        return;

    const auto& events = sequence.playbackEvents;

    for (auto it = firstEventAtOrAfter (events, s); it != events.end() && it->time < e; ++it)
    {
        const auto x = juce::jlimit (0.0, 1.0, (it->time - s) / (e - s));
        const auto offset = std::min (static_cast<int> (numSamples * x), numSamples - 1);
        const auto position = startSample + offset;

        if (it->isNoteOn)
            playNoteOn (midi, *it, position);
        else
            playbackNotes.release (midi, *it, position);
    }
}

void VekAudioProcessor::playNoteOn (juce::MidiBuffer& midi, const PhonemEvent& event, int position)
{
    const auto prevNote = currentNote.note;
    const auto prevVelocity = currentNote.velocity;
    currentNote = event;
    auto replaced = false;

    // Draw order matters (tests pin it): overall test, overall pick, class test, class pick.
    const auto replaceWith = [this, prevNote, &replaced] (const PhonemEntry* row)
    {
        if (row->note != prevNote)
        {
            currentNote.note = row->note;
            currentNote.entry = row;
            replaced = true;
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

    playbackNotes.strike (midi, event, currentNote.note, replaced, position);

    if (currentNote.note > 0)
    {
        currentEntry.store (currentNote.entry);
        midi.addEvent (juce::MidiMessage::noteOn (midiChannel, currentNote.note, currentNote.velocity), position);
        currentToken.store (event.tokenIndex);
    }
}
