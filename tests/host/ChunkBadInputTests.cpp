// Generated bad state blocks handed to effSetChunk: the plug-in must never crash, and its
// state is either left exactly as it was or replaced by one whole, consistent state.
#include "host/HostTestSupport.h"
#include "phonemes/RandomNumber.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace
{
std::uint8_t randomByte()                  { return static_cast<std::uint8_t> (randomNumber() & 0xff); }
std::size_t randomBelow (std::size_t n)    { return static_cast<std::size_t> (randomNumber()) % n; }

Chunk randomBytes (std::size_t size)
{
    Chunk bytes (size);

    for (auto& b : bytes)
        b = randomByte();

    return bytes;
}

std::string baseXml()
{
    std::string params;

    for (const auto& id : vekParameterIds())
        params += "<PARAM id=\"" + id + "\" value=\"" + std::to_string (id.size() % 2) + "\"/>";

    return "<VEK vek_script=\"a / b&#10;&quot;c&quot; &amp; &#228;\" vek_marker_duration=\"1\">" + params + "</VEK>";
}

Chunk truncated (const Chunk& valid)
{
    return Chunk (valid.begin(), valid.begin() + static_cast<long> (randomBelow (valid.size())));
}

Chunk headerAndRandomText (std::size_t size)
{
    auto block = makeStateBlock (std::string (size, ' '));
    const auto text = randomBytes (size);
    std::copy (text.begin(), text.end(), block.begin() + 8);
    return block;
}

Chunk mutated (Chunk block)
{
    for (auto edits = 1 + randomBelow (6); edits > 0 && ! block.empty(); --edits)
    {
        const auto at = randomBelow (block.size());

        switch (randomBelow (4))
        {
            case 0:  block[at] = randomByte(); break;
            case 1:  block[at] ^= static_cast<std::uint8_t> (1 << randomBelow (8)); break;
            case 2:  block.erase (block.begin() + static_cast<long> (at)); break;
            default: block.insert (block.begin() + static_cast<long> (at), randomByte()); break;
        }
    }

    return block;
}

// Text inside a valid frame: random pieces of XML syntax, to get past the parser's first checks.
Chunk randomXmlText()
{
    static const char* const pieces[] = { "<VEK", "<vek", ">", "/>", "</VEK>", " vek_script=\"", "\"", "&amp;", "&#",
                                          ";", "&", "<PARAM id=\"vek_modulation_\" value=\"", "1e9", "-5", "nan",
                                          "\xc3\xa4", "\xff", "\xc0\x80", "\xed\xa0\x80", "<!--", "-->", "<![CDATA[",
                                          "]]>", "<?xml version=\"1.0\"?>", "\n", "=", "'", "x" };
    std::string text;

    for (auto n = randomBelow (40); n > 0; --n)
        text += pieces[randomBelow (std::size (pieces))];

    return makeStateBlock (text);
}

// The root element's start tag with its settings attributes.
std::string rootTag (const Chunk& chunk)
{
    const auto text = stateText (chunk);
    return text.substr (0, text.find ('>'));
}

std::vector<std::string> parameterIds (const Chunk& chunk)
{
    std::vector<std::string> ids;

    for (const auto& [id, value] : storedParameters (stateText (chunk)))
        ids.push_back (id);

    return ids;
}

bool allNormalised (const std::vector<float>& values)
{
    return std::all_of (values.begin(), values.end(), [] (float v) { return v >= 0.0f && v <= 1.0f; });
}

class HostChunkBadInput : public ::testing::Test
{
protected:
    HostedPlugin plugin { vekLibrary() };
    HostedPlugin checker { vekLibrary() };
    const Chunk base = makeStateBlock (baseXml());
    int accepted = 0;

    void SetUp() override
    {
        std::srand (20240101);
        plugin.setChunk (base);
    }

    void expectUnchangedOrWhole (const Chunk& block)
    {
        const auto before = plugin.getChunk();
        plugin.setChunk (block);
        const auto after = plugin.getChunk();

        if (after == before)
            return;

        // Applied: the new state is one well-formed block, and a new instance restored from
        // it shows the host the same settings and parameter values. (The bytes may differ:
        // a stored value outside a parameter's range stays in the tree until the value moves.)
        ++accepted;
        ASSERT_GE (after.size(), 9u);
        EXPECT_EQ (after.back(), 0);

        const auto values = parameterValues (plugin);
        EXPECT_TRUE (allNormalised (values)) << stateText (after);

        checker.setChunk (after);
        const auto restored = checker.getChunk();
        EXPECT_EQ (rootTag (restored), rootTag (after));
        EXPECT_EQ (parameterIds (restored), parameterIds (after));
        EXPECT_EQ (parameterValues (checker), values) << stateText (after);

        plugin.setChunk (base);
    }

    // Returns how many of the blocks were applied.
    int run (int count, const std::function<Chunk()>& generate)
    {
        accepted = 0;

        for (int i = 0; i < count && ! HasFailure(); ++i)
            expectUnchangedOrWhole (generate());

        RecordProperty ("accepted", accepted);
        return accepted;
    }
};
} // namespace

TEST_F (HostChunkBadInput, RandomBytes)
{
    run (800, [] { return randomBytes (randomBelow (300)); });
}

TEST_F (HostChunkBadInput, TruncatedValidBlocks)
{
    run (600, [this] { return truncated (base); });
}

TEST_F (HostChunkBadInput, ValidHeaderWithRandomText)
{
    run (600, [] { return headerAndRandomText (1 + randomBelow (400)); });
}

TEST_F (HostChunkBadInput, ValidFrameWithRandomXmlPieces)
{
    run (800, [] { return randomXmlText(); });
}

TEST_F (HostChunkBadInput, MutatedValidBlocks)
{
    // Many mutations keep the block valid; those must be applied whole.
    EXPECT_GT (run (1200, [this] { return mutated (base); }), 0);
}

TEST_F (HostChunkBadInput, HugeBlocks)
{
    expectUnchangedOrWhole (headerAndRandomText (8 << 20));

    auto bigScript = std::string ("<VEK vek_script=\"");
    bigScript.append (4 << 20, 'a');
    expectUnchangedOrWhole (makeStateBlock (bigScript + "\"/>"));

    auto wrongLength = makeStateBlock (baseXml());
    wrongLength[7] = 0x7f;   // claims far more text than the block holds
    expectUnchangedOrWhole (wrongLength);
}
