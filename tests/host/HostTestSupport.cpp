/*
 * Helpers shared by the host tests: the plug-in library loaded once, the parameter ids in index
 * order, the framing of XML state into a chunk and back, text-level reading of XML attributes with
 * entity decoding, checks on MIDI output, and feeding note messages into a KeyTimeline. The
 * attribute helpers search text for ` name="` and read to the next quote; they do not parse XML,
 * so a match inside a value or comment is counted too.
 */
#include "host/HostTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

const PluginLibrary& vekLibrary()
{
    // Loaded on the first call and kept until the end of the program.
    static const PluginLibrary library (VEK_PLUGIN_PATH);
    return library;
}

const std::vector<std::string>& vekParameterIds()
{
    // Position in this list is the parameter index: parameterIndex and the tests' tables rely on
    // this order.
    static const std::vector<std::string> ids {
        "vocalVolumeSlider", "nasalVolumeSlider", "frikativeVolumeSlider", "liquideVolumeSlider",
        "plosiveVolumeSlider", "plosiveRandomSlider", "nasalRandomSlider", "vocalRandomSlider",
        "frikativeRandomSlider", "liquideRandomSlider", "vek_stutter1_", "vek_stutter2_",
        "vek_enable_plosives_", "vek_enable_nasales_", "vek_enable_vocals_", "vek_enable_fricatives_",
        "vek_enable_liquides_", "vek_enable_backwards_", "vek_phonem_randomization_", "vek_dummy_",
        "vek_sample_rate_", "vek_modulation_", "vek_phonem_duration_",
    };
    return ids;
}

Chunk makeStateBlock (const std::string& xmlText)
{
    const auto length = static_cast<std::uint32_t> (xmlText.size());

    // Layout: the four-byte tag, the text length as 32 bits low byte first, the text, then a zero;
    // a length of 300 (0x12c) is written as 2c 01 00 00.
    Chunk block { 'V', 'C', '2', '!' };

    for (int shift = 0; shift < 32; shift += 8)
        block.push_back (static_cast<std::uint8_t> (length >> shift));

    block.insert (block.end(), xmlText.begin(), xmlText.end());
    // The trailing zero is not counted in the length field.
    block.push_back (0);
    return block;
}

std::string stateText (const Chunk& chunk)
{
    // Fewer than nine bytes means no room for the eight-byte header plus the terminator.
    if (chunk.size() < 9)
        return {};

    // Drops the header and the last byte without reading the length field.
    return { chunk.begin() + 8, chunk.end() - 1 };
}

namespace
{
// Encodes a code point as one to four UTF-8 bytes; 0xe9 becomes c3 a9.
void appendUtf8 (std::string& out, unsigned long codePoint)
{
    if (codePoint < 0x80)
    {
        out += static_cast<char> (codePoint);
    }
    else if (codePoint < 0x800)
    {
        out += static_cast<char> (0xc0 | (codePoint >> 6));
        out += static_cast<char> (0x80 | (codePoint & 0x3f));
    }
    else if (codePoint < 0x10000)
    {
        out += static_cast<char> (0xe0 | (codePoint >> 12));
        out += static_cast<char> (0x80 | ((codePoint >> 6) & 0x3f));
        out += static_cast<char> (0x80 | (codePoint & 0x3f));
    }
    else
    {
        out += static_cast<char> (0xf0 | (codePoint >> 18));
        out += static_cast<char> (0x80 | ((codePoint >> 12) & 0x3f));
        out += static_cast<char> (0x80 | ((codePoint >> 6) & 0x3f));
        out += static_cast<char> (0x80 | (codePoint & 0x3f));
    }
}

std::string decodeEntities (const std::string& text)
{
    static const std::pair<const char*, char> named[] = { { "amp", '&' }, { "quot", '"' }, { "apos", '\'' },
                                                          { "lt", '<' }, { "gt", '>' } };
    std::string out;

    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // An '&' with no ';' anywhere after it is copied as a literal character.
        const auto end = text.find (';', i);

        if (text[i] != '&' || end == std::string::npos)
        {
            out += text[i];
            continue;
        }

        const auto entity = text.substr (i + 1, end - i - 1);

        if (! entity.empty() && entity[0] == '#')
        {
            const auto isHex = entity.size() > 1 && (entity[1] == 'x' || entity[1] == 'X');
            // "&#10;" decodes as a newline and "&#x41;" as 'A'.
            appendUtf8 (out, std::strtoul (entity.c_str() + (isHex ? 2 : 1), nullptr, isHex ? 16 : 10));
        }
        else
        {
            // An unknown name appends nothing, so the whole entity is dropped.
            for (const auto& [name, character] : named)
                if (entity == name)
                    out += character;
        }

        // The loop's increment then moves past the ';'.
        i = end;
    }

    return out;
}

