#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct PlaybackEvent
{
    bool isNoteOn;
    const char* phonem;
    double time;
};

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
    std::shared_ptr<MidiSequence> deriveAt (float percent, std::shared_ptr<MidiSequence> sequence)
    {
        setPlainValue (processor, "vek_phonem_duration_", percent);
        return processor.applyPhonemDuration (std::move (sequence));
    }

    VekAudioProcessor processor;
};
} // namespace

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

TEST_F (DerivationFixture, HundredPercentIsAFactorOfExactlyOne)
{
    const auto derived = deriveAt (100.0f, compile ("a / e / i / o", 1.0));
    std::vector<double> offTimes;

    for (const auto& event : derived->playbackEvents)
        if (! event.isNoteOn)
            offTimes.push_back (event.time);

    EXPECT_EQ (offTimes, (std::vector<double> { 0.0, 1.0, 2.0, 3.0 }));
}

TEST_F (DerivationFixture, RepeatedNotesAreJoinedOnlyFromAFactorOfOne)
{
    struct Case { const char* script; double markerBeats; float percent; std::vector<PlaybackEvent> events; };
    const Case cases[] = {
        { "a / a / b", 1.0, 110.0f, { { true, "a", 0 }, { true, "b", 2 }, { false, "b", 0.1 }, { false, "a", 2.2 } } },
        { "a / a / a / b / a", 1.0, 100.0f, { { true, "a", 0 }, { false, "a", 0 }, { true, "b", 3 }, { false, "a", 3 },
                                      { true, "a", 4 }, { false, "b", 4 } } },
        { "a / a / b", 1.0, 99.0f, { { true, "a", 0 }, { false, "a", 0.99 }, { true, "a", 1 }, { false, "a", 1.99 },
                                 { true, "b", 2 }, { false, "b", 2.99 } } },
        { "- / - / e", 1.0, 100.0f, { { true, "-", 0 }, { false, "e", 0 }, { true, "e", 2 }, { false, "-", 2 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.script) + " at " + juce::String (c.percent));
        auto events = c.events;
        std::stable_sort (events.begin(), events.end(), [] (const PlaybackEvent& x, const PlaybackEvent& y) { return x.time < y.time; });
        const auto compiled = compile (c.script, c.markerBeats);
        const auto derived = deriveAt (c.percent, compiled);
        expectPlaybackEvents (*derived, events);
        EXPECT_EQ (derived->noteOns.size(), compiled->noteOns.size()) << "note-ons stay unmerged";
    }
}

TEST_F (DerivationFixture, OneNoteEndsAtItsShareOfTheRestOfTheLoop)
{
    // An empty marker, then "a" at beat 2 of a loop of 4 beats.
    const auto compiled = compile ("/ a", 2.0);
    ASSERT_EQ (compiled->noteOns.size(), 1u);

    struct Case { float percent; double offTime; };
    const Case cases[] = { { 110.0f, 0.2 }, { 55.0f, 3.1 }, { 0.0f, 2.0 } };

    for (const auto& c : cases)
        expectPlaybackEvents (*deriveAt (c.percent, compiled), c.offTime < 2.0
                                  ? std::vector<PlaybackEvent> { { false, "a", c.offTime }, { true, "a", 2.0 } }
                                  : std::vector<PlaybackEvent> { { true, "a", 2.0 }, { false, "a", c.offTime } });
}

TEST_F (DerivationFixture, NoteOffCopiesItsNoteOnAndLeavesTheInputAlone)
{
    const auto compiled = compile ("sch a", 1.0);
    const auto derived = deriveAt (50.0f, compiled);

    EXPECT_TRUE (compiled->playbackEvents.empty());
    EXPECT_NE (derived, compiled);
    EXPECT_EQ (derived->charToToken, compiled->charToToken);
    EXPECT_EQ (derived->charToMarker, compiled->charToMarker);
    EXPECT_EQ (derived->length, compiled->length);

    for (const auto& on : compiled->noteOns)
    {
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
        EXPECT_EQ (processor.applyPhonemDuration (compiled), compiled) << '"' << script << '"';

        processor.setMidiSequence (compiled);
        EXPECT_EQ (std::atomic_load (&processor.midiSequence), compiled);
    }
}

TEST_F (DerivationFixture, SetMidiSequencePublishesTheDerivedSequence)
{
    setPlainValue (processor, "vek_phonem_duration_", 50.0f);
    const auto compiled = compile ("a e i", 1.0);
    processor.setMidiSequence (compiled);

    const auto published = std::atomic_load (&processor.midiSequence);
    ASSERT_NE (published, compiled);
    EXPECT_EQ (published->playbackEvents.size(), 6u);
    EXPECT_EQ (processor.lastDuration, -1.0f);  // only the audio thread records what it applied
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
                    ASSERT_GE (event.time, 0.0);
                    ASSERT_LT (event.time, derived->length) << script << ending << " over " << markerBeats;
                }
            }
        }
    }
}
