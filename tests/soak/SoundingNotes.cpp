/*
 * Follows one channel's note messages block by block. A note-on with velocity above zero adds its
 * key to the sounding set and raises that key's balance. A note-off, or a note-on with velocity
 * zero, removes the key and lowers its balance.
 */
#include "SoundingNotes.h"

#include <utility>

void SoundingNotes::follow (const std::vector<HostMidiEvent>& midi)
{
    for (const auto& event : midi)
    {
        if (event.bytes.size() != 3 || (event.bytes[0] & 0x0f) != status)
            continue;

        const auto type = event.bytes[0] & 0xf0;
        const auto key = static_cast<int> (event.bytes[1]);

        if (type == 0x90 && event.bytes[2] > 0)
        {
            // insert reports false for a key already sounding: on 60, on 60, off 60 leaves nothing
            // sounding, one restrike, and balance {60: 1}.
            numRestrikes += sounding.insert (key).second ? 0 : 1;
            ++balance[key];
            ++numNoteOns;
        }
        else if (type == 0x80 || type == 0x90)
        {
            sounding.erase (key);

            // A note-off for a key that is not sounding ends nothing.
            if (auto found = balance.find (key); found != balance.end() && --found->second == 0)
                balance.erase (found);

            ++numNoteOffs;
        }
    }
}

std::map<int, int> SoundingNotes::takeUnmatchedNoteOns()
{
    return std::exchange (balance, {});
}
