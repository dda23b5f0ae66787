/*
 * Checks how applyPhonemDuration turns a compiled MidiSequence, whose playbackEvents are empty,
 * into a sequence whose playbackEvents hold note-ons and note-offs. Each note-off is placed at the
 * vek_phonem_duration_ percentage of the gap to the next strike and wrapped into the loop. The
 * tests go from expected event lists for small scripts, through repeated notes and loop wrapping,
 * to generated scripts heard through KeyTimeline. They end with the hand-over: setMidiSequence
 * publishes a PlaybackSequence stamped with the parameter value it was derived with, and the audio
 * thread derives again only when that value has moved.
 */
#include "ProcessorTestSupport.h"
#include "ReferenceDerivation.h"
#include "processor/PlaybackSequence.h"
#include "support/CollidingScripts.h"
#include "support/KeyTimeline.h"

#include <gtest/gtest.h>

namespace
{
// One expected event; time is in beats from the loop start.
struct PlaybackEvent
{
    bool isNoteOn;
    const char* phonem;
    double time;
};

// Compares position by position, so the expected list must already be in the sequence's order. The
// note is compared through the phonem's name, and times within 1e-6 beats.
void expectPlaybackEvents (const MidiSequence& sequence, const std::vector<PlaybackEvent>& expected)
{
    ASSERT_EQ (sequence.playbackEvents.size(), expected.size());
    auto event = sequence.playbackEvents.begin();

    for (size_t i = 0; i < expected.size(); ++i, ++event)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (event->isNoteOn, expected[i].isNoteOn);
        EXPECT_EQ (event->note, noteOf (expected[i].phonem));
        EXPECT_NEAR (event->time, expected[i].time, 1.0e-6);
    }
}

struct DerivationFixture : public ::testing::Test
{
    // Sets the parameter first, because the derivation takes the percentage from the processor.
    std::shared_ptr<MidiSequence> deriveAt (float percent, std::shared_ptr<MidiSequence> sequence)
    {
        setPlainValue (processor, "vek_phonem_duration_", percent);
        return processor.applyPhonemDuration (std::move (sequence));
    }

    VekAudioProcessor processor;
};
} // namespace

// Strikes fall on beats 0, 1, 2 and 3 of a 4-beat loop. Below 100 % each note ends at its share of
// the 1-beat gap, so 99 % gives 0.99. At 110 % the o struck at 3 ends at 4.1, which wraps to 0.1.
TEST_F (DerivationFixture, NoteOffTimesFollowPhonemDauer)
{
    struct Case { float percent; std::vector<PlaybackEvent> events; };
    const Case cases[] = {
        { 0.0f,   { { true, "a", 0 }, { false, "a", 0 }, { true, "e", 1 }, { false, "e", 1 },
                    { true, "i", 2 }, { false, "i", 2 }, { true, "o", 3 }, { false, "o", 3 } } },
        { 99.0f,  { { true, "a", 0 }, { false, "a", 0.99 }, { true, "e", 1 }, { false, "e", 1.99 },
                    { true, "i", 2 }, { false, "i", 2.99 }, { true, "o", 3 }, { false, "o", 3.99 } } },
        { 100.0f, { { true, "a", 0 }, { false, "o", 0 }, { true, "e", 1 }, { false, "a", 1 },
                    { true, "i", 2 }, { false, "e", 2 }, { true, "o", 3 }, { false, "i", 3 } } },
        { 110.0f, { { true, "a", 0 }, { false, "o", 0.1 }, { true, "e", 1 }, { false, "a", 1.1 },
                    { true, "i", 2 }, { false, "e", 2.1 }, { true, "o", 3 }, { false, "i", 3.1 } } },
    };

    const auto compiled = compile ("a / e / i / o", 1.0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.percent);
        expectPlaybackEvents (*deriveAt (c.percent, compiled), c.events);
    }
}

