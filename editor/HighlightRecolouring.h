#pragma once

#include "editor/PhonemTokeniser.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <vector>

/** Re-colours only what a moving highlight changes.

    When the sounding word or marker moves, only the lines that lose the highlight and the
    lines that gain it change colour. The code editor keeps tokens for the lines on screen
    alone, so it has to rebuild them only when one of those lines is among them. Where a
    token ends never depends on the highlight, so lines tokenised later (after a scroll or
    an edit) come out right by themselves.
*/
class HighlightRecolouring
{
public:
    explicit HighlightRecolouring (PhonemTokeniser& tokeniser) : tokeniser (tokeniser) {}

    /** Call after the tokeniser took a new sequence: the next rebuild of a line may show what
        that sequence lights up, so those lines count as changed at the next move.
    */
    void sequenceChanged();

    /** Call after the tokeniser's highlight moved: the lines whose colours may differ from
        what the code editor last showed, as ranges of line numbers; forgets them.
    */
    std::vector<juce::Range<int>> takeLinesToRecolour (const juce::CodeDocument& document);

    /** Call after the tokeniser's highlight moved: has the code editor rebuild its lines if
        one that it shows loses or gains the highlight.
    */
    void highlightMoved (juce::CodeEditorComponent& codeEditor);

private:
    void mayShow (const std::vector<juce::Range<int>>& lit);

    PhonemTokeniser& tokeniser;
    std::vector<juce::Range<int>> mayShowLit;   // characters that the code editor may show lit

    JUCE_DECLARE_NON_COPYABLE (HighlightRecolouring)
};
