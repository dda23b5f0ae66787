/*
 * Drives VekAudioProcessor one block at a time through the ProcessorWithTransport helpers and
 * checks the MIDI it sends: passed-through input, preview notes, controller and pitch-bend
 * messages, and the note-ons and note-offs of the loaded sequence under running, stopped, missing
 * and malformed transports. BlockFixture runs one stopped block first, so the initial controller
 * messages are already out and each test sees only what its own changes cause. After each block
 * the tests read the state the audio thread leaves in the atomics isPlaying, currentEntry and
 * playPosition, and in popIncomingNote. Blocks of zero or negative size are expected to hold
 * everything back for the next block that has samples.
 */
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using Bytes = std::vector<uint8_t>;

// Builds a preview event the way the keyboard queues it. The entry is looked up by name and its
// note copied, so phonem must name an existing entry or the dereference fails. Velocity is 1 for a
// note-on and 0 for a note-off.
std::unique_ptr<PhonemEvent> previewEvent (bool isNoteOn, const char* phonem)
{
    auto event = std::make_unique<PhonemEvent>();
    event->isNoteOn = isNoteOn;
    event->entry = findByName (juce::String::fromUTF8 (phonem));
    event->note = event->entry->note;
    event->velocity = isNoteOn ? 1.0f : 0.0f;
    event->name = phonem;
    return event;
}

struct BlockFixture : public ::testing::Test
{
    BlockFixture()
    {
        // The first block sends both controllers; later tests look at what follows.
        fixture.stoppedBlock (16);
    }

    ProcessorWithTransport fixture;
    // A reference into fixture, so fixture must stay declared first: members are initialised in
    // declaration order, and with the order reversed this would bind to an unconstructed object.
    VekAudioProcessor& processor = fixture.processor;
};
} // namespace

// A zero-sample block passes the input MIDI through and nothing else. The preview, the sequence
// start and the controller change stay pending, no incoming note is queued, and the transport
// state stays stopped.
TEST_F (BlockFixture, BlockOfNoSamplesDoesNothing)
{
    // A changed controller value, so a modulation message is pending when the empty block arrives.
    setPlainValue (processor, "vek_modulation_", 99.0f);
    processor.enqueuePreviewEvent (previewEvent (true, "a"));
    processor.setMidiSequence (compile ("a e", 1.0));

    juce::MidiBuffer input;
    input.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    fixture.playHead.setRunning (0, 48000.0, 120.0);

    const auto output = eventsOf (processBlock (processor, 0, input));
    ASSERT_EQ (output.size(), 1u);
    EXPECT_EQ (output[0].bytes, (Bytes { 0x90, 60, 127 }));  // passed through untouched
    // The note-on at 60 was only passed through, not queued; 0 means the queue is empty.
    EXPECT_EQ (processor.popIncomingNote(), 0);
    EXPECT_FALSE (processor.isPlaying.load());
    EXPECT_EQ (processor.currentEntry.load(), nullptr);

    // Everything held back arrives with the next block that has samples.
    const auto next = eventsOf (fixture.playBlock (0, 64));
    // noteOf gives the note number of a phonem; the cast matches the byte type of the MIDI data
    // compared below.
    const auto a = static_cast<uint8_t> (noteOf ("a"));
    ASSERT_EQ (next.size(), 3u);
    EXPECT_EQ (next[0].bytes, (Bytes { 0x90, a, 127 }));   // the preview note
    EXPECT_EQ (next[1].bytes, (Bytes { 0x90, a, 127 }));   // the sequence's first note, also on sample 0
    EXPECT_EQ (next[2].bytes, (Bytes { 0xb0, 0x01, 99 }));
    EXPECT_EQ (samplesOf (next), (std::vector<int> { 0, 0, 1 }));
    // Playing starts only once a block with samples has seen the running transport.
    EXPECT_TRUE (processor.isPlaying.load());
}

// Note-ons with a nonzero velocity are queued as incoming notes, in order and on any channel. The
// zero-velocity note-on, the note-off and the controller are only passed through. All five keep
// their sample positions.
TEST_F (BlockFixture, IncomingNoteOnsAreForwardedAndAllMidiPassesThrough)
{
    juce::MidiBuffer input;
    input.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 3);
    input.addEvent (juce::MidiMessage::noteOn (1, 61, 0.0f), 4);   // velocity 0: a note-off in disguise
    input.addEvent (juce::MidiMessage::noteOff (1, 62, 1.0f), 5);
    input.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 6);
    input.addEvent (juce::MidiMessage::noteOn (16, 63, 0.5f), 7);

    const auto output = eventsOf (processBlock (processor, 32, input));

    EXPECT_EQ (processor.popIncomingNote(), 60);
    EXPECT_EQ (processor.popIncomingNote(), 63);
    // Only 60 and 63 were queued; a third pop finds the queue empty.
    EXPECT_EQ (processor.popIncomingNote(), 0);
    EXPECT_EQ (output.size(), 5u);
    EXPECT_EQ (samplesOf (output), (std::vector<int> { 3, 4, 5, 6, 7 }));
}

