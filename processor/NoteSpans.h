#pragma once

#include "phonemes/PhonemEvent.h"

#include <cstdint>
#include <vector>

/** One note as a derived sequence plays it, from its note-on to its note-off. */
struct NoteSpan
{
    int32_t id = 0;
    int32_t note = 0;       // the script's own key, before any replacement
    double on = 0.0, off = 0.0;
    bool wraps = false;     // the note-off comes in the next pass of the loop

    /** True when playback from this beat of the loop (0 up to the loop length) comes to the
        note's note-off before its next note-on: the note sounds across that beat. */
    bool spans (double beat) const noexcept
    {
        return wraps ? (beat > on || beat <= off) : (on < beat && beat <= off);
    }
};

/** The spans of every note of a derived sequence, found by id or by key. Built with the
    sequence, so that playback looks them up only when its course changes. */
class NoteSpans
{
public:
    NoteSpans() = default;
    explicit NoteSpans (const PhonemEventSet& playbackEvents);

    /** The note with this id, or null. */
    const NoteSpan* find (int32_t id) const noexcept;

    /** The note of this key that sounds across the beat, or null. */
    const NoteSpan* ofKeyAcross (int32_t note, double beat) const noexcept;

private:
    std::vector<NoteSpan> byId;
    std::vector<uint32_t> byKey;   // indices into byId, by key and then by note-on
};
