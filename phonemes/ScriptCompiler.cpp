#include "ScriptCompiler.h"

#include <algorithm>
#include <vector>

namespace
{
// Process-wide, never reset: ids stay unique across compiles, so playback can key
// its record of replaced notes by them. Wraps instead of overflowing.
int32_t nextEventId = 0;

int32_t takeEventId() noexcept
{
    const auto id = nextEventId;
    nextEventId = static_cast<int32_t> (static_cast<uint32_t> (nextEventId) + 1u);
    return id;
}

struct ScriptToken
{
    const PhonemEntry* entry;
    int64_t tokenIndex;
    bool tie;
};

struct ClassMutes
{
    bool vocals, plosives, nasals, frikatives, liquides;

    const PhonemEntry* apply (const PhonemEntry* e, const PhonemEntry* pause) const noexcept
    {
        const auto silenced = [e] (bool off, PhonemCategory c) { return off && e->category == c; };

        if (silenced (vocals, PhonemCategory::vocal))          e = pause;
        if (silenced (plosives, PhonemCategory::plosive))      e = pause;
        if (silenced (nasals, PhonemCategory::nasal))          e = pause;
        if (silenced (frikatives, PhonemCategory::frikative))  e = pause;
        if (silenced (liquides, PhonemCategory::liquide))      e = pause;
        return e;
    }
};

/** Walks the text's code points in processing order, writing the two maps. */
class PositionCursor
{
public:
    PositionCursor (MidiSequence& s, int numChars, bool backwards)
        : seq (s), size (numChars), step (backwards ? -1 : 1), pos (backwards ? numChars - 1 : 0) {}

    void skip (int count = 1) noexcept                { pos += step * count; }
    void markMarker (int32_t value) noexcept          { set (seq.charToMarker, value); skip(); }
    void markWord (int32_t word, int count) noexcept  { for (int i = 0; i < count; ++i) { set (seq.charToToken, word); skip(); } }

private:
    void set (std::vector<int32_t>& map, int32_t value) noexcept
    {
        if (pos >= 0 && pos < size)
            map[static_cast<size_t> (pos)] = value;
    }

    MidiSequence& seq;
    const int size, step;
    int pos;
};

juce::StringArray splitAt (const juce::String& text, const char* breakCharacter, bool backwards)
{
    juce::StringArray parts;
    parts.addTokens (text, breakCharacter, "");
    return backwards ? reversedStrings (parts) : parts;
}

void addStutter (std::vector<ScriptToken>& tokens, bool stutter1, bool stutter2)
{
    if (stutter1)
    {
        const auto copy = tokens;
        tokens.insert (tokens.end(), copy.begin(), copy.end());
    }

    if (stutter2)
    {
        const auto copy = tokens;
        tokens.insert (tokens.end(), copy.rbegin(), copy.rend());
    }
}
} // namespace

juce::StringArray reversedStrings (const juce::StringArray& strings)
{
    juce::StringArray result;
    result.ensureStorageAllocated (strings.size());

    for (int i = strings.size(); --i >= 0;)
        result.add (strings[i]);

    return result;
}

void scaleSequence (std::shared_ptr<MidiSequence> compiled, double factor)
{
    PhonemEventSet scaled;

    for (auto event : compiled->noteOns)
    {
        event.time *= factor;
        scaled.insert (scaled.end(), std::move (event));
    }

    compiled->noteOns = std::move (scaled);
    compiled->length *= factor;
}

std::shared_ptr<MidiSequence> compileScript (const juce::String& script,
                                             double markerBeats,
                                             bool backwards,
                                             bool stutter1,
                                             bool stutter2,
                                             bool vocalsOff,
                                             bool plosivesOff,
                                             bool nasalsOff,
                                             bool frikativesOff,
                                             bool liquidesOff,
                                             juce::String& error)
{
    auto result = std::make_shared<MidiSequence>();

    // Line breaks are blanks; each stays one character, so positions are unchanged.
    const auto text = script.replace ("\n", " ").replace ("\r", " ");
    const auto numChars = text.length();
    result->charToMarker.assign (static_cast<size_t> (numChars), -1);
    result->charToToken.assign (static_cast<size_t> (numChars), -1);

    const auto markers = splitAt (text, "/", backwards);
    const ClassMutes mutes { vocalsOff, plosivesOff, nasalsOff, frikativesOff, liquidesOff };
    const auto* pause = findByName ("-");

    PositionCursor cursor (*result, numChars, backwards);
    int64_t wordCounter = 0;
    std::vector<ScriptToken> tokens;
    std::vector<PhonemEvent> markerEvents;

    for (int k = 0; k < markers.size(); ++k)
    {
        if (k > 0)
            cursor.markMarker (k + 1);

        const auto pieces = splitAt (markers[k], " ", backwards);
        tokens.clear();

        for (int j = 0; j < pieces.size(); ++j)
        {
            if (j > 0)
                cursor.skip();

            const auto& piece = pieces[j];
            const auto word = piece.trim();

            if (word.isEmpty())
            {
                cursor.skip (piece.length());
                continue;
            }

            const auto* row = findByName (word);
            const auto K = wordCounter++;
            int64_t w = K;

            if (word == "+" && K > 0)
            {
                --wordCounter;
                w = K - 1;
                tokens.push_back ({ pause, w, true });
            }
            else if (row != nullptr)
            {
                tokens.push_back ({ row, K, false });
            }
            else
            {
                error = "unbekannt: " + word;
                tokens.push_back ({ pause, K, false });
            }

            cursor.markWord (static_cast<int32_t> (w), piece.length());
        }

        addStutter (tokens, stutter1, stutter2);

        const auto c = tokens.size();
        const double r = c > 0 ? 1.0 / static_cast<double> (c) : 0.0;
        markerEvents.clear();

        for (size_t j = 0; j < c; ++j)
        {
            const auto& token = tokens[j];
            const double t = static_cast<double> (j) * r + static_cast<double> (k);

            if (token.tie && ! markerEvents.empty())
                continue;

            const auto* e = mutes.apply (token.entry, pause);

            PhonemEvent event;
            event.isNoteOn = true;
            event.note = e->note;
            event.velocity = 1.0f;
            event.time = t;
            event.tokenIndex = token.tokenIndex;
            event.entry = e;
            event.name = e->scriptName;
            event.id = takeEventId();
            markerEvents.push_back (std::move (event));
        }

        for (auto& event : markerEvents)
            result->noteOns.insert (result->noteOns.end(), std::move (event));
    }

    result->length = static_cast<double> (markers.size());
    scaleSequence (result, markerBeats);
    return result;
}
