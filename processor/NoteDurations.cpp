#include "processor/VekAudioProcessor.h"

#include <cmath>

namespace
{
/** Widens a value that the duration rules keep in single precision. */
double viaFloat (double value) noexcept
{
    return static_cast<double> (static_cast<float> (value));
}

PhonemEvent noteOffFor (const PhonemEvent& noteOn, double time)
{
    auto off = noteOn;
    off.isNoteOn = false;
    off.velocity = 1.0f;
    off.name.clear();
    off.time = time;
    return off;
}

/** Joins runs of the same note into their first note-on. */
void mergeRepeatedNotes (PhonemEventSet& events)
{
    auto lastKept = events.begin();

    for (auto it = std::next (lastKept); it != events.end();)
    {
        if (it->note == lastKept->note)
            it = events.erase (it);
        else
            lastKept = it++;
    }
}
} // namespace

std::shared_ptr<MidiSequence> VekAudioProcessor::applyPhonemDuration (std::shared_ptr<MidiSequence> sequence)
{
    return applyPhonemDuration (std::move (sequence), phonemDurationParameter->getValue());
}

std::shared_ptr<MidiSequence> VekAudioProcessor::applyPhonemDuration (std::shared_ptr<MidiSequence> sequence,
                                                                      float normalisedDuration) const
{
    if (sequence == nullptr || sequence->noteOns.empty())
        return sequence;

    auto derived = std::make_shared<MidiSequence> (*sequence);
    const auto loopLength = derived->length;
    const float factor = normalisedDuration * 1.1f;

    auto working = sequence->noteOns;

    // With notes at least as long as the gap, a repeated note would overlap itself.
    if (factor >= 1.0f && working.size() > 1)
        mergeRepeatedNotes (working);

    derived->playbackEvents = working;

    for (auto a = working.begin(), b = std::next (a); b != working.end(); ++a, ++b)
    {
        const auto gap = viaFloat ((b->time - a->time) * static_cast<double> (factor));
        derived->playbackEvents.insert (noteOffFor (*a, std::fmod (a->time + gap, loopLength)));
    }

    const auto& last = *working.rbegin();
    const auto gap = viaFloat ((loopLength - last.time) * static_cast<double> (factor));
    auto lastOff = viaFloat (std::fmod (last.time + gap, loopLength));

    // Rounding to single precision can lift a time just below the loop end onto it,
    // and no playback window ever reaches the loop end: that note would never end.
    if (lastOff >= loopLength)
        lastOff = std::fmod (lastOff, loopLength);

    derived->playbackEvents.insert (noteOffFor (last, lastOff));
    return derived;
}

void VekAudioProcessor::setMidiSequence (std::shared_ptr<MidiSequence> sequence)
{
    auto duration = phonemDurationParameter->getValue();
    auto derived = applyPhonemDuration (sequence, duration);
    std::atomic_store (&midiSequence, derived);

    // Should "Phonem Dauer" have moved meanwhile, the audio thread may already have taken
    // the new value for the previous sequence and would never derive this one again.
    for (auto now = phonemDurationParameter->getValue(); now != duration; now = phonemDurationParameter->getValue())
    {
        auto again = applyPhonemDuration (sequence, now);

        // A failed exchange means the audio thread re-derived it, with a value at least as new.
        if (! std::atomic_compare_exchange_strong (&midiSequence, &derived, again))
            break;

        derived = std::move (again);
        duration = now;
    }
}

void VekAudioProcessor::updateNoteDurations()
{
    const auto duration = phonemDurationParameter->getValue();

    if (duration == lastDuration)
        return;

    // Derived from the value just read and remembered as that value, so that a move of
    // the parameter during the derivation is picked up by the next block.
    auto played = std::atomic_load (&midiSequence);
    const auto derived = applyPhonemDuration (played, duration);

    // Unless the window handed over a newer sequence meanwhile, which then stays.
    std::atomic_compare_exchange_strong (&midiSequence, &played, derived);
    lastDuration = duration;
}
