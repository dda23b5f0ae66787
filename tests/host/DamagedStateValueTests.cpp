// Damaged state blocks whose parameter values are no usable numbers, or sit in children of
// another type: the value-tree state takes a parameter's value from any child with its id.
#include "host/HostTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// Used both as the maximum block size the plug-in is set up with and as the length of each
// processed block.
constexpr int blockSize = 512;

// One damaged restore: the raw children placed inside the VEK root, the index of the parameter the
// damage is about, and the plain value that parameter must end at.
struct DamagedBlock
{
    const char* what;
    const char* children;
    int index;              // the parameter the damage is about
    float expectedPlain;    // its value after the restore
};

// Divisor per parameter index, in the order of vekParameterIds: the expected normalised value is
// expectedPlain / maximums[index], so the vek_sample_rate_ case expects 8192 / 16383, about
// 0.50003.
const float maximums[] = { 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 1, 1, 1, 1, 1, 1, 1, 1, 100, 100, 16383, 127, 110 };

const DamagedBlock damagedBlocks[] = {
    { "nan in a later child of another type",  R"(<PARAM id="vek_modulation_" value="1"/><X id="vek_modulation_" value="nan"/>)",  21, 0 },
    { "inf in a child of another type",        R"(<X id="vek_sample_rate_" value="inf"/>)",                                          20, 8192 },
    { "-inf under a lower-case tag",           R"(<param id="vek_phonem_duration_" value="-inf"/>)",                                22, 110 },
    { "NaN for a switch",                      R"(<Switch id="vek_stutter1_" value="NaN"/>)",                                       10, 0 },
    { "Infinity after blanks",                 R"(<X id="plosiveRandomSlider" value=" Infinity"/>)",                                 5,  0 },
    { "beyond single precision: the maximum",  R"(<PARAM id="vek_dummy_" value="1e39"/>)",                                          19, 100 },
    { "below single precision: the minimum",   R"(<X id="vocalVolumeSlider" value="-1e39"/>)",                                       0,  0 },
    { "usable value under another tag",        R"(<X id="vek_modulation_" value="100"/>)",                                          21, 100 },
    { "usable value after an unusable one",    R"(<X id="nasalVolumeSlider" value="nan"/><PARAM id="nasalVolumeSlider" value="40"/>)", 1, 40 },
};

// The cast to unsigned char keeps std::tolower defined for bytes above 0x7f, which a plain char
// could pass as negative.
std::string lowerCase (std::string text)
{
    std::transform (text.begin(), text.end(), text.begin(), [] (unsigned char c) { return static_cast<char> (std::tolower (c)); });
    return text;
}

// Returns long rather than the iterator difference type so std::max (1L, ...) below compares two
// values of one type.
long countOf (const std::vector<std::string>& values, const std::string& value)
{
    return std::count (values.begin(), values.end(), value);
}
} // namespace

TEST (HostDamagedStateValues, EveryParameterEndsFiniteAndTheBlockSavesBackWithoutGrowing)
{
    for (const auto& damaged : damagedBlocks)
    {
        SCOPED_TRACE (damaged.what);
        // The root carries a script attribute and no id attribute, so the only ids counted later
        // are those of the children.
        const auto xml = std::string ("<VEK vek_script=\"a / b\">") + damaged.children + "</VEK>";

        HostedPlugin plugin (vekLibrary(), 44100.0, blockSize);
        plugin.setChunk (makeStateBlock (xml));

        // Whatever the damage, each normalised parameter must be a finite number in 0 to 1.
        for (auto value : parameterValues (plugin))
            EXPECT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f) << value;

        // For "-inf under a lower-case tag" the expected value is 110 / 110 = 1, and for the NaN
        // switch it is 0 / 1 = 0.
        EXPECT_FLOAT_EQ (plugin.getParameter (damaged.index), damaged.expectedPlain / maximums[damaged.index]);

        // One child per parameter: the children the block brought, and one more only for a
        // parameter that it lacked.
        const auto saved = plugin.getChunk();
        const auto text = stateText (saved);
        // Lower-cased so one search catches "nan", "NaN", "inf" and "Infinity" alike.
        const auto lower = lowerCase (text);
        EXPECT_EQ (lower.find ("nan"), std::string::npos) << text;
        EXPECT_EQ (lower.find ("inf"), std::string::npos) << text;

        const auto idsIn = allAttributeValues (xml, "id");
        const auto idsSaved = allAttributeValues (text, "id");
        // Saved ids equal the given ids plus one per parameter the block lacked: the first case
        // gives two vek_modulation_ children, 22 of the 23 parameters are absent, so 24 ids are
        // expected.
        EXPECT_EQ (idsSaved.size(), idsIn.size() + static_cast<size_t> (std::count_if (vekParameterIds().begin(), vekParameterIds().end(),
                                                                                       [&] (const auto& id) { return countOf (idsIn, id) == 0; })));

        // Duplicates survive the save: a parameter appears as often as the block gave it, and at
        // least once.
        for (const auto& id : vekParameterIds())
            EXPECT_EQ (countOf (idsSaved, id), std::max (1L, countOf (idsIn, id))) << id;

        // Loading the saved block into a second instance must give back the same bytes and the
        // same values, so the save is a fixed point of restore and save.
        HostedPlugin reloaded (vekLibrary());
        reloaded.setChunk (saved);
        EXPECT_EQ (reloaded.getChunk(), saved);
        EXPECT_EQ (parameterValues (reloaded), parameterValues (plugin));

        // Controllers go out once, as valid messages, and not again while nothing moves.
        plugin.resume();
        plugin.transport.playing = true;
        // The first block after resume with the transport playing is where the controllers are
        // expected to go out.
        const auto first = plugin.processBlock (blockSize);

        for (const auto& event : first)
            EXPECT_TRUE (isWellFormedMidi (event)) << event;

        // A second block with nothing moved must carry no control change or pitch bend on any
        // channel.
        EXPECT_FALSE (sendsController (plugin.processBlock (blockSize)));
    }
}