std::size_t findAttribute (const std::string& xmlText, const std::string& attribute, std::size_t from)
{
    // The leading space keeps "id" from matching the tail of names such as "vek_id".
    const auto key = " " + attribute + "=\"";
    const auto start = xmlText.find (key, from);
    return start == std::string::npos ? start : start + key.size();
}
} // namespace

std::string attributeValue (const std::string& xmlText, const std::string& attribute)
{
    const auto values = allAttributeValues (xmlText, attribute);
    return values.empty() ? std::string() : values.front();
}

std::vector<std::string> allAttributeValues (const std::string& xmlText, const std::string& attribute)
{
    std::vector<std::string> values;

    for (auto start = findAttribute (xmlText, attribute, 0); start != std::string::npos;
         start = findAttribute (xmlText, attribute, start))
    {
        const auto end = xmlText.find ('"', start);
        values.push_back (decodeEntities (xmlText.substr (start, end - start)));
        // The next search starts at the closing quote, after this value.
        start = end;
    }

    return values;
}

std::vector<std::pair<std::string, std::string>> storedParameters (const std::string& xmlText)
{
    std::vector<std::pair<std::string, std::string>> stored;

    // Only upper-case PARAM elements are listed; children under other tags are left out.
    for (auto start = xmlText.find ("<PARAM "); start != std::string::npos; start = xmlText.find ("<PARAM ", start + 1))
    {
        // Cut at the first '>' so attributes of later elements are not read.
        const auto element = xmlText.substr (start, xmlText.find ('>', start) - start);
        stored.emplace_back (attributeValue (element, "id"), attributeValue (element, "value"));
    }

    return stored;
}

std::string escapeAttribute (const std::string& text)
{
    std::string out;

    for (auto c : text)
    {
        switch (c)
        {
            case '&':   out += "&amp;"; break;
            case '"':   out += "&quot;"; break;
            case '<':   out += "&lt;"; break;
            case '>':   out += "&gt;"; break;
            // Newline and carriage return are written as character references so XML attribute
            // normalisation does not turn them into spaces.
            case '\n':  out += "&#10;"; break;
            case '\r':  out += "&#13;"; break;
            default:    out += c; break;
        }
    }

    return out;
}

std::vector<float> parameterValues (const HostedPlugin& plugin)
{
    std::vector<float> values;

    for (int i = 0; i < plugin.getNumParameters(); ++i)
        values.push_back (plugin.getParameter (i));

    return values;
}

bool isWellFormedMidi (const HostMidiEvent& event)
{
    // The length must match the status byte and every later byte must be a data byte; a sysex
    // start has length 0, so it never passes.
    return ! event.bytes.empty()
        && static_cast<int> (event.bytes.size()) == midiMessageLength (event.bytes[0])
        && std::all_of (event.bytes.begin() + 1, event.bytes.end(), [] (auto byte) { return byte < 0x80; });
}

bool sendsController (const std::vector<HostMidiEvent>& events)
{
    return std::any_of (events.begin(), events.end(), [] (const HostMidiEvent& e)
    {
        // Control change (0xb0) or pitch bend (0xe0), on any channel.
        return ! e.bytes.empty() && ((e.bytes[0] & 0xf0) == 0xb0 || (e.bytes[0] & 0xf0) == 0xe0);
    });
}

Chunk stateWithScript (const PluginLibrary& library, const std::string& script, int markerDurationIndex)
{
    // Starts from the state a fresh instance saves and inserts the script and marker duration
    // right after "<VEK", ahead of its other attributes.
    auto text = stateText (HostedPlugin (library).getChunk());
    const std::string root = "<VEK";

    // rfind with position 0 tests whether the text starts with the root.
    if (text.rfind (root, 0) != 0)
        throw std::runtime_error ("unexpected state: " + text);

    text.insert (root.size(), " vek_script=\"" + escapeAttribute (script) + "\""
                              " vek_marker_duration=\"" + std::to_string (markerDurationIndex) + "\"");
    return makeStateBlock (text);
}

int parameterIndex (const std::string& id)
{
    const auto& ids = vekParameterIds();
    const auto found = std::find (ids.begin(), ids.end(), id);

    // An unknown id throws instead of returning an index.
    if (found == ids.end())
        throw std::invalid_argument ("no parameter " + id);

    return static_cast<int> (found - ids.begin());
}

void followNotes (KeyTimeline& timeline, const std::vector<HostMidiEvent>& midi, double blockStart)
{
    for (const auto& event : midi)
    {
        const auto type = event.bytes[0] & 0xf0;
        const auto position = blockStart + event.deltaFrames;

        // A note-on with velocity 0 counts as a note-off; positions are absolute samples,
        // blockStart plus the event's offset.
        if (type == 0x90 && event.bytes[2] > 0)
            timeline.noteOn (event.bytes[1], position);
        else if (type == 0x80 || type == 0x90)
            timeline.noteOff (event.bytes[1], position);
    }
}
