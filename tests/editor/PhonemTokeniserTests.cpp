/*
 * Tests the editor's tokeniser, which cuts a script into tokens and gives each one a type that
 * indexes the colour scheme. A helper calls readNextToken until a call no longer moves the
 * iterator, and collects text and type pairs. A table of cases sets the compiled sequence, the
 * transport, the current token and the current marker before comparing those pairs. Further tests
 * check the scheme's nine types, that every call before the end consumes a character, and that
 * words split on the same characters as in compileScript under the C and C.UTF-8 locales, so
 * colour and error report agree.
 */
#include "editor/PhonemTokeniser.h"
#include "phonemes/ScriptCompiler.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <utility>
#include <vector>

namespace
{
using Tokens = std::vector<std::pair<std::string, int>>;

/** Cuts the document into tokens the way the code editor does: one call, one token. */
Tokens tokenise (PhonemTokeniser& tokeniser, const juce::CodeDocument& document)
{
    Tokens tokens;
    juce::CodeDocument::Iterator source (document);
    const auto text = document.getAllContent();

    // A call that leaves the position where it was marks the end of the document, so the loop ends
    // there instead of collecting empty tokens for ever.
    for (;;)
    {
        const auto start = source.getPosition();
        const auto type = tokeniser.readNextToken (source);
        const auto end = source.getPosition();

        if (end == start)
            break;

        // The positions are character indexes into the document, so the token's text is cut from
        // the whole content rather than read back through the iterator.
        tokens.emplace_back (text.substring (start, end).toStdString(), type);
    }

    return tokens;
}

// The error text is dropped here: the table cases use only the returned sequence.
std::shared_ptr<MidiSequence> compile (const juce::String& script, bool backwards = false)
{
    juce::String error;
    return compileScript (script, 1.0, backwards, false, false, false, false, false, false, false, error);
}

// One row of the table: the document text, the script compiled into the sequence, the transport
// state, the current token and marker indexes, and the expected text and type pairs.
struct TokeniserCase
{
    friend void PrintTo (const TokeniserCase& c, std::ostream* os) { *os << c.description; }

