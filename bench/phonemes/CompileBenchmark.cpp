/*
 * Times compileScript on one fixed script of ten thousand words in three runs: plain, backwards,
 * and with stutter, all at a marker length of 0.25. The script is built once per run, outside the
 * timed loop, so only compiling is timed. All other compile flags stay false, and each run reports
 * a constant word count.
 */
#include "phonemes/ScriptCompiler.h"

#include <benchmark/benchmark.h>

namespace
{
/** 1,000 markers of 10 words each: phonemes with umlauts, ties and unknown words mixed in. */
juce::String tenThousandWordScript()
{
    const char* const words[] = {
        "uh", "sch", "a", "+", "\xc3\xbch", "ng", "xyz", "t", "+", "ie",
        "h5", "m", "-", "gg", "\xc3\xa4", "+", "Uh", "r", "th2", "k",
    };

    juce::String script;
    script.preallocateBytes (60000);

    // Each marker after the first opens with a slash. Every fourth one (markers 4, 8, and so on)
    // starts a new line with a CRLF break, so the compiler also meets Windows line ends.
    for (int marker = 0; marker < 1000; ++marker)
    {
        if (marker > 0)
            script << (marker % 4 == 0 ? "\r\n/ " : " / ");

        for (int word = 0; word < 10; ++word)
        {
            // The sixth word of a marker follows two blanks, so runs of whitespace are in the
            // input as well.
            if (word > 0)
                script << (word % 5 == 0 ? "  " : " ");

            // The index (marker * 7 + word) mod 20 walks the table with a stride. For example,
            // marker 1, word 0 takes entry 7, "t", and marker 3, word 2 takes 23 mod 20 = 3, "+".
            script << juce::String::fromUTF8 (words[(marker * 7 + word) % std::size (words)]);
        }
    }

    return script;
}

void compileTenThousandWords (benchmark::State& state, bool backwards, bool stutter)
{
    const auto script = tenThousandWordScript();

    for (auto _ : state)
    {
        juce::String error;
        auto compiled = compileScript (script, 0.25, backwards, stutter, false,
                                       false, false, false, false, false, error);
        // The result goes through DoNotOptimize so the compile cannot be dropped as unused.
        benchmark::DoNotOptimize (compiled);
    }

    state.counters["words"] = 10000;
}

void BM_Compile10000Words (benchmark::State& state)           { compileTenThousandWords (state, false, false); }
void BM_Compile10000WordsBackwards (benchmark::State& state)  { compileTenThousandWords (state, true, false); }
void BM_Compile10000WordsStutter (benchmark::State& state)    { compileTenThousandWords (state, false, true); }
} // namespace

BENCHMARK (BM_Compile10000Words)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Compile10000WordsBackwards)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Compile10000WordsStutter)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
