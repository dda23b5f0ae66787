/*
 * Checks the table returned by getPhonemTable against a separately written list of 59 rows. It
 * then checks the views built from those rows: basePhonems, the six byCategory lists, the byName
 * and byNote maps, and findByName and findByNote. The random pickers are tested by reseeding the C
 * runtime generator with std::srand and replaying the same draws through nextReferenceDraw. That
 * fixes which entry each pick must return and shows that each pick uses exactly one draw. A last
 * test races eight threads on the first getPhonemTable call.
 */
#include "phonemes/PhonemTable.h"
#include "phonemes/RandomNumber.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
using C = PhonemCategory;

// One expected row, holding the same six values that EveryRowHoldsItsValuesInTableOrder compares
// against each PhonemEntry at the same index.
struct ExpectedRow
{
    int note;
    const char* scriptName;
    const char* chipCode;
    const char* example;
    PhonemCategory category;
    bool german;
};

// Written out independently of the table's source, so a typo on either side shows.
const ExpectedRow expectedRows[] = {
    {  0, "/",   "/",   "MARKER", C::special,   true },
    { 74, "-",   "PA0", "PAUSE",  C::special,   true },
    { 36, "uh",  "U",   "Ufer",   C::vocal,     true },
    { 37, "\xc3\xbch", ":UH", "f\xc3\x9csse", C::vocal, true },
    { 38, "u",   "IU",  "Unten",  C::vocal,     true },
    { 39, "\xc3\xbc", ":U", "k\xc3\x9cste", C::vocal, true },
    { 40, "oh",  "O",   "Ofen",   C::vocal,     true },
    { 41, "o",   "00",  "Docht",  C::vocal,     true },
    { 42, "\xc3\xb6h", ":OH", "l\xc3\x96we", C::vocal, true },
    { 43, "a",   "AW",  "Affe",   C::vocal,     true },
    { 44, "\xc3\xb6", ":OH", "\xc3\x96" "ffnen", C::vocal, true },
    { 45, "ah",  "AH",  "lAger",  C::vocal,     true },
    { 46, "\xc3\xa4", ":A", "b\xc3\x84r", C::vocal, true },
    { 47, "er",  "ER",  "lagER",  C::vocal,     true },
    { 48, "e2",  "E2",  "legEn",  C::vocal,     true },
    { 49, "e",   "EH",  "Es",     C::vocal,     true },
    { 50, "i",   "I",   "fInger", C::vocal,     true },
    { 51, "eh",  "E",   "mEHl",   C::vocal,     true },
    { 52, "ie",  "IE",  "sIEben", C::vocal,     true },
    { 53, "j",   "YI",  "Jagen",  C::vocal,     true },
    { 54, "ng",  "NG",  "faNG",   C::nasal,     true },
    { 55, "m",   "M",   "Machen", C::nasal,     true },
    { 56, "l",   "L1",  "Laufen", C::liquide,   true },
    { 57, "n",   "N",   "Nabe",   C::nasal,     true },
    { 58, "r",   "R2",  "Rufen",  C::liquide,   true },
    { 59, "x",   "HF",  "aCHten", C::frikative, true },
    { 60, "ch",  "SH",  "iCH",    C::frikative, true },
    { 61, "gg",  "J",   "garaGE", C::nasal,     true },
    { 62, "sch", "SH",  "SCHlaf", C::frikative, true },
    { 63, "s",   "Z",   "Saal",   C::frikative, true },
    { 64, "ss",  "Ss",  "faSS",   C::frikative, true },
    { 65, "f",   "F",   "Finger", C::frikative, true },
    { 66, "w",   "V",   "Weisen", C::frikative, true },
    { 67, "h",   "HF",  "Husten", C::frikative, true },
    { 68, "b",   "B",   "B\xc3\xa4r", C::plosive, true },
    { 69, "p",   "P",   "Pilz",   C::plosive,   true },
    { 70, "d",   "D",   "Dame",   C::plosive,   true },
    { 71, "t",   "T",   "Tat",    C::plosive,   true },
    { 72, "k",   "K",   "Koch",   C::plosive,   true },
    { 73, "g",   "KV",  "geiGe",  C::plosive,   true },
    { 75, "o2",  "O2",  "",       C::vocal,     false },
    { 76, "u2",  "UH",  "",       C::vocal,     false },
    { 77, "\xc3\xa4" "2", "AE", "", C::vocal,   false },
    { 78, "a2",  "A",   "",       C::vocal,     false },
    { 79, "a3",  "AY",  "",       C::vocal,     false },
    { 80, "y",   "Y",   "",       C::vocal,     false },
    { 81, "h2",  "HV",  "",       C::frikative, false },
    { 82, "h3",  "HVC", "",       C::frikative, false },
    { 83, "h4",  "HN",  "",       C::frikative, false },
    { 84, "l2",  "LF",  "",       C::liquide,   false },
    { 85, "l3",  "L",   "",       C::liquide,   false },
    { 86, "l4",  "LB",  "",       C::liquide,   false },
    { 87, "th",  "TH",  "",       C::frikative, false },
    { 88, "th2", "THV", "",       C::frikative, false },
    { 89, "r2",  "R",   "",       C::liquide,   false },
    { 90, "r3",  "R1",  "",       C::liquide,   false },
    { 91, "w2",  "W2",  "",       C::frikative, false },
    { 92, "k2",  "KV",  "",       C::plosive,   false },
    { 93, "h5",  "HFC", "",       C::liquide,   false },
};

