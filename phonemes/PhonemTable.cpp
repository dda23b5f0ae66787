/*
 * Builds the phoneme table once per process and answers lookups against it. tableRows supplies the
 * rows. buildPhonemTable stores them, indexes them by script name and by MIDI note, and collects
 * the playable German rows both overall and per class. getPhonemTable keeps the result as a
 * function-local static that every lookup and random pick reads. The random picks take one
 * randomNumber draw each and choose by remainder.
 */
#include "PhonemTable.h"

#include "RandomNumber.h"

namespace
{
using C = PhonemCategory;

// Each row gives note, script name, chip code, example, class and German flag, in PhonemEntry's
// field order. The 19 extra rows after the German block have empty examples.
std::vector<PhonemEntry> tableRows()
{
    // The row order matters: the keyboard shows the first 40 rows (the German ones)
    // when the extra phonemes are hidden. Some class assignments ("gg", "j", "h5")
    // differ from phonetics on purpose; the instrument's presets rely on them.
    return {
        {  0, "/",   "/",   "MARKER", C::special,   true },
        { 74, "-",   "PA0", "PAUSE",  C::special,   true },
        { 36, "uh",  "U",   "Ufer",   C::vocal,     true },
        { 37, "üh",  ":UH", "fÜsse",  C::vocal,     true },
        { 38, "u",   "IU",  "Unten",  C::vocal,     true },
        { 39, "ü",   ":U",  "kÜste",  C::vocal,     true },
        { 40, "oh",  "O",   "Ofen",   C::vocal,     true },
        { 41, "o",   "00",  "Docht",  C::vocal,     true },
        { 42, "öh",  ":OH", "lÖwe",   C::vocal,     true },
        { 43, "a",   "AW",  "Affe",   C::vocal,     true },
        { 44, "ö",   ":OH", "Öffnen", C::vocal,     true },
        { 45, "ah",  "AH",  "lAger",  C::vocal,     true },
        { 46, "ä",   ":A",  "bÄr",    C::vocal,     true },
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
        { 68, "b",   "B",   "Bär",    C::plosive,   true },
        { 69, "p",   "P",   "Pilz",   C::plosive,   true },
        { 70, "d",   "D",   "Dame",   C::plosive,   true },
        { 71, "t",   "T",   "Tat",    C::plosive,   true },
        { 72, "k",   "K",   "Koch",   C::plosive,   true },
        { 73, "g",   "KV",  "geiGe",  C::plosive,   true },
        { 75, "o2",  "O2",  "",       C::vocal,     false },
        { 76, "u2",  "UH",  "",       C::vocal,     false },
        { 77, "ä2",  "AE",  "",       C::vocal,     false },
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
}

// The index maps hold pointers into entries, so entries is filled completely before any pointer is
// taken and never grows afterwards. Returning the table moves the vector, which keeps its buffer,
// so the pointers stay valid.
PhonemTable buildPhonemTable()
{
    PhonemTable table;
    table.entries = tableRows();
    table.basePhonems.reserve (table.entries.size());
    // One list per class, indexed by the class number 0 to 5.
    table.byCategory.resize (numPhonemCategories);

    for (const auto& row : table.entries)
    {
        table.byName[row.scriptName] = &row;
        table.byNote[row.note] = &row;

        // The marker (note 0) is German but left out, while the pause (note 74) is kept.
        // basePhonems therefore holds 39 rows, and the special list holds only the pause.
        if (row.german && row.note > 0)
        {
            table.basePhonems.push_back (&row);
            table.byCategory[static_cast<size_t> (row.category)].push_back (&row);
        }
    }

    return table;
}

// One draw taken modulo the list size. For example, a draw of 100 on the 39 base phonemes gives
// index 22, which is note 57, "n". Every list passed here is non-empty; the smallest are the
// special list (just the pause) and the liquide list (l and r).
template <typename List>
const PhonemEntry* pick (const List& list)
{
    return list[static_cast<size_t> (randomNumber()) % list.size()];
}
} // namespace

const PhonemTable& getPhonemTable()
{
    // C++ initialises a function-local static exactly once, even when several threads call at the
    // same time.
    static const PhonemTable table = buildPhonemTable();
    return table;
}

const PhonemEntry* findByName (const juce::String& name)
{
    const auto& byName = getPhonemTable().byName;
    // The name is compared as raw UTF-8 bytes, so "ü" matches only when it uses the same code
    // points as the table's literal; nothing is normalised.
    const auto found = byName.find (std::string (name.toRawUTF8()));
    return found != byName.end() ? found->second : nullptr;
}

const PhonemEntry* findByNote (int note)
{
    const auto& byNote = getPhonemTable().byNote;
    const auto found = byNote.find (note);
    return found != byNote.end() ? found->second : nullptr;
}

const PhonemEntry* randomBasePhonem()
{
    return pick (getPhonemTable().basePhonems);
}

const PhonemEntry* randomPhonemInCategory (int category)
{
    // category is not range-checked; it must be 0 to 5, an index into the six lists.
    return pick (getPhonemTable().byCategory[static_cast<size_t> (category)]);
}
