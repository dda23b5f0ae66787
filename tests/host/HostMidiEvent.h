#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

/** One MIDI message as the host sees it: the sample offset in its block and the raw bytes. */
struct HostMidiEvent
{
    int deltaFrames = 0;
    std::vector<std::uint8_t> bytes;

    bool operator== (const HostMidiEvent& other) const
    {
        return deltaFrames == other.deltaFrames && bytes == other.bytes;
    }

    bool operator!= (const HostMidiEvent& other) const    { return ! operator== (other); }
};

/** The length of a short MIDI message from its status byte (0 for a data byte or sysex start). */
inline int midiMessageLength (std::uint8_t status)
{
    if (status < 0x80)  return 0;
    if (status < 0xc0)  return 3;
    if (status < 0xe0)  return 2;
    if (status < 0xf0)  return 3;

    switch (status)
    {
        case 0xf1: case 0xf3:  return 2;
        case 0xf2:             return 3;
        case 0xf0:             return 0;
        default:               return 1;
    }
}

inline std::ostream& operator<< (std::ostream& out, const HostMidiEvent& event)
{
    out << "@" << event.deltaFrames << ":";

    const auto flags = out.flags();

    for (auto byte : event.bytes)
        out << " " << std::hex << static_cast<int> (byte);

    out.flags (flags);
    return out;
}
