#pragma once

#include "editor/HighlightSpans.h"
#include "phonemes/MidiSequence.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <cstdint>
#include <memory>
#include <mutex>

/** Colours the phoneme script and marks the word and the marker that sound now.

    Known phoneme names and ties, unrecognised words and markers get colours of
    their own; what the processor plays is shown in the highlight colour. The
    window hands over each compiled sequence and, from its timer, the playing flag,
    the sounding word number and the sounding marker index.
*/
class PhonemTokeniser : public juce::CodeTokeniser
{
public:
    /** Indices into the colour scheme: what readNextToken returns. */
    enum TokenType
    {
        unknownWord = 0,
        comment,
        phonemName,
        marker,
        identifier,
        trailingSpace,
        bracket,
        sounding,
        preprocessor
    };

    PhonemTokeniser() = default;
    ~PhonemTokeniser() override = default;

    int readNextToken (juce::CodeDocument::Iterator& source) override;
    juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;

    void setSequence (std::shared_ptr<MidiSequence> newSequence);
    void setPlaying (bool playing);
    void setCurrentToken (int64_t tokenIndex);
    void setCurrentMarker (int64_t markerIndex);

    /** The characters that the highlight covers now, by the last compile's maps: the span of
        the sounding word and the sounding marker's "/"; nothing while the transport stands.
        A token lights up by the character it starts at, so it may reach out of these ranges
        by the whitespace in front of it.
    */
    std::vector<juce::Range<int>> litRanges();

private:
    struct Highlight
    {
        bool isPlaying;
        int64_t currentToken;
        int64_t currentMarker;
        std::shared_ptr<MidiSequence> sequence;
    };

    Highlight copyHighlight();

    std::mutex highlightLock;
    bool isPlaying = false;
    int64_t currentToken = 0;
    int64_t currentMarker = 0;
    std::shared_ptr<MidiSequence> sequence;
    HighlightSpans spans;   // of sequence

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhonemTokeniser)
};