// 100 % must scale the gap by exactly one, so the times are compared exactly. The o note-off at
// 4.0 wraps to 0.
TEST_F (DerivationFixture, HundredPercentIsAFactorOfExactlyOne)
{
    const auto derived = deriveAt (100.0f, compile ("a / e / i / o", 1.0));
    std::vector<double> offTimes;

    for (const auto& event : derived->playbackEvents)
        if (! event.isNoteOn)
            offTimes.push_back (event.time);

    EXPECT_EQ (offTimes, (std::vector<double> { 0.0, 1.0, 2.0, 3.0 }));
}

// In "a / a / b" at 110 %, the two a strikes join into one note spanning 2 beats that ends at 2 ×
// 1.1 = 2.2. The b struck at 2 ends at 3.1, which wraps to 0.1 in the 3-beat loop.
TEST_F (DerivationFixture, RepeatedNotesJoinFromAFactorOfOneAndTheLastOnesWrappedNoteOffReleasesTheFirstBeforeItsStrike)
{
    struct Case { const char* script; double markerBeats; float percent; std::vector<PlaybackEvent> events; };
    const Case cases[] = {
        { "a / a / b", 1.0, 110.0f, { { true, "a", 0 }, { true, "b", 2 }, { false, "b", 0.1 }, { false, "a", 2.2 } } },
        { "a / a / a / b / a", 1.0, 100.0f, { { false, "a", 0 }, { true, "a", 0 }, { true, "b", 3 }, { false, "a", 3 },
                                      { true, "a", 4 }, { false, "b", 4 } } },
        { "a / a / b", 1.0, 99.0f, { { true, "a", 0 }, { false, "a", 0.99 }, { true, "a", 1 }, { false, "a", 1.99 },
                                 { true, "b", 2 }, { false, "b", 2.99 } } },
        { "- / - / e", 1.0, 100.0f, { { true, "-", 0 }, { false, "e", 0 }, { true, "e", 2 }, { false, "-", 2 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.script) + " at " + juce::String (c.percent));
        auto events = c.events;
        // A stable sort by time, so the cases can be written note by note while events at the same
        // time keep their listed order, which the sequence must match.
        std::stable_sort (events.begin(), events.end(), [] (const PlaybackEvent& x, const PlaybackEvent& y) { return x.time < y.time; });
        const auto compiled = compile (c.script, c.markerBeats);
        const auto derived = deriveAt (c.percent, compiled);
        expectPlaybackEvents (*derived, events);
        // Joining only thins playbackEvents; noteOns keeps one entry per strike.
        EXPECT_EQ (derived->noteOns.size(), compiled->noteOns.size()) << "note-ons stay unmerged";
    }
}

TEST_F (DerivationFixture, OneNoteEndsAtItsShareOfTheRestOfTheLoopUnlessThatReachesItsOwnNextStrike)
{
    // An empty marker, then "a" at beat 2 of a loop of 4 beats; or "a" alone from beat 0,
    // whose note-off at 1.0 and above reaches the strike of the next pass and goes right before it.
    struct Case { const char* script; double markerBeats; float percent; std::vector<PlaybackEvent> events; };
    // In "/ a" over 2-beat markers, a is struck at 2 of a 4-beat loop and its gap is the 2 beats
    // left in the loop: 55 % gives 3.1 and 110 % gives 4.2, which wraps to 0.2. A lone a from beat
    // 0 with 99 % ends at 3.96. At 100 % or more it would reach its own next strike, so its
    // note-off sits at 0, just before that strike.
    const Case cases[] = {
        { "/ a", 2.0, 110.0f, { { false, "a", 0.2 }, { true, "a", 2.0 } } },
        { "/ a", 2.0, 55.0f,  { { true, "a", 2.0 }, { false, "a", 3.1 } } },
        { "/ a", 2.0, 0.0f,   { { true, "a", 2.0 }, { false, "a", 2.0 } } },
        { "a", 4.0, 110.0f,   { { false, "a", 0.0 }, { true, "a", 0.0 } } },
        { "a", 4.0, 100.0f,   { { false, "a", 0.0 }, { true, "a", 0.0 } } },
        { "a", 4.0, 99.0f,    { { true, "a", 0.0 }, { false, "a", 3.96 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.script) + " at " + juce::String (c.percent));
        const auto compiled = compile (c.script, c.markerBeats);
        ASSERT_EQ (compiled->noteOns.size(), 1u);
        expectPlaybackEvents (*deriveAt (c.percent, compiled), c.events);
    }
}

TEST_F (DerivationFixture, LoopWrapOfAScriptThatEndsWithItsFirstPhonem)
{
    // "a" at 0, "e" at 1, "a" at 2 in a loop of 3 beats; strike says whose note-off it is.
    struct Event { bool isNoteOn; const char* phonem; double time; int strike; };
    struct Case { float percent; std::vector<Event> events; };
    const Case cases[] = {
        { 0.0f,   { { true, "a", 0, 0 }, { false, "a", 0, 0 }, { true, "e", 1, 1 }, { false, "e", 1, 1 },
                    { true, "a", 2, 2 }, { false, "a", 2, 2 } } },
        { 99.0f,  { { true, "a", 0, 0 }, { false, "a", 0.99, 0 }, { true, "e", 1, 1 }, { false, "e", 1.99, 1 },
                    { true, "a", 2, 2 }, { false, "a", 2.99, 2 } } },
        { 100.0f, { { false, "a", 0, 2 }, { true, "a", 0, 0 }, { true, "e", 1, 1 }, { false, "a", 1, 0 },
                    { true, "a", 2, 2 }, { false, "e", 2, 1 } } },
        { 110.0f, { { false, "a", 0, 2 }, { true, "a", 0, 0 }, { true, "e", 1, 1 }, { false, "a", 1.1, 0 },
                    { true, "a", 2, 2 }, { false, "e", 2.1, 1 } } },
    };

    const auto compiled = compile ("a / e / a", 1.0);
    // Copied into a vector so each expected event can refer to its strike by index.
    const std::vector<PhonemEvent> strikes (compiled->noteOns.begin(), compiled->noteOns.end());
    ASSERT_EQ (strikes.size(), 3u);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.percent);
        const auto derived = deriveAt (c.percent, compiled);
        ASSERT_EQ (derived->playbackEvents.size(), c.events.size());
        auto event = derived->playbackEvents.begin();

        for (size_t i = 0; i < c.events.size(); ++i, ++event)
        {
            SCOPED_TRACE (i);
            EXPECT_EQ (event->isNoteOn, c.events[i].isNoteOn);
            EXPECT_EQ (event->note, noteOf (c.events[i].phonem));
            EXPECT_NEAR (event->time, c.events[i].time, 1.0e-6);
            // The id ties each note-off to its own strike, not just to its key: at 100 % the
            // note-off at beat 0 belongs to the a struck at 2.
            EXPECT_EQ (event->id, strikes[static_cast<size_t> (c.events[i].strike)].id);
        }
    }
}

