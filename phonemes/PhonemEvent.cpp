/*
 * Binary-searches a time-ordered event set for the first event at or after a given beat.
 */
#include "PhonemEvent.h"

#include <algorithm>

PhonemEventSet::const_iterator findFirstEventAtOrAfter (const PhonemEventSet& events, double beat)
{
    return std::lower_bound (events.begin(), events.end(), beat,
                             [] (const PhonemEvent& e, double b) { return e.time < b; });
}
