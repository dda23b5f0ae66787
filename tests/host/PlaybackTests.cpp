// Audio blocks as a host runs them: incoming MIDI, the transport, and the MIDI that comes back.
#include "host/HostTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{
using Midi = std::vector<HostMidiEvent>;

constexpr int blockSize = 512;

// These are what the defaults give. Staccato at 0 is controller 1 with value 0 at frame 0. Taktung
// at 8192 is a pitch bend of 0x00 low and 0x40 high (64 × 128 = 8192) at frame 1.
const Midi firstBlockControllers { { 0, { 0xb0, 0x01, 0x00 } }, { 1, { 0xe0, 0x00, 0x40 } } };

bool isNote (const HostMidiEvent& e)
{
    // Masking with 0xe0 keeps 0x80 for note-off (0x8n) and note-on (0x9n) on every channel, and
    // for no other status byte.
    return ! e.bytes.empty() && (e.bytes[0] & 0xe0) == 0x80;
}

class HostPlayback : public ::testing::Test
{
protected:
    HostedPlugin plugin { vekLibrary(), 44100.0, blockSize };

    void SetUp() override   { plugin.resume(); }
};
} // namespace

TEST_F (HostPlayback, FirstBlockSendsModulationAndPitchBendOnce)
{
    EXPECT_EQ (plugin.processBlock (blockSize), firstBlockControllers);
    // Values that have not changed are not sent again.
    EXPECT_EQ (plugin.processBlock (blockSize), Midi {});
}