TEST_F (DerivationFixture, EveryNoteOffEndsItsOwnNoteBeforeTheNextStrikeOfItsKey)
{
    // Each entry gives a script, a percentage, a phonem and the start and end beats of one of its
    // notes.
    for (const auto& c : collidingScripts)
    {
        SCOPED_TRACE (juce::String (c.script) + " at " + juce::String (c.percent));
        const auto derived = deriveAt (c.percent, compile (c.script, 1.0));
        const auto loopLength = derived->length;

        // Three passes in a row, as a receiver hears them.
        KeyTimeline timeline;

        for (int pass = 0; pass < 3; ++pass)
        {
            for (const auto& event : derived->playbackEvents)
            {
                if (event.isNoteOn)
                    timeline.noteOn (event.note, pass * loopLength + event.time);
                else
                    timeline.noteOff (event.note, pass * loopLength + event.time);
            }
        }

        // Over three passes, getRestruckKeys must report none.
        EXPECT_EQ (timeline.getRestruckKeys(), 0);

        // Picks the first note of the phonem that starts in the second pass or later; the second
        // pass is the only one with a pass both before and after it.
        const auto notes = timeline.notesOf (noteOf (c.phonem));
        const auto note = std::find_if (notes.begin(), notes.end(), [&] (const KeyTimeline::Note& n)
                                        { return n.start >= loopLength + c.startBeat - 1.0e-9; });
        ASSERT_NE (note, notes.end());
        EXPECT_NEAR (note->start - loopLength, c.startBeat, 1.0e-6);
        EXPECT_NEAR (note->end - loopLength, c.endBeat, 1.0e-6);
    }
}