// A fresh processor with no play head, on which no first block has run yet, so the first values of
// both controllers come out together with the previews.
TEST_F (BlockFixture, PreviewEventsThenControllersShareTheLastSample)
{
    VekAudioProcessor fresh;
    fresh.enqueuePreviewEvent (previewEvent (true, "a"));
    fresh.enqueuePreviewEvent (previewEvent (true, "/"));   // the marker has no note: dropped
    fresh.enqueuePreviewEvent (previewEvent (false, "a"));
    fresh.enqueuePreviewEvent (previewEvent (true, "sch"));

    const auto output = eventsOf (processBlock (fresh, 2));
    const auto a = static_cast<uint8_t> (noteOf ("a")), sch = static_cast<uint8_t> (noteOf ("sch"));

    ASSERT_EQ (output.size(), 5u);
    EXPECT_EQ (output[0].bytes, (Bytes { 0x90, a, 127 }));
    EXPECT_EQ (output[1].bytes, (Bytes { 0x80, a, 0 }));
    EXPECT_EQ (output[2].bytes, (Bytes { 0x90, sch, 127 }));
    // The first block sends modulation at its default 0, and pitch bend at its default 8192 =
    // 0x2000, which is low byte 8192 & 0x7f = 0x00 and high byte 8192 >> 7 = 0x40.
    EXPECT_EQ (output[3].bytes, (Bytes { 0xb0, 0x01, 0x00 }));
    EXPECT_EQ (output[4].bytes, (Bytes { 0xe0, 0x00, 0x40 }));
    EXPECT_EQ (samplesOf (output), (std::vector<int> { 0, 1, 1, 1, 1 }));

    // The keyboard's note is shown until its release, also while the transport is stopped.
    EXPECT_EQ (fresh.currentEntry.load(), findByName ("sch"));
    // A block with no preview events keeps the shown entry; only the note-off of the same phonem
    // clears it.
    processBlock (fresh, 2);
    EXPECT_EQ (fresh.currentEntry.load(), findByName ("sch"));
    fresh.enqueuePreviewEvent (previewEvent (false, "sch"));
    processBlock (fresh, 2);
    EXPECT_EQ (fresh.currentEntry.load(), nullptr);
}

// A changed parameter sends exactly one message on sample 0 of the next stopped block. Modulation
// goes out as controller 1 with the value as its data byte. vek_sample_rate_ goes out as pitch
// bend with the low 7 bits first, so 8191 = 0x1fff becomes 0x7f then 0x3f.
TEST_F (BlockFixture, ControllerAndPitchBendBytes)
{
    struct Case { const char* id; float value; Bytes bytes; };
    const Case cases[] = {
        { "vek_modulation_", 127.0f, { 0xb0, 0x01, 0x7f } },  { "vek_modulation_", 0.0f, { 0xb0, 0x01, 0x00 } },
        { "vek_modulation_", 64.0f, { 0xb0, 0x01, 0x40 } },   { "vek_modulation_", 1.0f, { 0xb0, 0x01, 0x01 } },
        { "vek_sample_rate_", 16383.0f, { 0xe0, 0x7f, 0x7f } }, { "vek_sample_rate_", 0.0f, { 0xe0, 0x00, 0x00 } },
        { "vek_sample_rate_", 8192.0f, { 0xe0, 0x00, 0x40 } },  { "vek_sample_rate_", 8191.0f, { 0xe0, 0x7f, 0x3f } },
        { "vek_sample_rate_", 1.0f, { 0xe0, 0x01, 0x00 } },
    };

    for (const auto& c : cases)
    {
        setPlainValue (processor, c.id, c.value);
        const auto output = eventsOf (fixture.stoppedBlock (512));
        // One event only: the parameter that did not change in this step is not sent again.
        ASSERT_EQ (output.size(), 1u) << c.id << " " << c.value;
        EXPECT_EQ (output[0].bytes, c.bytes) << c.id << " " << c.value;
        EXPECT_EQ (output[0].sample, 0);
    }

    // Every whole value of both ranges is sent as itself.
    for (int value = 0; value <= 16383; ++value)
    {
        // Each value differs from the one before, starting from 1 left by the table, so each step
        // sends exactly one message.
        setPlainValue (processor, "vek_sample_rate_", static_cast<float> (value));
        const auto output = eventsOf (fixture.stoppedBlock (1));
        ASSERT_EQ (output.size(), 1u);
        // Puts the 14-bit value back together from the low 7 bits in the first data byte and the
        // high 7 bits in the second.
        ASSERT_EQ (output[0].bytes[1] | (output[0].bytes[2] << 7), value);
    }

    for (int value = 0; value <= 127; ++value)
    {
        setPlainValue (processor, "vek_modulation_", static_cast<float> (value));
        const auto output = eventsOf (fixture.stoppedBlock (1));
        ASSERT_EQ (output.size(), 1u);
        ASSERT_EQ (output[0].bytes[2], value);
    }

    setPlainValue (processor, "vek_modulation_", 5.0f);
    setPlainValue (processor, "vek_sample_rate_", 5.0f);
    // With both changed in one block, the two messages go out on consecutive samples, 0 and 1.
    const auto both = eventsOf (fixture.stoppedBlock (512));
    ASSERT_EQ (both.size(), 2u);
    EXPECT_EQ (samplesOf (both), (std::vector<int> { 0, 1 }));
}