TEST_F (HostPlayback, ControllersFollowTheirParameters)
{
    // Takes the first block's controllers out of the way, so each case sees only its own change.
    plugin.processBlock (blockSize);

    struct Case { int index; float value; Midi expected; };

    // Staccato at 1 sends 127. Taktung at 1 sends 16383 as 0x7f, 0x7f, and at 0 sends 0x00, 0x00.
    // Staccato at 64/127 sends 64. Each message comes at frame 0 of the block after the change.
    const Case cases[] = {
        { 21, 1.0f,            { { 0, { 0xb0, 0x01, 0x7f } } } },
        { 20, 1.0f,            { { 0, { 0xe0, 0x7f, 0x7f } } } },
        { 20, 0.0f,            { { 0, { 0xe0, 0x00, 0x00 } } } },
        { 21, 64.0f / 127.0f,  { { 0, { 0xb0, 0x01, 0x40 } } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        plugin.setParameter (c.index, c.value);
        EXPECT_EQ (plugin.processBlock (blockSize), c.expected);
    }
}

// A stored value that is no number must not leave the controllers changing in every block.
TEST_F (HostPlayback, UnusableStoredControllerValuesSendOnce)
{
    plugin.setChunk (makeStateBlock ("<VEK><PARAM id=\"vek_modulation_\" value=\"nan\"/>"
                                     "<PARAM id=\"vek_sample_rate_\" value=\"nan\"/></VEK>"));
    // The first block sends the controllers. The second must be empty, showing that the unusable
    // values are not treated as changed in every block.
    plugin.processBlock (blockSize);
    EXPECT_EQ (plugin.processBlock (blockSize), Midi {});
}

TEST_F (HostPlayback, IncomingMidiPassesThroughUnchanged)
{
    // The input mixes channels and message types, with a two-byte program change, a note-on with
    // velocity 0 and two events on one frame. All are expected back in the same order.
    const Midi incoming { { 0,   { 0x90, 0x3c, 0x64 } },
                          { 10,  { 0xb3, 0x07, 0x50 } },
                          { 10,  { 0xc5, 0x11 } },
                          { 100, { 0x90, 0x40, 0x00 } },
                          { 300, { 0xe2, 0x12, 0x34 } },
                          { 511, { 0x80, 0x3c, 0x00 } } };

    plugin.processBlock (blockSize);
    EXPECT_EQ (plugin.processBlock (blockSize, incoming), incoming);

    // Playing with no sequence adds nothing either.
    plugin.transport.playing = true;
    EXPECT_EQ (plugin.processBlock (blockSize, incoming), incoming);
}

TEST_F (HostPlayback, FirstBlockWithMidiAddsTheControllersBehindIt)
{
    const Midi incoming { { 0, { 0x91, 0x24, 0x7f } }, { 5, { 0x81, 0x24, 0x00 } } };

    // The controllers are merged in by frame: after the incoming event at frame 0 and before the
    // one at frame 5.
    const Midi expected { incoming[0], firstBlockControllers[0], firstBlockControllers[1], incoming[1] };
    EXPECT_EQ (plugin.processBlock (blockSize, incoming), expected);
}

TEST_F (HostPlayback, EmptyBlockOnlyPassesMidiThrough)
{
    const Midi incoming { { 0, { 0x90, 0x30, 0x40 } } };

    // A block of zero samples passes MIDI through but keeps the first-block controllers for the
    // next block that has samples.
    EXPECT_EQ (plugin.processBlock (0, incoming), incoming);
    EXPECT_EQ (plugin.processBlock (blockSize), firstBlockControllers);
}

TEST_F (HostPlayback, NoNotesWhilePlayingBeforeAnySequenceExists)
{
    plugin.transport.playing = true;
    plugin.transport.tempo = 140.0;
    Midi sent;

    for (int block = 0; block < 400; ++block)
    {
        plugin.transport.recording = block >= 200;
        const auto midi = plugin.processBlock (blockSize);
        sent.insert (sent.end(), midi.begin(), midi.end());
    }

    // 400 blocks of 512 samples make 204800 samples, past the 176400 of four seconds at 44100, and
    // recording is on for the second half. Still only the first block's controllers come out.
    EXPECT_GT (plugin.transport.samplePosition, 4.0 * 44100.0);
    EXPECT_EQ (sent, firstBlockControllers);
    EXPECT_EQ (std::count_if (sent.begin(), sent.end(), isNote), 0);
}

TEST_F (HostPlayback, AudioBuffersAreLeftAlone)
{
    // The outputs are filled with 0.25 beforehand, so any write by the plug-in would show.
    for (auto& channel : plugin.audioOutputs)
        std::fill (channel.begin(), channel.end(), 0.25f);

    plugin.transport.playing = true;
    plugin.processBlock (blockSize);

    ASSERT_EQ (plugin.audioOutputs.size(), 2u);

    for (const auto& channel : plugin.audioOutputs)
        EXPECT_TRUE (std::all_of (channel.begin(), channel.end(), [] (float s) { return s == 0.25f; }));
}

// Several instances in one process: each one's MIDI, state and automation reach only its host side.
TEST (HostInstances, InstancesStayApart)
{
    std::vector<std::unique_ptr<HostedPlugin>> instances;

    for (int i = 0; i < 3; ++i)
    {
        instances.push_back (std::make_unique<HostedPlugin> (vekLibrary(), 48000.0, blockSize));
        instances.back()->resume();
    }

    auto& first = *instances[0];
    auto& second = *instances[1];
    auto& third = *instances[2];

    EXPECT_EQ (first.processBlock (blockSize), firstBlockControllers);

    // second's change comes before its first block, so that block sends controller 1 at 127
    // instead of 0.
    second.setParameter (21, 1.0f);
    const Midi incoming { { 3, { 0x90, 0x50, 0x10 } } };
    EXPECT_EQ (third.processBlock (blockSize, incoming),
               (Midi { firstBlockControllers[0], firstBlockControllers[1], incoming[0] }));
    EXPECT_EQ (second.processBlock (blockSize), (Midi { { 0, { 0xb0, 0x01, 0x7f } }, firstBlockControllers[1] }));
    // first's second block stays empty, because nothing second or third did reached it.
    EXPECT_EQ (first.processBlock (blockSize), Midi {});

    third.setChunk (makeStateBlock ("<VEK><PARAM id=\"vek_modulation_\" value=\"5\"/></VEK>"));
    // Restoring a state with a new value reports it once to that instance's host and to no other.
    EXPECT_EQ (third.getAutomationCount (21), 1);
    EXPECT_EQ (first.getTotalAutomationCount() + second.getTotalAutomationCount(), 0);
    EXPECT_NE (first.getChunk(), third.getChunk());
}
