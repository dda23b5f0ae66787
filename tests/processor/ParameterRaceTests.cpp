// Parameters moved from another thread while the audio thread plays and a third thread saves
// and restores the state, with JUCE's message loop running its timers on this thread.
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <set>
#include <thread>

namespace
{
const juce::String script ("h a l oh / w e l t / sch + ü / - k u ch e n / d ie r oh s e");

// The audio and parameter threads go on while the state thread works, within these bounds.
constexpr int minBlocks = 4000, maxBlocks = 400000;
constexpr int minParameterChanges = 4000, maxParameterChanges = 2000000;
constexpr int numStateRoundTrips = 600;
constexpr int blocksPerStop = 40, stoppedBlocksPerStop = 3;

/** Runs step (i) for i = 0, 1, ... at least minimum and at most maximum times, and
    stops in between once stop is set; returns how often it ran. */
template <typename Step>
int repeat (int minimum, int maximum, const std::atomic<bool>& stop, Step&& step)
{
    int i = 0;

    for (; i < maximum && (i < minimum || ! stop.load()); ++i)
        step (i);

    return i;
}

/** What the audio thread saw: note-ons sent, and stopped blocks after which a note it
    started was still sounding. */
struct PlaybackResult
{
    long noteOns = 0;
    long stoppedBlocks = 0;
    long notesLeftSounding = 0;
};

PlaybackResult playWithStops (ProcessorWithTransport& fixture, const std::atomic<bool>& stop)
{
    PlaybackResult result;
    std::set<int> sounding;

    repeat (minBlocks, maxBlocks, stop, [&] (int block)
    {
        const auto stopped = block % blocksPerStop >= blocksPerStop - stoppedBlocksPerStop;
        const auto midi = stopped ? fixture.stoppedBlock (256) : fixture.playBlock (int64_t { block } * 256, 256);

        for (const auto& event : eventsOf (midi))
        {
            if (event.isNoteOn() && event.bytes[2] > 0)
            {
                sounding.insert (event.note());
                ++result.noteOns;
            }
            else if (event.isNoteOn() || event.isNoteOff())
            {
                sounding.erase (event.note());
            }
        }

        if (stopped)
        {
            ++result.stoppedBlocks;
            result.notesLeftSounding += static_cast<long> (sounding.size());
        }
    });

    return result;
}

int moveParameters (VekAudioProcessor& processor, const std::atomic<bool>& stop)
{
    std::mt19937 random (11);
    const auto& parameters = processor.getParameters();
    std::uniform_int_distribution<int> pick (0, parameters.size() - 1);
    std::uniform_real_distribution<float> value (0.0f, 1.0f);

    const auto changes = repeat (minParameterChanges, maxParameterChanges, stop, [&] (int i)
    {
        auto* parameter = parameters[pick (random)];

        // As the host sends them, and as a window's slider moves its parameter.
        if (i % 2 == 0)
            parameter->setValueNotifyingHost (value (random));
        else
            parameter->setValue (value (random));
    });

    // The last move of each one reaches the state, so the end result can be compared.
    for (auto* parameter : parameters)
        parameter->setValueNotifyingHost (value (random));

    return changes;
}

/** Saves and restores, now the state just saved, now an older one; counts the saved states
    that are no state block of this processor's with its script. */
int saveAndRestore (VekAudioProcessor& processor)
{
    std::mt19937 random (12);
    std::vector<juce::MemoryBlock> saved;
    int damaged = 0;

    for (int i = 0; i < numStateRoundTrips; ++i)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);

        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
        damaged += xml == nullptr || ! xml->hasTagName ("VEK") || xml->getStringAttribute ("vek_script") != script ? 1 : 0;

        saved.push_back (std::move (block));
        const auto& restored = saved[std::uniform_int_distribution<std::size_t> (0, saved.size() - 1) (random)];
        processor.setStateInformation (restored.getData(), static_cast<int> (restored.getSize()));
    }

    return damaged;
}

std::vector<float> valuesOf (juce::AudioProcessor& processor)
{
    std::vector<float> values;

    for (const auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());

    return values;
}
} // namespace

TEST (ParameterRace, ParametersAndStateChangeWhileTheSequencePlays)
{
    ProcessorWithTransport fixture;
    auto& processor = fixture.processor;
    processor.setScript (script);
    processor.setMidiSequence (compile (script, 0.25));

    std::atomic<bool> saving { true };
    std::atomic<int> working { 3 };
    PlaybackResult playback;
    int parameterChanges = 0, damagedStates = 0;

    std::thread audioThread ([&] { playback = playWithStops (fixture, saving); --working; });
    std::thread parameterThread ([&] { parameterChanges = moveParameters (processor, saving); --working; });
    std::thread stateThread ([&] { damagedStates = saveAndRestore (processor); saving.store (false); --working; });

    // This is the message thread: the value-tree state's timer copies parameter values into
    // the state tree here, meanwhile.
    while (working.load() > 0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    audioThread.join();
    parameterThread.join();
    stateThread.join();

    EXPECT_GT (playback.noteOns, 0);
    EXPECT_GE (parameterChanges, minParameterChanges);
    EXPECT_EQ (playback.notesLeftSounding, 0);
    EXPECT_EQ (damagedStates, 0);

    // Once all is quiet, the last state carries the values that the parameters hold.
    juce::MemoryBlock last;
    processor.getStateInformation (last);
    VekAudioProcessor restored;
    restored.setStateInformation (last.getData(), static_cast<int> (last.getSize()));
    EXPECT_EQ (valuesOf (restored), valuesOf (processor));
    EXPECT_EQ (restored.getScript(), script);
}
