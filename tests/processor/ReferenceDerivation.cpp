/*
 * Derives a sequence's note-offs step by step from its note-ons. The factor is the duration
 * setting times 1.1. At a factor of 1 or more, repeated strikes of one key merge. Each note then
 * ends after its start by the factor times the gap to the next note-on, or to the loop end,
 * wrapped into the loop. The chosen rule decides where a note-off that reaches its key's next
 * strike goes.
 */
#include "ReferenceDerivation.h"

#include <algorithm>
#include <cmath>

namespace
{
double viaFloat (double value)
{
    return static_cast<double> (static_cast<float> (value));
}

PhonemEvent noteOffOf (PhonemEvent event, double time)
{
    event.isNoteOn = false;
    // The copy keeps the note-on's id, note, entry and token index; velocity 1 and an empty name
    // mark the release.
    event.velocity = 1.0f;
    event.name.clear();
    event.time = time;
    return event;
}

std::vector<PhonemEvent> mergedNoteOns (const PhonemEventSet& noteOns, float factor)
{
    std::vector<PhonemEvent> working (noteOns.begin(), noteOns.end());

    // Only at a factor of at least 1, a run of note-ons on one key keeps its first: a a e becomes
    // a e.
    if (factor >= 1.0f && working.size() > 1)
    {
        std::vector<PhonemEvent> kept { working.front() };

        for (size_t i = 1; i < working.size(); ++i)
            if (working[i].note != kept.back().note)
                kept.push_back (working[i]);

        working = kept;
    }

    return working;
}

ReferenceNoteOff computeNoteOff (const std::vector<PhonemEvent>& working, size_t i, double loopLength, float factor)
{
    const auto& a = working[i];
    const auto widened = static_cast<double> (factor);
    ReferenceNoteOff off;
    off.id = a.id;
    off.noteOnTime = a.time;

    if (i + 1 < working.size())
    {
        // Example: a note at 1.0 followed by one at 1.5, with factor 1.1, ends near 1.55,
        // unwrapped.
        const auto end = a.time + viaFloat ((working[i + 1].time - a.time) * widened);
        off.time = std::fmod (end, loopLength);
        off.wrapped = end >= loopLength;
    }
    else
    {
        // The last note measures to the loop end: at 1.5 in a loop of 2 with factor 1.1 it ends
        // near 2.05, so at time 0.05, wrapped.
        const auto end = a.time + viaFloat ((loopLength - a.time) * widened);
        off.time = viaFloat (std::fmod (end, loopLength));
        off.wrapped = end >= loopLength;

        // Float rounding of the remainder can land on the loop length itself, which counts as the
        // next pass.
        if (off.time >= loopLength)
        {
            off.time = std::fmod (off.time, loopLength);
            off.wrapped = true;
        }
    }

    off.endBeat = off.time + (off.wrapped ? loopLength : 0.0);

    // The next strike of the same note, searched round the loop; a note struck once is its own.
    for (size_t step = 1; step <= working.size(); ++step)
    {
        const auto j = (i + step) % working.size();

        if (working[j].note == a.note)
        {
            // A strike at or before i lies in the next pass; a key struck once finds itself, one
            // loop later.
            off.nextStrikeBeat = working[j].time + (j <= i ? loopLength : 0.0);
            break;
        }
    }

    return off;
}

const PhonemEvent& nextStrikeOf (const std::vector<PhonemEvent>& working, size_t i)
{
    // Ends at the latest when step equals the size, which finds note i itself.
    for (size_t step = 1;; ++step)
        if (const auto& candidate = working[(i + step) % working.size()]; candidate.note == working[i].note)
            return candidate;
}
} // namespace

ReferenceDerivation deriveByReference (const MidiSequence& sequence, float normalisedDuration, NoteOffRule rule)
{
    const float factor = normalisedDuration * 1.1f;
    const auto working = mergedNoteOns (sequence.noteOns, factor);

    ReferenceDerivation result;
    result.playbackEvents.insert (working.begin(), working.end());

    for (size_t i = 0; i < working.size(); ++i)
    {
        const auto off = computeNoteOff (working, i, sequence.length, factor);
        result.noteOffs.push_back (off);

        if (rule == NoteOffRule::mayPassTheNextStrike)
        {
            result.playbackEvents.insert (noteOffOf (working[i], off.time));
        }
        else if (off.reachesNextStrike())
        {
            const auto& strike = nextStrikeOf (working, i);
            // The note-off takes the strike's time and is inserted with the strike's note-on as
            // the hint.
            const auto at = std::find_if (result.playbackEvents.begin(), result.playbackEvents.end(),
                                          [&strike] (const PhonemEvent& e) { return e.isNoteOn && e.id == strike.id; });
            result.playbackEvents.insert (at, noteOffOf (working[i], strike.time));
        }
        else
        {
            // Float rounding can put an unwrapped end before its note-on; the note-off then moves
            // onto the note-on.
            result.playbackEvents.insert (noteOffOf (working[i], off.endsBeforeItsNoteOn() ? working[i].time : off.time));
        }
    }

    return result;
}

bool sameEvents (const PhonemEventSet& a, const PhonemEventSet& b)
{
    const auto same = [] (const PhonemEvent& x, const PhonemEvent& y)
    {
        return x.isNoteOn == y.isNoteOn && x.note == y.note && x.velocity == y.velocity && x.time == y.time
            && x.tokenIndex == y.tokenIndex && x.entry == y.entry && x.name == y.name && x.id == y.id;
    };

    return std::equal (a.begin(), a.end(), b.begin(), b.end(), same);
}
