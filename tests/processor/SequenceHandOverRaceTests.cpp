#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace
{
/** The script of hand-over number i: its word count and words change with i. */
juce::String scriptNumber (int i)
{
    const char* words[] = { "a", "e", "i", "o", "u", "sch", "t", "m" };
    juce::String script;

    for (int w = 0; w < 4 + i % 13; ++w)
        script << words[(i + w * 3) % 8] << (w % 4 == 3 ? " / " : " ");

    return script;
}

bool sameCompile (const MidiSequence& a, const MidiSequence& b)
{
    return a.noteOns.size() == b.noteOns.size() && a.noteOns.begin()->id == b.noteOns.begin()->id;
}
} // namespace

TEST (SequenceHandOverRace, NoNewerHandOverIsOverwrittenByTheAudioThread)
{
    ProcessorWithTransport fixture;
    auto& processor = fixture.processor;
    std::atomic<bool> audioRunning { true }, durationRunning { true };

    std::thread audioThread ([&]
    {
        int64_t time = 0;

        while (audioRunning.load())
        {
            fixture.playBlock (time, 256);
            time += 256;
        }
    });

    std::thread durationThread ([&]
    {
        std::mt19937 engine (7);
        std::uniform_int_distribution<int> percent (0, 110);

        while (durationRunning.load())
            setPlainValue (processor, "vek_phonem_duration_", static_cast<float> (percent (engine)));
    });

    // This thread is the message thread: it compiles and hands over, and checks after each
    // hand-over that the processor plays a derivation of exactly that compile.
    std::shared_ptr<MidiSequence> last;
    int foreignSequences = 0;

    for (int i = 0; i < 3000; ++i)
    {
        last = compile (scriptNumber (i), 0.25);
        processor.setMidiSequence (last);

        for (int look = 0; look < 3; ++look)
        {
            foreignSequences += sameCompile (*std::atomic_load (&processor.midiSequence), *last) ? 0 : 1;
            std::this_thread::yield();
        }
    }

    durationRunning.store (false);
    durationThread.join();

    // One more block after the last move of "Phonem Dauer", so the audio thread has seen it.
    std::this_thread::sleep_for (std::chrono::milliseconds (5));
    audioRunning.store (false);
    audioThread.join();
    fixture.playBlock (0, 256);

    EXPECT_EQ (foreignSequences, 0);

    const auto playing = std::atomic_load (&processor.midiSequence);
    ASSERT_TRUE (sameCompile (*playing, *last));

    // Its note durations are those of the final "Phonem Dauer", not of a value that moved on.
    const auto expected = processor.applyPhonemDuration (last);
    ASSERT_EQ (playing->playbackEvents.size(), expected->playbackEvents.size());

    for (auto p = playing->playbackEvents.begin(), e = expected->playbackEvents.begin(); e != expected->playbackEvents.end(); ++p, ++e)
    {
        EXPECT_EQ (p->isNoteOn, e->isNoteOn);
        EXPECT_EQ (p->id, e->id);
        EXPECT_EQ (p->time, e->time);
    }
}
