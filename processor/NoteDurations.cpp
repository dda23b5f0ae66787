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
    if (sequence == nullptr || sequence->noteOns.empty())
        return sequence;

    auto derived = std::make_shared<MidiSequence> (*sequence);
    const auto loopLength = derived->length;
    const float factor = phonemDurationParameter->getValue() * 1.1f;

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
    derived->playbackEvents.insert (noteOffFor (last, viaFloat (std::fmod (last.time + gap, loopLength))));

    return derived;
}

void VekAudioProcessor::setMidiSequence (std::shared_ptr<MidiSequence> sequence)
{
    std::atomic_store (&midiSequence, applyPhonemDuration (std::move (sequence)));
}
