// The state block as the host stores and restores it through effGetChunk and effSetChunk.
#include "host/HostTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace
{
// Plain values, one per parameter in host order, that a fresh instance stores; they are compared
// against the values parsed from its chunk.
const int defaultValues[] = { 100, 100, 100, 100, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8192, 0, 110 };

// Plain values, one per parameter in host order, none of them the default.
const int storedValues[] = { 10, 20, 30, 40, 50, 5, 6, 7, 8, 9, 1, 1, 1, 1, 1, 1, 1, 1, 18, 19, 1000, 64, 55 };
// The largest plain value of each parameter. The host's normalised value is stored value /
// maximum, so 1000 / 16383 ≈ 0.061 for parameter 20, and 1.0 on parameter 21 gives 127.
const float maximums[] = { 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 1, 1, 1, 1, 1, 1, 1, 1, 100, 100, 16383, 127, 110 };

// The script holds a quote, an ampersand, angle brackets and an apostrophe, which escapeAttribute
// must escape, along with LF, CR LF and non-ASCII letters. The saved text must still come back
// equal to it.
const std::string awkwardScript = "hallo / welt\n\"zitat\" & 'so' <tag>\r\nÄpfel über Öl ß";

std::string paramChildren()
{
    std::string children;

    for (size_t i = 0; i < vekParameterIds().size(); ++i)
        children += "<PARAM id=\"" + vekParameterIds()[i] + "\" value=\"" + std::to_string (storedValues[i]) + "\"/>";

    return children;
}

// The root tag is a parameter only so that the lower-case root test can build the same state under
// "vek".
std::string settingsXml (const std::string& rootTag = "VEK")
{
    return "<" + rootTag + " vek_script=\"" + escapeAttribute (awkwardScript) + "\""
           " vek_marker_duration=\"3\" vek_show_examples=\"1\" vek_us_phonems=\"0\" vek_phonems_sorted=\"0\">"
           + paramChildren() + "</" + rootTag + ">";
}

// Parameter id to stored plain value.
std::map<std::string, double> storedParameterValues (const std::string& xmlText)
{
    std::map<std::string, double> values;

    // std::stod throws on text that is not a number, so this is used only on text that the plug-in
    // saved itself.
    for (const auto& [id, value] : storedParameters (xmlText))
        values[id] = std::stod (value);

    return values;
}

std::uint32_t lengthField (const Chunk& chunk)
{
    // The length is little-endian in bytes 4 to 7. The block is 4 magic bytes, 4 length bytes, the
    // text and a zero byte, which is why the tests expect size - 9.
    return static_cast<std::uint32_t> (chunk[4] | chunk[5] << 8 | chunk[6] << 16 | chunk[7] << 24);
}

void expectStoredParameters (const HostedPlugin& plugin)
{
    // getParameter gives the host's normalised value, so each stored plain value is divided by its
    // maximum: 10 / 100 = 0.1 for parameter 0.
    for (int i = 0; i < 23; ++i)
        EXPECT_NEAR (plugin.getParameter (i), storedValues[i] / maximums[i], 1.0e-6f) << i;
}

class HostStateChunk : public ::testing::Test
{
protected:
    HostedPlugin plugin { vekLibrary() };
};
} // namespace

TEST_F (HostStateChunk, FreshBlockLayout)
{
    const auto chunk = plugin.getChunk();
    // More than 9 bytes means the 8-byte header and the closing zero byte, plus at least one byte
    // of text.
    ASSERT_GT (chunk.size(), 9u);

    EXPECT_EQ (Chunk (chunk.begin(), chunk.begin() + 4), (Chunk { 0x56, 0x43, 0x32, 0x21 }));
    EXPECT_EQ (lengthField (chunk), chunk.size() - 9);
    EXPECT_EQ (chunk.back(), 0);

    const auto text = stateText (chunk);
    EXPECT_EQ (text.find ('\0'), std::string::npos);
    EXPECT_EQ (text.find_first_of ("\r\n"), std::string::npos);
    // rfind with position 0 matches only at the start, so this checks that the text begins with
    // "<VEK>".
    EXPECT_EQ (text.rfind ("<VEK>", 0), 0u) << text;   // no declaration, no settings yet
    EXPECT_EQ (text.substr (text.size() - 6), "</VEK>");

    std::vector<std::string> ids;

    for (const auto& [id, value] : storedParameters (text))
        ids.push_back (id);

    // The PARAM children must appear in host order, not just all be present.
    EXPECT_EQ (ids, vekParameterIds());
}

