#include "processor/VekAudioProcessor.h"

#include <gtest/gtest.h>

TEST (VekAudioProcessor, FreshInstanceHasNoSequence)
{
    VekAudioProcessor processor;
    EXPECT_EQ (std::atomic_load (&processor.midiSequence), nullptr);
    EXPECT_EQ (processor.getParameters().size(), 23);
}
