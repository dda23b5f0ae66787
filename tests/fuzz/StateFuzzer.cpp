// Hands arbitrary bytes to the state restore; an accepted block must round-trip.
#include "FuzzSupport.h"

#include "processor/VekAudioProcessor.h"

namespace
{
juce::MemoryBlock saved (VekAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    ensureJuceInitialised();

    VekAudioProcessor processor;
    const auto before = saved (processor);
    processor.setStateInformation (data, static_cast<int> (size));
    const auto after = saved (processor);

    if (after != before)
    {
        VekAudioProcessor restored;
        restored.setStateInformation (after.getData(), static_cast<int> (after.getSize()));
        require (saved (restored) == after, "an accepted state restores to the same bytes");
    }

    return 0;
}
