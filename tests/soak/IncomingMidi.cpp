/*
 * Makes random incoming host MIDI for one block and filters a block's output by channel, so the
 * soak can check that host MIDI off the plug-in's channel passes through unchanged.
 */
#include "IncomingMidi.h"

#include <algorithm>

namespace
{
std::vector<std::uint8_t> randomMessage (std::mt19937& random)
{
    // Channels 1 to 15 in the status nibble, which are MIDI channels 2 to 16.
    const auto channel = std::uniform_int_distribution<int> (1, 15) (random);
    const auto data = [&random] { return static_cast<std::uint8_t> (std::uniform_int_distribution<int> (0, 127) (random)); };

    // Note-off, poly pressure, controller, program, channel pressure, pitch bend, and now
    // and then a note-on.
    static const std::uint8_t types[] = { 0x80, 0xa0, 0xb0, 0xc0, 0xd0, 0xe0, 0xb0, 0x80, 0x90 };
    // Controller and note-off appear twice in the table, note-on once in nine draws.
    const auto type = types[std::uniform_int_distribution<std::size_t> (0, std::size (types) - 1) (random)];
    const auto status = static_cast<std::uint8_t> (type | channel);

    if (midiMessageLength (status) == 2)
        return { status, data() };

    return { status, data(), data() };
}
} // namespace

std::vector<HostMidiEvent> randomIncomingMidi (std::mt19937& random, int numSamples)
{
    // Zero to three events per block.
    std::vector<HostMidiEvent> midi (std::uniform_int_distribution<std::size_t> (0, 3) (random));
    std::uniform_int_distribution<int> offset (0, std::max (numSamples - 1, 0));

    for (auto& event : midi)
        event = { offset (random), randomMessage (random) };

    // Stable, so events at the same offset keep their draw order.
    std::stable_sort (midi.begin(), midi.end(), [] (const auto& a, const auto& b) { return a.deltaFrames < b.deltaFrames; });
    return midi;
}

std::vector<HostMidiEvent> eventsNotOnChannel (const std::vector<HostMidiEvent>& midi, int channel)
{
    std::vector<HostMidiEvent> others;

    for (const auto& event : midi)
        if (event.bytes.empty() || event.bytes[0] >= 0xf0 || (event.bytes[0] & 0x0f) != channel - 1)
            others.push_back (event);

    return others;
}
