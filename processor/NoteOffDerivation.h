#pragma once

#include "phonemes/PhonemEvent.h"

/** What playback plays for the note-ons of a loop of loopLength beats: the note-ons, with
    repeated notes joined when factor is at least 1, and one note-off for each of them at
    factor times the gap to the next note-on (the last one's gap runs to the loop end and
    may wrap into the loop's start).

    Every note-off lies between its own note-on and the next strike of its own note: one
    that would reach that strike is placed right before it, on the same beat, and one that
    rounding put before its note-on is placed on the note-on's beat.
*/
PhonemEventSet derivePlaybackEvents (const PhonemEventSet& noteOns, double loopLength, float factor);
