// Compiles arbitrary text with arbitrary switches and marker lengths, and colours
// the same text with the tokeniser, checking the invariants both rely on.
#include "FuzzSupport.h"

#include "editor/PhonemTokeniser.h"
#include "phonemes/ScriptCompiler.h"

namespace
{
// Any byte string becomes valid text the way the code editor would hold it:
// UTF-16 code units, with lone surrogates replaced by JUCE.
juce::String textFrom (FuzzInput& in)
{
    std::vector<juce::CharPointer_UTF16::CharType> units;

    while (in.remaining() >= 2)
        if (const auto unit = in.word(); unit != 0)
            units.push_back (static_cast<juce::CharPointer_UTF16::CharType> (unit));

    units.push_back (0);
    return juce::String (juce::CharPointer_UTF16 (units.data()));
}

void checkSequence (const MidiSequence& sequence, int numChars)
{
    require (sequence.charToToken.size() == static_cast<size_t> (numChars), "charToToken has one entry per character");
    require (sequence.charToMarker.size() == static_cast<size_t> (numChars), "charToMarker has one entry per character");
    require (sequence.playbackEvents.empty(), "a compiled sequence has no playback events");

    for (const auto& event : sequence.noteOns)
        require (event.time >= 0.0 && event.time < sequence.length, "every note-on lies inside the loop");
}

void checkTokeniser (const juce::String& text, std::shared_ptr<MidiSequence> sequence, uint16_t highlight)
{
    PhonemTokeniser tokeniser;
    tokeniser.setSequence (sequence);
    tokeniser.setPlaying ((highlight & 1) != 0);
    tokeniser.setCurrentToken ((highlight >> 1) & 0x7f);
    tokeniser.setCurrentMarker (highlight >> 8);

    juce::CodeDocument document;
    document.replaceAllContent (text);
    juce::CodeDocument::Iterator source (document);

    // The code editor relies on every call that does not start at the end consuming a character.
    while (source.getPosition() < document.getNumCharacters())
    {
        const auto before = source.getPosition();
        const auto type = tokeniser.readNextToken (source);
        require (type >= 0 && type < 9, "a token type indexes the colour scheme");
        require (source.getPosition() > before, "every token before the end consumes a character");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    ensureJuceInitialised();
    FuzzInput in (data, size);

    const auto switches = in.byte();
    const auto markerBeats = std::pow (2.0, in.byte() % 5) / 4.0;
    const auto highlight = in.word();
    const auto text = textFrom (in);

    juce::String error;
    const auto sequence = compileScript (text, markerBeats,
                                         switches & 1, switches & 2, switches & 4, switches & 8,
                                         switches & 16, switches & 32, switches & 64, switches & 128, error);
    checkSequence (*sequence, text.length());
    require (error.isEmpty() || error.startsWith ("unbekannt: "), "the report names an unknown word");

    checkTokeniser (text, sequence, highlight);
    return 0;
}