// 59 rows: the marker at index 0, the pause at index 1, notes 36 to 73 at indices 2 to 39, and
// notes 75 to 93 at indices 40 to 58. Later tests reach rows by these positions.
constexpr size_t numRows = std::size (expectedRows);

// Decodes the escaped bytes as UTF-8, so multibyte names reach findByName as the same characters
// the table holds.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Turns entry pointers into script names, so a failing EXPECT_EQ prints readable names rather than
// addresses.
std::vector<std::string> namesOf (const std::vector<const PhonemEntry*>& rows)
{
    std::vector<std::string> names;

    for (const auto* row : rows)
        names.push_back (row->scriptName);

    return names;
}

const PhonemEntry* row (size_t index)
{
    // Returns an address inside the table itself, so tests can compare pointers for identity. at()
    // throws on an index past the last row instead of reading beyond it.
    return &getPhonemTable().entries.at (index);
}

/** The value randomNumber() should see from the C runtime's next draw. */
int nextReferenceDraw()
{
    // Seeding with std::srand and calling this in the same order as the code under test reproduces
    // that code's draws.
    return std::rand() % (randomNumberMax + 1);
}
} // namespace

TEST (PhonemTable, EveryRowHoldsItsValuesInTableOrder)
{
    const auto& entries = getPhonemTable().entries;
    // Guards the hand-written list itself, so a dropped or doubled row fails here instead of
    // shifting every later index.
    ASSERT_EQ (numRows, 59u);
    ASSERT_EQ (entries.size(), numRows);

    for (size_t i = 0; i < numRows; ++i)
    {
        // Names the failing index, since the row values alone don't show which position slipped.
        SCOPED_TRACE ("row " + std::to_string (i));
        const auto& expected = expectedRows[i];
        const auto& actual = entries[i];
        EXPECT_EQ (actual.note, expected.note);
        EXPECT_EQ (actual.scriptName, expected.scriptName);
        EXPECT_EQ (actual.chipCode, expected.chipCode);
        EXPECT_EQ (actual.example, expected.example);
        EXPECT_EQ (actual.category, expected.category);
        EXPECT_EQ (actual.german, expected.german);
    }
}

TEST (PhonemTable, UmlautsArePrecomposedUtf8)
{
    // The name must be exactly the precomposed bytes the expected row spells, three bytes long. A
    // spelling with a separate combining mark would be longer and would fail the size check.
    EXPECT_EQ (row (3)->scriptName, std::string ("\xc3\xbc\x68"));
    EXPECT_EQ (row (3)->scriptName.size(), 3u);
}

TEST (PhonemTable, BasePhonemsAreThePauseAndTheGermanPhonemsInTableOrder)
{
    const auto& table = getPhonemTable();
    // 39 is the pause at row 1 plus the 38 German rows 2 to 39. The marker at row 0 is German too,
    // but it is not a base phonem.
    ASSERT_EQ (table.basePhonems.size(), 39u);

    for (size_t i = 0; i < table.basePhonems.size(); ++i)
        EXPECT_EQ (table.basePhonems[i], row (i + 1)) << "position " << i;
}

