// Playback that changes course while the transport runs: the host cycles or locates, "Phonem
// Dauer" moves, an edit or a restore hands over a new sequence. Every key sounds for one note
// of the sequence that plays now and ends where that note ends; only what the receiver hears
// is checked.
#include "ReplacementSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace
{
constexpr int blockSize = 512;
constexpr double samplesPerBeat = 24000.0;   // 48 kHz at 120 BPM
constexpr int cycleBlocks = 1500;            // 32 beats

enum class Change { cycle, locate, handOver, duration };

struct Situation
{
    const char* what;
    const char* script;
    float durationBefore;   // "Phonem Dauer"
    Change change;
    const char* after;      // the script handed over
    double amount;          // cycle: its length in loops; locate: the beat it goes to; duration: the new "Phonem Dauer"
};

const char* const nineMarkers = "a / e i o / u b d g / k m / n p r / s t f w / sch / ch l / ng h";
const char* const overlappingRepeats = "a e a / i a o u / e sch e a";

const Situation situations[] = {
    { "a cycle of two loops",             "sch uh / i",       110.0f, Change::cycle,    nullptr,      2.0 },
    { "a cycle of 1.37 loops",            "sch uh / i",       110.0f, Change::cycle,    nullptr,      1.37 },
    { "a cycle of 0.6 loops",             overlappingRepeats, 110.0f, Change::cycle,    nullptr,      0.6 },
    { "a cycle of 2.3 loops, 9 markers",  nineMarkers,        110.0f, Change::cycle,    nullptr,      2.3 },
    { "a locate back",                    overlappingRepeats, 110.0f, Change::locate,   nullptr,      0.3 },
    { "a locate forward",                 overlappingRepeats, 110.0f, Change::locate,   nullptr,      2.6 },
    { "disjoint keys",                    "sch uh / i",       110.0f, Change::handOver, "a b",        0.0 },
    { "one phoneme by another",           "a",                110.0f, Change::handOver, "i",          0.0 },
    { "the same keys rearranged",         "sch uh / i",       110.0f, Change::handOver, "i / uh sch", 0.0 },
    { "an edit that keeps two phonemes",  "sch uh / i",       110.0f, Change::handOver, "sch uh / o", 0.0 },
    { "an identical re-compile",          "sch uh / i",       110.0f, Change::handOver, "sch uh / i", 0.0 },
    { "an empty script",                  "sch uh / i",       110.0f, Change::handOver, "",           0.0 },
    { "only pauses",                      "sch uh / i",       110.0f, Change::handOver, "- / -",      0.0 },
    { "Phonem Dauer lowered",             "uh / a i",         110.0f, Change::duration, nullptr,      20.0 },
    { "Phonem Dauer raised",              "uh / a i",         40.0f,  Change::duration, nullptr,      110.0 },
    { "Phonem Dauer joining repeats",     overlappingRepeats, 90.0f,  Change::duration, nullptr,      100.0 },
};

/** The longest note of a derived sequence, from its note-on to its own note-off, in samples. */
double longestNote (const MidiSequence& derived)
{
    std::map<int32_t, double> struck;
    double longest = 0.0;

    for (int pass = 0; pass < 2; ++pass)
        for (const auto& event : derived.playbackEvents)
        {
            const auto beat = event.time + pass * derived.length;

            if (event.isNoteOn)
                struck[event.id] = beat;
            else if (const auto on = struck.find (event.id); on != struck.end())
                longest = std::max (longest, beat - on->second);
        }

    return longest * samplesPerBeat;
}

/** Plays a sequence from the transport's start, changes course once (a cycle: at every end of
    it), plays three passes more and stops. */
struct CourseRun
{
    CourseRun (const Situation& s, const ReplacementSetting& r, int changeBlock, unsigned seed)
    {
        auto& processor = receiver.fixture.processor;
        setPlainValue (processor, "vek_phonem_duration_", s.durationBefore);
        r.applyTo (processor);
        processor.setMidiSequence (compile (s.script, 1.0));
        std::srand (seed);

        const auto before = std::atomic_load (&processor.midiSequence);
        longestBefore = longestNote (*before);
        const auto cycleSamples = static_cast<int64_t> (s.amount * before->length * samplesPerBeat);
        const auto locateSample = static_cast<int64_t> (s.amount * samplesPerBeat);
        int64_t position = 0;

        const auto play = [&]
        {
            blocks.push_back (receiver.play ({ position, blockSize, 120.0 }));
            position += blockSize;
        };

        if (s.change == Change::cycle)
        {
            // The host goes back to the loop's start where the cycle ends, inside a block or not.
            for (int block = 0; block < cycleBlocks; ++block)
            {
                play();

                if (position >= cycleSamples)
                    position = 0;
            }

            longestAfter = longestBefore;
            receiver.stop();
            return;
        }

        for (; static_cast<int> (blocks.size()) < changeBlock;)
            play();

        changeSample = static_cast<double> (changeBlock * blockSize);

        if (s.change == Change::locate)
            position = locateSample;
        else if (s.change == Change::handOver)
            processor.setMidiSequence (compile (s.after, 1.0));
        else
            setPlainValue (processor, "vek_phonem_duration_", static_cast<float> (s.amount));

        play();
        const auto after = std::atomic_load (&processor.midiSequence);
        longestAfter = longestNote (*after);
        const auto passes = std::max (after->length, before->length) * 3.0;

        while (receiver.samplesSent < changeSample + passes * samplesPerBeat)
            play();

        receiver.stop();
    }

    /** How long a note may sound: its sequence's longest note, and across the change its part
        before the change plus the longest note of what plays afterwards, each with a block's slack. */
    double boundFor (const KeyTimeline::Note& note) const
    {
        if (note.end <= changeSample)
            return longestBefore + blockSize;

        if (note.start >= changeSample)
            return longestAfter + blockSize;

        return changeSample - note.start + longestAfter + blockSize;
    }

    ReceiverFixture receiver;
    std::vector<std::vector<MidiEvent>> blocks;
    double changeSample = 0.0;
    double longestBefore = 0.0, longestAfter = 0.0;
};
} // namespace

