/*
 * Compiles fixed scripts with compileWith and compares every result exactly. For each note-on it
 * checks start time, note, name, table entry, token index, id and velocity. It also checks the
 * per-character token and marker maps, the total length and the error text. checkCase drives the
 * tables of cases and ends each one with expectSequenceInvariants. Separate tests cover class
 * mutes, ids carried from one compile to the next, scaleSequence, reversedStrings, and trimming
 * that ignores the C locale. Start times use exact equality, which is why expectedSlotTime fixes
 * the order of its floating-point steps.
 */
#include "CompileTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace
{
// One expected note-on. Slot, slots and marker place it in time, and the remaining fields must
// match the event.
struct ExpectedNoteOn
{
    int slot, slots, marker;   // the slot's place: slot of slots within marker (processing order)
    int note;
    const char* name;
    // Index of the script word the event came from. Under backwards, token numbers follow the
    // reversed processing order, as the "a uh / sch, backwards" case shows with sch as token 0.
    int64_t tokenIndex;
};

struct CompileCase
{
    const char* title;
    const char* script;        // UTF-8
    int options;
    double markerBeats;
    std::vector<ExpectedNoteOn> noteOns;   // in set order; the i-th takes id N + i
    std::vector<int32_t> charToToken;
    // Per character: -1 everywhere except at slashes. In these cases the first slash holds 2 and
    // the second 3, swapped under backwards.
    std::vector<int32_t> charToMarker;
    int numMarkers;
    // Expected error text after compiling. errorBefore is placed in the string first, so a case
    // can check that an earlier report survives when every word is known.
    const char* error;
    const char* errorBefore = "";
};

/** A slot's start in the order of operations the compiler is bound to: ((j * r) + k) * beats. */
double expectedSlotTime (int slot, int slots, int marker, double beats)
{
    // volatile forces each intermediate to be stored and rounded as a double in this order, so the
    // build can't fuse or regroup the steps and the times match bit for bit. For slot 1 of 2 in
    // marker 0 at 0.25 beats: r = 0.5, product = 0.5, sum = 0.5, time = 0.125.
    volatile double r = 1.0 / slots;
    volatile double product = slot * r;
    volatile double sum = product + marker;
    return sum * beats;
}

std::vector<int32_t> minusOnes (size_t count)
{
    return std::vector<int32_t> (count, -1);
}

void checkCase (const CompileCase& c)
{
    SCOPED_TRACE (c.title);
    const auto script = juce::String::fromUTF8 (c.script);
    // Ids come from a running counter, so expected ids are taken relative to the next id before
    // compiling.
    const auto firstId = nextCompiledId();
    juce::String error (c.errorBefore);

    const auto compiled = compileWith (script, c.options, c.markerBeats, error);
    ASSERT_NE (compiled, nullptr);
    // The returned sequence must not yet be shared with any other owner.
    EXPECT_EQ (compiled.use_count(), 1);

    ASSERT_EQ (compiled->noteOns.size(), c.noteOns.size());
    auto event = compiled->noteOns.begin();

    for (size_t i = 0; i < c.noteOns.size(); ++i, ++event)
    {
        SCOPED_TRACE ("note-on " + std::to_string (i));
        const auto& expected = c.noteOns[i];
        // Exact equality, which relies on expectedSlotTime using the same order of operations.
        EXPECT_EQ (event->time, expectedSlotTime (expected.slot, expected.slots, expected.marker, c.markerBeats));
        EXPECT_EQ (event->note, expected.note);
        EXPECT_EQ (event->name, expected.name);
        // The event's entry must be the very row that findByName returns for its name.
        EXPECT_EQ (event->entry, findByName (juce::String::fromUTF8 (expected.name)));
        EXPECT_EQ (event->tokenIndex, expected.tokenIndex);
        EXPECT_EQ (event->id, firstId + static_cast<int32_t> (i));
        EXPECT_TRUE (event->isNoteOn);
        EXPECT_EQ (event->velocity, 1.0f);
    }

    EXPECT_EQ (compiled->charToToken, c.charToToken);
    EXPECT_EQ (compiled->charToMarker, c.charToMarker);
    // Markers times beats per marker. For example, "a uh / sch" has 2 markers × 1.0 beat = 2.0.
    EXPECT_EQ (compiled->length, c.numMarkers * c.markerBeats);
    EXPECT_EQ (error, juce::String::fromUTF8 (c.error));

    expectSequenceInvariants (script, c.options, c.markerBeats, *compiled);
}

// For "a + b", the plus maps to token 0, the word it ties, and the blanks map to -1.
const std::vector<int32_t> aTieB { 0, -1, 0, -1, 1 };   // "a + b"
} // namespace

