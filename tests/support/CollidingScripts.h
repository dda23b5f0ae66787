#pragma once

/** Scripts whose note-offs, placed only by the duration, would end a later strike of their
    own key, or end a note before it starts; markers of one beat. Each names one note of the
    loop (the first of its key that starts at or after startBeat) and when it should end. */
struct CollidingScript
{
    const char* script;
    float percent;      // "Phonem Dauer"
    const char* phonem;
    double startBeat, endBeat;
};

inline constexpr CollidingScript collidingScripts[] = {
    { "a",                         100.0f, "a",   0.0,       1.0 },        // sounds through the loop, struck again at its start
    { "a uh a",                    100.0f, "a",   0.0,       1.0 / 3.0 },  // not ended by the last one's wrapped note-off
    { "a uh / a",                  110.0f, "a",   0.0,       0.55 },
    { "a / uh a b c d e f g h i",  110.0f, "a",   1.1,       1.21 },       // the first one's note-off does not end it
    { "b a b a b sch",             0.0f,   "sch", 5.0 / 6.0, 5.0 / 6.0 },  // ends on its own beat, not just before
};
