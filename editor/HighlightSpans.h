#pragma once

#include "phonemes/MidiSequence.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** Where a compiled script can light up: for every word number the characters from the
    first to the last one that carry it, for every marker index the "/" that opens it.

    Built once per compile, so that finding what a highlight covers needs no walk over
    the whole script.
*/
class HighlightSpans
{
public:
    HighlightSpans() = default;
    explicit HighlightSpans (const MidiSequence& compiled);

    /** The characters that light up while the word and the marker sound: at most one range
        for the word (its ties included) and one for the marker's "/".
    */
    std::vector<juce::Range<int>> rangesLitBy (int64_t tokenIndex, int64_t markerIndex) const;

private:
    std::vector<juce::Range<int>> wordSpans;   // by word number; empty for a number no character carries
    std::vector<int> markerSlashes;            // by marker index; -1 for a marker without its own "/"
};
