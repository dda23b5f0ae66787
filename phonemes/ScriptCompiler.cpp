#include "ScriptCompiler.h"

#include "ScriptWhitespace.h"

#include <algorithm>
#include <string>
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

/** A run of bytes of the script's UTF-8 text.

    The text is scanned as bytes: every character that cuts or is trimmed ("/", blanks,
    line breaks, tabs) is a single ASCII byte, and no byte of a longer UTF-8 sequence
    looks like one. That keeps the compile one pass over the text; cutting juce::Strings
    and replacing the line breaks first made it quadratic in the number of lines.
*/
struct TextRange
{
    const char* begin;
    const char* end;

    bool isEmpty() const noexcept  { return begin == end; }
    bool isTie() const noexcept    { return end - begin == 1 && *begin == '+'; }

    /** Counts code points as juce::String::length() does, so the maps match the text. */
    int numChars() const noexcept
    {
        int count = 0;

        for (auto* p = begin; p < end; ++count)
        {
            // A non-ASCII byte takes every continuation byte that follows it.
            if (static_cast<unsigned char> (*p++) < 0x80)
                continue;

            while (p < end && (static_cast<unsigned char> (*p) & 0xc0) == 0x80)
                ++p;
        }

        return count;
    }

    TextRange trimmed() const noexcept
    {
        auto r = *this;

        while (r.begin < r.end && isScriptWhitespace (static_cast<unsigned char> (*r.begin)))
            ++r.begin;

        while (r.end > r.begin && isScriptWhitespace (static_cast<unsigned char> (r.end[-1])))
            --r.end;

        return r;
    }

    juce::String toString() const  { return { juce::CharPointer_UTF8 (begin), juce::CharPointer_UTF8 (end) }; }
};

/** Line breaks count as blanks; a word never holds one. */
bool isBlank (char c) noexcept
{
    return c == ' ' || c == '\n' || c == '\r';
}

/** Cuts the range at every break byte, keeping empty pieces, in processing order.
    An empty range gives no piece at all, as juce::StringArray::addTokens does. */
template <typename IsBreak>
void cutInto (std::vector<TextRange>& pieces, TextRange range, IsBreak isBreak, bool backwards)
{
    pieces.clear();

    if (range.isEmpty())
        return;

    for (auto* start = range.begin;;)
    {
        auto* stop = std::find_if (start, range.end, isBreak);
        pieces.push_back ({ start, stop });

        if (stop == range.end)
            break;

        start = stop + 1;
    }

    if (backwards)
        std::reverse (pieces.begin(), pieces.end());
}

const PhonemEntry* lookUp (const PhonemTable& table, TextRange word)
{
    const auto found = table.byName.find (std::string (word.begin, word.end));
    return found != table.byName.end() ? found->second : nullptr;
}

void addStutter (std::vector<ScriptToken>& tokens, bool stutter1, bool stutter2)
{
    // Room first, so appending elements of the vector to itself never reallocates under them.
    tokens.reserve (tokens.size() * (stutter1 ? 2 : 1) * (stutter2 ? 2 : 1));

    if (stutter1)
        for (size_t i = 0, n = tokens.size(); i < n; ++i)
            tokens.push_back (tokens[i]);

    if (stutter2)
        for (auto i = tokens.size(); i > 0;)
            tokens.push_back (tokens[--i]);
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

    const auto numChars = script.length();
    result->charToMarker.assign (static_cast<size_t> (numChars), -1);
    result->charToToken.assign (static_cast<size_t> (numChars), -1);

    const auto* bytes = script.toRawUTF8();
    const TextRange text { bytes, bytes + script.getNumBytesAsUTF8() };

    std::vector<TextRange> markers, pieces;
    cutInto (markers, text, [] (char c) { return c == '/'; }, backwards);

    const auto& table = getPhonemTable();
    const ClassMutes mutes { vocalsOff, plosivesOff, nasalsOff, frikativesOff, liquidesOff };
    const auto* pause = findByName ("-");

    PositionCursor cursor (*result, numChars, backwards);
    int64_t wordCounter = 0;
    std::vector<ScriptToken> tokens;

    for (size_t k = 0; k < markers.size(); ++k)
    {
        if (k > 0)
            cursor.markMarker (static_cast<int32_t> (k + 1));

        cutInto (pieces, markers[k], isBlank, backwards);
        tokens.clear();

        for (size_t j = 0; j < pieces.size(); ++j)
        {
            if (j > 0)
                cursor.skip();

            const auto& piece = pieces[j];
            const auto word = piece.trimmed();

            if (word.isEmpty())
            {
                cursor.skip (piece.numChars());
                continue;
            }

            const auto K = wordCounter++;
            int64_t w = K;

            if (word.isTie() && K > 0)
            {
                --wordCounter;
                w = K - 1;
                tokens.push_back ({ pause, w, true });
            }
            else if (const auto* row = lookUp (table, word))
            {
                tokens.push_back ({ row, K, false });
            }
            else
            {
                error = "unbekannt: " + word.toString();
                tokens.push_back ({ pause, K, false });
            }

            cursor.markWord (static_cast<int32_t> (w), piece.numChars());
        }

        addStutter (tokens, stutter1, stutter2);

        const auto c = tokens.size();
        const double r = c > 0 ? 1.0 / static_cast<double> (c) : 0.0;
        auto markerSounded = false;

        for (size_t j = 0; j < c; ++j)
        {
            const auto& token = tokens[j];

            // A tie holds what sounded before it in this marker; opening a marker, it is a pause.
            if (token.tie && markerSounded)
                continue;

            const auto* e = mutes.apply (token.entry, pause);

            // The slot start in beats; the product, the sum and the scaling in this order.
            const double slotStart = static_cast<double> (j) * r + static_cast<double> (k);

            PhonemEvent event;
            event.isNoteOn = true;
            event.note = e->note;
            event.velocity = 1.0f;
            event.time = slotStart * markerBeats;
            event.tokenIndex = token.tokenIndex;
            event.entry = e;
            event.name = e->scriptName;
            event.id = takeEventId();

            // Times rise within the marker and across markers, so each event goes last.
            result->noteOns.insert (result->noteOns.end(), std::move (event));
            markerSounded = true;
        }
    }

    result->length = static_cast<double> (markers.size()) * markerBeats;
    return result;
}
