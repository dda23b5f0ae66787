#pragma once

#include "host/HostMidiEvent.h"
#include "pluginterfaces/vst2.x/aeffectx.h"

#include <cstdlib>
#include <memory>
#include <vector>

/** The VstEvents list a host hands to effProcessEvents, built from short MIDI messages.

    VstEvents declares room for two event pointers; hosts allocate the record longer for
    more, so it lives in a malloc'ed block of the needed size.
*/
class HostEventList
{
public:
    explicit HostEventList (const std::vector<HostMidiEvent>& messages);

    VstEvents* get() const noexcept     { return events.get(); }

    /** Reads the short and sysex messages out of a list the plug-in sent. */
    static std::vector<HostMidiEvent> toMessages (const VstEvents& list);

private:
    struct FreeDeleter { void operator() (void* p) const noexcept { std::free (p); } };

    std::vector<VstMidiEvent> midiEvents;
    std::unique_ptr<VstEvents, FreeDeleter> events;
};
