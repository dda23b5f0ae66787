/*
 * Builds, from a compiled script's per-character maps, the character span of each word number and
 * the position of the slash that opens each marker. It then answers which ranges one word and one
 * marker light up. A negative or out-of-range index, a word that no character carries, or a marker
 * without its own slash adds no range.
 */
#include "editor/HighlightSpans.h"

#include <algorithm>

namespace
{
/** One more than the largest value of the map, so that every value can index a vector. */
size_t valueCount (const std::vector<int32_t>& map)
{
    const auto largest = std::max_element (map.begin(), map.end());
    // An empty map, or one holding only negative values, gives 0. For example, {-1, 0, 2, -1}
    // gives 3.
    return largest != map.end() && *largest >= 0 ? static_cast<size_t> (*largest) + 1 : 0;
}

bool isIndexOf (int64_t index, size_t size)
{
    return index >= 0 && static_cast<uint64_t> (index) < size;
}
} // namespace

HighlightSpans::HighlightSpans (const MidiSequence& compiled)
    : wordSpans (valueCount (compiled.charToToken)),
      markerSlashes (valueCount (compiled.charToMarker), -1)
{
    for (size_t p = 0; p < compiled.charToToken.size(); ++p)
    {
        const auto word = compiled.charToToken[p];

        if (word < 0)
            continue;

        const auto position = static_cast<int> (p);
        auto& span = wordSpans[static_cast<size_t> (word)];
        // A span grows from the first to the last character carrying the word, so it also covers
        // any characters in between.
        span = span.isEmpty() ? juce::Range<int> (position, position + 1) : span.withEnd (position + 1);
    }

    // A "/" holds the number of the marker it opens plus one.
    for (size_t p = 0; p < compiled.charToMarker.size(); ++p)
        if (const auto value = compiled.charToMarker[p]; value >= 1)
            markerSlashes[static_cast<size_t> (value - 1)] = static_cast<int> (p);
}

std::vector<juce::Range<int>> HighlightSpans::rangesLitBy (int64_t tokenIndex, int64_t markerIndex) const
{
    std::vector<juce::Range<int>> lit;

    // Both checks guard the index first, so a token index of -1 or past the end returns no word
    // range.
    if (isIndexOf (tokenIndex, wordSpans.size()) && ! wordSpans[static_cast<size_t> (tokenIndex)].isEmpty())
        lit.push_back (wordSpans[static_cast<size_t> (tokenIndex)]);

    if (isIndexOf (markerIndex, markerSlashes.size()) && markerSlashes[static_cast<size_t> (markerIndex)] >= 0)
        lit.push_back (juce::Range<int>::withStartAndLength (markerSlashes[static_cast<size_t> (markerIndex)], 1));

    return lit;
}
