/*
 * Exercises how the processor turns a handed-over MidiSequence into note messages for one window
 * of beats mapped onto one block of samples. PlaybackFixture compiles a script, hands it over with
 * setMidiSequence, runs generateMidi for each window and feeds every note-on and note-off into a
 * KeyTimeline, so tests can ask which keys still sound. The tests cover where events land inside a
 * block and across the loop end, the phonem and word published as sounding, random replacement
 * replayed against a model that draws from the same rand() stream, and class volumes scaling
 * velocities. Parameters are set with setPlainValue before a script is loaded.
 */
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace
{
// Each test gets a new processor; heard keeps growing across play calls, so soundingKeys reflects
// every window played since the test began.
struct PlaybackFixture : public ::testing::Test
{
    // Compiles with the given marker length in beats and hands the result over; a later load
    // replaces the processor's sequence.
    void load (const juce::String& script, double markerBeats)
    {
        compiled = compile (script, markerBeats);
        processor.setMidiSequence (compiled);
    }

    // Every note message of the window is logged into heard at startBeat rather than at its own
    // sample, so the timeline only knows which window an event fell in; the returned events keep
    // eventsOf's order and include note-offs.
    std::vector<MidiEvent> play (double startBeat, double endBeat, int numSamples)
    {
        juce::MidiBuffer midi;
        processor.generateMidi (midi, numSamples, 0, startBeat, endBeat);
        const auto events = eventsOf (midi);

        for (const auto& e : events)
        {
            if (e.isNoteOn())
                heard.noteOn (e.note(), startBeat);
            else if (e.isNoteOff())
                heard.noteOff (e.note(), startBeat);
        }

        return events;
    }

    // Keeps only the keys of the sounding entries and drops when each one started.
    std::set<int> soundingKeys() const
    {
        std::set<int> keys;

        for (const auto& [key, start] : heard.getSounding())
            keys.insert (key);

        return keys;
    }

    // Note-offs still reach heard through play before they are filtered out here, so soundingKeys
    // stays correct after this call.
    std::vector<MidiEvent> playNoteOns (double startBeat, double endBeat, int numSamples)
    {
        auto events = play (startBeat, endBeat, numSamples);
        events.erase (std::remove_if (events.begin(), events.end(), [] (const MidiEvent& e) { return ! e.isNoteOn(); }),
                      events.end());
        return events;
    }

    VekAudioProcessor processor;
    std::shared_ptr<MidiSequence> compiled;
    KeyTimeline heard;
};

// One expected note-on: its sample within the block and a phonem name, turned into a note by
// noteOf only when compared.
struct SoundingNote
{
    int sample;
    const char* phonem;
};

// Both overloads reduce to (sample, note) pairs, so played and expected lists compare with one
// EXPECT_EQ.
std::vector<std::pair<int, int>> samplesAndNotes (const std::vector<MidiEvent>& events)
{
    std::vector<std::pair<int, int>> result;

    for (const auto& e : events)
        result.emplace_back (e.sample, e.note());

    return result;
}

std::vector<std::pair<int, int>> samplesAndNotes (const std::vector<SoundingNote>& notes)
{
    std::vector<std::pair<int, int>> result;

    for (const auto& n : notes)
        result.emplace_back (n.sample, noteOf (n.phonem));

    return result;
}

/** The generator's draws for one note-on, replayed on the same rand() stream: the overall test,
    the overall pick only if that test passed, the class test, the class pick only if that passed. */
struct RandomReplacementModel
{
    // draw gives 0 to 32767, and dividing by 32767.0 makes a fraction from 0 to 1; a test passes
    // when the probability is above that fraction, so a probability of 0.0 never passes.
    int play (const PhonemEvent& event)
    {
        const auto& table = getPhonemTable();
        const auto draw = [] { return std::rand() % 32768; };
        auto note = event.note;
        auto* entry = event.entry;

        // A pick is drawn only after a passing test, takes a row by draw modulo the row count, and
        // is dropped when its note equals the note played before, though its draw is still spent.
        if (overall > draw() / 32767.0)
            if (const auto* row = table.basePhonems[static_cast<size_t> (draw()) % table.basePhonems.size()]; row->note != previousNote)
                note = row->note, entry = row;

        // The category is read from the entry left after the overall step, so an overall
        // replacement decides which class is tested.
        const auto category = static_cast<size_t> (entry->category);

        if (byCategory[category] > draw() / 32767.0)
        {
            const auto& rows = table.byCategory[category];

            if (const auto* row = rows[static_cast<size_t> (draw()) % rows.size()]; row->note != previousNote)
                note = row->note, entry = row;
        }

        // previousNote is the note actually played, replaced or not, and the next call's picks are
        // compared with it.
        previousNote = note;
        return note;
    }

    // Fractions from 0 to 1, set by the test from the same percentages it gives the processor's
    // parameters.
    double overall = 0.0;
    double byCategory[numPhonemCategories] = { 1.0, 0.0, 0.0, 0.0, 0.0, 0.0 };  // the pause's class always tests 1.0
    // Starting at 0, the first call rejects only a pick whose note is 0.
    int previousNote = 0;
};
} // namespace