TEST (PhonemTable, ByCategoryHoldsTheBaseRowsOfEachClassInTableOrder)
{
    // Class index c equals the numeric PhonemCategory value: 0 special, 1 plosive, 2 nasal, 3
    // vocal, 4 frikative, 5 liquide. Only base rows appear, so the class sizes 1 + 6 + 4 + 18 + 8
    // + 2 add up to the 39 base phonems, and the marker is absent from class 0.
    const std::vector<std::vector<std::string>> expected {
        { "-" },
        { "b", "p", "d", "t", "k", "g" },
        { "ng", "m", "n", "gg" },
        { "uh", "\xc3\xbch", "u", "\xc3\xbc", "oh", "o", "\xc3\xb6h", "a", "\xc3\xb6", "ah", "\xc3\xa4",
          "er", "e2", "e", "i", "eh", "ie", "j" },
        { "x", "ch", "sch", "s", "ss", "f", "w", "h" },
        { "l", "r" },
    };

    const auto& table = getPhonemTable();
    ASSERT_EQ (table.byCategory.size(), 6u);

    for (size_t c = 0; c < expected.size(); ++c)
    {
        SCOPED_TRACE ("class " + std::to_string (c));
        EXPECT_EQ (namesOf (table.byCategory[c]), expected[c]);

        for (const auto* entry : table.byCategory[c])
        {
            EXPECT_EQ (static_cast<size_t> (entry->category), c);
            // Each pointer must lie within the entries array, so the class lists refer into the
            // table rather than to copies.
            EXPECT_GE (entry, table.entries.data());
            EXPECT_LT (entry, table.entries.data() + table.entries.size());
        }
    }
}

TEST (PhonemTable, BothMapsHoldEveryRow)
{
    const auto& table = getPhonemTable();
    // A map size of 59 means no two rows may share a script name or a note.
    EXPECT_EQ (table.byName.size(), numRows);
    EXPECT_EQ (table.byNote.size(), numRows);

    for (size_t i = 0; i < numRows; ++i)
    {
        SCOPED_TRACE ("row " + std::to_string (i));
        EXPECT_EQ (table.byName.at (expectedRows[i].scriptName), row (i));
        EXPECT_EQ (table.byNote.at (expectedRows[i].note), row (i));
        // The free lookup functions must agree with the maps and return the same row addresses.
        EXPECT_EQ (findByName (utf8 (expectedRows[i].scriptName)), row (i));
        EXPECT_EQ (findByNote (expectedRows[i].note), row (i));
    }
}

