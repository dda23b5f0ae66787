#pragma once

#include "host/HostMidiEvent.h"

#include <random>
#include <vector>

/** Random MIDI from a host's track, on channels 2 to 16 so that it stays apart from what the
    plug-in plays on channel 1: notes, controllers, programs, pressure and pitch bend, sorted
    by sample offset within a block of numSamples (offset 0 for an empty block). Note-ons are
    rare: the plug-in queues each one for its window. */
std::vector<HostMidiEvent> randomIncomingMidi (std::mt19937& random, int numSamples);

/** The events of one block's output that are not on the given channel. */
std::vector<HostMidiEvent> eventsNotOnChannel (const std::vector<HostMidiEvent>& midi, int channel);
