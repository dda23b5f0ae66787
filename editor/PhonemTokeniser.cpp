#include "editor/PhonemTokeniser.h"

#include "phonemes/PhonemTable.h"
#include "phonemes/ScriptWhitespace.h"

namespace
{
/** Moves past exactly the whitespace that the compiler trims, whatever the C library's locale says. */
void skipScriptWhitespace (juce::CodeDocument::Iterator& source)
{
    while (isScriptWhitespace (source.peekNextChar()))
        source.skip();
}

/** Reads one word; stops in front of "/" and ")", and behind a blank, a line break or "(". */
juce::String readWord (juce::CodeDocument::Iterator& source)
{
    // Gathered first and made a string once: appending to a string copies it again and again.
    std::vector<juce::juce_wchar> word;

    for (;;)
    {
        const auto c = source.peekNextChar();

        if (c == 0 || c == '/' || c == ')')
            break;

        source.skip();

        if (c == ' ' || c == '\n' || c == '\r' || c == '(')
            break;

        word.push_back (c);
    }

    const auto* const start = word.data();
    const juce::String text (juce::CharPointer_UTF32 (start), juce::CharPointer_UTF32 (start + word.size()));

    // Trimmed as the compiler trims, so a word reads the same in both.
    return trimScriptWhitespace (text);
}

/** True when map covers position and holds value there. */
bool mapHolds (const std::vector<int32_t>& map, int position, int64_t value)
{
    return position >= 0
        && static_cast<size_t> (position) < map.size()
        && static_cast<int64_t> (map[static_cast<size_t> (position)]) == value;
}
} // namespace

PhonemTokeniser::Highlight PhonemTokeniser::copyHighlight()
{
    const std::lock_guard<std::mutex> lock (highlightLock);
    return { isPlaying, currentToken, currentMarker, sequence };
}

int PhonemTokeniser::readNextToken (juce::CodeDocument::Iterator& source)
{
    // The copy keeps the sequence alive for the whole call without holding the lock.
    const auto highlight = copyHighlight();
    const auto& seq = highlight.sequence;

    skipScriptWhitespace (source);
    const auto c = source.peekNextChar();
    const auto position = source.getPosition();

    if (c == 0)
        return trailingSpace;

    if (c == '/')
    {
        source.skip();
        const auto lit = highlight.isPlaying && seq != nullptr
                      && mapHolds (seq->charToMarker, position, highlight.currentMarker + 1);
        return lit ? sounding : marker;
    }

    if (c == ')')
    {
        // The word reader never consumes ")", so it has to be a token of its own.
        source.skip();
        return unknownWord;
    }

    const auto word = readWord (source);

    if (word == "+" || findByName (word) != nullptr)
    {
        const auto lit = highlight.isPlaying && seq != nullptr
                      && mapHolds (seq->charToToken, position, highlight.currentToken);
        return lit ? sounding : phonemName;
    }

    return unknownWord;
}

juce::CodeEditorComponent::ColourScheme PhonemTokeniser::getDefaultColourScheme()
{
    static const std::pair<const char*, juce::uint32> types[] = {
        { "Error",             0xffcc0000 },
        { "Comment",           0xff00aa00 },
        { "Keyword",           0xffffffff },
        { "Operator",          0xff5588ff },
        { "Identifier",        0xff000000 },
        { "String",            0xff990099 },
        { "Bracket",           0xff000055 },
        { "Punctuation",       0xffff9900 },
        { "Preprocessor Text", 0xff660000 }
    };

    juce::CodeEditorComponent::ColourScheme scheme;

    for (const auto& [name, colour] : types)
        scheme.set (name, juce::Colour (colour));

    return scheme;
}

void PhonemTokeniser::setSequence (std::shared_ptr<MidiSequence> newSequence)
{
    // Built before the lock is taken: it walks the whole script.
    auto newSpans = newSequence != nullptr ? HighlightSpans (*newSequence) : HighlightSpans();

    const std::lock_guard<std::mutex> lock (highlightLock);
    sequence = std::move (newSequence);
    spans = std::move (newSpans);
}

void PhonemTokeniser::setPlaying (bool playing)
{
    const std::lock_guard<std::mutex> lock (highlightLock);
    isPlaying = playing;
}

void PhonemTokeniser::setCurrentToken (int64_t tokenIndex)
{
    const std::lock_guard<std::mutex> lock (highlightLock);
    currentToken = tokenIndex;
}

void PhonemTokeniser::setCurrentMarker (int64_t markerIndex)
{
    const std::lock_guard<std::mutex> lock (highlightLock);
    currentMarker = markerIndex;
}

std::vector<juce::Range<int>> PhonemTokeniser::litRanges()
{
    const std::lock_guard<std::mutex> lock (highlightLock);
    return isPlaying ? spans.rangesLitBy (currentToken, currentMarker) : std::vector<juce::Range<int>>();
}