TEST (ScriptCompiler, WorkedExamples)
{
    // stutter1 plays a marker twice, and stutter2 plays it and then its reverse. With both, the
    // stutter1 result is followed by its reverse, so "a + b" takes 3, 6 or 12 slots. Unknown words
    // such as UH, and a tie with no word before it, sound as the pause, note 74. An empty script
    // gives no events, no markers and an untouched error. A lone slash still makes two markers.
    const CompileCase cases[] = {
        { "a uh / sch", "a uh / sch", noOptions, 1.0,
          { { 0, 2, 0, 43, "a", 0 }, { 1, 2, 0, 36, "uh", 1 }, { 0, 1, 1, 62, "sch", 2 } },
          { 0, -1, 1, 1, -1, -1, -1, 2, 2, 2 }, { -1, -1, -1, -1, -1, 2, -1, -1, -1, -1 }, 2, "" },

        { "a uh / sch, backwards", "a uh / sch", backwards, 1.0,
          { { 0, 1, 0, 62, "sch", 0 }, { 0, 2, 1, 36, "uh", 1 }, { 1, 2, 1, 43, "a", 2 } },
          { 2, -1, 1, 1, -1, -1, -1, 0, 0, 0 }, { -1, -1, -1, -1, -1, 2, -1, -1, -1, -1 }, 2, "" },

        { "a + b", "a + b", noOptions, 1.0,
          { { 0, 3, 0, 43, "a", 0 }, { 2, 3, 0, 68, "b", 1 } },
          aTieB, minusOnes (5), 1, "" },

        { "a + b, stutter1", "a + b", stutter1, 1.0,
          { { 0, 6, 0, 43, "a", 0 }, { 2, 6, 0, 68, "b", 1 }, { 3, 6, 0, 43, "a", 0 }, { 5, 6, 0, 68, "b", 1 } },
          aTieB, minusOnes (5), 1, "" },

        { "a + b, stutter2", "a + b", stutter2, 1.0,
          { { 0, 6, 0, 43, "a", 0 }, { 2, 6, 0, 68, "b", 1 }, { 3, 6, 0, 68, "b", 1 }, { 5, 6, 0, 43, "a", 0 } },
          aTieB, minusOnes (5), 1, "" },

        { "a + b, both stutters", "a + b", stutter1 | stutter2, 1.0,
          { { 0, 12, 0, 43, "a", 0 }, { 2, 12, 0, 68, "b", 1 }, { 3, 12, 0, 43, "a", 0 }, { 5, 12, 0, 68, "b", 1 },
            { 6, 12, 0, 68, "b", 1 }, { 8, 12, 0, 43, "a", 0 }, { 9, 12, 0, 68, "b", 1 }, { 11, 12, 0, 43, "a", 0 } },
          aTieB, minusOnes (5), 1, "" },

        { "+ UH uh", "+ UH uh", noOptions, 1.0,
          { { 0, 3, 0, 74, "-", 0 }, { 1, 3, 0, 74, "-", 1 }, { 2, 3, 0, 36, "uh", 2 } },
          { 0, -1, 1, 1, -1, 2, 2 }, minusOnes (7), 1, "unbekannt: UH" },

        { "+ UH uh, backwards", "+ UH uh", backwards, 1.0,
          { { 0, 3, 0, 36, "uh", 0 }, { 1, 3, 0, 74, "-", 1 } },
          { 1, -1, 1, 1, -1, 0, 0 }, minusOnes (7), 1, "unbekannt: UH" },

        { "a / + b", "a / + b", noOptions, 1.0,
          { { 0, 1, 0, 43, "a", 0 }, { 0, 2, 1, 74, "-", 0 }, { 1, 2, 1, 68, "b", 1 } },
          { 0, -1, -1, -1, 0, -1, 1 }, { -1, -1, 2, -1, -1, -1, -1 }, 2, "" },

        { "a sch, vowels off", "a sch", vocalsOff, 1.0,
          { { 0, 2, 0, 74, "-", 0 }, { 1, 2, 0, 62, "sch", 1 } },
          { 0, -1, 1, 1, 1 }, minusOnes (5), 1, "" },

        { "uh sch at 1/16", "uh sch", noOptions, 0.25,
          { { 0, 2, 0, 36, "uh", 0 }, { 1, 2, 0, 62, "sch", 1 } },
          { 0, 0, -1, 1, 1, 1 }, minusOnes (6), 1, "" },

        { "empty script", "", noOptions, 1.0, {}, {}, {}, 0, "earlier", "earlier" },

        { "slash alone", "/", noOptions, 0.5, {}, { -1 }, { 2 }, 2, "" },
    };

    for (const auto& c : cases)
        checkCase (c);

    // The fractions as written: slot start times must not drift from them where they are exact.
    juce::String error;
    // At 0.25 beats per marker, the second of two slots starts at 0.5 × 0.25 = 0.125, an exact
    // value, so any rounding drift would show.
    const auto quarter = compileWith ("uh sch", noOptions, 0.25, error);
    EXPECT_EQ (std::next (quarter->noteOns.begin())->time, 0.125);
    EXPECT_EQ (quarter->length, 0.25);
}