TEST_F (PlaybackFixture, WindowsPlaceEventsAtTheirFractionOfTheBlock)
{
    // Loop of 4 beats: "a" 0, "e" 1, "i" 1.25, "o" 1.5, "u" 1.75, "sch" 2, "s" 3.
    load ("a / e i o u / sch / s", 1.0);

    // A window that crosses the loop end by M = N - 1 samples to go.
    const auto lateStart = 4.0 - 0.2 * 511.5 / 512.0;

    // Each case is a window from start to end beats over numSamples samples with the note-ons
    // expected in it; the start is included and the end is not, as "start played, end not" shows
    // by leaving out "o" at 1.5.
    struct Case { const char* what; double start, end; int numSamples; std::vector<SoundingNote> expected; };
    // Samples follow the window's fraction: over 1.0 to 1.5 in 512 samples, "i" at 1.25 is half
    // way, sample 256; the second pass 8.0 to 9.5 in 300 samples folds to 0.0 to 1.5, so "e" lands
    // on 200 and "i" on 250; in lateStart's window the loop end lies 511.5 samples in, so "a"
    // lands on 511. Negative beats are pre-roll and are not folded into the loop.
    const Case cases[] = {
        { "inside one beat",         1.0,  1.5,  512, { { 0, "e" }, { 256, "i" } } },
        { "start played, end not",   1.25, 1.5,  100, { { 0, "i" } } },
        { "split at the loop end",   3.9,  4.1,  512, { { 256, "a" } } },
        { "split one sample before the end", lateStart, lateStart + 0.2, 512, { { 511, "a" } } },
        { "window starting on the loop end", 4.0, 4.1, 512, { { 0, "a" } } },
        { "second pass",             8.0,  9.5,  300, { { 0, "a" }, { 200, "e" }, { 250, "i" } } },
        { "pre-roll, not folded",   -0.5,  0.5,  512, { { 256, "a" } } },
        { "pre-roll before beat 0", -1.0, -0.25, 512, {} },
        { "longer than the loop",    1.0,  9.5,  512, { { 0, "e" }, { 256, "i" } } },  // only 1.0 to 1.5 after folding
        { "longer, crossing",        3.5,  8.25, 475, { { 50, "a" } } },
        { "empty window",            1.0,  1.0,  512, {} },
        { "backwards window",        2.0,  1.0,  512, {} },
        { "no samples",              0.0,  2.0,  0,   {} },
    };

    // Every case runs even after one fails, and each failure names its case.
    for (const auto& c : cases)
        EXPECT_EQ (samplesAndNotes (playNoteOns (c.start, c.end, c.numSamples)), samplesAndNotes (c.expected)) << c.what;
}

TEST_F (PlaybackFixture, SplitWindowsCoverTheBlockExactly)
{
    load ("a / e / i / o", 1.0);

    // Every split point M from 0 to N - 1: the loop's first note-on lands on sample M.
    constexpr int numSamples = 64;

    for (int m = 0; m < numSamples; ++m)
    {
        // The window is 0.25 beats over 64 samples and the loop end falls m + 0.5 samples into it,
        // half way between samples m and m + 1, with m expected; "e" at beat 1 lies beyond every
        // window, so exactly one note-on is expected.
        const auto start = 4.0 - 0.25 * (m + 0.5) / numSamples;
        const auto notes = playNoteOns (start, start + 0.25, numSamples);
        // ASSERT stops before notes[0] is read from an empty result.
        ASSERT_EQ (notes.size(), 1u) << "M = " << m;
        EXPECT_EQ (notes[0].sample, m);
        EXPECT_EQ (notes[0].note(), noteOf ("a"));
    }
}