// Two sequence notes are sounding when the transport stops. The stopped block ends each of them
// with one note-off on sample 0 and resets currentEntry, playPosition and isPlaying.
TEST_F (BlockFixture, StoppingEndsTheSoundingSequenceNotesOnce)
{
    processor.setMidiSequence (compile ("oh ie", 1.0));   // notes 40 and 52 overlap at 110 %
    const auto played = noteOnsOf (fixture.playBlock (0, 12500));  // beats 0 to about 0.52
    ASSERT_EQ (played.size(), 2u);
    EXPECT_TRUE (processor.isPlaying.load());
    EXPECT_NE (processor.currentEntry.load(), nullptr);

    auto stop = eventsOf (fixture.stoppedBlock (256));
    // Sorted by bytes, because the test does not fix the order in which the two note-offs come
    // out.
    std::sort (stop.begin(), stop.end(), [] (const MidiEvent& x, const MidiEvent& y) { return x.bytes < y.bytes; });

    ASSERT_EQ (stop.size(), 2u);
    // 0x28 = 40 and 0x34 = 52, the two notes named where the sequence is set.
    EXPECT_EQ (stop[0].bytes, (Bytes { 0x80, 0x28, 0x00 }));
    EXPECT_EQ (stop[1].bytes, (Bytes { 0x80, 0x34, 0x00 }));
    EXPECT_EQ (samplesOf (stop), (std::vector<int> { 0, 0 }));
    EXPECT_EQ (processor.currentEntry.load(), nullptr);
    EXPECT_EQ (processor.playPosition.load(), 0.0);
    EXPECT_FALSE (processor.isPlaying.load());

    // Nothing is left to end: the next stopped block sends nothing.
    EXPECT_TRUE (eventsOf (fixture.stoppedBlock (256)).empty());
}

// Both a null play head and a play head whose position has been reset make the block act as
// stopped: the two sounding notes get their note-offs and isPlaying turns off.
TEST_F (BlockFixture, NoPlayHeadOrNoPositionIsHandledAsStopped)
{
    processor.setMidiSequence (compile ("oh ie", 1.0));

    for (const auto withPlayHead : { false, true })
    {
        ASSERT_EQ (noteOnsOf (fixture.playBlock (0, 12500)).size(), 2u);

        if (withPlayHead)
            fixture.playHead.position = {};
        else
            processor.setPlayHead (nullptr);

        EXPECT_EQ (eventsOf (processBlock (processor, 64)).size(), 2u) << withPlayHead;
        EXPECT_FALSE (processor.isPlaying.load());
        // Restores the play head, so the next pass of the loop can play again.
        processor.setPlayHead (&fixture.playHead);
    }
}

// Only the recording flag is set, with the playing flag left unset, yet the block plays both notes
// and counts as playing.
TEST_F (BlockFixture, RecordingCountsAsRunning)
{
    processor.setMidiSequence (compile ("oh ie", 1.0));
    auto info = juce::AudioPlayHead::PositionInfo();
    info.setIsRecording (true);
    info.setBpm (120.0);
    info.setTimeInSamples (0);
    info.setPpqPosition (0.0);
    fixture.playHead.position = info;

    EXPECT_EQ (noteOnsOf (processBlock (processor, 12500)).size(), 2u);
    EXPECT_TRUE (processor.isPlaying.load());
}

// A host that reports a running transport without a tempo gets an empty window.
TEST_F (BlockFixture, RunningTransportWithoutTempoPlaysNothing)
{
    processor.setMidiSequence (compile ("oh ie", 1.0));
    auto info = juce::AudioPlayHead::PositionInfo();
    info.setIsPlaying (true);
    info.setTimeInSamples (0);
    info.setPpqPosition (0.25);
    fixture.playHead.position = info;

    // With no tempo the window spans no beats, so no note-on is sent. isPlaying still turns on and
    // the position is taken from the ppq value.
    EXPECT_TRUE (noteOnsOf (processBlock (processor, 12500)).empty());
    EXPECT_TRUE (processor.isPlaying.load());
    EXPECT_DOUBLE_EQ (processor.playPosition.load(), 0.25);
}