TEST (ScriptCompiler, EdgeCases)
{
    // Words split at blanks, carriage returns and line feeds. A tab, vertical tab or form feed
    // splits nothing: at a word's edge it is trimmed yet still maps to that word's token, and
    // inside a word it makes the word unknown. Each further tie lengthens the word before it, and
    // the last unknown word in processing order is the one reported, so backwards reports the
    // first one in the text.
    const CompileCase cases[] = {
        { "slashes without blanks", "a//b", noOptions, 0.5,
          { { 0, 1, 0, 43, "a", 0 }, { 0, 1, 2, 68, "b", 1 } },
          { 0, -1, -1, 1 }, { -1, 2, 3, -1 }, 3, "" },

        { "slashes without blanks, backwards", "a//b", backwards, 0.5,
          { { 0, 1, 0, 68, "b", 0 }, { 0, 1, 2, 43, "a", 1 } },
          { 1, -1, -1, 0 }, { -1, 3, 2, -1 }, 3, "" },

        { "script ending in a slash", "a /", noOptions, 1.0,
          { { 0, 1, 0, 43, "a", 0 } },
          { 0, -1, -1 }, { -1, -1, 2 }, 2, "" },

        { "carriage return and line feed are two blanks", "uh\r\na", noOptions, 1.0,
          { { 0, 2, 0, 36, "uh", 0 }, { 1, 2, 0, 43, "a", 1 } },
          { 0, 0, -1, -1, 1 }, minusOnes (5), 1, "" },

        { "a piece of a tab is no word", "uh \t a", noOptions, 1.0,
          { { 0, 2, 0, 36, "uh", 0 }, { 1, 2, 0, 43, "a", 1 } },
          { 0, 0, -1, -1, -1, 1 }, minusOnes (6), 1, "" },

        { "tabs around a word belong to it", "\tuh\t a", noOptions, 1.0,
          { { 0, 2, 0, 36, "uh", 0 }, { 1, 2, 0, 43, "a", 1 } },
          { 0, 0, 0, 0, -1, 1 }, minusOnes (6), 1, "" },

        { "vertical tab and form feed are trimmed", "\x0buh\x0c", noOptions, 1.0,
          { { 0, 1, 0, 36, "uh", 0 } },
          { 0, 0, 0, 0 }, minusOnes (4), 1, "" },

        { "a tab inside a word", "uh\ta", noOptions, 1.0,
          { { 0, 1, 0, 74, "-", 0 } },
          { 0, 0, 0, 0 }, minusOnes (4), 1, "unbekannt: uh\ta" },

        { "names are case-sensitive", "UH", noOptions, 1.0,
          { { 0, 1, 0, 74, "-", 0 } },
          { 0, 0 }, minusOnes (2), 1, "unbekannt: UH" },

        { "a plus alone", "+", noOptions, 1.0,
          { { 0, 1, 0, 74, "-", 0 } },
          { 0 }, minusOnes (1), 1, "unbekannt: +" },

        { "ties in a row", "uh + +", noOptions, 1.0,
          { { 0, 3, 0, 36, "uh", 0 } },
          { 0, 0, -1, 0, -1, 0 }, minusOnes (6), 1, "" },

        { "a tie opening a marker sounds as the pause, the next one as nothing", "a / + + b", noOptions, 1.0,
          { { 0, 1, 0, 43, "a", 0 }, { 0, 3, 1, 74, "-", 0 }, { 2, 3, 1, 68, "b", 1 } },
          { 0, -1, -1, -1, 0, -1, 0, -1, 1 }, { -1, -1, 2, -1, -1, -1, -1, -1, -1 }, 2, "" },

        { "backwards, a tie holds the word after it", "a + b", backwards, 1.0,
          { { 0, 3, 0, 68, "b", 0 }, { 2, 3, 0, 43, "a", 1 } },
          { 1, -1, 0, -1, 0 }, minusOnes (5), 1, "" },

        { "backwards, a closing plus is unrecognised", "a +", backwards, 1.0,
          { { 0, 2, 0, 74, "-", 0 }, { 1, 2, 0, 43, "a", 1 } },
          { 1, -1, 0 }, minusOnes (3), 1, "unbekannt: +" },

        { "the last unrecognised word is reported", "xx a yy", noOptions, 1.0,
          { { 0, 3, 0, 74, "-", 0 }, { 1, 3, 0, 43, "a", 1 }, { 2, 3, 0, 74, "-", 2 } },
          { 0, 0, -1, 1, -1, 2, 2 }, minusOnes (7), 1, "unbekannt: yy" },

        { "backwards reports the first unrecognised word of the text", "xx a yy", backwards, 1.0,
          { { 0, 3, 0, 74, "-", 0 }, { 1, 3, 0, 43, "a", 1 }, { 2, 3, 0, 74, "-", 2 } },
          { 2, 2, -1, 1, -1, 0, 0 }, minusOnes (7), 1, "unbekannt: xx" },

        { "a known script leaves an earlier report", "a", noOptions, 1.0,
          { { 0, 1, 0, 43, "a", 0 } },
          { 0 }, minusOnes (1), 1, "unbekannt: zz", "unbekannt: zz" },

        { "stutter with backwards copies the reversed marker", "a b / sch", backwards | stutter1, 2.0,
          { { 0, 2, 0, 62, "sch", 0 }, { 1, 2, 0, 62, "sch", 0 },
            { 0, 4, 1, 68, "b", 1 }, { 1, 4, 1, 43, "a", 2 }, { 2, 4, 1, 68, "b", 1 }, { 3, 4, 1, 43, "a", 2 } },
          { 2, -1, 1, -1, -1, -1, 0, 0, 0 }, { -1, -1, -1, -1, 2, -1, -1, -1, -1 }, 2, "" },

        { "umlauts count as one character each", "\xc3\xbch \xc3\xa4", noOptions, 1.0,
          { { 0, 2, 0, 37, "\xc3\xbch", 0 }, { 1, 2, 0, 46, "\xc3\xa4", 1 } },
          { 0, 0, -1, 1 }, minusOnes (4), 1, "" },
    };

    for (const auto& c : cases)
        checkCase (c);
}