TEST_F (PlaybackFixture, EventAtTheLoopEndIsNeverPlayed)
{
    // Built by hand, without compile, so one note-on sits exactly at the loop length of 4.0 beats,
    // where the next pass's beat 0 also lies; no note-offs are added.
    auto sequence = std::make_shared<MidiSequence>();
    sequence->length = 4.0;

    for (const auto& [time, name] : { std::pair<double, const char*> { 0.0, "a" }, { 4.0, "sch" } })
    {
        PhonemEvent on;
        on.isNoteOn = true;
        on.entry = findByName (name);
        on.note = on.entry->note;
        on.velocity = 1.0f;
        on.time = time;
        on.name = name;
        // Ids start at 1000 and differ for each note-on.
        on.id = static_cast<int32_t> (sequence->noteOns.size()) + 1000;
        sequence->noteOns.insert (on);
    }

    processor.setMidiSequence (sequence);

    // The windows end on the loop end, cross it, start on it, span more than one pass and cross
    // the second pass's end at 8.0; "sch" must start in none of them.
    for (const auto& [start, end] : { std::pair<double, double> { 3.5, 4.0 }, { 3.9, 4.1 }, { 4.0, 4.5 }, { 3.0, 9.0 }, { 7.99, 8.01 } })
        for (const auto& event : play (start, end, 512))
            EXPECT_FALSE (event.isNoteOn() && event.note() == noteOf ("sch")) << start << " to " << end;
}

TEST_F (PlaybackFixture, NothingIsSentWithoutSomethingToPlay)
{
    // With no sequence handed over at all, generateMidi must leave the buffer empty.
    juce::MidiBuffer midi;
    processor.generateMidi (midi, 512, 0, 0.0, 1.0);
    EXPECT_TRUE (midi.isEmpty()) << "no sequence";

    // midi is never cleared, so each check covers every call made so far; an empty script and one
    // of markers only give nothing to play.
    for (const auto* script : { "", "/ /" })
    {
        load (script, 1.0);
        processor.generateMidi (midi, 512, 0, 0.0, 1.0);
        EXPECT_TRUE (midi.isEmpty()) << '"' << script << '"';
    }

    EXPECT_EQ (processor.currentEntry.load(), nullptr);
}

TEST_F (PlaybackFixture, PublishesTheSoundingPhonemAndWord)
{
    // At 55 % each note of 0.5 beats lasts 0.5 × 0.55 = 0.275 beats, so "a" from 0 ends at 0.275
    // and "sch" from 0.5 ends at 0.775.
    setPlainValue (processor, "vek_phonem_duration_", 55.0f);
    load ("a sch", 1.0);

    play (0.0, 0.25, 512);
    EXPECT_EQ (processor.currentEntry.load(), findByName ("a"));
    EXPECT_EQ (processor.currentToken.load(), 0);
    EXPECT_EQ (soundingKeys(), (std::set<int> { noteOf ("a") }));

    play (0.25, 0.75, 512);  // a's note-off at 0.275, then "sch"
    EXPECT_EQ (processor.currentEntry.load(), findByName ("sch"));
    EXPECT_EQ (processor.currentToken.load(), 1);
    EXPECT_EQ (soundingKeys(), (std::set<int> { noteOf ("sch") }));

    play (0.75, 1.0, 512);  // sch's note-off at 0.775
    // After the last note-off the entry returns to nullptr while the token keeps the last word's
    // index.
    EXPECT_EQ (processor.currentEntry.load(), nullptr);
    EXPECT_EQ (processor.currentToken.load(), 1);
    EXPECT_TRUE (soundingKeys().empty());
}

