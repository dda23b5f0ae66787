// The 23 parameters as a host lists, shows and sets them through the VST 2 interface.
#include "host/HostTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// One row per parameter. maximum is the top of the plain range, and the host sees plain / maximum:
// Taktung's default of 8192 out of 16383 is about 0.50003, and Phonem Dauer's 110 out of 110 is 1.
struct ParameterRow
{
    const char* name;
    const char* label;
    float maximum;
    float defaultValue;
    const char* defaultText;
};

// Host order.
const ParameterRow parameterTable[] = {
    { "Vokale",           "%", 100.0f,   100.0f,  "100" },
    { "Nasale",           "%", 100.0f,   100.0f,  "100" },
    { "Frikative",        "%", 100.0f,   100.0f,  "100" },
    { "Liquide",          "%", 100.0f,   100.0f,  "100" },
    { "Plosive",          "%", 100.0f,   100.0f,  "100" },
    { "Plosive Zufall",   "%", 100.0f,   0.0f,    "0" },
    { "Nasal Zufall",     "%", 100.0f,   0.0f,    "0" },
    { "Vocal Zufall",     "%", 100.0f,   0.0f,    "0" },
    { "Fricative Zufall", "%", 100.0f,   0.0f,    "0" },
    { "Liquide Zufall",   "%", 100.0f,   0.0f,    "0" },
    { "Stottern 1",       "",  1.0f,     0.0f,    "Aktiv" },
    { "Stottern 2",       "",  1.0f,     0.0f,    "Aktiv" },
    { "Plosive",          "",  1.0f,     0.0f,    "Aktiv" },
    { "Nasale",           "",  1.0f,     0.0f,    "Aktiv" },
    { "Vokale",           "",  1.0f,     0.0f,    "Aktiv" },
    { "Frikative",        "",  1.0f,     0.0f,    "Aktiv" },
    { "Liquide",          "",  1.0f,     0.0f,    "Aktiv" },
    { "Rueckwaerts",      "",  1.0f,     0.0f,    "Aus" },
    { "Phonem Zufall",    "%", 100.0f,   0.0f,    "0" },
    { "SaveTrigger",      "",  100.0f,   0.0f,    "" },
    { "Taktung",          "",  16383.0f, 8192.0f, "0" },
    { "Staccato",         "",  127.0f,   0.0f,    "0" },
    { "Phonem Dauer",     "%", 110.0f,   110.0f,  "110" },
};

// This must match the table's row count and the numParams the effect record announces.
constexpr int numParameters = 23;
// Absorbs float rounding in the division by maximum.
constexpr float tolerance = 1.0e-6f;

class HostParameters : public ::testing::Test
{
protected:
    HostedPlugin plugin { vekLibrary() };
};
} // namespace

TEST_F (HostParameters, HostListsNamesLabelsDefaultsAndTextsInOrder)
{
    ASSERT_EQ (plugin.getNumParameters(), numParameters);

    // Rows are matched by position, not by name, because "Plosive", "Nasale", "Vokale",
    // "Frikative" and "Liquide" each appear twice.
    for (int i = 0; i < numParameters; ++i)
    {
        const auto& row = parameterTable[i];
        SCOPED_TRACE (i);

        EXPECT_EQ (plugin.getParameterName (i), row.name);
        EXPECT_EQ (plugin.getParameterLabel (i), row.label);
        EXPECT_EQ (plugin.getParameterDisplay (i), row.defaultText);
        EXPECT_NEAR (plugin.getParameter (i), row.defaultValue / row.maximum, tolerance);
        // Every parameter answers 1, so a host may automate each one.
        EXPECT_EQ (plugin.dispatch (effCanBeAutomated, i), 1);
    }
}

