/*
 * Feeds the compiler scripts with odd characters, unpaired UTF-16 surrogates, control characters,
 * huge repeats and random mixtures. For each one it checks through expectSequenceInvariants that
 * the compiled sequence still holds, under several option combinations. One test pins the exact
 * output for a script with an unknown decomposed spelling followed by a character beyond 16 bits.
 */
#include "CompileTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{
// Combinations mixing reversal, both stutters, some class mutes and all five mutes, so each odd
// script is compiled under several transformations.
const int optionSets[] = {
    noOptions,
    backwards,
    stutter1 | stutter2,
    backwards | stutter2 | vocalsOff | nasalsOff,
    plosivesOff | frikativesOff | liquidesOff,
};

void expectSoundForEveryOptionSet (const juce::String& script, const std::string& title)
{
    for (const auto options : optionSets)
    {
        SCOPED_TRACE (title + ", options " + std::to_string (options));
        juce::String error;
        // Every option set uses 0.5 beats per marker. A compiled result must come back even for
        // garbage text.
        const auto compiled = compileWith (script, options, 0.5, error);
        ASSERT_NE (compiled, nullptr);
        expectSequenceInvariants (script, options, 0.5, *compiled);
    }
}

// Builds a string from raw UTF-16 code units, which lets the cases hold unpaired surrogates that
// no valid UTF-8 literal can express.
juce::String fromUtf16 (std::initializer_list<uint16_t> codeUnits)
{
    std::vector<juce::CharPointer_UTF16::CharType> units;

    for (const auto unit : codeUnits)
        units.push_back (static_cast<juce::CharPointer_UTF16::CharType> (unit));

    // Zero terminator, since CharPointer_UTF16 reads until a zero unit.
    units.push_back (0);
    return juce::String (juce::CharPointer_UTF16 (units.data()));
}

juce::String repeated (const char* text, int count)
{
    return juce::String::repeatedString (text, count);
}
} // namespace

TEST (ScriptCompilerBadInput, OddTextKeepsTheSequenceSound)
{
    struct Case { std::string title; juce::String script; };

    // The cases mix text the table can't know, whitespace the trimming must handle, and lengths up
    // to 100000 characters.
    const Case cases[] = {
        { "umlauts and sharp s",        juce::String::fromUTF8 ("\xc3\xa4 \xc3\xb6 \xc3\xbc \xc3\x9f \xc3\x84 / \xc3\xbch") },
        { "combining diaeresis",        juce::String::fromUTF8 ("u\xcc\x88 a\xcc\x81\xcc\x88 / \xcc\x88") },
        { "characters beyond 16 bits",  juce::String::fromUTF8 ("\xf0\x9f\x98\x80 uh \xf0\x9d\x84\x9e/a") },
        { "lone high surrogate",        fromUtf16 ({ 'u', 'h', 0xd800, ' ', 'a' }) },
        { "lone low surrogate",         fromUtf16 ({ 0xdc00, '/', 'a', ' ', 0xdfff }) },
        { "high surrogate at the end",  fromUtf16 ({ 'a', ' ', 0xd83d }) },
        { "surrogates swapped",         fromUtf16 ({ 0xde00, 0xd83d, ' ', 'a', '/' }) },
        { "low surrogate after a low",  fromUtf16 ({ 0xdfff, 0xdfff, ' ', 'a' }) },
        { "control characters",         juce::String::fromUTF8 ("\x01\x02 uh\x1b / \x7f a \x08") },
        { "whitespace controls only",   juce::String::fromUTF8 ("\t\x0b\x0c \t\r\n\r\n") },
        { "non-breaking spaces",        juce::String::fromUTF8 ("uh\xc2\xa0" "a \xc2\xa0 \xe2\x80\xa8/") },
        { "only blanks",                repeated (" ", 1000) },
        { "only line breaks",           repeated ("\r\n", 500) },
        { "ties only",                  juce::String ("+ + + +") },
        { "ties between slashes",       juce::String ("/+/+/ + /+") },
        { "very long word",             repeated ("a", 100000) },
        { "very long unknown word",     repeated ("\xc3\xa4x", 20000) },
        { "many words in one marker",   repeated ("uh + ", 20000) },
        { "100000 slashes",             repeated ("/", 100000) },
        { "slashes and blanks",         repeated (" / ", 30000) },
    };

    for (const auto& c : cases)
        expectSoundForEveryOptionSet (c.script, c.title);
}

TEST (ScriptCompilerBadInput, UnknownCharactersAreReportedWhole)
{
    const auto script = juce::String::fromUTF8 ("uh u\xcc\x88 \xf0\x9f\x98\x80");
    juce::String error;
    const auto compiled = compileWith (script, noOptions, 1.0, error);

    // The character beyond 16 bits counts as one character and is reported whole. The decomposed
    // word before it is unknown too, but only the last unknown word is reported.
    EXPECT_EQ (error, juce::String::fromUTF8 ("unbekannt: \xf0\x9f\x98\x80"));
    // Seven characters: the decomposed word spans two and the last word one. Unknown words still
    // get a token that sounds as the pause, which gives three note-ons.
    EXPECT_EQ (compiled->charToToken, (std::vector<int32_t> { 0, 0, -1, 1, 1, -1, 2 }));
    ASSERT_EQ (compiled->noteOns.size(), 3u);
}

TEST (ScriptCompilerBadInput, RandomScriptsKeepTheSequenceSound)
{
    // Blanks and slashes appear more than once in the alphabet, so separators come up more often
    // than any single word.
    const char* const alphabet[] = {
        "uh", "a", "sch", "\xc3\xbc", "\xc3\xb6h", "gg", "h5", "j", "-", "+", "UH", "xx",
        " ", " ", " ", "/", "/", "\t", "\n", "\r", "\xc3\xa4", "u\xcc\x88", "\xc3\x84",
    };
    const double markerLengths[] = { 0.25, 0.5, 1.0, 2.0, 4.0 };

    // Fixed seed, so a failing round reproduces with the same text.
    std::mt19937 generator (20240607u);
    std::uniform_int_distribution<size_t> pickPiece (0, std::size (alphabet) - 1);
    std::uniform_int_distribution<int> pickLength (0, 40);
    // Any combination of the low eight option bits.
    std::uniform_int_distribution<int> pickOptions (0, 255);
    std::uniform_int_distribution<size_t> pickMarkerLength (0, std::size (markerLengths) - 1);

    for (int round = 0; round < 3000; ++round)
    {
        std::string text;

        for (int i = pickLength (generator); --i >= 0;)
            text += alphabet[pickPiece (generator)];

        const auto script = juce::String::fromUTF8 (text.c_str());
        const auto options = pickOptions (generator);
        const auto markerBeats = markerLengths[pickMarkerLength (generator)];

        // Puts the raw text into the failure message, so the failing round can be rebuilt by hand.
        SCOPED_TRACE ("round " + std::to_string (round) + ": \"" + text + "\"");
        juce::String error;
        const auto compiled = compileWith (script, options, markerBeats, error);
        expectSequenceInvariants (script, options, markerBeats, *compiled);

        // Stops at the first failing round, so one failure doesn't repeat through thousands of
        // reports.
        if (::testing::Test::HasFailure())
            break;
    }
}
