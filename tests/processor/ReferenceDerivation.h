#pragma once

#include "phonemes/MidiSequence.h"

#include <vector>

/** The note-off rules, derived the straightforward way: one ordinary insertion per note-off,
    in the order of the note-ons, with a linear search for each note's next strike. */
enum class NoteOffRule
{
    mayPassTheNextStrike,   // the rule as it was: every note-off at its computed time
    endsBeforeNextStrike    // a note-off that reaches its note's next strike goes right before it
};

/** One derived note-off as the rule computes it, before any move. */
struct ReferenceNoteOff
{
    int32_t id = 0;
    double time = 0.0;            // in the loop
    bool wrapped = false;         // fell into the next pass
    double endBeat = 0.0;         // time, plus the loop length when it wrapped
    double nextStrikeBeat = 0.0;  // the next note-on of its note, plus the loop length when that comes round again
    double noteOnTime = 0.0;

    bool reachesNextStrike() const  { return endBeat >= nextStrikeBeat; }
    bool endsBeforeItsNoteOn() const { return ! wrapped && time < noteOnTime; }
    bool collides() const           { return reachesNextStrike() || endsBeforeItsNoteOn(); }
};

struct ReferenceDerivation
{
    PhonemEventSet playbackEvents;
    std::vector<ReferenceNoteOff> noteOffs;   // in the order of their note-ons
};

ReferenceDerivation deriveByReference (const MidiSequence& sequence, float normalisedDuration, NoteOffRule rule);

/** Whether two sets hold the same events in the same order, every field compared. */
bool sameEvents (const PhonemEventSet& a, const PhonemEventSet& b);
