/*
 * Checks the 23 host parameters of VekAudioProcessor, in the order the host sees them, against a
 * table of id, name, unit label, range maximum, default and switch flag. It also checks the
 * ParameterText conversions between values and display text, twice. The first pass calls them as
 * free functions. The second goes through the parameter objects' getText and getValueForText,
 * which work on normalised 0..1 values, so plain values are converted with the parameter's own
 * range. Every range must start at 0, step by 1 and have no skew.
 */
#include "ProcessorTestSupport.h"

#include "processor/HostParameters.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// One row per parameter. isSwitch is expected from both isDiscrete and isBoolean.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    const char* label;
    float maximum;
    float defaultValue;
    bool isSwitch;
};

// Rows are in host index order and row i is compared with the parameter at index i, so reordering
// either this table or the processor's parameters makes the test fail.
const ExpectedParameter expectedParameters[] = {
    { "vocalVolumeSlider",         "Vokale",           "%", 100,   100,  false },
    { "nasalVolumeSlider",         "Nasale",           "%", 100,   100,  false },
    { "frikativeVolumeSlider",     "Frikative",        "%", 100,   100,  false },
    { "liquideVolumeSlider",       "Liquide",          "%", 100,   100,  false },
    { "plosiveVolumeSlider",       "Plosive",          "%", 100,   100,  false },
    { "plosiveRandomSlider",       "Plosive Zufall",   "%", 100,   0,    false },
    { "nasalRandomSlider",         "Nasal Zufall",     "%", 100,   0,    false },
    { "vocalRandomSlider",         "Vocal Zufall",     "%", 100,   0,    false },
    { "frikativeRandomSlider",     "Fricative Zufall", "%", 100,   0,    false },
    { "liquideRandomSlider",       "Liquide Zufall",   "%", 100,   0,    false },
    { "vek_stutter1_",             "Stottern 1",       "",  1,     0,    true },
    { "vek_stutter2_",             "Stottern 2",       "",  1,     0,    true },
    { "vek_enable_plosives_",      "Plosive",          "",  1,     0,    true },
    { "vek_enable_nasales_",       "Nasale",           "",  1,     0,    true },
    { "vek_enable_vocals_",        "Vokale",           "",  1,     0,    true },
    { "vek_enable_fricatives_",    "Frikative",        "",  1,     0,    true },
    { "vek_enable_liquides_",      "Liquide",          "",  1,     0,    true },
    { "vek_enable_backwards_",     "Rueckwaerts",      "",  1,     0,    true },
    { "vek_phonem_randomization_", "Phonem Zufall",    "%", 100,   0,    false },
    { "vek_dummy_",                "SaveTrigger",      "",  100,   0,    false },
    { "vek_sample_rate_",          "Taktung",          "",  16383, 8192, false },
    { "vek_modulation_",           "Staccato",         "",  127,   0,    false },
    { "vek_phonem_duration_",      "Phonem Dauer",     "%", 110,   110,  false },
};

// Indexes the host list directly. dynamic_cast gives null for a parameter that is not ranged, and
// the dereference then fails, so these tests need every parameter to be a RangedAudioParameter.
juce::RangedAudioParameter& parameterAt (VekAudioProcessor& processor, int index)
{
    return *dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
}
} // namespace

