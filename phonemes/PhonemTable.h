#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

/** The class of a phoneme; the numbers index the per-class lists and parameters. */
enum class PhonemCategory : int32_t
{
    special = 0,
    plosive = 1,
    nasal = 2,
    vocal = 3,
    frikative = 4,
    liquide = 5
};

constexpr int numPhonemCategories = 6;

/** One row of the phoneme table. */
struct PhonemEntry
{
    int32_t note;
    std::string scriptName;  // UTF-8
    std::string chipCode;    // the speaking instrument's code; nothing reads it
    std::string example;     // UTF-8, empty for the extra rows
    PhonemCategory category;
    bool german;
};

/** The one process-wide, read-only phoneme table. */
struct PhonemTable
{
    std::vector<PhonemEntry> entries;
    std::vector<const PhonemEntry*> basePhonems;
    std::vector<std::vector<const PhonemEntry*>> byCategory;
    std::unordered_map<std::string, const PhonemEntry*> byName;
    std::unordered_map<int, const PhonemEntry*> byNote;
};

/** Returns the table, building it on the first call (thread-safe). */
const PhonemTable& getPhonemTable();

/** The row whose script name equals the UTF-8 bytes of name exactly, or null. */
const PhonemEntry* findByName (const juce::String& name);

/** The row playing the given MIDI note, or null. */
const PhonemEntry* findByNote (int note);

/** A random playable German row (the pause included); one random draw. */
const PhonemEntry* randomBasePhonem();

/** A random playable German row of the given class (0 to 5); one random draw. */
const PhonemEntry* randomPhonemInCategory (int category);