TEST_F (DerivationFixture, NoteOffCopiesItsNoteOnAndLeavesTheInputAlone)
{
    const auto compiled = compile ("sch a", 1.0);
    const auto derived = deriveAt (50.0f, compiled);

    // The input keeps its empty playbackEvents, so the derivation must have written into a new
    // sequence.
    EXPECT_TRUE (compiled->playbackEvents.empty());
    EXPECT_NE (derived, compiled);
    EXPECT_EQ (derived->charToToken, compiled->charToToken);
    EXPECT_EQ (derived->charToMarker, compiled->charToMarker);
    EXPECT_EQ (derived->length, compiled->length);

    for (const auto& on : compiled->noteOns)
    {
        // Each note-off is found by its note-on's id and must copy its note, entry and token
        // index, with velocity 1 and an empty name.
        const auto off = std::find_if (derived->playbackEvents.begin(), derived->playbackEvents.end(),
                                       [&on] (const PhonemEvent& e) { return ! e.isNoteOn && e.id == on.id; });
        ASSERT_NE (off, derived->playbackEvents.end());
        EXPECT_EQ (off->note, on.note);
        EXPECT_EQ (off->entry, on.entry);
        EXPECT_EQ (off->tokenIndex, on.tokenIndex);
        EXPECT_EQ (off->velocity, 1.0f);
        EXPECT_TRUE (off->name.empty());
    }
}

// The result must not depend on an earlier derivation: deriving a derived sequence again equals
// deriving the compiled one, compared by id and exact time.
TEST_F (DerivationFixture, DerivingAgainEqualsDerivingTheCompiledSequence)
{
    const auto compiled = compile ("a a e / i + i o / o o", 1.0);

    for (const auto first : { 0.0f, 100.0f, 110.0f })
    {
        for (const auto second : { 30.0f, 100.0f, 110.0f })
        {
            const auto again = deriveAt (second, deriveAt (first, compiled));
            const auto direct = deriveAt (second, compiled);

            ASSERT_EQ (again->playbackEvents.size(), direct->playbackEvents.size()) << first << " then " << second;

            for (auto a = again->playbackEvents.begin(), d = direct->playbackEvents.begin(); d != direct->playbackEvents.end(); ++a, ++d)
            {
                EXPECT_EQ (a->isNoteOn, d->isNoteOn);
                EXPECT_EQ (a->id, d->id);
                EXPECT_EQ (a->time, d->time);
            }
        }
    }
}

TEST_F (DerivationFixture, SequenceWithoutNoteOnsIsHandedOverItself)
{
    for (const auto* script : { "", "/", "/ /" })
    {
        const auto compiled = compile (script, 1.0);
        // With no note-ons there is nothing to derive, so the same pointer comes back and
        // setMidiSequence publishes it unchanged.
        EXPECT_EQ (processor.applyPhonemDuration (compiled), compiled) << '"' << script << '"';

        processor.setMidiSequence (compiled);
        EXPECT_EQ (std::atomic_load (&processor.midiSequence), compiled);
    }
}

