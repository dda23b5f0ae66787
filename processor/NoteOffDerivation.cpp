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

using Strikes = std::vector<const PhonemEvent*>;
constexpr auto noStrike = static_cast<size_t> (-1);

/** The note-ons to play, in time order; with joining, each one whose note repeats the
    previous kept note-on's is left out. */
Strikes strikesToPlay (const PhonemEventSet& noteOns, bool joinRepeatedNotes)
{
    Strikes strikes;
    strikes.reserve (noteOns.size());

    for (const auto& on : noteOns)
        if (! joinRepeatedNotes || strikes.empty() || on.note != strikes.back()->note)
            strikes.push_back (&on);

    return strikes;
}

/** For each strike the index of the next strike of its note, round the loop; a note
    struck once is its own next strike. */
std::vector<size_t> nextStrikesOfTheSameNote (const Strikes& strikes)
{
    std::vector<size_t> next (strikes.size());
    std::unordered_map<int32_t, size_t> laterStrike;

    for (auto i = strikes.size(); i-- > 0;)
    {
        const auto found = laterStrike.try_emplace (strikes[i]->note, i).first;
        next[i] = found->second;
        found->second = i;
    }

    // The last strike of each note was marked with itself; its next is the note's first.
    for (size_t i = 0; i < strikes.size(); ++i)
        if (next[i] == i)
            next[i] = laterStrike[strikes[i]->note];

    return next;
}

/** A note-off that goes after every event of its time. */
struct TimedNoteOff
{
    double time;
    size_t strike;
};

/** Where the note-offs go: each strike may have one released right before it, on its beat;
    the others come after all events of their time, in the order of their note-ons. */
struct NoteOffPlan
{
    std::vector<size_t> releasedBefore;
    std::vector<TimedNoteOff> inTimeOrder;
};

NoteOffPlan planNoteOffs (const Strikes& strikes, double loopLength, float factor)
{
    const auto next = nextStrikesOfTheSameNote (strikes);
    const auto gapFactor = static_cast<double> (factor);

    NoteOffPlan plan;
    plan.releasedBefore.assign (strikes.size(), noStrike);
    plan.inTimeOrder.reserve (strikes.size());

    for (size_t i = 0; i < strikes.size(); ++i)
    {
        const auto start = strikes[i]->time;
        const auto end = i + 1 < strikes.size() ? endBeforeNext (start, strikes[i + 1]->time, loopLength, gapFactor)
                                                : endOfLast (start, loopLength, gapFactor);

        const auto nextStrikeBeat = strikes[next[i]]->time + (next[i] <= i ? loopLength : 0.0);
        const auto endBeat = end.time + (end.wrapped ? loopLength : 0.0);

        // MIDI ends a note by its key: reaching the next strike, this note-off would end
        // that note instead. It releases the key right before the strike, on its beat.
        if (endBeat >= nextStrikeBeat)
            plan.releasedBefore[next[i]] = i;
        else
            plan.inTimeOrder.push_back ({ ! end.wrapped && end.time < start ? start : end.time, i });
    }

    // Stable, so that note-offs of equal time keep the order of their note-ons.
    std::stable_sort (plan.inTimeOrder.begin(), plan.inTimeOrder.end(),
                      [] (const TimedNoteOff& a, const TimedNoteOff& b) { return a.time < b.time; });
    return plan;
}
} // namespace

PhonemEventSet derivePlaybackEvents (const PhonemEventSet& noteOns, double loopLength, float factor)
{
    // With notes at least as long as the gap, a repeated note would overlap itself.
    const auto strikes = strikesToPlay (noteOns, factor >= 1.0f);
    const auto plan = planNoteOffs (strikes, loopLength, factor);

    // Both runs are sorted, so the events are merged in order and each one is appended.
    PhonemEventSet events;
    const auto append = [&events] (PhonemEvent event) { events.emplace_hint (events.end(), std::move (event)); };
    auto off = plan.inTimeOrder.begin();

    for (size_t i = 0; i < strikes.size(); ++i)
    {
        // At equal times the note-ons come first.
        for (; off != plan.inTimeOrder.end() && off->time < strikes[i]->time; ++off)
            append (noteOffFor (*strikes[off->strike], off->time));

        if (const auto released = plan.releasedBefore[i]; released != noStrike)
            append (noteOffFor (*strikes[released], strikes[i]->time));

        append (*strikes[i]);
    }

    for (; off != plan.inTimeOrder.end(); ++off)
        append (noteOffFor (*strikes[off->strike], off->time));

    return events;
}