TEST_F (PlaybackFixture, RandomReplacementFollowsItsDrawsAndEndsTheNotesItStarted)
{
    struct Case { const char* what; float overallPercent; const char* classParameter; int category; };
    const Case cases[] = {
        { "Phonem Zufall 100", 100.0f, nullptr, 0 },
        { "Phonem Zufall 0",   0.0f,   nullptr, 0 },
        { "Vocal Zufall 100",  0.0f,   "vocalRandomSlider", static_cast<int> (PhonemCategory::vocal) },
        { "both at 50",        50.0f,  "plosiveRandomSlider", static_cast<int> (PhonemCategory::plosive) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new processor per case, so no note played or parameter set in an earlier case enters
        // this one.
        VekAudioProcessor fresh;
        setPlainValue (fresh, "vek_phonem_duration_", 50.0f);  // each note ends before the next begins
        setPlainValue (fresh, "vek_phonem_randomization_", c.overallPercent);

        RandomReplacementModel model;
        model.overall = c.overallPercent / 100.0;

        if (c.classParameter != nullptr)
        {
            // With an overall percentage above zero the class gets 50 %, otherwise 100 %, so
            // "Vocal Zufall 100" tests a class on its own and "both at 50" tests both steps.
            const auto percent = c.overallPercent > 0.0f ? 50.0f : 100.0f;
            setPlainValue (fresh, c.classParameter, percent);
            model.byCategory[c.category] = percent / 100.0;
        }

        // Three markers of 1.0 beat make a loop of 3 beats; model and processor play the same
        // compiled note-ons.
        const auto sequence = compile ("a e - i t k o / u - p s a e / i o u d", 1.0);
        fresh.setMidiSequence (sequence);

        constexpr unsigned seed = 2024;
        // The model draws first from this seed, then the seed is set again for the processor, so
        // both read the same stream.
        std::srand (seed);
        std::vector<int> expectedNotes;

        for (int pass = 0; pass < 3; ++pass)
            for (const auto& event : sequence->noteOns)
                expectedNotes.push_back (model.play (event));

        // The value after the model's last draw: if the processor draws more or fewer times than
        // the model, rand() afterwards gives a different value.
        const auto nextDrawAfterwards = std::rand() % 32768;

        std::srand (seed);
        std::vector<MidiEvent> events;

        // Three passes of the loop of 3 beats, in half-loop windows.
        for (int half = 0; half < 6; ++half)
        {
            juce::MidiBuffer midi;
            // Six windows of 1.5 beats cover the three passes, 4096 samples each.
            fresh.generateMidi (midi, 4096, 0, half * 1.5, half * 1.5 + 1.5);
            const auto block = eventsOf (midi);
            events.insert (events.end(), block.begin(), block.end());
        }

        EXPECT_EQ (std::rand() % 32768, nextDrawAfterwards) << "draws consumed";

        std::vector<int> playedNotes;

        // With durations at 50 % every note-off comes before the next note-on, so the message
        // after a note-on must be its own note-off, replaced notes included.
        for (size_t i = 0; i < events.size(); ++i)
        {
            if (! events[i].isNoteOn())
                continue;

            playedNotes.push_back (events[i].note());

            // Every note-on, replaced or not, is ended by a note-off of the note it started.
            if (i + 1 < events.size())
            {
                EXPECT_TRUE (events[i + 1].isNoteOff()) << i;
                EXPECT_EQ (events[i + 1].note(), events[i].note()) << i;
            }
        }

        EXPECT_EQ (playedNotes, expectedNotes);
        // Every replaced note was ended by its own note-off: a stop has nothing left to end.
        juce::MidiBuffer stop;
        // An empty result shows that no note was still held after the last window.
        fresh.allNotesOff (stop);
        EXPECT_TRUE (stop.isEmpty());

        // At 100 % picks equal to the previous note are still dropped, so only more than half of
        // the notes need to differ from the compiled ones.
        if (c.overallPercent == 100.0f)
        {
            std::vector<int> compiledNotes;

            for (int pass = 0; pass < 3; ++pass)
                for (const auto& event : sequence->noteOns)
                    compiledNotes.push_back (event.note);

            ASSERT_EQ (playedNotes.size(), compiledNotes.size());
            size_t replaced = 0;

            for (size_t i = 0; i < playedNotes.size(); ++i)
                replaced += playedNotes[i] != compiledNotes[i] ? 1 : 0;

            EXPECT_GT (replaced, playedNotes.size() / 2) << "nearly every note-on is replaced";
        }
    }
}

TEST_F (PlaybackFixture, ClassVolumesScaleVelocitiesAndThePauseKeepsThePrevious)
{
    // Vocal volume 50 % and plosive 0 %; the six phonems of one beat all fall inside the window 0
    // to 1.0 below.
    setPlainValue (processor, "vocalVolumeSlider", 50.0f);
    setPlainValue (processor, "plosiveVolumeSlider", 0.0f);
    load ("- a - t - sch", 1.0);

    std::vector<std::pair<int, int>> notesAndVelocities;

    // bytes[2] is the velocity byte of the note-on.
    for (const auto& event : playNoteOns (0.0, 1.0, 600))
        notesAndVelocities.emplace_back (event.note(), event.bytes[2]);

    const auto pause = noteOf ("-");
    EXPECT_EQ (notesAndVelocities, (std::vector<std::pair<int, int>> {
                                       { pause, 0 },              // the first note-on after construction has nothing before it
                                       { noteOf ("a"), 64 },      // 0.5 * 127 rounded
                                       { pause, 64 },
                                       { noteOf ("t"), 0 },       // class volume 0 still sends the note-on
                                       { pause, 0 },
                                       { noteOf ("sch"), 127 } }));
}
