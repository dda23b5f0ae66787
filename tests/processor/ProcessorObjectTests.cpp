/*
 * Checks what a freshly built VekAudioProcessor does before any script is compiled: it publishes
 * nothing, and its first block carries a controller and a pitch-bend message. It also checks its
 * identity as a MIDI effect with one unnamed program and no buses, how prepareToPlay keeps the
 * sample rate, and the host indices of the four parameters it holds pointers to. Tests that need a
 * running transport use ProcessorWithTransport; the others call processBlock with no play head
 * attached.
 */
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

TEST (VekAudioProcessor, FreshInstancePublishesNothingAndPlaysNothing)
{
    ProcessorWithTransport fixture;
    auto& processor = fixture.processor;

    EXPECT_EQ (std::atomic_load (&processor.midiSequence), nullptr);
    EXPECT_EQ (processor.currentEntry.load(), nullptr);
    EXPECT_EQ (processor.currentToken.load(), 0);
    EXPECT_FALSE (processor.isPlaying.load());
    EXPECT_EQ (processor.playPosition.load(), 0.0);

    // Four seconds at 48000 Hz in 512-sample blocks is 375 blocks, and with no sequence published
    // none of them may carry a note-on or note-off.
    for (int64_t time = 0; time < 48000 * 4; time += 512)
    {
        for (const auto& event : eventsOf (fixture.playBlock (time, 512)))
            EXPECT_FALSE (event.isNoteOn() || event.isNoteOff()) << "at block " << time;
    }

    // The running transport still switches the processor to playing, but with no sequence the
    // position stays at 0 and no entry is selected.
    EXPECT_TRUE (processor.isPlaying.load());
    EXPECT_EQ (processor.playPosition.load(), 0.0);
    EXPECT_EQ (processor.currentEntry.load(), nullptr);
}

TEST (VekAudioProcessor, FirstBlockSendsModulationAndPitchBendOnce)
{
    VekAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    // The first block carries controller 1 at value 0 on sample 0 and a centred pitch bend (LSB 0,
    // MSB 0x40) on sample 1. The second block is empty, which shows they are sent once.
    const auto first = eventsOf (processBlock (processor, 512));
    ASSERT_EQ (first.size(), 2u);
    EXPECT_EQ (first[0].bytes, (std::vector<uint8_t> { 0xb0, 0x01, 0x00 }));
    EXPECT_EQ (first[0].sample, 0);
    EXPECT_EQ (first[1].bytes, (std::vector<uint8_t> { 0xe0, 0x00, 0x40 }));
    EXPECT_EQ (first[1].sample, 1);

    EXPECT_TRUE (eventsOf (processBlock (processor, 512)).empty());
}

TEST (VekAudioProcessor, IdentityProgramsTailAndBuses)
{
    VekAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "VEK");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_TRUE (processor.producesMidi());
    EXPECT_TRUE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);

    EXPECT_EQ (processor.getNumPrograms(), 1);
    // There is a single program, so a request for index 3 and a rename leave the current program
    // at 0.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "Neu");
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // Every index, in range or not, yields an empty name.
    for (const auto index : { -1, 0, 1, 7 })
        EXPECT_TRUE (processor.getProgramName (index).isEmpty()) << index;

    // The processor declares no buses, yet it accepts a stereo layout as well as an empty one.
    EXPECT_EQ (processor.getBusCount (true), 0);
    EXPECT_EQ (processor.getBusCount (false), 0);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 0);

    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.isBusesLayoutSupported (stereo));
    EXPECT_TRUE (processor.isBusesLayoutSupported ({}));
}

TEST (VekAudioProcessor, PrepareToPlayOnlyStoresTheSampleRate)
{
    VekAudioProcessor processor;
    processor.prepareToPlay (44100.0, 64);
    EXPECT_EQ (processor.sampleRate, 44100.0);
    processor.releaseResources();
    processor.prepareToPlay (96000.0, 2048);
    EXPECT_EQ (processor.sampleRate, 96000.0);
}

TEST (VekAudioProcessor, KeepsTheFourParameterPointersOfTheirHostIndices)
{
    VekAudioProcessor processor;
    // The four parameters the processor keeps pointers to sit at host indices 19 to 22, in this
    // order.
    EXPECT_EQ (processor.saveTriggerParameter->paramID, "vek_dummy_");
    EXPECT_EQ (processor.saveTriggerParameter->getParameterIndex(), 19);
    EXPECT_EQ (processor.taktungParameter->paramID, "vek_sample_rate_");
    EXPECT_EQ (processor.taktungParameter->getParameterIndex(), 20);
    EXPECT_EQ (processor.staccatoParameter->paramID, "vek_modulation_");
    EXPECT_EQ (processor.staccatoParameter->getParameterIndex(), 21);
    EXPECT_EQ (processor.phonemDurationParameter->paramID, "vek_phonem_duration_");
    EXPECT_EQ (processor.phonemDurationParameter->getParameterIndex(), 22);
    EXPECT_EQ (processor.parameters.state.getType().toString(), "VEK");
}
