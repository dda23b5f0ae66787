#include "processor/NoteOffDerivation.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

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

/** A note-off's time within the loop, and whether it fell into the next pass to get there. */
struct NoteOffTime
{
    double time;
    bool wrapped;
};

NoteOffTime endBeforeNext (double start, double next, double loopLength, double factor)
{
    const auto end = start + viaFloat ((next - start) * factor);
    return { std::fmod (end, loopLength), end >= loopLength };
}

NoteOffTime endOfLast (double start, double loopLength, double factor)
{
    const auto end = start + viaFloat ((loopLength - start) * factor);
    auto time = viaFloat (std::fmod (end, loopLength));

    // Rounding to single precision can lift a time just below the loop end onto it,
    // and no playback window ever reaches the loop end: that note would never end.
    const auto onLoopEnd = time >= loopLength;

    if (onLoopEnd)
        time = std::fmod (time, loopLength);

    return { time, end >= loopLength || onLoopEnd };
}

constexpr auto noStrike = static_cast<size_t> (-1);

/** A note-on to play; the index of the next strike of its note, round the loop (its own
    when the note is struck once); and the strike whose note-off goes right before it. */
struct Strike
{
    const PhonemEvent* noteOn;
    size_t next = noStrike;
    size_t releasedBefore = noStrike;
};

using Strikes = std::vector<Strike>;

/** The note-ons to play, in time order; with joining, each one whose note repeats the
    previous kept note-on's is left out. */
void collectStrikes (Strikes& strikes, const PhonemEventSet& noteOns, bool joinRepeatedNotes)
{
    strikes.clear();

    for (const auto& on : noteOns)
        if (! joinRepeatedNotes || strikes.empty() || on.note != strikes.back().noteOn->note)
            strikes.push_back ({ &on });
}

void linkNextStrikesOfTheSameNote (Strikes& strikes, std::unordered_map<int32_t, size_t>& laterStrike)
{
    laterStrike.clear();

    for (auto i = strikes.size(); i-- > 0;)
    {
        const auto found = laterStrike.try_emplace (strikes[i].noteOn->note, i).first;
        strikes[i].next = found->second;
        found->second = i;
    }

    // The last strike of each note was marked with itself; its next is the note's first.
    for (size_t i = 0; i < strikes.size(); ++i)
        if (strikes[i].next == i)
            strikes[i].next = laterStrike[strikes[i].noteOn->note];
}

/** A note-off that goes after every event of its time. */
struct TimedNoteOff
{
    double time;
    size_t strike;

    // At equal times in the order of their note-ons.
    bool operator< (const TimedNoteOff& other) const noexcept
    {
        return time < other.time || (! (other.time < time) && strike < other.strike);
    }
};

/** The working lists of one derivation. Not kept per thread: a thread-local object with a
    destructor would keep a host from ever unloading the module while that thread lives. */
struct Scratch
{
    Strikes strikes;
    std::unordered_map<int32_t, size_t> laterStrike;
    std::vector<TimedNoteOff> inTimeOrder;
};

/** Marks each note-off that goes right before a strike at that strike, and lists the
    others sorted by time. */
void planNoteOffs (Scratch& scratch, double loopLength, float factor)
{
    auto& strikes = scratch.strikes;
    auto& inTimeOrder = scratch.inTimeOrder;
    linkNextStrikesOfTheSameNote (strikes, scratch.laterStrike);
    const auto gapFactor = static_cast<double> (factor);
    inTimeOrder.clear();

    for (size_t i = 0; i < strikes.size(); ++i)
    {
        const auto start = strikes[i].noteOn->time;
        const auto end = i + 1 < strikes.size() ? endBeforeNext (start, strikes[i + 1].noteOn->time, loopLength, gapFactor)
                                                : endOfLast (start, loopLength, gapFactor);

        const auto next = strikes[i].next;
        const auto nextStrikeBeat = strikes[next].noteOn->time + (next <= i ? loopLength : 0.0);
        const auto endBeat = end.time + (end.wrapped ? loopLength : 0.0);

        // MIDI ends a note by its key: reaching the next strike, this note-off would end
        // that note instead. It releases the key right before the strike, on its beat.
        if (endBeat >= nextStrikeBeat)
            strikes[next].releasedBefore = i;
        else
            inTimeOrder.push_back ({ ! end.wrapped && end.time < start ? start : end.time, i });
    }

    // Mostly in order already: only the rest after the first step back needs sorting.
    const auto firstOutOfOrder = std::is_sorted_until (inTimeOrder.begin(), inTimeOrder.end());
    std::sort (firstOutOfOrder, inTimeOrder.end());
    std::inplace_merge (inTimeOrder.begin(), firstOutOfOrder, inTimeOrder.end());
}
} // namespace

PhonemEventSet derivePlaybackEvents (const PhonemEventSet& noteOns, double loopLength, float factor)
{
    Scratch scratch;
    scratch.strikes.reserve (noteOns.size());
    scratch.inTimeOrder.reserve (noteOns.size());
    const auto& strikes = scratch.strikes;
    const auto& inTimeOrder = scratch.inTimeOrder;

    // With notes at least as long as the gap, a repeated note would overlap itself.
    collectStrikes (scratch.strikes, noteOns, factor >= 1.0f);
    planNoteOffs (scratch, loopLength, factor);

    // Both runs are sorted, so the events are merged in order and each one is appended.
    PhonemEventSet events;
    const auto append = [&events] (PhonemEvent event) { events.emplace_hint (events.end(), std::move (event)); };
    auto off = inTimeOrder.begin();

    for (const auto& strike : strikes)
    {
        // At equal times the note-ons come first.
        for (; off != inTimeOrder.end() && off->time < strike.noteOn->time; ++off)
            append (noteOffFor (*strikes[off->strike].noteOn, off->time));

        if (strike.releasedBefore != noStrike)
            append (noteOffFor (*strikes[strike.releasedBefore].noteOn, strike.noteOn->time));

        append (*strike.noteOn);
    }

    for (; off != inTimeOrder.end(); ++off)
        append (noteOffFor (*strikes[off->strike].noteOn, off->time));

    return events;
}