    const char* description;
    const char* text;
    std::optional<const char*> compiledScript;  // none: nothing compiled yet
    bool playing;
    int64_t token;
    int64_t marker;
    Tokens expected;
    // Passed to compile, and changes which word and slash the indexes name (see the last table
    // case).
    bool backwards = false;
};

class PhonemTokeniserCases : public ::testing::TestWithParam<TokeniserCase> {};

TEST_P (PhonemTokeniserCases, CutsAndColoursTheScript)
{
    const auto& c = GetParam();
    PhonemTokeniser tokeniser;
    juce::CodeDocument document;
    document.replaceAllContent (juce::String::fromUTF8 (c.text));

    // Without a compiled script no sequence is set, and the first case shows that then nothing
    // lights up, even while playing.
    if (c.compiledScript.has_value())
        tokeniser.setSequence (compile (juce::String::fromUTF8 (*c.compiledScript), c.backwards));

    tokeniser.setPlaying (c.playing);
    tokeniser.setCurrentToken (c.token);
    tokeniser.setCurrentMarker (c.marker);

    EXPECT_EQ (tokenise (tokeniser, document), c.expected) << c.description;
}

// Indexes into the colour scheme checked below: 0 Error, 2 Keyword, 3 Operator, 5 String, 7
// Punctuation.
constexpr int unknown = 0, phonem = 2, marker = 3, trailing = 5, lit = 7;

// Worked rows: in "a uh / sch" token 1 is "uh ", so it gets lit; marker 1 lights the slash as
// well; with the transport stopped neither lights up. Backwards, token 0 lights the last word " i"
// and marker 2 the first slash.
INSTANTIATE_TEST_SUITE_P (Table, PhonemTokeniserCases, ::testing::Values (
    TokeniserCase { "no sequence: nothing lights up", "uh UH / +", std::nullopt, true, 0, 0,
                    { { "uh ", phonem }, { "UH ", unknown }, { "/", marker }, { " +", phonem } } },
    TokeniserCase { "the sounding word", "a uh / sch", "a uh / sch", true, 1, 0,
                    { { "a ", phonem }, { "uh ", lit }, { "/", marker }, { " sch", phonem } } },
    TokeniserCase { "the sounding marker", "a uh / sch", "a uh / sch", true, 1, 1,
                    { { "a ", phonem }, { "uh ", lit }, { "/", lit }, { " sch", phonem } } },
    TokeniserCase { "stopped transport", "a uh / sch", "a uh / sch", false, 1, 1,
                    { { "a ", phonem }, { "uh ", phonem }, { "/", marker }, { " sch", phonem } } },
    TokeniserCase { "a tie lights up with its word", "uh + a", "uh + a", true, 0, 0,
                    { { "uh ", lit }, { "+ ", lit }, { "a", phonem } } },
    TokeniserCase { "a leading tie is white", "+ uh", "+ uh", false, 0, 0,
                    { { "+ ", phonem }, { "uh", phonem } } },
    TokeniserCase { "an opening bracket ends a word", "(uh", "(uh", false, 0, 0,
                    { { "(", unknown }, { "uh", phonem } } },
    TokeniserCase { "a closing bracket is a token of its own", "a)uh))", std::nullopt, false, 0, 0,
                    { { "a", phonem }, { ")", unknown }, { "uh", phonem }, { ")", unknown }, { ")", unknown } } },
    TokeniserCase { "carriage return behind the word, line feed before the next", "uh\r\na", "uh\r\na", true, 1, 0,
                    { { "uh\r", phonem }, { "\na", lit } } },
    TokeniserCase { "blanks at the end", "uh   ", std::nullopt, false, 0, 0,
                    { { "uh ", phonem }, { "  ", trailing } } },
    TokeniserCase { "tabs are trimmed, not separators", "\tuh\t a", std::nullopt, false, 0, 0,
                    { { "\tuh\t ", phonem }, { "a", phonem } } },
    TokeniserCase { "text typed behind the last compile", "uh uh / xy", "uh", true, 0, 1,
                    { { "uh ", lit }, { "uh ", phonem }, { "/", marker }, { " xy", unknown } } },
    TokeniserCase { "marker without blanks", "a/uh", "a/uh", true, 0, 1,
                    { { "a", lit }, { "/", lit }, { "uh", phonem } } },
    TokeniserCase { "backwards: the marker's slash stands behind it", "a / uh / i", "a / uh / i", true, 0, 2,
                    { { "a ", phonem }, { "/", lit }, { " uh ", phonem }, { "/", marker }, { " i", lit } }, true }));

TEST (PhonemTokeniser, ColourSchemeHasTheNineTypesInOrder)
{
    PhonemTokeniser tokeniser;
    const auto scheme = tokeniser.getDefaultColourScheme();

    const std::vector<std::pair<const char*, juce::uint32>> expected {
        { "Error", 0xffcc0000 }, { "Comment", 0xff00aa00 }, { "Keyword", 0xffffffff },
        { "Operator", 0xff5588ff }, { "Identifier", 0xff000000 }, { "String", 0xff990099 },
        { "Bracket", 0xff000055 }, { "Punctuation", 0xffff9900 }, { "Preprocessor Text", 0xff660000 } };

    // JUCE arrays count in int, hence the cast of the vector's size.
    ASSERT_EQ (scheme.types.size(), static_cast<int> (expected.size()));

    for (int i = 0; i < scheme.types.size(); ++i)
    {
        EXPECT_EQ (scheme.types[i].name, expected[static_cast<size_t> (i)].first);
        EXPECT_EQ (scheme.types[i].colour.getARGB(), expected[static_cast<size_t> (i)].second);
    }
}
} // namespace

// The colouring must agree with the compiler, which trims blanks and characters 9 to 13
// only, also when the host runs with a locale that counts more characters as space.
TEST (PhonemTokeniser, TrimsWordsAsTheCompilerDoesWhateverTheLocale)
{
    // Copied into a string because the pointer from setlocale may be overwritten by the next
    // setlocale call.
    const std::string previous = std::setlocale (LC_CTYPE, nullptr);

    if (std::setlocale (LC_CTYPE, "C.UTF-8") == nullptr)
        GTEST_SKIP() << "no C.UTF-8 locale";

    // An em space stands between "uh" and the blank; the compiler keeps it inside the word.
    const auto script = juce::String::fromUTF8 ("uh\xe2\x80\x83 a");
    juce::CodeDocument document;
    document.replaceAllContent (script);
    PhonemTokeniser tokeniser;
    const auto tokens = tokenise (tokeniser, document);
    juce::String error;
    compileScript (script, 1.0, false, false, false, false, false, false, false, false, error);

    // Restored before the assertions, since a failing ASSERT leaves the function and would leave
    // the locale changed for the later tests.
    std::setlocale (LC_CTYPE, previous.c_str());

    ASSERT_EQ (tokens.size(), 2u);
    EXPECT_EQ (tokens[0].second, 0);   // unknown, as the compiler reports it
    EXPECT_EQ (tokens[1].second, 2);
    EXPECT_EQ (error, juce::String::fromUTF8 ("unbekannt: uh\xe2\x80\x83"));
}

