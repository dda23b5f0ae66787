// Playback that runs straight on, block after block with no jump, re-derivation or hand-over,
// against a plain reading of its rules: the same note messages, byte for byte and on the same
// samples, over scripts, speech-defect switches, note durations, block sizes and replacement.
#include "ReferencePlayback.h"
#include "ReplacementSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// The four flags are passed to compileScript in this order, after the marker length.
struct Switches
{
    const char* what;
    bool backwards, stutter1, stutter2, vocalsOff;
};

const Switches switchSets[] = {
    { "no switch",          false, false, false, false },
    { "stutter, backwards", true,  true,  false, false },
    { "stutter 2",          false, false, true,  false },
    { "vocals off",         false, false, false, true },
};

const char* const scripts[] = {
    "sch uh / i",
    "a",
    "a a a b / a",
    "a e a / i a o u / e sch e a",
    "- / a - b / - -",
    "a / e i o u b d g k m n p r s t f w sch ch l ng h / o / u i e a b",
};

// Note durations in percent, including 0 and one above 100.
const float durations[] = { 110.0f, 100.0f, 55.0f, 0.0f };
// Blocks of 7 samples give many blocks per beat, blocks of 4096 only a few.
const int blockSizes[] = { 7, 97, 512, 4096 };

// Only note-ons and note-offs are compared; other messages in a block are dropped.
std::vector<MidiEvent> notesOnly (const std::vector<MidiEvent>& events)
{
    std::vector<MidiEvent> notes;

    for (const auto& e : events)
        if (e.isNoteOn() || e.isNoteOff())
            notes.push_back (e);

    return notes;
}
} // namespace

// Runs every combination of script, switch set, replacement setting, duration and block size; the
// first failing ASSERT ends the whole test, and SCOPED_TRACE names the combination it failed on.
TEST (StraightPlayback, EqualsAPlainReadingOfItsRulesByteForByte)
{
    for (const auto* script : scripts)
     for (const auto& switches : switchSets)
      for (const auto& replacement : replacementSettings)
       for (const auto duration : durations)
        for (const auto blockSize : blockSizes)
        {
            SCOPED_TRACE (juce::String (script) + ", " + switches.what + ", " + replacement.what + ", "
                          + juce::String (duration) + " %, blocks of " + juce::String (blockSize));

            ProcessorWithTransport fixture;
            auto& processor = fixture.processor;
            // All parameters are set before the hand-over, and the derivation is read back from
            // processor.midiSequence, so the reference plays what the processor holds.
            setPlainValue (processor, "vek_phonem_duration_", duration);
            replacement.applyTo (processor);
            setPlainValue (processor, "plosiveVolumeSlider", 50.0f);

            juce::String error;
            processor.setMidiSequence (compileScript (script, 0.5, switches.backwards, switches.stutter1, switches.stutter2,
                                                      switches.vocalsOff, false, false, false, false, error));
            const auto derived = std::atomic_load (&processor.midiSequence);

            // Three passes and a bit of the longest loop, from the host's pre-roll on.
            const auto firstSample = -static_cast<int64_t> (3 * blockSize + 5);
            const auto endSample = static_cast<int64_t> (derived->length * 24000.0 * 3.3);

            // The same seed is set before the processor's blocks and again before the reference's,
            // so both get the same replacement draws; this is why every played block is stored
            // before the reference runs.
            std::srand (11);
            std::vector<std::vector<MidiEvent>> played;

            for (auto t = firstSample; t < endSample; t += blockSize)
                played.push_back (notesOnly (eventsOf (fixture.playBlock (t, blockSize))));

            // One stopped block after playback, whose note messages must equal reference.stop().
            played.push_back (notesOnly (eventsOf (fixture.stoppedBlock (blockSize))));

            std::srand (11);
            ReferencePlayback reference (processor, derived);
            size_t block = 0;
            size_t notes = 0;

            for (auto t = firstSample; t < endSample; t += blockSize, ++block)
            {
                const auto expected = reference.playBlock (t, blockSize, fixture.sampleRate, fixture.bpm);
                notes += expected.size();
                // Sizes are compared before the events are indexed.
                ASSERT_EQ (played[block].size(), expected.size()) << "block at sample " << t;

                for (size_t i = 0; i < expected.size(); ++i)
                {
                    ASSERT_EQ (played[block][i].sample, expected[i].sample) << "block at sample " << t << ", event " << i;
                    ASSERT_EQ (played[block][i].bytes, expected[i].bytes) << "block at sample " << t << ", event " << i;
                }
            }

            const auto stop = reference.stop();
            ASSERT_EQ (played.back().size(), stop.size());

            for (size_t i = 0; i < stop.size(); ++i)
                EXPECT_EQ (played.back()[i].bytes, stop[i].bytes);

            // Guards against a combination where neither side plays anything and the test would
            // pass with nothing compared.
            EXPECT_GT (notes, 0u);
        }
}
