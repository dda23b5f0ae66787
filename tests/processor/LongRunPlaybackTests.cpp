#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

namespace
{
struct TimedNote
{
    int64_t sample;
    bool isNoteOn;
    int note;
};

/** 200 words in 50 markers of a sixteenth; neighbours, and the loop's last and first, differ. */
juce::String twoHundredWords()
{
    const char* words[] = { "a", "e", "i", "o", "u", "sch", "m" };
    juce::String script;

    for (int w = 0; w < 200; ++w)
        script << words[w % 7] << (w % 4 == 3 ? " / " : " ");

    return script.trimEnd().upToLastOccurrenceOf ("/", false, false).trimEnd();
}

int wrappedNoteOffs (const MidiSequence& sequence)
{
    int wrapped = 0;

    for (const auto& off : sequence.playbackEvents)
        if (! off.isNoteOn)
            for (const auto& on : sequence.noteOns)
                wrapped += on.id == off.id && off.time < on.time ? 1 : 0;

    return wrapped;
}

/** Block sizes from 1 to 4096, with some empty blocks and some single samples. */
int nextBlockSize (std::mt19937& engine)
{
    switch (std::uniform_int_distribution<int> (0, 9) (engine))
    {
        case 0:  return 0;
        case 1:  return 1;
        default: return std::uniform_int_distribution<int> (1, 4096) (engine);
    }
}
} // namespace

class LongRunPlayback : public ::testing::TestWithParam<float> {};

TEST_P (LongRunPlayback, HundredLoopPassesInVaryingBlocks)
{
    ProcessorWithTransport fixture;
    auto& processor = fixture.processor;
    setPlainValue (processor, "vek_phonem_duration_", GetParam());
    processor.setMidiSequence (compile (twoHundredWords(), 0.25));

    const auto sequence = std::atomic_load (&processor.midiSequence);
    ASSERT_EQ (sequence->noteOns.size(), 200u);
    ASSERT_EQ (sequence->length, 12.5);

    const auto samplesPerBeat = fixture.sampleRate * 60.0 / fixture.bpm;
    const auto loopSamples = static_cast<int64_t> (sequence->length * samplesPerBeat);
    constexpr int passes = 100;

    std::vector<TimedNote> played;
    std::mt19937 engine (12345);
    int64_t time = 0;

    while (time < passes * loopSamples)
    {
        const auto blockSize = nextBlockSize (engine);

        for (const auto& event : eventsOf (fixture.playBlock (time, blockSize)))
            if (event.isNoteOn() || event.isNoteOff())
                played.push_back ({ time + event.sample, event.isNoteOn(), event.note() });

        time += blockSize;
    }

    const auto stopTime = time;

    for (const auto& event : eventsOf (fixture.stoppedBlock (512)))
        played.push_back ({ stopTime + event.sample, event.isNoteOn(), event.note() });

    // Every note-on is ended before its note sounds again, and nothing sounds after the stop.
    // Only a note-off wrapped into the start of the loop comes without its note-on, in the first pass.
    std::set<int> sounding;
    int unmatchedNoteOffs = 0;

    for (const auto& event : played)
    {
        if (event.isNoteOn)
            ASSERT_TRUE (sounding.insert (event.note).second) << "note " << event.note << " started twice at " << event.sample;
        else
            unmatchedNoteOffs += sounding.erase (event.note) == 0 ? 1 : 0;
    }

    EXPECT_TRUE (sounding.empty());
    EXPECT_EQ (unmatchedNoteOffs, wrappedNoteOffs (*sequence));

    // Each event lands on the sample where the tempo puts its beat, give or take the rounding of one sample.
    std::vector<TimedNote> expected;

    for (int pass = 0; pass <= passes; ++pass)
        for (const auto& event : sequence->playbackEvents)
            if (const auto sample = static_cast<int64_t> (std::floor ((pass * sequence->length + event.time) * samplesPerBeat)); sample < stopTime)
                expected.push_back ({ sample, event.isNoteOn, event.note });

    const auto stopNoteOffs = std::count_if (played.begin(), played.end(), [stopTime] (const TimedNote& n) { return n.sample >= stopTime; });
    EXPECT_GE (stopNoteOffs, GetParam() >= 100.0f ? 1 : 0) << "notes that fill their gaps sound at any moment";
    ASSERT_EQ (played.size() - static_cast<size_t> (stopNoteOffs), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        ASSERT_LE (std::abs (played[i].sample - expected[i].sample), 1) << "event " << i;
        ASSERT_EQ (played[i].isNoteOn, expected[i].isNoteOn) << "event " << i;
        ASSERT_EQ (played[i].note, expected[i].note) << "event " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (PhonemDauer, LongRunPlayback, ::testing::Values (110.0f, 100.0f, 40.0f));
