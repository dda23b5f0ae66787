#pragma once

#include "processor/PlaybackSequence.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <bitset>
#include <limits>
#include <unordered_map>
#include <unordered_set>

/** The audio thread's account of the sequence's notes: which keys sound, the note of the
    sequence that each one sounds for, and the key a replaced note struck instead of its own.

    A key sounds for exactly one note of the sequence that plays now, from its note-on to its
    note-off. When playback changes course (the transport jumps, "Phonem Dauer" moves, or a new
    sequence is handed over), a sounding key goes on only when the note it sounds for, or in a
    new sequence a note of the same phoneme, still sounds across the new position; every other
    key ends at once. Playback that runs straight on is played exactly as without this account.
*/
class PlaybackNotes
{
public:
    /** shownEntry is the sounding phoneme that the window shows: cleared when the key of
        currentNote ends. */
    PlaybackNotes (int midiChannel, std::atomic<const PhonemEntry*>& shownEntry, const PhonemEvent& currentNote);

    /** Takes the beats of every window the host asks for, played or not, to tell a jump. */
    void takeWindow (double startBeat, double endBeat, int numSamples) noexcept;

    /** Before a window's events: follows a jump, a re-derivation (rederived) or a hand-over of
        the sequence that plays from startBeat, ending at sample what no longer sounds. */
    void follow (juce::MidiBuffer& midi, const MidiSequence& playing, bool rederived, double startBeat, int sample);

    /** A note-on of the sequence that strikes key (its own, or the one replacement drew): ends
        what its earlier strike still sounds, then releases the key if it sounds. Nothing is
        struck for a key of 0 or below. */
    void strike (juce::MidiBuffer& midi, const PhonemEvent& noteOn, int32_t key, bool replaced, int sample);

    /** A note-off of the sequence: ends the key its note-on struck. */
    void release (juce::MidiBuffer& midi, const PhonemEvent& noteOff, int sample);

    /** The transport stopped: ends every key and forgets every note. */
    void endAll (juce::MidiBuffer& midi);

private:
    struct Tie
    {
        int32_t id = 0;
        int32_t ownNote = 0;
        bool sounding = false;   // mirrors activeNotes, so that a note-on needs no look-up there
    };

    struct Replacement
    {
        int32_t key;
        int32_t ownNote;
    };

    using Replacements = std::unordered_map<int32_t, Replacement>;

    const NoteSpan* successor (const NoteSpans* spans, int32_t id, int32_t ownNote, double beat, bool byPhonem) const noexcept;
    void retie (juce::MidiBuffer& midi, const NoteSpans* spans, double beat, bool byPhonem, int sample);
    bool isTiedTo (int32_t key, int32_t id) const noexcept;
    void sendEnd (juce::MidiBuffer& midi, int32_t key, float velocity, int sample);   // leaves the key in activeNotes
    void endKey (juce::MidiBuffer& midi, int32_t key, float velocity, int sample);
    void endEveryKey (juce::MidiBuffer& midi, int sample);

    const int channel;
    std::atomic<const PhonemEntry*>& shownEntry;
    const PhonemEvent& currentNote;

    std::unordered_set<int> activeNotes;   // its order is the order of the stop's note-offs
    std::array<Tie, 128> ties;
    Replacements startedNotes, spareReplacements;
    uint64_t playedHandOver = 0;
    double lastWindowEnd = std::numeric_limits<double>::quiet_NaN();
    bool jumped = false;
};
