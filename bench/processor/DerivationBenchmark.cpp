#include "phonemes/ScriptCompiler.h"
#include "processor/VekAudioProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
/** As many words as asked, four to a marker of a sixteenth, with repeated notes and pauses
    among them so that both the merge and the wrap of the last note-off have work. */
std::shared_ptr<MidiSequence> compiledWords (int numWords)
{
    const char* words[] = { "a", "a", "sch", "e", "t", "-", "-", "i", "m", "o", "r", "a", "u", "k" };
    juce::String script;
    script.preallocateBytes (static_cast<size_t> (numWords) * 4);

    for (int w = 0; w < numWords; ++w)
        script << words[w % std::size (words)] << (w % 4 == 3 && w < numWords - 1 ? " / " : " ");

    juce::String error;
    return compileScript (script, 0.25, false, false, false, false, false, false, false, false, error);
}

void setPhonemDauer (VekAudioProcessor& processor, float percent)
{
    auto* parameter = processor.parameters.getParameter ("vek_phonem_duration_");
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (percent));
}

/** Derives at the default 110 % either the compiled sequence or one derived before at 50 %. */
void derive (benchmark::State& state, bool fromDerived)
{
    VekAudioProcessor processor;
    const auto numWords = static_cast<int> (state.range (0));
    auto input = compiledWords (numWords);

    if (fromDerived)
    {
        setPhonemDauer (processor, 50.0f);
        input = processor.applyPhonemDuration (input);
    }

    setPhonemDauer (processor, 110.0f);

    for (auto _ : state)
    {
        auto derived = processor.applyPhonemDuration (input);
        benchmark::DoNotOptimize (derived);
    }

    state.SetComplexityN (numWords);
    state.counters["note-ons"] = static_cast<double> (input->noteOns.size());
}

void BM_DeriveCompiled (benchmark::State& state)  { derive (state, false); }
void BM_DeriveDerived (benchmark::State& state)   { derive (state, true); }
} // namespace

BENCHMARK (BM_DeriveCompiled)->Arg (1000)->Arg (10000)->Arg (100000)->Unit (benchmark::kMillisecond)->Complexity();
BENCHMARK (BM_DeriveDerived)->Arg (1000)->Arg (10000)->Arg (100000)->Unit (benchmark::kMillisecond)->Complexity();
