#pragma once

#include "PhonemEvent.h"

#include <cstdint>
#include <vector>

/** A compiled script. Never changed once handed over; a change makes a new one.
    Playback derives its own kind of sequence from it, hence the virtual destructor. */
struct MidiSequence
{
    MidiSequence() = default;
    MidiSequence (const MidiSequence&) = default;
    MidiSequence (MidiSequence&&) = default;
    MidiSequence& operator= (const MidiSequence&) = default;
    MidiSequence& operator= (MidiSequence&&) = default;
    virtual ~MidiSequence() = default;

    PhonemEventSet noteOns;             // the compiled note-ons
    PhonemEventSet playbackEvents;      // note-ons with derived note-offs; empty as compiled
    std::vector<int32_t> charToToken;   // per code point: word number or -1
    std::vector<int32_t> charToMarker;  // per code point: at a crossed "/" the marker number + 1, else -1
    double length = 0.0;                // loop length in beats
};
