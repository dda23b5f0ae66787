#include "processor/NoteSpans.h"

#include <algorithm>

namespace
{
/** A note-on's span and its place in the events' order. */
struct Strike
{
    NoteSpan span;
    size_t order;
};

bool byIdOf (const NoteSpan& span, int32_t id) noexcept   { return span.id < id; }
} // namespace

NoteSpans::NoteSpans (const PhonemEventSet& playbackEvents)
{
    std::vector<Strike> strikes;
    size_t order = 0;

    for (const auto& event : playbackEvents)
    {
        // Until its note-off is found, a note ends where it starts: it spans nothing.
        if (event.isNoteOn)
            strikes.push_back ({ { event.id, event.note, event.time, event.time, false }, order });

        ++order;
    }

    std::stable_sort (strikes.begin(), strikes.end(), [] (const Strike& a, const Strike& b) { return a.span.id < b.span.id; });
    order = 0;

    for (const auto& event : playbackEvents)
    {
        if (! event.isNoteOn)
        {
            const auto found = std::lower_bound (strikes.begin(), strikes.end(), event.id,
                                                 [] (const Strike& s, int32_t id) { return s.span.id < id; });

            if (found != strikes.end() && found->span.id == event.id)
            {
                found->span.off = event.time;
                found->span.wraps = order < found->order;
            }
        }

        ++order;
    }

    byId.reserve (strikes.size());

    for (const auto& strike : strikes)
        byId.push_back (strike.span);

    byKey.resize (byId.size());

    for (uint32_t i = 0; i < byKey.size(); ++i)
        byKey[i] = i;

    std::sort (byKey.begin(), byKey.end(), [this] (uint32_t a, uint32_t b)
               { return byId[a].note < byId[b].note || (byId[a].note == byId[b].note && byId[a].on < byId[b].on); });
}

const NoteSpan* NoteSpans::find (int32_t id) const noexcept
{
    const auto found = std::lower_bound (byId.begin(), byId.end(), id, byIdOf);
    return found != byId.end() && found->id == id ? &*found : nullptr;
}

const NoteSpan* NoteSpans::ofKeyAcross (int32_t note, double beat) const noexcept
{
    const auto first = std::lower_bound (byKey.begin(), byKey.end(), note,
                                         [this] (uint32_t i, int32_t n) { return byId[i].note < n; });
    const auto last = std::upper_bound (first, byKey.end(), note,
                                        [this] (int32_t n, uint32_t i) { return n < byId[i].note; });

    if (first == last)
        return nullptr;

    // Notes of one key never overlap: only the last one struck before the beat, or the
    // key's last one in the loop reaching over its end, can sound across it.
    const auto after = std::lower_bound (first, last, beat, [this] (uint32_t i, double b) { return byId[i].on < b; });
    const auto& before = byId[*(after != first ? after - 1 : last - 1)];

    if (before.spans (beat))
        return &before;

    const auto& lastOfKey = byId[*(last - 1)];
    return lastOfKey.spans (beat) ? &lastOfKey : nullptr;
}
