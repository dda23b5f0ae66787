#pragma once

#include "phonemes/MidiSequence.h"
#include "processor/NoteSpans.h"

#include <typeinfo>

/** What the processor plays: a compiled sequence with its note-offs derived for one value of
    "Phonem Dauer", and what playback needs to follow its notes when its course changes. */
struct PlaybackSequence final : MidiSequence
{
    float derivedWith = -1.0f;   // normalised "Phonem Dauer" of the note-offs
    uint64_t handOver = 0;       // the hand-over that published it, kept by a re-derivation; 0 for none
    NoteSpans spans;
};

/** A sequence without a loop or without events to play sends nothing. */
inline bool playsNothing (const MidiSequence& sequence) noexcept
{
    return sequence.length == 0.0 || sequence.playbackEvents.empty();
}

/** The sequence as derived for playback, or null for one that never was. The audio thread asks
    this in every block: comparing the exact type costs far less than a dynamic_cast. */
inline const PlaybackSequence* asPlaybackSequence (const MidiSequence* sequence) noexcept
{
    return sequence != nullptr && typeid (*sequence) == typeid (PlaybackSequence) ? static_cast<const PlaybackSequence*> (sequence)
                                                                                  : nullptr;
}