TEST_F (HostStateChunk, DefaultValuesAreStored)
{
    const auto values = storedParameterValues (stateText (plugin.getChunk()));
    ASSERT_EQ (values.size(), vekParameterIds().size());

    for (size_t i = 0; i < vekParameterIds().size(); ++i)
        EXPECT_EQ (values.at (vekParameterIds()[i]), defaultValues[i]) << vekParameterIds()[i];
}

TEST_F (HostStateChunk, SettingsAndParametersSurviveSaveAndRestore)
{
    plugin.setChunk (makeStateBlock (settingsXml()));
    const auto savedFromA = plugin.getChunk();
    const auto text = stateText (savedFromA);

    EXPECT_EQ (text.find_first_of ("\r\n"), std::string::npos);
    EXPECT_EQ (lengthField (savedFromA), savedFromA.size() - 9);
    EXPECT_EQ (attributeValue (text, "vek_script"), awkwardScript);
    EXPECT_EQ (attributeValue (text, "vek_marker_duration"), "3");
    EXPECT_EQ (attributeValue (text, "vek_show_examples"), "1");
    EXPECT_EQ (attributeValue (text, "vek_us_phonems"), "0");
    EXPECT_EQ (attributeValue (text, "vek_phonems_sorted"), "0");
    expectStoredParameters (plugin);

    // A second instance proves the block alone carries the state: restoring it gives the same
    // bytes back and the same host values.
    HostedPlugin restored (vekLibrary());
    restored.setChunk (savedFromA);
    EXPECT_EQ (restored.getChunk(), savedFromA);
    expectStoredParameters (restored);
}

TEST_F (HostStateChunk, RestoreReportsEachChangedParameterOnce)
{
    // Parameter 0 goes from 100 to 40, 17 from 0 to 1, and 20 from 8192 to 0. The other parameters
    // keep their defaults and must report no change.
    const std::map<size_t, int> changed { { 0, 40 }, { 17, 1 }, { 20, 0 } };
    auto xml = std::string ("<VEK>");

    for (size_t i = 0; i < vekParameterIds().size(); ++i)
    {
        const auto value = changed.count (i) != 0 ? changed.at (i) : defaultValues[i];
        xml += "<PARAM id=\"" + vekParameterIds()[i] + "\" value=\"" + std::to_string (value) + "\"/>";
    }

    plugin.setChunk (makeStateBlock (xml + "</VEK>"));

    for (size_t i = 0; i < vekParameterIds().size(); ++i)
        EXPECT_EQ (plugin.getAutomationCount (static_cast<int> (i)), changed.count (i) != 0 ? 1 : 0) << i;
}

TEST_F (HostStateChunk, LowerCaseRootIsAcceptedAndKept)
{
    plugin.setChunk (makeStateBlock (settingsXml ("vek")));
    const auto text = stateText (plugin.getChunk());

    EXPECT_EQ (text.rfind ("<vek ", 0), 0u);
    EXPECT_EQ (attributeValue (text, "vek_script"), awkwardScript);
    expectStoredParameters (plugin);

    // Later restores compare with the new root ignoring case.
    plugin.setChunk (makeStateBlock ("<VEK vek_marker_duration=\"1\"/>"));
    EXPECT_EQ (attributeValue (stateText (plugin.getChunk()), "vek_marker_duration"), "1");
}

// The parser accepts unterminated text, so the rest of a cut-off block would become a whole
// state with the script cut and every parameter at its default.
TEST_F (HostStateChunk, LengthFieldBeyondTheBlockIsRefusedAsACutOffBlock)
{
    plugin.setChunk (makeStateBlock (settingsXml()));
    const auto before = plugin.getChunk();

    auto block = makeStateBlock ("<VEK vek_script=\"neu\"/>");
    // Setting the top length byte puts the length far beyond the block's real size, which must be
    // refused rather than parsed up to wherever the text ends.
    block[7] = 0x7f;

    plugin.setChunk (block);
    EXPECT_EQ (plugin.getChunk(), before);
    expectStoredParameters (plugin);
}

