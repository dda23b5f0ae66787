/*
 * Converts between the host's HostMidiEvent messages and the VST2 VstEvents list. The constructor
 * stores one VstMidiEvent per message in midiEvents and puts pointers to them into a calloc'd
 * VstEvents block sized for every pointer, so the list handed out by get() points into this object
 * and is valid only while it lives. toMessages goes the other way, copying short and sysex events
 * out of a list the plug-in filled.
 */
#include "host/HostEventList.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

namespace
{
// The pointer array runs past its declared two entries, so index it through a plain pointer.
VstEvent** eventPointers (VstEvents& list)               { return list.events; }
// Const overload used by toMessages.
VstEvent* const* eventPointers (const VstEvents& list)   { return list.events; }
}

// midiEvents is sized once up front, so the addresses taken below stay fixed.
HostEventList::HostEventList (const std::vector<HostMidiEvent>& messages)
    : midiEvents (messages.size())
{
    // At least two pointers, so the block is never smaller than the declared record: 0 messages
    // still get room for 2, and 5 messages get room for 5.
    const auto numPointers = std::max<std::size_t> (2, messages.size());
    const auto size = offsetof (VstEvents, events) + numPointers * sizeof (VstEvent*);

    // calloc zeroes the block, so pointers past numEvents are null.
    events.reset (static_cast<VstEvents*> (std::calloc (1, size)));

    if (events == nullptr)
        throw std::bad_alloc();

    events->numEvents = static_cast<VstInt32> (messages.size());

    for (std::size_t i = 0; i < messages.size(); ++i)
    {
        auto& e = midiEvents[i];
        e = {};
        e.type = kVstMidiType;
        e.byteSize = sizeof (VstMidiEvent);
        e.deltaFrames = messages[i].deltaFrames;
        // At most four bytes are copied; shorter messages leave the rest zero from the line above,
        // and longer ones are cut.
        std::memcpy (e.midiData, messages[i].bytes.data(), std::min<std::size_t> (4, messages[i].bytes.size()));

        eventPointers (*events)[i] = reinterpret_cast<VstEvent*> (&e);
    }
}

std::vector<HostMidiEvent> HostEventList::toMessages (const VstEvents& list)
{
    std::vector<HostMidiEvent> messages;

    for (VstInt32 i = 0; i < list.numEvents; ++i)
    {
        const auto* event = eventPointers (list)[i];

        // Null pointers are skipped rather than turned into empty messages.
        if (event == nullptr)
            continue;

        HostMidiEvent message;
        message.deltaFrames = event->deltaFrames;

        if (event->type == kVstMidiType)
        {
            const auto* data = reinterpret_cast<const VstMidiEvent*> (event)->midiData;
            // The length comes from the status byte: 0x90 gives 3 bytes, while a data byte or 0xf0
            // gives 0 and so empty bytes.
            const auto length = midiMessageLength (static_cast<std::uint8_t> (data[0]));
            message.bytes.assign (data, data + length);
        }
        else if (event->type == kVstSysExType)
        {
            const auto* sysex = reinterpret_cast<const VstMidiSysexEvent*> (event);
            message.bytes.assign (sysex->sysexDump, sysex->sysexDump + sysex->dumpBytes);
        }

        // Events of any other type are still returned, with their offset and empty bytes.
        messages.push_back (std::move (message));
    }

    return messages;
}