TEST_F (HostParameters, DisplayTextsAtOtherValues)
{
    struct Case { int index; float value; const char* text; };

    // Texts follow from value times maximum: 0.42 × 100 gives "42" and 0.5 × 110 gives "55".
    // Taktung shows plain minus 8192, so 0 gives "-8192" and 1 gives 16383 − 8192 = "8191". At 1
    // the switches show "Inaktiv" or "An", and SaveTrigger shows nothing at any value.
    const Case cases[] = {
        { 0,  0.42f, "42" },       // plain number, no decimals, no label
        { 10, 1.0f,  "Inaktiv" },
        { 16, 1.0f,  "Inaktiv" },
        { 17, 1.0f,  "An" },
        { 19, 0.77f, "" },
        { 20, 0.0f,  "-8192" },
        { 20, 1.0f,  "8191" },
        { 21, 1.0f,  "127" },
        { 22, 0.5f,  "55" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        plugin.setParameter (c.index, c.value);
        EXPECT_EQ (plugin.getParameterDisplay (c.index), c.text);
    }
}

// effString2Parameter, from a starting value that the text must change.
TEST_F (HostParameters, TextsTypedByTheUserSetTheValue)
{
    // before is a host value chosen so that the text has to move it. plainAfter is the plain
    // value, compared after division by the row's maximum.
    struct Case { int index; float before; const char* text; float plainAfter; const char* displayAfter; };

    // The switches take only the exact word for 1, so "inaktiv", "an" and an empty text all give
    // 0. Numbers skip leading blanks, a text with no number gives 0, and values beyond single
    // precision clamp to the range. Taktung reads the text as an offset from its centre: "-8192"
    // gives 0, while "0" and a text with no number both give 8192.
    const Case cases[] = {
        { 10, 0.0f, "Inaktiv",   1.0f,    "Inaktiv" },
        { 10, 1.0f, "Aktiv",     0.0f,    "Aktiv" },
        { 11, 1.0f, "inaktiv",   0.0f,    "Aktiv" },     // case matters
        { 12, 1.0f, "",          0.0f,    "Aktiv" },
        { 17, 0.0f, "An",        1.0f,    "An" },
        { 17, 1.0f, "Aus",       0.0f,    "Aus" },
        { 17, 1.0f, "an",        0.0f,    "Aus" },
        { 0,  1.0f, "50",        50.0f,   "50" },
        { 0,  0.0f, "  73",      73.0f,   "73" },        // leading blanks skipped
        { 5,  0.5f, "abc",       0.0f,    "0" },         // no number: 0
        { 5,  0.5f, "",          0.0f,    "0" },
        { 20, 0.5f, "-8192",     0.0f,    "-8192" },
        { 20, 0.5f, "8191",      16383.0f, "8191" },
        { 20, 0.0f, "0",         8192.0f, "0" },
        { 20, 1.0f, "abc",       8192.0f, "0" },         // no number: the centre
        { 20, 0.0f, "",          8192.0f, "0" },
        { 19, 0.5f, "57",        0.0f,    "" },          // every text gives 0
        { 21, 0.0f, "127",       127.0f,  "127" },
        { 22, 1.0f, "55",        55.0f,   "55" },
        { 0,  0.5f, "1e39",      100.0f,  "100" },       // beyond single precision: the maximum
        { 21, 0.5f, "-1e39",     0.0f,    "0" },
        { 20, 0.5f, "1e999",     16383.0f, "8191" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.index) + " '" + c.text + "'");
        plugin.setParameter (c.index, c.before);

        // The call answers 1 even for texts with no number in them.
        EXPECT_EQ (plugin.setParameterFromText (c.index, c.text), 1);
        EXPECT_NEAR (plugin.getParameter (c.index), c.plainAfter / parameterTable[c.index].maximum, tolerance);
        EXPECT_EQ (plugin.getParameterDisplay (c.index), c.displayAfter);
    }
}

// The wrapper truncates to its own lengths (names 32 bytes, labels and texts 24), not to
// VST 2's 8; every VEK text fits, so a host with room for them gets them whole.
TEST_F (HostParameters, StringsFitTheRoomTheWrapperUses)
{
    for (int i = 0; i < numParameters; ++i)
    {
        SCOPED_TRACE (i);
        const auto name = plugin.queryString (effGetParamName, i);
        // bytesWritten one past the text's length shows that the whole text arrived with its
        // terminator and nothing was cut. The bounds leave room for the wrapper's lengths plus
        // that terminator.
        EXPECT_EQ (name.bytesWritten, name.text.size() + 1);
        EXPECT_LE (name.bytesWritten, 33u);

        for (auto opcode : { effGetParamLabel, effGetParamDisplay })
        {
            const auto text = plugin.queryString (opcode, i);
            EXPECT_EQ (text.bytesWritten, text.text.size() + 1);
            EXPECT_LE (text.bytesWritten, 25u);
        }
    }
}

TEST_F (HostParameters, ChangesMadeByTheHostAreNotReportedBackToIt)
{
    plugin.setParameter (0, 0.3f);
    // Taktung is set through text here, the second way a host sets a value.
    plugin.setParameterFromText (20, "100");

    // This counts the automation reports the plug-in sends to the host; neither way of setting
    // triggers one.
    EXPECT_EQ (plugin.getTotalAutomationCount(), 0);
}
