#pragma once

#include <cstdint>
#include <map>
#include <vector>

/** The notes that MIDI note messages make on a receiver that ends a note by its key:
    each note-on starts a note that the next note-off of its key ends. Also counts the
    note-ons that came while their key still sounded, which such a receiver cuts short
    and a receiver with a voice per note-on leaves sounding. Positions are the caller's
    (samples, or beats). Header-only: the in-process and the hosted tests share it.
*/
class KeyTimeline
{
public:
    struct Note
    {
        int key;
        double start, end;
    };

    void noteOn (int key, double position)
    {
        if (sounding.count (key) != 0)
            ++restruckKeys;

        sounding[key] = position;
        ++noteOns[key];
    }

    void noteOff (int key, double position)
    {
        if (const auto found = sounding.find (key); found != sounding.end())
        {
            notes.push_back ({ key, found->second, position });
            sounding.erase (found);
        }

        ++noteOffs[key];
    }

    /** The notes ended so far, in the order of their ends. */
    const std::vector<Note>& getNotes() const noexcept    { return notes; }

    /** The notes of one key, in order. */
    std::vector<Note> notesOf (int key) const
    {
        std::vector<Note> result;

        for (const auto& note : notes)
            if (note.key == key)
                result.push_back (note);

        return result;
    }

    int getRestruckKeys() const noexcept                  { return restruckKeys; }
    const std::map<int, double>& getSounding() const      { return sounding; }

    /** Keys with more note-ons than note-offs. */
    std::vector<int> keysWithSurplusNoteOns() const
    {
        std::vector<int> keys;

        for (const auto& [key, count] : noteOns)
            if (const auto offs = noteOffs.find (key); offs == noteOffs.end() || offs->second < count)
                keys.push_back (key);

        return keys;
    }

private:
    std::map<int, double> sounding;
    std::map<int, int> noteOns, noteOffs;
    std::vector<Note> notes;
    int restruckKeys = 0;
};