TEST (ScriptCompiler, ClassMutesSilenceOnlyTheirClass)
{
    struct Word { const char* name; int note; PhonemCategory category; };

    // "gg" is a nasal, "j" a vowel and "h5" a liquid here, whatever phonetics says.
    const Word words[] = {
        { "b", 68, PhonemCategory::plosive }, { "ng", 54, PhonemCategory::nasal },
        { "a", 43, PhonemCategory::vocal }, { "sch", 62, PhonemCategory::frikative },
        { "l", 56, PhonemCategory::liquide }, { "-", 74, PhonemCategory::special },
        { "gg", 61, PhonemCategory::nasal }, { "j", 53, PhonemCategory::vocal },
        { "h5", 93, PhonemCategory::liquide },
    };

    struct Mute { int option; PhonemCategory silenced; };

    const Mute mutes[] = {
        { vocalsOff, PhonemCategory::vocal }, { plosivesOff, PhonemCategory::plosive },
        { nasalsOff, PhonemCategory::nasal }, { frikativesOff, PhonemCategory::frikative },
        { liquidesOff, PhonemCategory::liquide },
    };

    // A tie ends the first marker and opens the second: the later one stays silent, the opening one a pause.
    const auto script = juce::String ("b ng a sch l - gg j h5 + / + b");

    for (const auto& mute : mutes)
    {
        SCOPED_TRACE ("option " + std::to_string (mute.option));
        juce::String error;
        const auto compiled = compileWith (script, mute.option, 1.0, error);
        // Nine words plus two events in the second marker: the opening tie, sounding as the pause,
        // and the b.
        ASSERT_EQ (compiled->noteOns.size(), std::size (words) + 2);

        auto event = compiled->noteOns.begin();

        for (size_t i = 0; i < std::size (words); ++i, ++event)
        {
            // A muted word keeps its slot but sounds as the pause, note 74.
            const auto silenced = words[i].category == mute.silenced;
            EXPECT_EQ (event->name, silenced ? "-" : words[i].name) << words[i].name;
            EXPECT_EQ (event->note, silenced ? 74 : words[i].note) << words[i].name;
            EXPECT_EQ (event->tokenIndex, static_cast<int64_t> (i));
        }

        EXPECT_EQ (event->name, "-");
        // The opening tie carries token 8, the index of h5, the word before it. In the same way,
        // the pause in "a / + b" carries a's index 0.
        EXPECT_EQ (event->tokenIndex, 8);
        ++event;
        // b is a plosive, so only plosivesOff turns it into the pause.
        EXPECT_EQ (event->name, mute.silenced == PhonemCategory::plosive ? "-" : "b");
        // Muted words are still known words, so no error is set.
        EXPECT_EQ (error, juce::String());
        expectSequenceInvariants (script, mute.option, 1.0, *compiled);
    }

    juce::String error;
    // With every class muted, each event becomes the pause, and the special pause word stays the
    // pause.
    const auto allOff = compileWith (script, vocalsOff | plosivesOff | nasalsOff | frikativesOff | liquidesOff, 1.0, error);
    EXPECT_EQ (allOff->noteOns.size(), std::size (words) + 2);

    for (const auto& e : allOff->noteOns)
        EXPECT_EQ (e.entry, findByName ("-"));
}

