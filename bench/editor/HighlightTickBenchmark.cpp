#include "editor/VEKEditor.h"
#include "phonemes/ScriptCompiler.h"
#include "processor/VekAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace
{
/** A script of the given size in bytes: markers of four words, in lines of four markers
    or, without line breaks, all on one line. */
juce::String scriptOfSize (int64_t bytes, bool lineBreaks)
{
    const char* const words[] = { "a", "sch", "e", "t", "i", "m", "o", "r", "uh", "k", "-", "+" };
    std::string script;

    for (int w = 0; static_cast<int64_t> (script.size()) < bytes; ++w)
    {
        script += words[w % 12];
        script += (w % 16 == 15 && lineBreaks) ? " /\n" : (w % 4 == 3) ? " / " : " ";
    }

    script.resize (static_cast<size_t> (bytes));
    return juce::String::fromUTF8 (script.c_str());
}

/** Lets the message loop deliver everything that is pending, the editor's line rebuild included. */
void deliverPendingMessages()
{
    bool delivered = false;
    juce::MessageManager::callAsync ([&delivered] { delivered = true; });

    while (! delivered)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
}

struct HighlightStep
{
    int64_t token;
    double position;
};

/** The words on the lines the code editor shows, each with the time at which it sounds. */
std::vector<HighlightStep> stepsInView (const juce::CodeEditorComponent& codeEditor, const juce::String& script)
{
    juce::String error;
    const auto compiled = compileScript (script, 1.0, false, false, false, false, false, false, false, false, error);
    std::map<int64_t, double> timeOfWord;

    for (const auto& event : compiled->noteOns)
        timeOfWord.emplace (event.tokenIndex, event.time);

    auto& document = codeEditor.getDocument();
    const auto first = codeEditor.getFirstLineOnScreen();
    const auto start = juce::CodeDocument::Position (document, first, 0).getPosition();
    const auto end = juce::CodeDocument::Position (document, first + codeEditor.getNumLinesOnScreen(), 0).getPosition();
    std::vector<HighlightStep> steps;

    for (auto p = start; p < end; ++p)
    {
        const auto word = compiled->charToToken[static_cast<size_t> (p)];
        const auto time = timeOfWord.find (word);

        if (time != timeOfWord.end() && (steps.empty() || steps.back().token != word))
            steps.push_back ({ word, time->second });
    }

    return steps;
}

/** The timer's tick, and the line rebuild it asks for, while the sounding word moves from
    word to word on the lines in view, half-way down the script. */
void tickWhileTheHighlightMoves (benchmark::State& state, bool lineBreaks)
{
    VekAudioProcessor processor;
    const auto script = scriptOfSize (state.range (0), lineBreaks);
    processor.setScript (script);

    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditor());
    auto& editor = dynamic_cast<VEKEditor&> (*created);
    editor.stopTimer();
    deliverPendingMessages();

    auto& codeEditor = *editor.codeEditor;
    codeEditor.scrollToLine (editor.document.getNumLines() / 2);
    deliverPendingMessages();

    const auto steps = stepsInView (codeEditor, script);

    if (steps.size() < 2)
    {
        state.SkipWithError ("no words in view");
        return;
    }

    processor.isPlaying.store (true);
    size_t next = 0;

    for (auto _ : state)
    {
        const auto& step = steps[next++ % steps.size()];
        processor.currentToken.store (step.token);
        processor.playPosition.store (step.position);
        editor.timerCallback();
        deliverPendingMessages();
    }

    state.counters["lines"] = editor.document.getNumLines();
}

void tickWithMovingHighlight (benchmark::State& state) { tickWhileTheHighlightMoves (state, true); }
void tickOnOneLongLine (benchmark::State& state)       { tickWhileTheHighlightMoves (state, false); }

BENCHMARK (tickWithMovingHighlight)->Arg (10 << 10)->Arg (100 << 10)->Arg (1 << 20)->Unit (benchmark::kMillisecond);
// The code editor cuts every token of a line out from the line's start, so one visible
// line costs time quadratic in its length whenever its colours change.
BENCHMARK (tickOnOneLongLine)->Arg (4 << 10)->Arg (16 << 10)->Unit (benchmark::kMillisecond);

/** The tokeniser through a script that is one word without any blank. */
void tokeniseOneLongWord (benchmark::State& state)
{
    juce::CodeDocument document;
    document.replaceAllContent (juce::String::repeatedString ("x", static_cast<int> (state.range (0))));
    PhonemTokeniser tokeniser;

    for (auto _ : state)
    {
        juce::CodeDocument::Iterator source (document);
        benchmark::DoNotOptimize (tokeniser.readNextToken (source));
    }

    state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * state.range (0));
}

BENCHMARK (tokeniseOneLongWord)->Arg (4 << 10)->Arg (64 << 10)->Arg (1 << 20)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
