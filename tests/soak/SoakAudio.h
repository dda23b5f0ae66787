#pragma once

#include "SoakFaults.h"
#include "SoakInstance.h"
#include "SoakTransport.h"

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <vector>

/** The soak's audio thread: runs the phases over all instances, one block of every instance
    after the other as a host's audio thread does, and checks what comes out of each block:
    - the incoming MIDI (channels 2 to 16) comes out unchanged, same bytes and offsets;
    - every event lies inside its block; an empty block sends nothing of its own;
    - no note-on of the sequence goes to a key that still sounds;
    - in a block with the transport stopped the sequence starts no note, its note-offs lie
      at the block start, and afterwards no note it started is left sounding, nor a key
      with more note-ons than note-offs.
*/
class SoakAudio
{
public:
    SoakAudio (std::vector<std::unique_ptr<SoakInstance>>& instances, SoakFaults& faults, unsigned seed);

    /** Runs every phase once, then goes on with them from the start while moreWanted()
        says so; ends with a stopped block for every instance. */
    void run (const std::vector<SoakPhase>& phases, const std::function<bool()>& moreWanted);

    struct Counts
    {
        long blocks = 0, samples = 0, stoppedBlocksChecked = 0, incomingEvents = 0, phases = 0;
        long stackedNoteOns = 0;   // note-ons of a key that sounded already, never ended by a second note-off
        std::map<int, long> blocksBySize;
        SoakTransport::Counts transport;
    };

    const Counts& getCounts() const noexcept    { return counts; }

private:
    void runPhase (const SoakPhase& phase);
    void prepare (const SoakPhase& phase);
    void processBlock (std::size_t index, int numSamples, const HostTransport& transport);
    void checkStoppedBlock (std::size_t index, const std::vector<HostMidiEvent>& out);
    void fault (std::size_t index, const std::string& what);
    void addTransportCounts (const SoakTransport::Counts& phaseCounts);

    std::vector<std::unique_ptr<SoakInstance>>& instances;
    SoakFaults& faults;
    std::mt19937 random;
    Counts counts;
    std::string where;   // the current phase and block, for fault descriptions
};