TEST (ScriptCompiler, IdsContinueAcrossCompiles)
{
    juce::String error;
    const auto first = compileWith ("a b / sch", noOptions, 1.0, error);
    const auto second = compileWith ("uh / / m", backwards, 1.0, error);

    ASSERT_EQ (first->noteOns.size(), 3u);
    ASSERT_EQ (second->noteOns.size(), 2u);

    // The second compile's ids start one after the first compile's last id.
    auto expected = static_cast<uint32_t> (std::prev (first->noteOns.end())->id) + 1u;

    for (const auto& e : second->noteOns)
        EXPECT_EQ (static_cast<uint32_t> (e.id), expected++);
}

TEST (ScriptCompiler, ScaleSequenceMultipliesTimesAndLengthOnly)
{
    juce::String error;
    const auto compiled = compileWith ("a uh / sch", noOptions, 1.0, error);
    // A copy taken before scaling, since scaleSequence changes the shared sequence in place.
    const auto before = *compiled;

    scaleSequence (compiled, 0.75);

    ASSERT_EQ (compiled->noteOns.size(), before.noteOns.size());
    auto original = before.noteOns.begin();

    for (const auto& e : compiled->noteOns)
    {
        EXPECT_EQ (e.time, original->time * 0.75);
        EXPECT_EQ (e.id, original->id);
        EXPECT_EQ (e.name, original->name);
        EXPECT_EQ (e.tokenIndex, original->tokenIndex);
        ++original;
    }

    // 2 markers × 1.0 beat × 0.75 = 1.5.
    EXPECT_EQ (compiled->length, 1.5);
    EXPECT_EQ (compiled->charToToken, before.charToToken);
    EXPECT_EQ (compiled->charToMarker, before.charToMarker);
}

TEST (ScriptCompiler, ReversedStringsKeepsEveryString)
{
    juce::StringArray strings { "a", "", "uh", "a" };
    // The order is reversed, while empty strings and duplicates are kept.
    EXPECT_EQ (reversedStrings (strings), (juce::StringArray { "a", "uh", "", "a" }));
    EXPECT_TRUE (reversedStrings ({}).isEmpty());
}

// A host may run with a UTF-8 locale, in which the C library counts more than ASCII as space.
// Script words are trimmed of blanks and characters 9 to 13 only, whatever the locale.
TEST (ScriptCompiler, OnlyAsciiWhitespaceIsTrimmedWhateverTheLocale)
{
    // Copied into a std::string, since the pointer setlocale returns may be overwritten by the
    // next call.
    const std::string previous = std::setlocale (LC_CTYPE, nullptr);

    if (std::setlocale (LC_CTYPE, "C.UTF-8") == nullptr)
        GTEST_SKIP() << "no C.UTF-8 locale";

    const auto emSpace = juce::String::fromUTF8 ("uh\xe2\x80\x83");
    juce::String error;
    const auto compiled = compileWith (emSpace, noOptions, 1.0, error);

    // Restored before any assertion, so a failing ASSERT that leaves the test early can't leave
    // the locale changed for later tests.
    std::setlocale (LC_CTYPE, previous.c_str());

    ASSERT_EQ (compiled->noteOns.size(), 1u);
    EXPECT_EQ (compiled->noteOns.begin()->name, "-");
    EXPECT_EQ (error, "unbekannt: " + emSpace);
    // Three characters, all on token 0: the trailing em space stays part of the word, which is why
    // the word is unknown.
    EXPECT_EQ (compiled->charToToken, (std::vector<int32_t> { 0, 0, 0 }));
}