TEST_F (HostStateChunk, EveryCutOfAValidBlockIsRefused)
{
    const auto valid = makeStateBlock (settingsXml());
    HostedPlugin whole (vekLibrary());
    whole.setChunk (valid);

    // This state differs from the valid block in its script, marker length and parameter 21, so a
    // cut that was wrongly taken would show in the chunk or the values.
    plugin.setChunk (makeStateBlock ("<VEK vek_script=\"vorher\" vek_marker_duration=\"0\"/>"));
    plugin.setParameter (21, 0.5f);
    const auto before = plugin.getChunk();
    const auto valuesBefore = parameterValues (plugin);
    const auto automationBefore = plugin.getTotalAutomationCount();

    // Without the final zero byte the text is still whole: that block is 8 + length bytes.
    for (size_t length = 0; length + 1 < valid.size() && ! HasFailure(); ++length)
    {
        SCOPED_TRACE (length);
        plugin.setChunk (Chunk (valid.begin(), valid.begin() + static_cast<long> (length)));
        EXPECT_EQ (plugin.getChunk(), before);
        EXPECT_EQ (parameterValues (plugin), valuesBefore);
    }

    EXPECT_EQ (plugin.getTotalAutomationCount(), automationBefore);

    // Dropping only the zero byte still leaves the whole text, so this block must restore the same
    // state as the complete one.
    plugin.setChunk (Chunk (valid.begin(), valid.end() - 1));
    EXPECT_EQ (plugin.getChunk(), whole.getChunk());
}

// A byte sequence inside the script: refused unless it is UTF-8 that decodes one way only.
// An overlong form would decode to markup (C0 A2 is a quote mark).
TEST_F (HostStateChunk, ScriptBytesMustBeWellFormedUtf8)
{
    struct Case { const char* what; std::string bytes; bool accepted; };

    const Case cases[] = {
        { "two bytes",                  "\xc3\xa4",             true },
        { "lowest two-byte form",       "\xc2\x80",             true },
        { "three bytes",                "\xe2\x82\xac",         true },
        { "lowest three-byte form",     "\xe0\xa0\x80",         true },
        { "four bytes",                 "\xf0\x9d\x84\x9e",     true },
        { "lowest four-byte form",      "\xf0\x90\x80\x80",     true },
        { "U+10FFFF",                   "\xf4\x8f\xbf\xbf",     true },
        { "encoded surrogate",          "\xed\xa0\x80",         true },
        { "overlong quote mark",        "\xc0\xa2",             false },
        { "overlong quote marks that would end the script and add a setting",
                                        "\xc0\xa2 vek_marker_duration=\xc0\xa2" "4", false },
        { "overlong C1",                "\xc1\xbf",             false },
        { "overlong zero",              "\xc0\x80",             false },
        { "overlong three bytes",       "\xe0\x80\xa2",         false },
        { "overlong below U+0800",      "\xe0\x9f\xbf",         false },
        { "overlong four bytes",        "\xf0\x80\x80\xa2",     false },
        { "overlong below U+10000",     "\xf0\x8f\xbf\xbf",     false },
        { "above U+10FFFF",             "\xf4\x90\x80\x80",     false },
        { "lead byte F5",               "\xf5\x80\x80\x80",     false },
        { "byte FF",                    "\xff",                 false },
        { "stray continuation",         "\x80",                 false },
        { "sequence cut short",         "\xe2\x82",             false },
        { "zero byte",                  std::string (1, '\0'),   false },
    };

    plugin.setChunk (makeStateBlock (settingsXml()));
    const auto before = plugin.getChunk();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The bytes sit between "a" and "b" so that a sequence cut short cannot reach the closing
        // quote unnoticed.
        plugin.setChunk (makeStateBlock ("<VEK vek_script=\"a" + c.bytes + "b\"/>"));
        const auto after = plugin.getChunk();

        if (c.accepted)
            EXPECT_EQ (attributeValue (stateText (after), "vek_script"), "a" + c.bytes + "b");
        else
            EXPECT_EQ (after, before);

        // The state is put back after every case, so each refused case is compared with the same
        // earlier chunk.
        plugin.setChunk (before);
    }

    // A sequence cut short by the end of the text, with the block's zero byte after it.
    plugin.setChunk (makeStateBlock ("<VEK vek_script=\"ende\"/>\xe2\x82"));
    EXPECT_EQ (plugin.getChunk(), before);
}

