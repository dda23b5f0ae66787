// Playback over transports that jump, skip passes or change tempo from block to block, and
// with random replacement: a key is never struck while it still sounds, and the stop ends all.
#include "ProcessorTestSupport.h"
#include "support/CollidingScripts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>

namespace
{
using BlockSource = std::function<HostBlock (int block, std::mt19937&)>;

struct Scenario
{
    const char* what;
    const char* script;
    int numBlocks;
    float randomPercent;   // "Phonem Zufall"
    bool strikesSoundingKeys;   // a jump ends what no longer sounds before anything is struck
    BlockSource next;
};

// 48 kHz at 120 BPM: 24,000 samples a beat; this script loops over 3 beats.
const char* const overlappingRepeats = "a e a / i a o u / e sch e a";
constexpr int64_t loopSamples = 72000;

// A note of a marker of its own lasts into the third word of a marker of 21, so a
// replacement there may pick the key of the note before the previous one, still sounding.
const char* const longNotesOverShortOnes = "a / e i o u b d g k m n p r s t f w sch ch l ng h / "
                                           "o / u i e a b d g k m n p r s t f w sch ch l ng h";

const Scenario scenarios[] = {
    { "windows that jump back", overlappingRepeats, 3000, 0.0f, false, [] (int block, std::mt19937& random)
      {
          const auto back = block % 7 == 6 ? std::uniform_int_distribution<int64_t> (1, 2 * loopSamples) (random) : 0;
          return HostBlock { std::max<int64_t> (0, block * 512 - back), 512, 120.0 };
      } },
    { "windows that skip whole passes", overlappingRepeats, 3000, 0.0f, false, [] (int block, std::mt19937& random)
      {
          return HostBlock { block * 512 + (block / 5) * std::uniform_int_distribution<int64_t> (loopSamples, 3 * loopSamples) (random),
                             block % 9 == 0 ? 4096 : 512, 120.0 };
      } },
    { "tempi alternating between 1 and 999 BPM", overlappingRepeats, 10000, 0.0f, false, [] (int block, std::mt19937&)
      {
          return HostBlock { block * 512, 512, block % 2 == 0 ? 1.0 : 999.0 };
      } },
    { "random replacement picking sounding keys", longNotesOverShortOnes, 10000, 100.0f, true, [] (int block, std::mt19937&)
      {
          return HostBlock { block * 512, 512, 120.0 };
      } },
};
} // namespace

TEST (Restrike, AKeyIsReleasedBeforeItIsStruckAgainAndTheStopEndsEveryNote)
{
    for (const auto& scenario : scenarios)
    {
        SCOPED_TRACE (scenario.what);
        ReceiverFixture receiver;
        auto& processor = receiver.fixture.processor;
        setPlainValue (processor, "vek_phonem_duration_", 110.0f);
        setPlainValue (processor, "vek_phonem_randomization_", scenario.randomPercent);
        processor.setMidiSequence (compile (scenario.script, 1.0));

        std::srand (7);
        std::mt19937 random (11);

        for (int block = 0; block < scenario.numBlocks; ++block)
            receiver.play (scenario.next (block, random));

        receiver.stop();

        EXPECT_EQ (receiver.timeline.getRestruckKeys(), 0);
        EXPECT_TRUE (receiver.timeline.getSounding().empty());
        EXPECT_TRUE (receiver.timeline.keysWithSurplusNoteOns().empty());
        EXPECT_EQ (receiver.releasesBeforeAStrike > 0, scenario.strikesSoundingKeys);
    }
}

TEST (Restrike, ReleaseOfASoundingKeyComesOnTheSampleOfTheNewStrike)
{
    ReceiverFixture receiver;
    auto& processor = receiver.fixture.processor;
    setPlainValue (processor, "vek_phonem_duration_", 110.0f);
    processor.setMidiSequence (compile ("a e", 1.0));

    // "a" sounds from 0 to 0.55; the transport jumps back to 0 at beat 0.25.
    receiver.play ({ 0, 6000, 120.0 });
    const auto midi = eventsOf (processBlock (processor, 512));
    receiver.follow (midi);
    ASSERT_EQ (midi.size(), 2u);
    EXPECT_EQ (midi[0].bytes, (std::vector<uint8_t> { 0x80, static_cast<uint8_t> (noteOf ("a")), 0 }));
    EXPECT_EQ (midi[1].bytes, (std::vector<uint8_t> { 0x90, static_cast<uint8_t> (noteOf ("a")), 127 }));
    EXPECT_EQ (samplesOf (midi), (std::vector<int> { 0, 0 }));
    ASSERT_EQ (receiver.timeline.getSounding().size(), 1u);
    EXPECT_EQ (receiver.timeline.getSounding().begin()->first, noteOf ("a"));
}

TEST (CollidingScriptsPlayback, EveryNoteOnIsEndedByItsOwnNoteOffBeforeItsKeySoundsAgain)
{
    constexpr double samplesPerBeat = 24000.0;

    for (const auto& c : collidingScripts)
    {
        SCOPED_TRACE (juce::String (c.script) + " at " + juce::String (c.percent));
        ReceiverFixture receiver;
        auto& processor = receiver.fixture.processor;
        setPlainValue (processor, "vek_phonem_duration_", c.percent);
        processor.setMidiSequence (compile (c.script, 1.0));
        const auto loopLength = std::atomic_load (&processor.midiSequence)->length;

        // Three passes from sample 0, in blocks of 512.
        for (int64_t time = 0; time < static_cast<int64_t> (3 * loopLength * samplesPerBeat); time += 512)
            receiver.play ({ time, 512, 120.0 });

        receiver.stop();

        EXPECT_EQ (receiver.timeline.getRestruckKeys(), 0);
        EXPECT_TRUE (receiver.timeline.getSounding().empty());

        // The named note of the second pass, from its strike to its end.
        const auto start = (loopLength + c.startBeat) * samplesPerBeat;
        const auto notes = receiver.timeline.notesOf (noteOf (c.phonem));
        const auto note = std::find_if (notes.begin(), notes.end(), [start] (const KeyTimeline::Note& n) { return n.start >= start - 1.0; });
        ASSERT_NE (note, notes.end());
        EXPECT_NEAR (note->start, start, 1.0);
        EXPECT_NEAR (note->end, (loopLength + c.endBeat) * samplesPerBeat, 1.0);
    }
}
