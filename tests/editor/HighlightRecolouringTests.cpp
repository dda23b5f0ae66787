#include "editor/HighlightRecolouring.h"
#include "phonemes/ScriptCompiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

namespace
{
/** One token as the code editor keeps it for a line: start and end within the line, type. */
using LineToken = std::tuple<int, int, int>;
using LineTokens = std::vector<LineToken>;

/** The tokens of every line, as the code editor would build them with everything on screen:
    the document is read token by token, and each token is cut to the lines it touches.
*/
std::vector<LineTokens> tokensOfEveryLine (PhonemTokeniser& tokeniser, const juce::CodeDocument& document)
{
    std::vector<LineToken> tokens;
    juce::CodeDocument::Iterator source (document);

    for (;;)
    {
        const auto start = source.getPosition();
        const auto type = tokeniser.readNextToken (source);

        if (source.getPosition() <= start)
            break;

        tokens.emplace_back (start, source.getPosition(), type);
    }

    std::vector<LineTokens> lines (static_cast<size_t> (document.getNumLines()));

    for (int line = 0; line < document.getNumLines(); ++line)
    {
        const auto lineStart = juce::CodeDocument::Position (document, line, 0).getPosition();
        const auto lineEnd = lineStart + document.getLine (line).length();

        for (const auto& [start, end, type] : tokens)
            if (start < lineEnd && end > lineStart)
                lines[static_cast<size_t> (line)].emplace_back (std::max (start, lineStart) - lineStart,
                                                                std::min (end, lineEnd) - lineStart, type);
    }

    return lines;
}

std::shared_ptr<MidiSequence> compile (const juce::String& script, bool backwards)
{
    juce::String error;
    return compileScript (script, 1.0, backwards, false, false, false, false, false, false, false, error);
}

/** What a code editor with every line on screen shows: rebuilt whole, or line by line. */
struct ShownLines
{
    void rebuildAll (PhonemTokeniser& tokeniser, const juce::CodeDocument& document)
    {
        lines = tokensOfEveryLine (tokeniser, document);
    }

    /** Rebuilds only the given lines; true when that changed any. */
    bool rebuild (const std::vector<juce::Range<int>>& lineRanges, PhonemTokeniser& tokeniser, const juce::CodeDocument& document)
    {
        const auto fresh = tokensOfEveryLine (tokeniser, document);
        auto changed = false;

        for (const auto& range : lineRanges)
            for (auto line = std::max (0, range.getStart()); line < std::min (range.getEnd(), static_cast<int> (lines.size())); ++line)
            {
                auto& shown = lines[static_cast<size_t> (line)];
                changed = changed || shown != fresh[static_cast<size_t> (line)];
                shown = fresh[static_cast<size_t> (line)];
            }

        return changed;
    }

    std::vector<LineTokens> lines;
};

struct RecolourCase
{
    friend void PrintTo (const RecolourCase& c, std::ostream* os) { *os << c.description; }