// Every call that does not start at the end of the document consumes a character, also
// for a combining mark and a CJK character before a word and two carriage returns.
TEST (PhonemTokeniser, EveryTokenBeforeTheEndConsumesACharacter)
{
    // Zero-terminated, so the string ends after the two carriage returns.
    const juce::juce_wchar text[] = { 0x036f, 0x3203, 'h', '\r', '\r', 0 };
    juce::CodeDocument document;
    document.replaceAllContent (juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::CharPointer_UTF32::CharType*> (text))));
    PhonemTokeniser tokeniser;
    juce::CodeDocument::Iterator source (document);

    // ASSERT_GT leaves at the first call that does not advance, which would otherwise make this
    // loop run for ever.
    while (source.getPosition() < document.getNumCharacters())
    {
        const auto before = source.getPosition();
        tokeniser.readNextToken (source);
        ASSERT_GT (source.getPosition(), before);
    }

    EXPECT_EQ (tokeniser.readNextToken (source), 5);   // at the end: the trailing-space type
}

namespace
{
/** Sets the whole C library locale for as long as it lives. */
class ScopedLocale
{
public:
    // The previous locale is copied before the new one is set; if the name is unknown, setlocale
    // changes nothing and active stays false.
    explicit ScopedLocale (const char* name)
        : previous (std::setlocale (LC_ALL, nullptr)), active (std::setlocale (LC_ALL, name) != nullptr) {}

    // Runs also when the test is skipped, so the locale of the later tests is always the one from
    // before.
    ~ScopedLocale() { std::setlocale (LC_ALL, previous.c_str()); }

    bool isActive() const { return active; }

private:
    const std::string previous;
    const bool active;
};

struct WhitespaceCase
{
    friend void PrintTo (const WhitespaceCase& c, std::ostream* os) { *os << c.description; }

    const char* description;
    const char* text;
    Tokens expected;
    const char* report;   // what the compiler reports, empty when it knows every word
};

// Combine runs every whitespace case under each of the two locale names.
class ColourAndReportAgree : public ::testing::TestWithParam<std::tuple<const char*, WhitespaceCase>> {};

// Only the blank and the characters 9 to 13 separate; every other space character is part
// of a word, so colour and report agree also where the C library counts it as space.
TEST_P (ColourAndReportAgree, WhateverTheLocale)
{
    const auto& [localeName, c] = GetParam();
    // Held for the whole body, so both the tokeniser and the compiler run under the chosen locale.
    const ScopedLocale locale (localeName);

    if (! locale.isActive())
        GTEST_SKIP() << "no locale " << localeName;

    const auto script = juce::String::fromUTF8 (c.text);
    juce::CodeDocument document;
    document.replaceAllContent (script);
    PhonemTokeniser tokeniser;
    juce::String error;
    // The compiler's report of unknown words goes into error, which must name exactly the word
    // that the tokeniser colours as unknown.
    compileScript (script, 1.0, false, false, false, false, false, false, false, false, error);

    EXPECT_EQ (tokenise (tokeniser, document), c.expected);
    EXPECT_EQ (error, juce::String::fromUTF8 (c.report));
}

// In the ideographic space case the space stands alone between a blank and the slash, so it
// becomes an unknown word of its own. In the last case every separator is one of the characters 9
// to 13 or the blank, so "uh" is known and the report stays empty.
INSTANTIATE_TEST_SUITE_P (Table, ColourAndReportAgree, ::testing::Combine (
    ::testing::Values ("C", "C.UTF-8"),
    ::testing::Values (
        WhitespaceCase { "em space in front of a word", "\xe2\x80\x83uh",
                         { { "\xe2\x80\x83uh", unknown } }, "unbekannt: \xe2\x80\x83uh" },
        WhitespaceCase { "em space behind a word", "uh\xe2\x80\x83 a",
                         { { "uh\xe2\x80\x83 ", unknown }, { "a", phonem } }, "unbekannt: uh\xe2\x80\x83" },
        WhitespaceCase { "line separator after a blank", "a \xe2\x80\xa8uh",
                         { { "a ", phonem }, { "\xe2\x80\xa8uh", unknown } }, "unbekannt: \xe2\x80\xa8uh" },
        WhitespaceCase { "ideographic space in front of a slash", "a \xe3\x80\x80/ i",
                         { { "a ", phonem }, { "\xe3\x80\x80", unknown }, { "/", marker }, { " i", phonem } },
                         "unbekannt: \xe3\x80\x80" },
        WhitespaceCase { "the characters 9 to 13 and the blank", "\t\v\f\r\n uh",
                         { { "\t\v\f\r\n uh", phonem } }, "" })));
} // namespace
