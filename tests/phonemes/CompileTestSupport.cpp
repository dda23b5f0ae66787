/*
 * Test helpers for the script compiler. compileWith turns a set of CompileOption flags into
 * compileScript's separate switches, and nextCompiledId probes the compiler with a one-word
 * script. expectSequenceInvariants decodes the script into code points, so that a position matches
 * one entry of charToToken and charToMarker. It then checks the length, the marker map and the
 * word map, and passes the set of word numbers it found to the note-on check. ASSERT failures
 * inside a helper only leave that helper, so the calling test goes on with its remaining checks.
 */
#include "CompileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace
{
// Walks the string one code point at a time, so "Ä" takes one entry and not its two UTF-8 bytes;
// the compiler's per-character maps are compared at these indexes.
std::vector<juce::juce_wchar> codePointsOf (const juce::String& text)
{
    std::vector<juce::juce_wchar> result;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        result.push_back (p.getAndAdvance());

    return result;
}

bool isSeparator (juce::juce_wchar c)
{
    return c == '/' || c == ' ' || c == '\n' || c == '\r';
}

// Every position that is not a "/" must map to -1. Counting the slashes first lets the backwards
// case number them from the far end.
void expectMarkerMap (const std::vector<juce::juce_wchar>& chars, int options, const MidiSequence& sequence)
{
    const auto numSlashes = static_cast<int32_t> (std::count (chars.begin(), chars.end(), '/'));
    int32_t slashesSeen = 0;

    for (size_t i = 0; i < chars.size(); ++i)
    {
        if (chars[i] != '/')
        {
            EXPECT_EQ (sequence.charToMarker[i], -1) << "position " << i;
            continue;
        }

        // The m-th "/" of the text opens marker m + 1, or with backwards the marker before it.
        const auto expected = (options & backwards) != 0 ? numSlashes - slashesSeen + 1 : slashesSeen + 2;
        EXPECT_EQ (sequence.charToMarker[i], expected) << "position " << i;
        ++slashesSeen;
    }
}

// Word numbers run from -1 upwards. Separators (slash, space, CR, LF) always give -1, and the
// numbers that are found must not fall going forward or rise going backwards. The helper returns
// the set of numbers seen.
std::set<int32_t> expectWordMap (const std::vector<juce::juce_wchar>& chars, int options, const MidiSequence& sequence)
{
    std::set<int32_t> words;
    int32_t previous = -1;
    const auto rising = (options & backwards) == 0;

    for (size_t i = 0; i < chars.size(); ++i)
    {
        const auto word = sequence.charToToken[i];
        EXPECT_GE (word, -1) << "position " << i;

        if (isSeparator (chars[i]))
        {
            EXPECT_EQ (word, -1) << "position " << i;
        }

        if (word < 0)
            continue;

        if (previous >= 0)
        {
            EXPECT_TRUE (rising ? word >= previous : word <= previous) << "position " << i;
        }

        previous = word;
        words.insert (word);
    }

    // Word numbers are handed out without gaps.
    if (! words.empty())
    {
        EXPECT_EQ (*words.begin(), 0);
        EXPECT_EQ (*words.rbegin(), static_cast<int32_t> (words.size()) - 1);
    }

    return words;
}

// Each note-on must point at a table entry whose note and script name it carries, lie in [0,
// length) and belong to a word the text maps to. The token order is checked only without stutter,
// and it is checked in both directions, since stutter may go back to an earlier word.
void expectNoteOns (const std::set<int32_t>& words, int options, const MidiSequence& sequence)
{
    const auto stuttered = (options & (stutter1 | stutter2)) != 0;
    const PhonemEvent* previous = nullptr;

    for (const auto& e : sequence.noteOns)
    {
        EXPECT_TRUE (e.isNoteOn);
        EXPECT_EQ (e.velocity, 1.0f);
        ASSERT_NE (e.entry, nullptr);
        EXPECT_EQ (e.note, e.entry->note);
        EXPECT_NE (e.note, 0);
        EXPECT_EQ (e.name, e.entry->scriptName);
        EXPECT_EQ (findByName (juce::String::fromUTF8 (e.name.c_str())), e.entry);
        EXPECT_GE (e.time, 0.0);
        EXPECT_LT (e.time, sequence.length);
        EXPECT_EQ (words.count (static_cast<int32_t> (e.tokenIndex)), 1u) << "word " << e.tokenIndex;

        if (previous != nullptr)
        {
            // Set order is processing order: rising times and consecutive ids.
            EXPECT_GT (e.time, previous->time);
            // The ids are compared as unsigned numbers, so an id that wraps from the largest value
            // to the next one still counts as consecutive.
            EXPECT_EQ (static_cast<uint32_t> (e.id), static_cast<uint32_t> (previous->id) + 1u);

            if (! stuttered)
            {
                EXPECT_GE (e.tokenIndex, previous->tokenIndex);
            }
        }

        previous = &e;
    }
}
} // namespace

std::shared_ptr<MidiSequence> compileWith (const juce::String& script, int options,
                                           double markerBeats, juce::String& error)
{
    // The flags are passed in the order of compileScript's parameters; a new CompileOption needs
    // its place in this call as well.
    const auto on = [options] (int flag) { return (options & flag) != 0; };

    return compileScript (script, markerBeats,
                          on (backwards), on (stutter1), on (stutter2),
                          on (vocalsOff), on (plosivesOff), on (nasalsOff),
                          on (frikativesOff), on (liquidesOff),
                          error);
}

// The probe itself uses up one id, so the compile that follows starts one past the probe's first
// note-on.
int32_t nextCompiledId()
{
    juce::String error;
    const auto probe = compileWith ("a", noOptions, 1.0, error);
    return static_cast<int32_t> (static_cast<uint32_t> (probe->noteOns.begin()->id) + 1u);
}

void expectSequenceInvariants (const juce::String& script, int options,
                               double markerBeats, const MidiSequence& sequence)
{
    const auto chars = codePointsOf (script);
    ASSERT_EQ (sequence.charToToken.size(), chars.size());
    ASSERT_EQ (sequence.charToMarker.size(), chars.size());
    // A freshly compiled sequence carries only note-ons; the playback events stay empty.
    EXPECT_TRUE (sequence.playbackEvents.empty());

    // There is one marker more than there are slashes, and none for an empty script: "a / e / i"
    // at 0.25 beats gives 3 × 0.25 = 0.75.
    const auto numMarkers = chars.empty() ? 0.0 : static_cast<double> (std::count (chars.begin(), chars.end(), '/') + 1);
    EXPECT_EQ (sequence.length, numMarkers * markerBeats);

    expectMarkerMap (chars, options, sequence);
    const auto words = expectWordMap (chars, options, sequence);
    expectNoteOns (words, options, sequence);
}
