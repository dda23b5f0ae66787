#include "editor/HighlightRecolouring.h"

#include "phonemes/ScriptWhitespace.h"

#include <algorithm>
#include <utility>

namespace
{
/** The lines that hold tokens lit by the characters. A token takes the whitespace in front
    of it, so the first line is the one where that whitespace begins (or the line before, when
    the word in front took the line break: one line too many does no harm).
*/
juce::Range<int> linesOf (const juce::CodeDocument& document, juce::Range<int> characters)
{
    juce::CodeDocument::Iterator start (juce::CodeDocument::Position (document, characters.getStart()));

    while (isScriptWhitespace (start.peekPreviousChar()))
        start.previousChar();

    const auto firstLine = juce::CodeDocument::Position (document, start.getPosition()).getLineNumber();
    const auto lastLine = juce::CodeDocument::Position (document, characters.getEnd() - 1).getLineNumber();
    return { firstLine, std::max (firstLine, lastLine) + 1 };
}
} // namespace

void HighlightRecolouring::mayShow (const std::vector<juce::Range<int>>& lit)
{
    for (const auto& range : lit)
        if (std::find (mayShowLit.begin(), mayShowLit.end(), range) == mayShowLit.end())
            mayShowLit.push_back (range);
}

void HighlightRecolouring::sequenceChanged()
{
    mayShow (tokeniser.litRanges());
}

std::vector<juce::Range<int>> HighlightRecolouring::takeLinesToRecolour (const juce::CodeDocument& document)
{
    auto changed = std::exchange (mayShowLit, tokeniser.litRanges());
    changed.insert (changed.end(), mayShowLit.begin(), mayShowLit.end());

    std::vector<juce::Range<int>> lines;

    for (const auto& characters : changed)
        lines.push_back (linesOf (document, characters));

    return lines;
}

void HighlightRecolouring::highlightMoved (juce::CodeEditorComponent& codeEditor)
{
    // The code editor keeps one line more than fits on screen.
    const auto first = codeEditor.getFirstLineOnScreen();
    const juce::Range<int> onScreen (first, first + codeEditor.getNumLinesOnScreen() + 1);
    const auto changed = takeLinesToRecolour (codeEditor.getDocument());

    if (std::none_of (changed.begin(), changed.end(), [onScreen] (auto lines) { return lines.intersects (onScreen); }))
        return;

    // A layout pass rebuilds the tokens of the lines on screen at once. retokenise would
    // also make the code editor forget its remembered reading positions, two at a time,
    // until every rebuild reads the script from its start.
    codeEditor.resized();
}
