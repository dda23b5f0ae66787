/*
 * Checks the ordering rules of PhonemEventSet: events sort by time, and equal times keep the order
 * in which they were inserted. findFirstEventAtOrAfter works as a lower bound on time over that
 * order. The tests also check that value-initialised PhonemEvent and MidiSequence records start at
 * zero, and that copying a MidiSequence gives containers that are separate from the source's.
 * eventAt builds events that differ only in time and id.
 */
#include "phonemes/MidiSequence.h"
#include "phonemes/PhonemEvent.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace
{
PhonemEvent eventAt (double time, int32_t id)
{
    PhonemEvent e;
    e.isNoteOn = true;
    // The note and name come from the id only so that the events differ from one another; no test
    // reads the note.
    e.note = 36 + id;
    e.velocity = 1.0f;
    e.time = time;
    e.id = id;
    e.name = "e" + std::to_string (id);
    return e;
}

std::vector<int32_t> idsOf (const PhonemEventSet& events)
{
    std::vector<int32_t> ids;

    for (const auto& e : events)
        ids.push_back (e.id);

    return ids;
}
} // namespace

TEST (PhonemEvent, EqualTimesKeepTheirInsertionOrder)
{
    PhonemEventSet events;
    events.insert (eventAt (1.0, 1));
    events.insert (eventAt (1.0, 2));
    events.insert (eventAt (0.5, 3));
    events.insert (eventAt (1.0, 4));
    events.insert (eventAt (0.5, 5));

    // The two events at 0.5 (ids 3 and 5) come first in their insertion order, then the three at
    // 1.0 (ids 1, 2 and 4).
    EXPECT_EQ (idsOf (events), (std::vector<int32_t> { 3, 5, 1, 2, 4 }));
}

TEST (PhonemEvent, FirstEventAtOrAfterIsALowerBoundOnTime)
{
    PhonemEventSet events;

    for (const auto& e : { eventAt (0.5, 1), eventAt (1.0, 2), eventAt (1.0, 3), eventAt (2.0, 4) })
        events.insert (e);

    // The ids start at 1, so 0 is free to stand for the end of the set.
    struct Case { double beat; int expectedId; };   // 0: no event, the end of the set

    const Case cases[] = {
        { -1.0, 1 }, { 0.0, 1 }, { 0.5, 1 }, { 0.75, 2 }, { 1.0, 2 },
        { 1.5, 4 }, { 2.0, 4 }, { 2.0000001, 0 }, { 2.5, 0 },
    };

    for (const auto& c : cases)
    {
        const auto found = findFirstEventAtOrAfter (events, c.beat);

        if (c.expectedId == 0)
        {
            EXPECT_EQ (found, events.end()) << "beat " << c.beat;
            continue;
        }

        ASSERT_NE (found, events.end()) << "beat " << c.beat;
        EXPECT_EQ (found->id, c.expectedId) << "beat " << c.beat;
    }
}

TEST (PhonemEvent, FirstEventAtOrAfterInAnEmptySetIsTheEnd)
{
    const PhonemEventSet empty;
    EXPECT_EQ (findFirstEventAtOrAfter (empty, 0.0), empty.end());
    EXPECT_EQ (findFirstEventAtOrAfter (empty, 1.0), empty.end());
}

TEST (PhonemEvent, ValueInitialisedRecordsAreAllZero)
{
    const PhonemEvent e {};
    EXPECT_FALSE (e.isNoteOn);
    EXPECT_EQ (e.note, 0);
    EXPECT_EQ (e.velocity, 0.0f);
    EXPECT_EQ (e.time, 0.0);
    EXPECT_EQ (e.tokenIndex, 0);
    EXPECT_EQ (e.entry, nullptr);
    EXPECT_TRUE (e.name.empty());
    EXPECT_EQ (e.id, 0);

    const MidiSequence s {};
    EXPECT_TRUE (s.noteOns.empty());
    EXPECT_TRUE (s.playbackEvents.empty());
    EXPECT_TRUE (s.charToToken.empty());
    EXPECT_TRUE (s.charToMarker.empty());
    EXPECT_EQ (s.length, 0.0);
}

TEST (PhonemEvent, ACopiedSequenceIsIndependentOfItsSource)
{
    MidiSequence source;
    source.noteOns.insert (eventAt (0.0, 1));
    source.noteOns.insert (eventAt (0.5, 2));
    source.playbackEvents.insert (eventAt (0.25, 3));
    source.charToToken = { 0, -1, 1 };
    source.charToMarker = { -1, -1, -1 };
    source.length = 1.0;

    // The copy is changed in every container and in its length; the source must keep the ids, the
    // maps and the length it had before.
    auto copy = source;
    EXPECT_EQ (idsOf (copy.noteOns), idsOf (source.noteOns));
    EXPECT_EQ (copy.noteOns.begin()->name, "e1");

    copy.playbackEvents.clear();
    copy.playbackEvents.insert (eventAt (0.75, 9));
    copy.noteOns.clear();
    copy.charToToken[0] = 5;
    copy.length = 2.0;

    EXPECT_EQ (idsOf (source.playbackEvents), (std::vector<int32_t> { 3 }));
    EXPECT_EQ (idsOf (source.noteOns), (std::vector<int32_t> { 1, 2 }));
    EXPECT_EQ (source.charToToken, (std::vector<int32_t> { 0, -1, 1 }));
    EXPECT_EQ (source.length, 1.0);
}
