// The note-off rule over random scripts, against the straightforward derivations of
// ReferenceDerivation: the same result as the plain one, and nothing moved but the collisions.
#include "ProcessorTestSupport.h"
#include "ReferenceDerivation.h"
#include "processor/PlaybackSequence.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace
{
/** Random scripts: few phonemes (so that keys repeat and collide), holds, pauses, markers
    with up to ten words, every marker length; and a random "Phonem Dauer" with the
    factors 0, 0.99, 1.0 and 1.1 over-represented. */
struct RandomScripts
{
    std::shared_ptr<MidiSequence> next()
    {
        static const char* const pool[] = { "a", "e", "sch", "-", "+", "uh", "t", "m", "ng", "ie", "r3" };
        const auto vocabulary = std::uniform_int_distribution<size_t> (2, std::size (pool)) (engine);
        const auto markers = std::uniform_int_distribution<int> (1, 6) (engine);
        juce::String script;

        for (int marker = 0; marker < markers; ++marker)
        {
            for (auto words = std::uniform_int_distribution<int> (0, 10) (engine); words > 0; --words)
                script << pool[std::uniform_int_distribution<size_t> (0, vocabulary - 1) (engine)] << ' ';

            script << (marker + 1 < markers ? "/ " : "");
        }

        static const double markerBeats[] = { 0.25, 0.5, 1.0, 2.0, 4.0 };
        return compile (script, markerBeats[std::uniform_int_distribution<size_t> (0, 4) (engine)]);
    }

    float nextPercent()
    {
        static const float special[] = { 0.0f, 99.0f, 100.0f, 110.0f };

        if (std::uniform_int_distribution<int> (0, 1) (engine) == 0)
            return special[std::uniform_int_distribution<size_t> (0, 3) (engine)];

        return static_cast<float> (std::uniform_int_distribution<int> (0, 110) (engine));
    }

    std::mt19937 engine { 20261216 };
};

struct NoteOffPlacement : public ::testing::Test
{
    /** "Phonem Dauer" at percent, and the normalised value the derivation reads. */
    float setPercent (float percent)
    {
        setPlainValue (processor, "vek_phonem_duration_", percent);
        return processor.phonemDurationParameter->getValue();
    }

    VekAudioProcessor processor;
    RandomScripts random;
};

PhonemEventSet withoutNoteOffs (const PhonemEventSet& events, const std::set<int32_t>& ids)
{
    PhonemEventSet kept;

    for (const auto& event : events)
        if (event.isNoteOn || ids.count (event.id) == 0)
            kept.insert (kept.end(), event);

    return kept;
}
} // namespace

TEST_F (NoteOffPlacement, SameResultAsTheStraightforwardDerivation)
{
    for (int round = 0; round < 2000; ++round)
    {
        const auto compiled = random.next();

        if (compiled->noteOns.empty())
            continue;

        // Also from a sequence derived before with another value, as the audio thread does.
        const auto input = round % 2 == 0 ? compiled : processor.applyPhonemDuration (compiled);
        const auto duration = setPercent (random.nextPercent());
        const auto derived = processor.applyPhonemDuration (input);
        const auto expected = deriveByReference (*compiled, duration, NoteOffRule::endsBeforeNextStrike);

        ASSERT_TRUE (sameEvents (derived->playbackEvents, expected.playbackEvents))
            << "round " << round << ", " << derived->playbackEvents.size() << " events";
        ASSERT_TRUE (sameEvents (derived->noteOns, compiled->noteOns));
        ASSERT_EQ (std::dynamic_pointer_cast<const PlaybackSequence> (derived)->derivedWith, duration);
    }
}

TEST_F (NoteOffPlacement, NothingMovesButTheNoteOffsThatCollide)
{
    int moved = 0, movedBeforeAStrike = 0;

    for (int round = 0; round < 2000; ++round)
    {
        const auto compiled = random.next();

        if (compiled->noteOns.empty())
            continue;

        const auto duration = setPercent (random.nextPercent());
        const auto before = deriveByReference (*compiled, duration, NoteOffRule::mayPassTheNextStrike);
        const auto now = processor.applyPhonemDuration (compiled)->playbackEvents;

        std::set<int32_t> colliding;

        for (const auto& off : before.noteOffs)
            if (off.collides())
                colliding.insert (off.id);

        ASSERT_EQ (now.size(), before.playbackEvents.size());
        ASSERT_TRUE (sameEvents (withoutNoteOffs (now, colliding), withoutNoteOffs (before.playbackEvents, colliding)))
            << "round " << round;

        // Each collision lands right before its note's next strike, or on its own note-on's beat.
        for (const auto& off : before.noteOffs)
        {
            if (! off.collides())
                continue;

            ++moved;
            const auto placed = std::find_if (now.begin(), now.end(),
                                              [&off] (const PhonemEvent& e) { return ! e.isNoteOn && e.id == off.id; });
            ASSERT_NE (placed, now.end());

            if (off.reachesNextStrike())
            {
                ++movedBeforeAStrike;
                const auto strike = std::next (placed);
                ASSERT_NE (strike, now.end());
                EXPECT_TRUE (strike->isNoteOn && strike->note == placed->note && strike->time == placed->time)
                    << "round " << round;
            }
            else
            {
                EXPECT_EQ (placed->time, off.noteOnTime) << "round " << round;
            }
        }
    }

    // The random scripts reach both kinds of collision often.
    EXPECT_GT (movedBeforeAStrike, 100);
    EXPECT_GT (moved - movedBeforeAStrike, 10);
}