TEST (HostParameters, TwentyThreeInHostOrderWithTheirAttributes)
{
    VekAudioProcessor processor;
    ASSERT_EQ (processor.getParameters().size(), 23);

    for (int index = 0; index < 23; ++index)
    {
        SCOPED_TRACE (index);
        const auto& expected = expectedParameters[index];
        auto& parameter = parameterAt (processor, index);
        const auto& range = parameter.getNormalisableRange();

        EXPECT_EQ (parameter.getParameterIndex(), index);
        EXPECT_EQ (parameter.paramID, expected.id);
        EXPECT_EQ (parameter.getName (100), expected.name);
        EXPECT_EQ (parameter.getLabel(), expected.label);
        EXPECT_EQ (range.start, 0.0f);
        EXPECT_EQ (range.end, expected.maximum);
        EXPECT_EQ (range.interval, 1.0f);
        EXPECT_EQ (range.skew, 1.0f);
        EXPECT_FALSE (range.symmetricSkew);
        // The default is stored normalised; converting it back must give the plain default of the
        // table, for example 8192 for vek_sample_rate_.
        EXPECT_EQ (range.convertFrom0to1 (parameter.getDefaultValue()), expected.defaultValue);
        // The raw value from the value tree is the plain value, not the normalised one, so it is
        // compared with the table default directly.
        EXPECT_EQ (processor.parameters.getRawParameterValue (expected.id)->load(), expected.defaultValue);
        EXPECT_FALSE (parameter.isMetaParameter());
        EXPECT_TRUE (parameter.isAutomatable());
        EXPECT_EQ (parameter.getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_EQ (parameter.isDiscrete(), expected.isSwitch);
        EXPECT_EQ (parameter.isBoolean(), expected.isSwitch);
    }
}

TEST (HostParameters, TextFunctions)
{
    using namespace ParameterText;

    struct ToText { juce::String (*function) (float); float value; const char* text; };
    // bendToText shows the value minus 8192, so 0 reads "-8192" and 16383 reads "8191".
    // numberToText drops a zero fraction but keeps 0.5. aktivToText is reversed: 1 shows
    // "Inaktiv".
    const ToText toText[] = {
        { numberToText, 100.0f, "100" },  { numberToText, 0.0f, "0" },      { numberToText, 55.0f, "55" },
        { numberToText, 0.5f, "0.5" },    { aktivToText, 1.0f, "Inaktiv" }, { aktivToText, 0.5f, "Aktiv" },
        { aktivToText, 0.0f, "Aktiv" },   { anToText, 1.0f, "An" },         { anToText, 0.5f, "Aus" },
        { anToText, 0.0f, "Aus" },        { blankToText, 0.0f, "" },        { blankToText, 73.0f, "" },
        { bendToText, 8192.0f, "0" },     { bendToText, 0.0f, "-8192" },    { bendToText, 16383.0f, "8191" },
    };

    for (const auto& row : toText)
        EXPECT_EQ (row.function (row.value), row.text) << row.text;

    struct ToValue { float (*function) (const juce::String&); const char* text; float value; };
    // Reading text back: textToAktiv and textToAn match their words exactly, with case, and give 0
    // for anything else. textToNumber skips leading spaces, ignores trailing text and gives 0 when
    // nothing can be read. textToBend adds 8192 and falls back to 8192, the centre, on unreadable
    // text.
    const ToValue toValue[] = {
        { textToNumber, "42", 42.0f },       { textToNumber, "  7.5 %", 7.5f },  { textToNumber, "abc", 0.0f },
        { textToNumber, "-3", -3.0f },       { textToAktiv, "Inaktiv", 1.0f },   { textToAktiv, "Aktiv", 0.0f },
        { textToAktiv, "inaktiv", 0.0f },    { textToAktiv, "1", 0.0f },         { textToAn, "An", 1.0f },
        { textToAn, "Aus", 0.0f },           { textToAn, "an", 0.0f },           { textToBlank, "55", 0.0f },
        { textToBlank, "", 0.0f },           { textToBend, "0", 8192.0f },       { textToBend, "-8192", 0.0f },
        { textToBend, "8191", 16383.0f },    { textToBend, "xyz", 8192.0f },
        // Words the C library would read as numbers are no numbers here.
        { textToNumber, "nan", 0.0f },       { textToNumber, "-inf", 0.0f },     { textToNumber, "Infinity", 0.0f },
        { textToBend, "NaN", 8192.0f },      { textToBend, " +inf", 8192.0f },   { textToNumber, "12abc", 12.0f },
        { textToNumber, " .5", 0.5f },       { textToNumber, "-.5e1", -5.0f },   { textToNumber, ".", 0.0f },
        // Numbers beyond single precision are the largest one, never infinity.
        { textToNumber, "1e39", std::numeric_limits<float>::max() },  { textToNumber, "-1e999", -std::numeric_limits<float>::max() },
        { textToBend, "1e39", std::numeric_limits<float>::max() },
    };

    for (const auto& row : toValue)
        EXPECT_EQ (row.function (row.text), row.value) << row.text;
}

// Parameter indices follow the table: 10 and 11 are the stutter switches, 17 is
// vek_enable_backwards_, 19 is vek_dummy_ with blank text, 20 is vek_sample_rate_, shown as the
// offset from 8192, 21 is modulation and 22 is vek_phonem_duration_.
TEST (HostParameters, HostTextsThroughTheParameterObjects)
{
    VekAudioProcessor processor;

    struct Row { int index; float plainValue; const char* text; };
    const Row shown[] = {
        { 0, 100, "100" },   { 5, 0, "0" },          { 10, 1, "Inaktiv" }, { 11, 0, "Aktiv" },
        { 16, 1, "Inaktiv" }, { 17, 1, "An" },       { 17, 0, "Aus" },     { 19, 0, "" },
        { 19, 100, "" },     { 20, 8192, "0" },      { 20, 0, "-8192" },   { 20, 16383, "8191" },
        { 21, 127, "127" },  { 22, 110, "110" },
    };

    for (const auto& row : shown)
    {
        auto& parameter = parameterAt (processor, row.index);
        EXPECT_EQ (parameter.getText (parameter.convertTo0to1 (row.plainValue), 100), row.text)
            << row.index << " at " << row.plainValue;
    }

    // Typed text that cannot be read gives plain 0, or 8192 for pitch bend. vek_dummy_ reads "55"
    // as 0, because its text conversion never yields a number.
    const Row typed[] = {
        { 10, 1, "Inaktiv" }, { 10, 0, "Aktiv" },   { 14, 0, "whatever" }, { 17, 1, "An" },
        { 17, 0, "Aus" },     { 19, 0, "55" },      { 20, 0, "-8192" },    { 20, 16383, "8191" },
        { 20, 8192, "0" },    { 20, 8192, "keine" }, { 0, 42, "42" },      { 0, 0, "viel" },
        { 22, 99, "99" },
    };

    for (const auto& row : typed)
    {
        auto& parameter = parameterAt (processor, row.index);
        // Both sides are normalised values, so the plain value is converted with the same
        // parameter's range before the comparison.
        EXPECT_EQ (parameter.getValueForText (row.text), parameter.convertTo0to1 (row.plainValue))
            << row.index << " from \"" << row.text << "\"";
    }
}
