// A sequence replaced while the transport runs (an edit in the window, a restore): the keys
// that the new sequence never strikes end at once, the others end within its first pass.
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

namespace
{
constexpr int blockSize = 512;
constexpr double samplesPerBeat = 24000.0;   // 48 kHz at 120 BPM

struct HandOverCase
{
    const char* what;
    const char* before;
    const char* after;       // null: "Phonem Dauer" moves instead, which is no hand-over
    float randomPercent;     // "Phonem Zufall"
};

const HandOverCase handOverCases[] = {
    { "disjoint keys",             "sch uh / i", "a b",        0.0f },
    { "one phoneme by another",    "a",          "i",          0.0f },
    { "the same keys rearranged",  "sch uh / i", "i / uh sch", 0.0f },
    { "an identical re-compile",   "sch uh / i", "sch uh / i", 0.0f },
    { "an empty script",           "sch uh / i", "",           0.0f },
    { "only pauses",               "sch uh / i", "- / -",      0.0f },
    { "random replacements",       "sch uh / i", "a uh",       100.0f },
    { "Phonem Dauer moving",       "sch uh / i", nullptr,      0.0f },
    { "Phonem Dauer moving under random replacements", "sch uh / i", nullptr, 100.0f },
};

std::set<int> keysOf (const MidiSequence& compiled)
{
    std::set<int> keys;

    for (const auto& on : compiled.noteOns)
        keys.insert (on.note);

    return keys;
}

/** Note-offs at velocity 0 that release a key for good: not right before a strike of it.
    No note-on of these scripts falls on the first sample of a block that hands over, so
    such a release there cannot be taken for the release of a strike. */
std::set<int> keysReleasedAtOnce (const std::vector<MidiEvent>& events)
{
    std::set<int> keys;

    for (size_t i = 0; i < events.size(); ++i)
    {
        const auto& e = events[i];
        const auto restruck = i + 1 < events.size() && events[i + 1].isNoteOn() && events[i + 1].note() == e.note()
                           && events[i + 1].sample == e.sample;

        if (e.isNoteOff() && e.bytes[2] == 0 && ! restruck)
            keys.insert (e.note());
    }

    return keys;
}

std::set<int> keysSounding (const KeyTimeline& timeline)
{
    std::set<int> keys;

    for (const auto& [key, start] : timeline.getSounding())
        keys.insert (key);

    return keys;
}

/** Plays the first script from sample 0 at 110 %, hands over at the start of one block,
    plays three passes of what follows, and stops. */
struct HandOverRun
{
    HandOverRun (const HandOverCase& c, int handOverBlock)
    {
        auto& processor = receiver.fixture.processor;
        setPlainValue (processor, "vek_phonem_duration_", 110.0f);
        setPlainValue (processor, "vek_phonem_randomization_", c.randomPercent);
        processor.setMidiSequence (compile (c.before, 1.0));
        std::srand (3);

        for (; block < handOverBlock; ++block)
            blocks.push_back (playBlock());

        soundingBefore = receiver.timeline.getSounding();

        if (c.after != nullptr)
        {
            replacement = compile (c.after, 1.0);
            processor.setMidiSequence (replacement);
        }
        else
        {
            setPlainValue (processor, "vek_phonem_duration_", 50.0f);
        }

        const auto played = std::atomic_load (&processor.midiSequence);
        const auto passes = played->length > 0.0 ? 3.0 * played->length : 2.0;

        for (const auto end = block + static_cast<int> (std::ceil (passes * samplesPerBeat / blockSize)); block <= end; ++block)
            blocks.push_back (playBlock());

        receiver.stop();
    }

    std::vector<MidiEvent> playBlock()
    {
        return receiver.play ({ static_cast<int64_t> (block) * blockSize, blockSize, 120.0 });
    }

    ReceiverFixture receiver;
    std::shared_ptr<MidiSequence> replacement;
    std::map<int, double> soundingBefore;   // key to the position of its strike
    std::vector<std::vector<MidiEvent>> blocks;
    int block = 0;
};

/** Plays "sch uh / i" at 110 % from sample 0 for the given blocks, nearly every note-on
    replaced by a random phoneme. */
void playReplacingEveryNote (ReceiverFixture& receiver, int blocks)
{
    auto& processor = receiver.fixture.processor;
    setPlainValue (processor, "vek_phonem_duration_", 110.0f);
    setPlainValue (processor, "vek_phonem_randomization_", 100.0f);
    processor.setMidiSequence (compile ("sch uh / i", 1.0));
    std::srand (5);

    for (int block = 0; block < blocks; ++block)
        receiver.play ({ block * blockSize, blockSize, 120.0 });
}
} // namespace

