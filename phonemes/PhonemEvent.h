#pragma once

#include "PhonemTable.h"

#include <cstdint>
#include <set>
#include <string>

/** One timed note-on or note-off of one phoneme; times are in beats from the loop start. */
struct PhonemEvent
{
    bool isNoteOn = false;
    int32_t note = 0;
    float velocity = 0.0f;
    double time = 0.0;
    int64_t tokenIndex = 0;
    const PhonemEntry* entry = nullptr;
    std::string name;
    int32_t id = 0;
};

/** Orders events by time alone; a multiset inserts a new event after all of equal time. */
struct PhonemEventTimeOrder
{
    bool operator() (const PhonemEvent& a, const PhonemEvent& b) const noexcept { return a.time < b.time; }
};

using PhonemEventSet = std::multiset<PhonemEvent, PhonemEventTimeOrder>;

/** The first event whose time is not less than beat, or events.end(). */
PhonemEventSet::const_iterator findFirstEventAtOrAfter (const PhonemEventSet& events, double beat);