TEST (PhonemTable, FindByNameComparesUtf8BytesExactly)
{
    // Each case pairs a name with the row it must find, or nullptr where no row may match.
    struct Case { const char* name; const PhonemEntry* expected; };

    // The misses cover changed case, surrounding blanks and tabs, and a decomposed spelling, so
    // lookup does no trimming, case folding or normalisation.
    const Case cases[] = {
        { "",                nullptr },
        { "+",               nullptr },
        { "Uh",              nullptr },
        { "UH",              nullptr },
        { " uh",             nullptr },
        { "uh ",             nullptr },
        { "uh\t",            nullptr },
        { "u\xcc\x88",       nullptr },   // "u" and a combining diaeresis
        { "\xc3\x9c",        nullptr },   // capital U umlaut
        { "uh",              row (2) },
        { "\xc3\xbc",        row (5) },
        { "/",               row (0) },
        { "-",               row (1) },
        { "h5",              row (58) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (findByName (utf8 (c.name)), c.expected) << '"' << c.name << '"';

    // ASCII names can be passed as plain literals and still resolve to the note the table gives
    // them.
    EXPECT_EQ (findByName ("uh")->note, 36);
    EXPECT_EQ (findByName (utf8 ("\xc3\xbc"))->note, 39);
    EXPECT_EQ (findByName ("-")->category, PhonemCategory::special);
}

TEST (PhonemTable, FindByNoteCoversTheMarkerThePauseAndNotes36To93)
{
    // Notes 0 and 74 are the only special rows. 74 lies inside the 36 to 93 run, so the loop below
    // checks it as well.
    EXPECT_EQ (findByNote (0), row (0));
    EXPECT_EQ (findByNote (74), row (1));

    // Notes just outside the marker and the run, a negative note, and 127 must all miss.
    for (const auto missing : { -1, 1, 35, 94, 127 })
        EXPECT_EQ (findByNote (missing), nullptr) << missing;

    for (int note = 36; note <= 93; ++note)
    {
        const auto* entry = findByNote (note);
        ASSERT_NE (entry, nullptr) << note;
        EXPECT_EQ (entry->note, note);
    }
}

TEST (PhonemTable, RandomBasePhonemTakesOneDrawModuloTheListSize)
{
    const auto& base = getPhonemTable().basePhonems;

    // Three seeds guard against a match that holds by chance for one draw sequence.
    for (const auto seed : { 1u, 7u, 20240u })
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        std::srand (seed);
        std::vector<const PhonemEntry*> picked;

        for (int i = 0; i < 300; ++i)
            picked.push_back (randomBasePhonem());

        // The first draw after the picks. If every pick used exactly one draw, it equals the 301st
        // draw after reseeding.
        const auto drawAfterPicks = std::rand();

        std::srand (seed);

        for (const auto* entry : picked)
        {
            // The pick is base[draw % 39]. For example, a draw of 80 gives index 2, which is table
            // row 3.
            EXPECT_EQ (entry, base[static_cast<size_t> (nextReferenceDraw()) % base.size()]);
            EXPECT_TRUE (entry->german);
            // Rules out the marker at note 0, which is German but never a base phonem.
            EXPECT_GT (entry->note, 0);
        }

        // Fails if any call drew twice, or drew nothing.
        EXPECT_EQ (drawAfterPicks, std::rand());
    }
}

TEST (PhonemTable, RandomBasePhonemMapsDraw41ToRow3)
{
    // Find where the generator delivers 41, then let the pick take exactly that draw.
    std::srand (3);
    int drawsBefore = 0;

    // Counts the draws before the first 41 from seed 3. The loop also uses up the 41 itself, so
    // the generator is reseeded below.
    while (nextReferenceDraw() != 41)
        ++drawsBefore;

    std::srand (3);

    // Skips exactly the earlier draws, so the pick's single draw is the 41.
    for (int i = 0; i < drawsBefore; ++i)
        std::rand();

    // 41 % 39 = 2, and base position 2 is table row 3, the row at note 37.
    EXPECT_EQ (randomBasePhonem(), row (3));
}

TEST (PhonemTable, RandomPhonemInCategoryTakesOneDrawModuloTheClassSize)
{
    const auto& byCategory = getPhonemTable().byCategory;

    for (int category = 0; category < numPhonemCategories; ++category)
    {
        SCOPED_TRACE ("class " + std::to_string (category));
        const auto& list = byCategory[static_cast<size_t> (category)];
        // A separate seed per class, so each class list is reached through a different draw
        // sequence.
        std::srand (static_cast<unsigned> (100 + category));
        std::vector<const PhonemEntry*> picked;

        for (int i = 0; i < 200; ++i)
            picked.push_back (randomPhonemInCategory (category));

        const auto drawAfterPicks = std::rand();

        std::srand (static_cast<unsigned> (100 + category));

        for (const auto* entry : picked)
        {
            // Same rule as for base phonems, applied to the class list: list[draw % list.size()].
            EXPECT_EQ (entry, list[static_cast<size_t> (nextReferenceDraw()) % list.size()]);
            EXPECT_EQ (static_cast<int> (entry->category), category);
        }

        EXPECT_EQ (drawAfterPicks, std::rand());
    }
}

TEST (PhonemTable, ClassZeroAlwaysYieldsThePauseAndStillDraws)
{
    std::srand (11);

    // Class 0 holds only the pause, so any draw modulo 1 selects index 0.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ (randomPhonemInCategory (0), row (1));

    const auto drawAfterPicks = std::rand();
    std::srand (11);

    // Fifty plain draws stand in for the fifty picks. The equality below shows each pick still
    // used one draw, even though its result couldn't vary.
    for (int i = 0; i < 50; ++i)
        std::rand();

    EXPECT_EQ (drawAfterPicks, std::rand());
}

// Each test runs in a process of its own, so here the threads race for the first build.
TEST (PhonemTable, ConcurrentFirstCallsShareOneCompleteTable)
{
    constexpr int numThreads = 8;
    // Countdown barrier: each thread decrements the count and spins until all eight have arrived,
    // so their first calls to getPhonemTable start as close together as possible.
    std::atomic<int> waiting { numThreads };
    std::vector<const PhonemTable*> seen (numThreads, nullptr);
    std::vector<size_t> sizes (numThreads, 0);
    std::vector<std::thread> threads;

    for (int i = 0; i < numThreads; ++i)
    {
        threads.emplace_back ([&, i]
        {
            --waiting;

            while (waiting.load() > 0)
                std::this_thread::yield();

            const auto& table = getPhonemTable();
            seen[static_cast<size_t> (i)] = &table;
            // Recorded inside the thread, so a thread that saw a half-built table would report
            // less than 59 names plus 39 base phonems.
            sizes[static_cast<size_t> (i)] = table.byName.size() + table.basePhonems.size();
        });
    }

    for (auto& t : threads)
        t.join();

    for (int i = 0; i < numThreads; ++i)
    {
        // Every thread must have seen the one table instance that later calls still return.
        EXPECT_EQ (seen[static_cast<size_t> (i)], &getPhonemTable());
        EXPECT_EQ (sizes[static_cast<size_t> (i)], 59u + 39u);
    }
}
