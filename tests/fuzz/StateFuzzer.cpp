// Hands arbitrary bytes to the state restore: every parameter stays finite, and an accepted
// block must round-trip.
#include "FuzzSupport.h"

#include "processor/VekAudioProcessor.h"

#include <cmath>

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
    // A fresh instance's saved state, so any difference after the restore shows that the fuzzed
    // block was taken.
    const auto before = saved (processor);
    processor.setStateInformation (data, static_cast<int> (size));
    const auto after = saved (processor);

    // getValue is the normalised value, so a NaN or infinite stored value shows up here.
    for (const auto* parameter : processor.getParameters())
        require (std::isfinite (parameter->getValue()), "every parameter is finite after a restore");

    // Equal bytes mean the block was refused or matched the defaults; otherwise a second fresh
    // instance must save identical bytes.
    if (after != before)
    {
        VekAudioProcessor restored;
        restored.setStateInformation (after.getData(), static_cast<int> (after.getSize()));
        require (saved (restored) == after, "an accepted state restores to the same bytes");
    }

    return 0;
}