    const char* description;
    const char* script;
};

class LineByLineRecolouring : public ::testing::TestWithParam<RecolourCase> {};

// The highlight walks over every word and marker, with the transport stopping now and then;
// between moves the script is re-compiled (with and without "Rückwärts") without a rebuild,
// a rebuild of every line happens as after a scroll, and text is typed. After every move,
// re-colouring only the reported lines must give what re-colouring every line gives.
TEST_P (LineByLineRecolouring, GivesWhatAFullRecolourGives)
{
    const auto& c = GetParam();
    juce::CodeDocument document;
    document.replaceAllContent (juce::String::fromUTF8 (c.script));
    PhonemTokeniser tokeniser;
    HighlightRecolouring recolouring (tokeniser);
    auto backwards = false;

    tokeniser.setSequence (compile (document.getAllContent(), backwards));
    recolouring.sequenceChanged();
    ShownLines shown;
    shown.rebuildAll (tokeniser, document);

    int movesThatRecoloured = 0;

    for (int step = 0; step < 120; ++step)
    {
        if (step % 5 == 3)
        {
            backwards = ! backwards;
            tokeniser.setSequence (compile (document.getAllContent(), backwards));
            recolouring.sequenceChanged();
        }

        if (step % 10 == 8)
            shown.rebuildAll (tokeniser, document);

        if (step == 60)
        {
            // Typed in front of the compiled words; the code editor rebuilds after an edit.
            document.insertText (2, "uh\n a ");
            shown.rebuildAll (tokeniser, document);
        }

        tokeniser.setPlaying (step % 7 != 6);
        tokeniser.setCurrentToken (step % 13 - 1);
        tokeniser.setCurrentMarker ((step / 2) % 6 - 1);

        if (shown.rebuild (recolouring.takeLinesToRecolour (document), tokeniser, document))
            ++movesThatRecoloured;

        ASSERT_EQ (shown.lines, tokensOfEveryLine (tokeniser, document)) << "step " << step;
    }

    EXPECT_GT (movesThatRecoloured, 30);
}

INSTANTIATE_TEST_SUITE_P (Table, LineByLineRecolouring, ::testing::Values (
    RecolourCase { "words over several lines", "a uh / sch\ni o / e\nm n / r\nk t / -" },
    RecolourCase { "blank lines and blanks in front of a word", "a uh\n\n\n   i / o\n\n\t  e / m\n   \n" },
    RecolourCase { "carriage returns and line feeds", "uh\r\n\r\na / i\r\no\r\r\n / e" },
    RecolourCase { "ties across lines and markers", "uh +\n+ / +\n a / + + \n/ i" },
    RecolourCase { "brackets, unknown words and empty markers", "(uh) xy\n/ /\na) (i / zz o\n/" }));

TEST (HighlightRecolouring, ReportsOnlyTheLinesThatLoseAndGainTheHighlight)
{
    const juce::String script ("a uh i\na uh i\na uh i\na uh i\na uh i");   // line l holds words 3 l to 3 l + 2
    juce::CodeDocument document;
    document.replaceAllContent (script);
    PhonemTokeniser tokeniser;
    HighlightRecolouring recolouring (tokeniser);
    tokeniser.setSequence (compile (script, false));
    recolouring.sequenceChanged();

    const auto linesOfMove = [&] (int64_t word)
    {
        tokeniser.setPlaying (true);
        tokeniser.setCurrentToken (word);
        tokeniser.setCurrentMarker (-1);
        std::vector<int> lines;

        for (const auto& range : recolouring.takeLinesToRecolour (document))
            for (auto line = range.getStart(); line < range.getEnd(); ++line)
                lines.push_back (line);

        std::sort (lines.begin(), lines.end());
        lines.erase (std::unique (lines.begin(), lines.end()), lines.end());
        return lines;
    };

    EXPECT_EQ (linesOfMove (4), std::vector<int> { 1 });        // gains it
    EXPECT_EQ (linesOfMove (10), (std::vector<int> { 1, 3 }));  // loses it, gains it
    EXPECT_EQ (linesOfMove (11), std::vector<int> { 3 });       // on the same line
    EXPECT_EQ (linesOfMove (-1), std::vector<int> { 3 });       // no word lights up any more
    EXPECT_EQ (linesOfMove (-1), std::vector<int> {});
}

/** Counts the calls, so that a test sees whether the code editor rebuilt its lines. */
struct CountingTokeniser : PhonemTokeniser
{
    int readNextToken (juce::CodeDocument::Iterator& source) override
    {
        ++calls;
        return PhonemTokeniser::readNextToken (source);
    }

    int calls = 0;
};

TEST (HighlightRecolouring, RebuildsTheLinesOnScreenAtOnceOnlyWhenOneOfThemChanges)
{
    juce::StringArray lines;

    for (int line = 0; line < 40; ++line)
        lines.add ("a uh i o");   // words 4 line to 4 line + 3

    const auto script = lines.joinIntoString ("\n");
    juce::CodeDocument document;
    document.replaceAllContent (script);
    CountingTokeniser tokeniser;
    HighlightRecolouring recolouring (tokeniser);
    tokeniser.setSequence (compile (script, false));
    recolouring.sequenceChanged();

    juce::CodeEditorComponent codeEditor (document, &tokeniser);
    codeEditor.setBounds (0, 0, 400, 200);
    codeEditor.scrollToLine (20);
    ASSERT_GT (codeEditor.getNumLinesOnScreen(), 2);
    const auto firstWordOnScreen = 4 * codeEditor.getFirstLineOnScreen();

    const auto callsOfMove = [&] (int64_t word)
    {
        tokeniser.setPlaying (true);
        tokeniser.setCurrentToken (word);
        tokeniser.calls = 0;
        recolouring.highlightMoved (codeEditor);
        return tokeniser.calls;
    };

    EXPECT_EQ (callsOfMove (8), 0);                        // line 2, above the screen
    EXPECT_EQ (callsOfMove (9), 0);
    EXPECT_GT (callsOfMove (firstWordOnScreen + 1), 0);    // onto the screen
    EXPECT_GT (callsOfMove (firstWordOnScreen + 5), 0);    // on the screen
    EXPECT_GT (callsOfMove (150), 0);                      // off the screen again: its line loses it
    EXPECT_EQ (callsOfMove (151), 0);
}
} // namespace