TEST (PlaybackCourse, NoKeySoundsLongerThanItsNoteAndNothingStaysOn)
{
    for (const auto& s : situations)
        for (const auto& r : replacementSettings)
        {
            // Changes at 28 points of a pass and a half of the first loops; a cycle changes course at each of its ends.
            const auto lastChange = s.change == Change::cycle ? 1 : 140;

            for (int changeBlock = 1; changeBlock <= lastChange; changeBlock += 5)
            {
                SCOPED_TRACE (std::string (s.what) + ", " + r.what + ", change at block " + std::to_string (changeBlock));
                const CourseRun run (s, r, changeBlock, static_cast<unsigned> (changeBlock));
                const auto& heard = run.receiver.timeline;

                const auto& notes = heard.getNotes();
                const auto tooLong = std::find_if (notes.begin(), notes.end(), [&run] (const KeyTimeline::Note& note)
                                                   { return note.end - note.start > run.boundFor (note); });
                EXPECT_EQ (tooLong, notes.end()) << "key " << tooLong->key << " from sample " << tooLong->start
                                                  << " to " << tooLong->end;

                EXPECT_TRUE (heard.getSounding().empty());
                EXPECT_TRUE (heard.keysWithSurplusNoteOns().empty());
                EXPECT_EQ (heard.getRestruckKeys(), 0);
                EXPECT_FALSE (heard.getNotes().empty());
            }
        }
}

TEST (PlaybackCourse, AnIdenticalReCompileChangesNothingThatIsHeard)
{
    const Situation identical { "identical", "a e a / i a o u / e sch e a", 110.0f, Change::handOver, "a e a / i a o u / e sch e a", 0.0 };
    const Situation sameScript { "undisturbed", identical.script, 110.0f, Change::duration, nullptr, 110.0 };

    for (const auto& r : replacementSettings)
        for (int changeBlock = 1; changeBlock <= 150; changeBlock += 3)
        {
            SCOPED_TRACE (std::string (r.what) + ", re-compile at block " + std::to_string (changeBlock));

            // "Phonem Dauer" set to the value it has is no change at all: the same run, undisturbed.
            const CourseRun reference (sameScript, r, changeBlock, 9);
            const CourseRun run (identical, r, changeBlock, 9);

            const auto sameBlocks = [] (const std::vector<MidiEvent>& a, const std::vector<MidiEvent>& b)
            {
                return std::equal (a.begin(), a.end(), b.begin(), b.end(), [] (const MidiEvent& x, const MidiEvent& y)
                                   { return x.sample == y.sample && x.bytes == y.bytes; });
            };

            const auto differs = std::mismatch (run.blocks.begin(), run.blocks.end(), reference.blocks.begin(),
                                                reference.blocks.end(), sameBlocks);
            EXPECT_EQ (differs.first, run.blocks.end()) << "from block " << (differs.first - run.blocks.begin());

            EXPECT_EQ (run.receiver.timeline.getNotes().size(), reference.receiver.timeline.getNotes().size());
        }
}

