#pragma once

#include "phonemes/MidiSequence.h"
#include "processor/NoteSpans.h"

/** What the processor plays: a compiled sequence with its note-offs derived for one value of
    "Phonem Dauer", and what playback needs to follow its notes when its course changes. */
struct PlaybackSequence : MidiSequence
{
    float derivedWith = -1.0f;   // normalised "Phonem Dauer" of the note-offs
    uint64_t handOver = 0;       // the hand-over that published it, kept by a re-derivation; 0 for none
    NoteSpans spans;
};