TEST_F (DerivationFixture, SetMidiSequencePublishesTheDerivedSequenceWithTheDurationItWasDerivedWith)
{
    setPlainValue (processor, "vek_phonem_duration_", 50.0f);
    const auto compiled = compile ("a e i", 1.0);
    processor.setMidiSequence (compiled);

    const auto published = std::atomic_load (&processor.midiSequence);
    ASSERT_NE (published, compiled);
    // Three note-ons and their three note-offs.
    EXPECT_EQ (published->playbackEvents.size(), 6u);
    const auto derived = std::dynamic_pointer_cast<const PlaybackSequence> (published);
    ASSERT_NE (derived, nullptr);
    // derivedWith holds the normalised parameter value, which the audio thread compares to decide
    // whether to derive again.
    EXPECT_EQ (derived->derivedWith, processor.phonemDurationParameter->getValue());
    EXPECT_EQ (std::dynamic_pointer_cast<const PlaybackSequence> (compiled), nullptr);
}

TEST (NoteDurationHandOver, TheAudioThreadDerivesAgainOnlyWhenPhonemDauerMoved)
{
    ProcessorWithTransport fixture;
    auto& processor = fixture.processor;
    processor.setMidiSequence (compile ("a e / i o", 1.0));
    const auto handedOver = std::atomic_load (&processor.midiSequence);

    // The first blocks play what the window handed over.
    for (int block = 0; block < 3; ++block)
        fixture.playBlock (block * 512, 512);

    EXPECT_EQ (std::atomic_load (&processor.midiSequence), handedOver);

    setPlainValue (processor, "vek_phonem_duration_", 40.0f);
    fixture.playBlock (3 * 512, 512);
    const auto rederived = std::atomic_load (&processor.midiSequence);
    ASSERT_NE (rederived, handedOver);
    EXPECT_EQ (std::dynamic_pointer_cast<const PlaybackSequence> (rederived)->derivedWith, processor.phonemDurationParameter->getValue());
    // The new events equal a fresh derivation of the handed-over sequence at the new percentage.
    EXPECT_TRUE (sameEvents (rederived->playbackEvents, processor.applyPhonemDuration (handedOver)->playbackEvents));

    fixture.playBlock (4 * 512, 512);
    EXPECT_EQ (std::atomic_load (&processor.midiSequence), rederived) << "once per change, not per block";
}

// Storing a compiled sequence directly skips derivation; the first block replaces it with one of 8
// events, the 4 note-ons and their note-offs.
TEST (NoteDurationHandOver, ACompiledSequenceStoredDirectlyIsDerivedByTheFirstBlock)
{
    ProcessorWithTransport fixture;
    auto& processor = fixture.processor;
    const auto compiled = compile ("a e / i o", 1.0);
    std::atomic_store (&processor.midiSequence, compiled);

    fixture.playBlock (0, 512);
    const auto played = std::atomic_load (&processor.midiSequence);
    ASSERT_NE (played, compiled);
    EXPECT_EQ (played->playbackEvents.size(), 8u);
}

TEST_F (DerivationFixture, NoteOffsStayInsideTheLoopWhereRoundingWouldReachItsEnd)
{
    // At 100 % the last gap is rounded to single precision, which for many word counts lands the
    // last note-off exactly on the loop end; no playback window reaches it, so it must wrap.
    const char* words[] = { "a", "e", "i", "o", "u" };

    for (const auto markerBeats : { 0.25, 0.5, 1.0, 2.0, 4.0 })
    {
        for (int wordCount = 2; wordCount <= 30; ++wordCount)
        {
            juce::String script;

            for (int w = 0; w < wordCount; ++w)
                script << words[w % 5] << ' ';

            for (const auto* ending : { "", "+ +", "/ a e" })
            {
                const auto derived = deriveAt (100.0f, compile (script + ending, markerBeats));

                for (const auto& event : derived->playbackEvents)
                {
                    // Every event must lie in [0, length); a time equal to the length would fall
                    // outside every playback window.
                    ASSERT_GE (event.time, 0.0);
                    ASSERT_LT (event.time, derived->length) << script << ending << " over " << markerBeats;
                }
            }
        }
    }
}