namespace
{
struct ExactCase
{
    const char* what;
    const char* script;
    float durationBefore;
    float vocalRandomness;      // "vocalRandomSlider": "uh" is replaced by another vowel
    double fromBeat, toBeat;    // played straight on first
    Change change;
    const char* after;
    double amount;              // locate: the beat it goes to; duration: the new "Phonem Dauer"
    double endBeat;             // where the first note heard ends, in beats played
    int velocity;               // of its note-off
};

const ExactCase exactCases[] = {
    { "a note that does not sound across the new position ends at the jump",
      "uh / a", 110.0f, 0.0f,   0.5, 1.5, Change::locate,   nullptr,    0.5,  1.0,  0 },
    { "a note that sounds across the new position goes on to its note-off",
      "uh / a", 110.0f, 0.0f,   1.0, 1.9, Change::locate,   nullptr,    0.05, 0.95, 127 },
    { "a replaced note that does not sound across the new position ends at the jump",
      "uh / a", 110.0f, 100.0f, 0.0, 0.3, Change::locate,   nullptr,    0.0,  0.3,  0 },
    { "Phonem Dauer lowered behind the position",
      "uh / a", 110.0f, 0.0f,   0.0, 0.5, Change::duration, nullptr,    20.0, 0.5,  0 },
    { "Phonem Dauer lowered ahead of the position",
      "uh / a", 110.0f, 0.0f,   0.0, 0.5, Change::duration, nullptr,    80.0, 0.8,  127 },
    { "Phonem Dauer raised",
      "uh / a", 40.0f,  0.0f,   0.0, 0.3, Change::duration, nullptr,    100.0, 1.0, 127 },
    { "Phonem Dauer lowered behind the position of a replaced note",
      "uh / a", 110.0f, 100.0f, 0.0, 0.5, Change::duration, nullptr,    20.0, 0.5,  0 },
    { "a new note of the same phoneme takes the key over",
      "uh / a", 110.0f, 0.0f,   0.0, 0.5, Change::handOver, "uh i / a", 0.0,  0.55, 127 },
    { "a new note of the same phoneme takes the replaced key over",
      "uh / a", 110.0f, 100.0f, 0.0, 0.5, Change::handOver, "uh i / a", 0.0,  0.55, 127 },
    { "a phoneme that the new sequence strikes elsewhere ends at once",
      "uh / a", 110.0f, 0.0f,   0.0, 0.5, Change::handOver, "a / uh",   0.0,  0.5,  0 },
    { "a phoneme that the new sequence lacks ends at once",
      "uh / a", 110.0f, 0.0f,   0.0, 0.5, Change::handOver, "i / a",    0.0,  0.5,  0 },
};
} // namespace

TEST (PlaybackCourse, EachNoteEndsWhereTheRulesSay)
{
    // Blocks of a fiftieth of a beat: every change falls on a block's first sample.
    constexpr int exactBlock = 480;

    for (const auto& c : exactCases)
    {
        SCOPED_TRACE (c.what);
        ReceiverFixture receiver;
        auto& processor = receiver.fixture.processor;
        setPlainValue (processor, "vek_phonem_duration_", c.durationBefore);
        setPlainValue (processor, "vocalRandomSlider", c.vocalRandomness);
        processor.setMidiSequence (compile (c.script, 1.0));
        std::srand (4);

        const auto beatToSample = [] (double beat) { return static_cast<int64_t> (std::llround (beat * samplesPerBeat)); };
        int64_t position = beatToSample (c.fromBeat);
        std::vector<MidiEvent> heard;   // at the samples sent so far

        const auto play = [&]
        {
            const auto sent = static_cast<int> (receiver.samplesSent);

            for (auto e : receiver.play ({ position, exactBlock, 120.0 }))
            {
                e.sample += sent;
                heard.push_back (e);
            }

            position += exactBlock;
        };

        while (position < beatToSample (c.toBeat))
            play();

        if (c.change == Change::locate)
            position = beatToSample (c.amount);
        else if (c.change == Change::handOver)
            processor.setMidiSequence (compile (c.after, 1.0));
        else
            setPlainValue (processor, "vek_phonem_duration_", static_cast<float> (c.amount));

        for (int block = 0; block < 100; ++block)
            play();

        const auto& notes = receiver.timeline.getNotes();
        ASSERT_FALSE (notes.empty());
        const auto first = std::min_element (notes.begin(), notes.end(), [] (const auto& a, const auto& b) { return a.start < b.start; });
        EXPECT_NEAR (first->end, c.endBeat * samplesPerBeat, 1.0) << "key " << first->key;

        const auto end = std::find_if (heard.begin(), heard.end(), [&first] (const MidiEvent& e)
                                       { return e.isNoteOff() && e.note() == first->key && e.sample == static_cast<int> (first->end); });
        ASSERT_NE (end, heard.end());
        EXPECT_EQ (end->bytes[2], c.velocity);
    }
}

TEST (PlaybackCourse, AHeldPreviewNoteOutlastsEveryChange)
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

    // A hand-over, a move of "Phonem Dauer" and a jump back: the sequence's keys follow, the preview stays.
    processor.setMidiSequence (compile ("a", 1.0));
    receiver.play ({ 2 * blockSize, blockSize, 120.0 });
    setPlainValue (processor, "vek_phonem_duration_", 30.0f);
    receiver.play ({ 3 * blockSize, blockSize, 120.0 });
    receiver.play ({ 0, blockSize, 120.0 });

    const auto sounding = receiver.timeline.getSounding();
    ASSERT_EQ (sounding.count (noteOf ("o")), 1u);
    EXPECT_EQ (sounding.at (noteOf ("o")), static_cast<double> (blockSize));
    EXPECT_EQ (receiver.timeline.notesOf (noteOf ("sch")).size(), 1u) << "the first script's note ended at the hand-over";
}
