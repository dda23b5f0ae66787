#pragma once

#include "PhonemEvent.h"

#include <bitset>
#include <cstdint>
#include <vector>

/** A compiled script. Never changed once handed over; a change makes a new one. */
struct MidiSequence
{
    PhonemEventSet noteOns;             // the compiled note-ons
    PhonemEventSet playbackEvents;      // note-ons with derived note-offs; empty as compiled
    std::vector<int32_t> charToToken;   // per code point: word number or -1
    std::vector<int32_t> charToMarker;  // per code point: at a crossed "/" the marker number + 1, else -1
    double length = 0.0;                // loop length in beats
    float derivedWith = -1.0f;          // normalised "Phonem Dauer" of the note-offs; -1 as compiled
    std::bitset<128> struckNotes;       // the keys its playback events strike; none as compiled
    uint64_t handOver = 0;              // the hand-over that published it, kept by a re-derivation; 0 for none
};
