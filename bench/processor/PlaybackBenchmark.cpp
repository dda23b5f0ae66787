#include "phonemes/ScriptCompiler.h"
#include "processor/VekAudioProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double blockSeconds = blockSize / sampleRate;  // the real-time budget of one block

class RunningTransport : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (120.0);
        info.setTimeInSamples (timeInSamples);
        // At 120 BPM there are 2 quarter notes per second, so 48000 samples give ppq 2.0, and one
        // block of 512 samples advances it by about 0.0213.
        info.setPpqPosition (static_cast<double> (timeInSamples) / sampleRate * 2.0);
        return info;
    }

    int64_t timeInSamples = 0;
};

/** 1,000 words in 250 markers of a sixteenth: about one event per block at 120 BPM. */
juce::String thousandWords()
{
    const char* words[] = { "a", "sch", "e", "t", "i", "m", "o", "r", "u", "k", "-" };
    juce::String script;

    for (int w = 0; w < 1000; ++w)
        script << words[w % 11] << (w % 4 == 3 && w < 999 ? " / " : " ");

    return script;
}

void setPlain (VekAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void processBlockWhilePlaying (benchmark::State& state)
{
    VekAudioProcessor processor;
    RunningTransport transport;
    processor.prepareToPlay (sampleRate, blockSize);
    processor.setPlayHead (&transport);

    for (const auto* id : { "vek_phonem_randomization_", "plosiveRandomSlider", "nasalRandomSlider",
                            "vocalRandomSlider", "frikativeRandomSlider", "liquideRandomSlider" })
        setPlain (processor, id, 50.0f);

    juce::String error;
    processor.setMidiSequence (compileScript (thousandWords(), 0.25, false, false, false, false, false, false, false, false, error));

    // Zero channels but blockSize samples give processBlock the block length with no audio
    // channels to fill.
    juce::AudioBuffer<float> audio (0, blockSize);
    juce::MidiBuffer midi;
    // Reserved up front so the buffer need not grow inside the timed loop.
    midi.ensureSize (4096);
    size_t events = 0;

    for (auto _ : state)
    {
        // Cleared every block so that getNumEvents counts only this block's output.
        midi.clear();
        processor.processBlock (audio, midi);
        events += static_cast<size_t> (midi.getNumEvents());
        transport.timeInSamples += blockSize;
    }

    // The transport is declared after the processor and so is destroyed first; detaching it here
    // stops the processor from keeping a pointer to it during its own destruction.
    processor.setPlayHead (nullptr);

    // Inverted rate: elapsed time over iterations times the budget, in parts per million.
    state.counters["budget_ppm"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSeconds / 1.0e6,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Average events per block; for example, 600 events over 500 iterations give 1.2.
    state.counters["events/block"] = static_cast<double> (events) / static_cast<double> (state.iterations());
}

BENCHMARK (processBlockWhilePlaying)->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
