#pragma once

#include "host/HostMidiEvent.h"

#include <map>
#include <set>
#include <vector>

/** The notes a plug-in has left sounding on one MIDI channel, followed from its output.

    A note-off (or a note-on with velocity 0) ends its key, as a receiver takes it. Next to
    that the notes are also counted per key, for receivers that stack a voice per note-on.
*/
class SoundingNotes
{
public:
    explicit SoundingNotes (int channel) : status (static_cast<std::uint8_t> (channel - 1)) {}

    /** Follows the note messages of this channel in one block's output. */
    void follow (const std::vector<HostMidiEvent>& midi);

    /** The keys that were started and not ended. */
    const std::set<int>& getSounding() const noexcept   { return sounding; }

    /** Keys with more note-ons than note-offs since the last call, and how many more;
        forgets those counts. */
    std::map<int, int> takeUnmatchedNoteOns();

    /** Note-ons that came while their key still sounded. */
    long getNumRestrikes() const noexcept   { return numRestrikes; }

    long getNumNoteOns() const noexcept     { return numNoteOns; }
    long getNumNoteOffs() const noexcept    { return numNoteOffs; }

private:
    std::uint8_t status;
    std::set<int> sounding;
    std::map<int, int> balance;
    long numNoteOns = 0, numNoteOffs = 0, numRestrikes = 0;
};