// The loop is 3 beats, and the cases show 24000 samples per beat. 84000 samples are 3.5 beats,
// which wrap to 0.5. Negative times keep their sign, so -96000 samples, -4 beats, wrap to -1.0.
TEST_F (BlockFixture, LoopPositionFollowsTheHostsQuarterNotes)
{
    processor.setMidiSequence (compile ("a / e / i", 1.0));  // a loop of 3 beats

    struct Case { int64_t timeInSamples; double position; };
    const Case cases[] = { { 0, 0.0 }, { 24000, 1.0 }, { 84000, 0.5 }, { -12000, -0.5 }, { -96000, -1.0 } };

    for (const auto& c : cases)
    {
        fixture.playBlock (c.timeInSamples, 128);
        EXPECT_DOUBLE_EQ (processor.playPosition.load(), c.position) << c.timeInSamples;
        EXPECT_TRUE (processor.isPlaying.load());
    }
}

// Tempi and positions that are no numbers count as missing; positions at the end of the
// 64-bit range do not overflow; every event stays inside its block.
TEST_F (BlockFixture, OddTransportsStayDefined)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<double>::infinity();
    // Twelve blocks of 4096 from here; the last one starts 100 samples before the end of the range.
    constexpr auto nearTheEnd = std::numeric_limits<int64_t>::max() - 11 * 4096 - 100;

    struct Case { const char* what; double bpm; double ppq; int64_t timeInSamples; bool plays; double position; };  // of the first block
    // The ppq value stays the same over all twelve blocks and only the sample time moves. The
    // expected position is therefore what the processor makes of that one ppq: 0.5 as given when
    // the tempo cannot be used, and 0 when the ppq itself is not finite.
    const Case cases[] = {
        { "tempo NaN",            nan,   0.5,  0,           false, 0.5 },
        { "tempo infinite",       inf,   0.5,  24000,       false, 0.5 },
        { "tempo -infinite",     -inf,   0.5,  24000,       false, 0.5 },
        { "position NaN",         120.0, nan,  0,           true,  0.0 },
        { "position infinite",    120.0, inf,  0,           true,  0.0 },
        { "position -infinite",   120.0, -inf, 0,           true,  0.0 },
        { "sample near 2^63",     120.0, 0.0,  nearTheEnd,  true,  0.0 },
    };

    processor.setMidiSequence (compile ("a / e", 1.0));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto info = juce::AudioPlayHead::PositionInfo();
        info.setIsPlaying (true);
        info.setBpm (c.bpm);
        info.setPpqPosition (c.ppq);

        std::vector<MidiEvent> sent;

        // Enough blocks to cover a whole loop of 2 beats at 120 BPM.
        for (int block = 0; block < 12; ++block)
        {
            // The sum stays inside int64: in the last case the largest start is the maximum minus
            // 100.
            info.setTimeInSamples (c.timeInSamples + block * 4096);
            fixture.playHead.position = info;
            const auto events = eventsOf (processBlock (processor, 4096));
            sent.insert (sent.end(), events.begin(), events.end());

            for (const auto& e : events)
                ASSERT_TRUE (e.sample >= 0 && e.sample < 4096);
        }

        EXPECT_EQ (std::any_of (sent.begin(), sent.end(), [] (const MidiEvent& e) { return e.isNoteOn(); }), c.plays);
        EXPECT_EQ (processor.playPosition.load(), c.position);

        // The first stopped block sends whatever note-offs are still pending; the second must send
        // nothing, so no state from one odd case reaches the next.
        fixture.stoppedBlock (64);
        EXPECT_TRUE (eventsOf (fixture.stoppedBlock (64)).empty()) << "the first stop ended everything";
    }
}

// A negative block size produces no output and leaves the transport stopped; the pending
// controller change is not lost.
TEST_F (BlockFixture, NegativeBlockSizeDoesNothing)
{
    setPlainValue (processor, "vek_modulation_", 99.0f);
    processor.setMidiSequence (compile ("a e", 1.0));
    fixture.playHead.setRunning (0, 48000.0, 120.0);

    EXPECT_TRUE (processBlock (processor, -1).isEmpty());
    EXPECT_FALSE (processor.isPlaying.load());

    // The controller change waits for the next block with samples.
    const auto next = eventsOf (fixture.playBlock (0, 64));
    // Here the controller comes first and the note-on second; only their order is checked, not
    // their samples.
    ASSERT_EQ (next.size(), 2u);
    EXPECT_EQ (next[0].bytes, (Bytes { 0xb0, 0x01, 99 }));
    EXPECT_TRUE (next[1].isNoteOn());
}
