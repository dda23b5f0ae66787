/*
 * Plays the soak's audio: each phase re-prepares every instance at its sample rate, then
 * SoakTransport yields block sizes and transport states, and every instance processes each block
 * with random incoming MIDI. processBlock checks each output: MIDI off channel 1 must come out as
 * it went in, events stay inside their block, no sounding key is struck again, and on stopped
 * blocks there is no note-on, note-offs come only at sample 0 and nothing stays sounding. Before
 * each block, where is set to a text of phase, block and transport state, and fault puts it and
 * the instance index before every fault.
 */
#include "SoakAudio.h"

#include "IncomingMidi.h"

#include <sstream>

namespace
{
// The channel whose notes are tracked as the plug-in's own; everything else must pass through.
constexpr int sequenceChannel = 1;
// Announced in prepare as the block size for every phase.
constexpr int maxBlockSize = 4096;

std::string describe (const std::vector<HostMidiEvent>& midi)
{
    std::ostringstream out;

    for (const auto& event : midi)
        out << " [" << event << "]";

    return out.str();
}

// A three-byte note-off or note-on (status 0x80 to 0x9f) on the sequence channel.
bool isSequenceNote (const HostMidiEvent& event)
{
    return event.bytes.size() == 3 && event.bytes[0] >= 0x80 && event.bytes[0] < 0xa0
        && (event.bytes[0] & 0x0f) == sequenceChannel - 1;
}

bool isNoteOn (const HostMidiEvent& event)
{
    // A note-on with velocity 0 counts as a note-off here.
    return (event.bytes[0] & 0xf0) == 0x90 && event.bytes[2] > 0;
}
} // namespace

SoakAudio::SoakAudio (std::vector<std::unique_ptr<SoakInstance>>& i, SoakFaults& f, unsigned seed)
    : instances (i), faults (f), random (seed)
{
}

void SoakAudio::run (const std::vector<SoakPhase>& phases, const std::function<bool()>& moreWanted)
{
    // Each phase runs at least once; past the end, moreWanted is asked before each further phase,
    // and phases repeat in order by modulo.
    for (std::size_t i = 0; i < phases.size() || moreWanted(); ++i)
        runPhase (phases[i % phases.size()]);

    where = "final stop";
    // Each instance ends on one 64-sample block with a default HostTransport.
    HostTransport stopped;

    for (std::size_t index = 0; index < instances.size(); ++index)
        processBlock (index, 64, stopped);
}

void SoakAudio::runPhase (const SoakPhase& phase)
{
    prepare (phase);
    SoakTransport transport (phase, random);

    for (int block = 0; block < phase.numBlocks; ++block)
    {
        // The size comes from nextBlock before the state is read, and advance follows only after
        // every instance has played, so all instances see the same transport in one block.
        const auto numSamples = transport.nextBlock();
        const auto& state = transport.get();

        std::ostringstream description;
        description << phase.sampleRate << " Hz, block " << block << " of " << numSamples << " samples, "
                    << state.tempo << " BPM, " << (state.playing ? "playing" : state.recording ? "recording" : "stopped")
                    << " at sample " << state.samplePosition << " (" << state.ppqPosition << " beats)";
        where = description.str();

        for (std::size_t index = 0; index < instances.size(); ++index)
            processBlock (index, numSamples, state);

        transport.advance (numSamples);
    }

    addTransportCounts (transport.getCounts());
    ++counts.phases;
}

void SoakAudio::prepare (const SoakPhase& phase)
{
    // As a host does when its audio settings change.
    for (auto& instance : instances)
    {
        auto& plugin = instance->plugin;
        // Sample rate and block size change only between suspend and resume.
        plugin.suspend();
        plugin.setSampleRate (phase.sampleRate);
        plugin.setBlockSize (maxBlockSize);
        plugin.resume();
    }
}

void SoakAudio::processBlock (std::size_t index, int numSamples, const HostTransport& transport)
{
    auto& instance = *instances[index];
    // The transport is set on the plug-in before processBlock reads it.
    instance.plugin.transport = transport;

    const auto in = randomIncomingMidi (random, numSamples);
    const auto out = instance.plugin.processBlock (numSamples, in);

    ++counts.blocks;
    ++counts.blocksBySize[numSamples];
    counts.samples += numSamples;
    counts.incomingEvents += static_cast<long> (in.size());

    // What is not on the sequence channel must equal the input exactly, offsets and order
    // included.
    if (const auto passed = eventsNotOnChannel (out, sequenceChannel); passed != in)
        fault (index, "incoming MIDI" + describe (in) + " came out as" + describe (passed));

    // A zero-sample block must give back exactly its input.
    if (numSamples == 0 && out != in)
        fault (index, "an empty block sent" + describe (out));

    for (const auto& event : out)
        if (numSamples > 0 && (event.deltaFrames < 0 || event.deltaFrames >= numSamples))
            fault (index, "event outside its block:" + describe ({ event }));

    // Comparing the restrike count before and after follow tells whether this block struck a key
    // that still sounded.
    const auto restrikesBefore = instance.sequenceNotes.getNumRestrikes();
    instance.sequenceNotes.follow (out);

    // A key is released before it is struck again.
    if (instance.sequenceNotes.getNumRestrikes() != restrikesBefore)
        fault (index, "a note-on to a key that still sounded:" + describe (out));

    // An empty block has no sample to send note-offs at.
    if (! (transport.playing || transport.recording) && numSamples > 0)
        checkStoppedBlock (index, out);
}

void SoakAudio::checkStoppedBlock (std::size_t index, const std::vector<HostMidiEvent>& out)
{
    ++counts.stoppedBlocksChecked;
    auto& notes = instances[index]->sequenceNotes;

    // In a stopped block, sequence note-offs are allowed only at sample 0.
    for (const auto& event : out)
    {
        if (! isSequenceNote (event))
            continue;

        if (isNoteOn (event))
            fault (index, "note-on while stopped:" + describe ({ event }));
        else if (event.deltaFrames != 0)
            fault (index, "note-off after the start of a stopped block:" + describe ({ event }));
    }

    if (! notes.getSounding().empty())
    {
        std::string keys;

        for (const auto key : notes.getSounding())
            keys += " " + std::to_string (key);

        fault (index, "notes left sounding after a stop:" + keys + "; block sent" + describe (out));
    }

    // Each key's surplus of note-ons is both added to the counts and reported as a fault.
    for (const auto& [key, surplus] : notes.takeUnmatchedNoteOns())
    {
        counts.stackedNoteOns += surplus;
        fault (index, "key " + std::to_string (key) + " has " + std::to_string (surplus) + " more note-ons than note-offs after a stop");
    }
}

// where gives the phase, block and transport text set before the block, or "final stop".
void SoakAudio::fault (std::size_t index, const std::string& what)
{
    faults.add ("instance " + std::to_string (index) + ", " + where + ": " + what);
}

// Adds one phase's transport counts to the run's totals.
void SoakAudio::addTransportCounts (const SoakTransport::Counts& phaseCounts)
{
    auto& total = counts.transport;
    total.starts += phaseCounts.starts;
    total.preRolls += phaseCounts.preRolls;
    total.stops += phaseCounts.stops;
    total.jumps += phaseCounts.jumps;
    total.loopBacks += phaseCounts.loopBacks;
    total.tempoChanges += phaseCounts.tempoChanges;
}