TEST (ReplacedSequence, EndsTheKeysItNeverStrikesAtOnceAndTheOthersWithinItsFirstPass)
{
    for (const auto& c : handOverCases)
    {
        // The first script's loop is two beats: the hand-overs fall on every block of a pass and a half.
        for (int handOverBlock = 1; handOverBlock <= 140; ++handOverBlock)
        {
            SCOPED_TRACE (std::string (c.what) + ", hand-over at block " + std::to_string (handOverBlock));
            const HandOverRun run (c, handOverBlock);
            const auto& first = run.blocks[static_cast<size_t> (handOverBlock)];
            const auto handOverSample = static_cast<double> (handOverBlock * blockSize);

            std::set<int> notStruck;

            for (const auto& [key, start] : run.soundingBefore)
                if (run.replacement != nullptr && (run.replacement->length == 0.0 || keysOf (*run.replacement).count (key) == 0))
                    notStruck.insert (key);

            // Released on the block's first sample, before anything else of the window.
            EXPECT_EQ (keysReleasedAtOnce (first), notStruck);

            for (size_t i = 0; i < notStruck.size() && i < first.size(); ++i)
            {
                EXPECT_TRUE (first[i].isNoteOff());
                EXPECT_EQ (first[i].sample, 0);
            }

            // A key that the new sequence strikes ends at one of its note-offs, within one pass,
            // and so does every note after a re-derivation. Random replacement may turn the
            // note-on of such a key into another key, which then leaves it sounding longer.
            const auto loopLength = std::atomic_load (&run.receiver.fixture.processor.midiSequence)->length;

            if (loopLength > 0.0 && c.randomPercent == 0.0f)
                for (const auto& [key, start] : run.soundingBefore)
                {
                    if (notStruck.count (key) != 0)
                        continue;

                    const auto notes = run.receiver.timeline.notesOf (key);
                    const auto note = std::find_if (notes.begin(), notes.end(), [start = start] (const KeyTimeline::Note& n) { return n.start == start; });
                    ASSERT_NE (note, notes.end()) << "key " << key;
                    EXPECT_LE (note->end, handOverSample + loopLength * samplesPerBeat + blockSize) << "key " << key;
                }

            EXPECT_TRUE (run.receiver.timeline.getSounding().empty());
            EXPECT_TRUE (run.receiver.timeline.keysWithSurplusNoteOns().empty());
            EXPECT_EQ (run.receiver.timeline.getRestruckKeys(), 0);
        }
    }
}

TEST (ReplacedSequence, AnIdenticalReCompileChangesNothingThatIsHeard)
{
    const HandOverCase undisturbed { "undisturbed", "sch uh / i", nullptr, 0.0f };
    const HandOverCase identical { "identical", "sch uh / i", "sch uh / i", 0.0f };

    // "Phonem Dauer" moves right at the end of the undisturbed run, after every compared block.
    const HandOverRun reference (undisturbed, 400);

    for (int handOverBlock = 1; handOverBlock <= 100; ++handOverBlock)
    {
        const HandOverRun run (identical, handOverBlock);

        for (size_t b = 0; b < run.blocks.size(); ++b)
        {
            const auto& expected = reference.blocks[b];
            const auto& actual = run.blocks[b];
            ASSERT_EQ (actual.size(), expected.size()) << "hand-over at " << handOverBlock << ", block " << b;

            for (size_t i = 0; i < expected.size(); ++i)
            {
                EXPECT_EQ (actual[i].sample, expected[i].sample);
                EXPECT_EQ (actual[i].bytes, expected[i].bytes);
            }
        }
    }
}

TEST (ReplacedSequence, ReplacementsOfTheOldSequenceAreForgotten)
{
    for (int handOverBlock = 1; handOverBlock <= 94; ++handOverBlock)
    {
        ReceiverFixture receiver;
        auto& processor = receiver.fixture.processor;
        playReplacingEveryNote (receiver, handOverBlock);

        const auto replacement = compile ("a uh", 1.0);
        processor.setMidiSequence (replacement);
        receiver.play ({ handOverBlock * blockSize, blockSize, 120.0 });

        std::set<uint32_t> newIds;

        for (const auto& on : replacement->noteOns)
            newIds.insert (on.id);

        for (const auto& [id, note] : processor.startedNotes)
            EXPECT_EQ (newIds.count (static_cast<uint32_t> (id)), 1u) << "id " << id << " at block " << handOverBlock;
    }
}

TEST (ReplacedSequence, ARederivationKeepsTheReplacementsForTheirNoteOffs)
{
    for (int changeBlock = 1; changeBlock <= 94; ++changeBlock)
    {
        ReceiverFixture receiver;
        auto& processor = receiver.fixture.processor;
        playReplacingEveryNote (receiver, changeBlock);

        const auto replaced = processor.startedNotes;
        setPlainValue (processor, "vek_phonem_duration_", 100.0f);
        const auto events = receiver.play ({ changeBlock * blockSize, blockSize, 120.0 });

        // Each replacement still waits for its own note-off, unless that came in this block.
        for (const auto& [id, key] : replaced)
        {
            const auto ended = std::any_of (events.begin(), events.end(), [key = key] (const MidiEvent& e)
                                            { return e.isNoteOff() && e.note() == key && e.bytes[2] == 127; });
            const auto kept = processor.startedNotes.find (id);
            EXPECT_TRUE (ended || (kept != processor.startedNotes.end() && kept->second == key)) << "id " << id << " at block " << changeBlock;
        }
    }
}

TEST (ReplacedSequence, LeavesAPreviewNoteSounding)
{
    ReceiverFixture receiver;
    auto& processor = receiver.fixture.processor;
    processor.setMidiSequence (compile ("sch uh / i", 1.0));
    receiver.play ({ 0, blockSize, 120.0 });

    auto preview = std::make_unique<PhonemEvent>();
    preview->isNoteOn = true;
    preview->note = noteOf ("o");
    preview->velocity = 1.0f;
    processor.enqueuePreviewEvent (std::move (preview));
    receiver.play ({ blockSize, blockSize, 120.0 });

    processor.setMidiSequence (compile ("a", 1.0));
    const auto events = receiver.play ({ 2 * blockSize, blockSize, 120.0 });

    EXPECT_EQ (keysReleasedAtOnce (events), (std::set<int> { noteOf ("sch") }));
    EXPECT_EQ (keysSounding (receiver.timeline), (std::set<int> { noteOf ("o") }));
}