// The chunk taken right after the host moves a parameter already holds the new value.
TEST_F (HostStateChunk, HostParameterChangeReachesTheNextChunk)
{
    plugin.setParameter (21, 1.0f);
    // 1.0 is the top of the range, and maximums[21] is 127.
    EXPECT_EQ (storedParameterValues (stateText (plugin.getChunk()))["vek_modulation_"], 127.0);
}

// A block from elsewhere may lack parameters or carry values that are no numbers. Every
// parameter must still end with a usable value, and the block saved next must bring the
// host's view back in a new instance.
TEST_F (HostStateChunk, UnusableParameterValuesStillGiveAWholeState)
{
    struct Case { const char* what; const char* children; };

    const Case cases[] = {
        { "no children",       "" },
        { "one child",         "<PARAM id=\"vek_modulation_\" value=\"5\"/>" },
        { "not a number",      "<PARAM id=\"vocalVolumeSlider\" value=\"nan\"/>" },
        { "text",              "<PARAM id=\"vek_sample_rate_\" value=\"abc\"/>" },
        { "no value",          "<PARAM id=\"vek_phonem_duration_\"/>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh instance for each case, first given the full state, shows what the partial block
        // replaces and what it leaves.
        HostedPlugin instance (vekLibrary());
        instance.setChunk (makeStateBlock (settingsXml()));
        instance.setChunk (makeStateBlock (std::string ("<VEK>") + c.children + "</VEK>"));

        const auto values = parameterValues (instance);

        // Whatever was missing or unreadable, every normalised value must lie within 0 to 1.
        for (auto v : values)
            EXPECT_TRUE (v >= 0.0f && v <= 1.0f) << v;

        HostedPlugin reloaded (vekLibrary());
        // The block saved next must, in a new instance, reproduce exactly the values the host saw.
        reloaded.setChunk (instance.getChunk());
        EXPECT_EQ (parameterValues (reloaded), values);
    }
}

namespace
{
struct RejectedBlock
{
    const char* what;
    Chunk block;
};

// Writes the length little-endian into bytes 4 to 7, the reverse of lengthField: 0x80000000
// becomes 00 00 00 80, which reads as negative as a signed 32-bit number.
Chunk withLength (Chunk block, std::uint32_t length)
{
    for (int i = 0; i < 4; ++i)
        block[4 + static_cast<size_t> (i)] = static_cast<std::uint8_t> (length >> (8 * i));

    return block;
}

std::vector<RejectedBlock> rejectedBlocks()
{
    // Each entry breaks one part of this valid block: the magic, the length field, the text, or
    // the root tag.
    const auto valid = makeStateBlock ("<VEK vek_script=\"neu\"/>");
    auto wrongMagic = valid;
    wrongMagic[3] = '?';

    return {
        { "empty",               {} },
        { "eight bytes",         Chunk (valid.begin(), valid.begin() + 8) },
        { "length 0",            withLength (valid, 0) },
        { "negative length",     withLength (valid, 0x80000000u) },
        { "wrong magic",         wrongMagic },
        { "length cuts text",    withLength (valid, 10) },
        { "not xml",             makeStateBlock ("kein xml") },
        { "unclosed element",    makeStateBlock ("<VEK vek_script=\"neu\">") },
        { "other root",          makeStateBlock ("<VEKX vek_script=\"neu\"/>") },
        { "foreign root",        makeStateBlock ("<Other vek_script=\"neu\"/>") },
    };
}
} // namespace

// A refused block must leave the chunk, every parameter and the automation count as they were; no
// change is reported to the host.
TEST_F (HostStateChunk, RejectedBlocksChangeNothing)
{
    plugin.setChunk (makeStateBlock (settingsXml()));
    const auto before = plugin.getChunk();
    const auto automationBefore = plugin.getTotalAutomationCount();

    for (const auto& rejected : rejectedBlocks())
    {
        SCOPED_TRACE (rejected.what);
        plugin.setChunk (rejected.block);

        EXPECT_EQ (plugin.getChunk(), before);
        expectStoredParameters (plugin);
    }

    EXPECT_EQ (plugin.getTotalAutomationCount(), automationBefore);
}
