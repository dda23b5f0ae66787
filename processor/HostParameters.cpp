/*
 * Defines the 23 host parameters from one table, together with the text conversions a host uses to
 * show and type their values. Each row gives id, name, unit label, the top of a range starting at
 * 0 in steps of 1, the default and which conversion pair applies; rows using either on/off pair
 * become discrete boolean parameters. createHostParameters adds them to the value tree state in
 * table order, so the returned array is indexed by host index.
 */
#include "HostParameters.h"

#include <limits>

namespace
{
/** The decimal number at the start of the text, or 0 when there is none. A number beyond
    single precision ("1e39") is read as the largest one; converted as it stands it would
    be undefined. */
float leadingNumber (const juce::String& text)
{
    // "12abc" reads as 12, while "abc", "nan" and "inf" give 0 because startsWithNumber turns them
    // down before any conversion.
    return startsWithNumber (text) ? static_cast<float> (withinSinglePrecision (text.getDoubleValue())) : 0.0f;
}
} // namespace

bool startsWithNumber (const juce::String& text)
{
    auto p = text.getCharPointer();
    // Leading whitespace and one sign are let through: " -.5" passes because a digit follows the
    // point, while "." and "-x" do not.
    p.incrementToEndOfWhitespace();

    if (*p == '+' || *p == '-')
        ++p;

    const auto first = *p;
    return juce::CharacterFunctions::isDigit (first)
        || (first == '.' && juce::CharacterFunctions::isDigit (*(p + 1)));
}

double withinSinglePrecision (double value)
{
    constexpr auto largest = static_cast<double> (std::numeric_limits<float>::max());
    // Clamping in double precision first keeps the later float conversion defined: 1e39 becomes
    // the largest float and -1e39 its negative.
    return juce::jlimit (-largest, largest, value);
}

namespace ParameterText
{
juce::String numberToText (float value)              { return juce::String (value); }
float textToNumber (const juce::String& text)        { return leadingNumber (text); }
// A switch shows "Inaktiv" above 0.5. Only the exact, case-sensitive text "Inaktiv" reads back as
// 1; anything else, "inaktiv" included, gives 0.
juce::String aktivToText (float value)               { return value > 0.5f ? "Inaktiv" : "Aktiv"; }
float textToAktiv (const juce::String& text)         { return text == "Inaktiv" ? 1.0f : 0.0f; }
// Same rule as the pair above: above 0.5 shows "An", and only the exact text "An" reads back as 1.
juce::String anToText (float value)                  { return value > 0.5f ? "An" : "Aus"; }
float textToAn (const juce::String& text)            { return text == "An" ? 1.0f : 0.0f; }
// Shows nothing, and reads every text as 0.
juce::String blankToText (float)                     { return {}; }
float textToBlank (const juce::String&)              { return 0.0f; }
// Shown centred on 8192: the default 8192 shows as 0, 16383 as 8191 and 0 as -8192. Typed text is
// shifted back, so "-100" gives 8092 and text without a number gives 8192.
juce::String bendToText (float value)                { return juce::String (value - 8192.0f); }
float textToBend (const juce::String& text)          { return leadingNumber (text) + 8192.0f; }
}

namespace
{
// Selects which pair of ParameterText functions a parameter shows and reads its value with.
enum class Conversion { number, aktiv, an, blank, bend };

// One table row; maximum is the upper end of a range that always starts at 0.
struct ParameterDefinition
{
    const char* id;
    const char* name;
    const char* label;
    float maximum;
    float defaultValue;
    Conversion conversion;
};

// Host order; the stored state lists the parameters in this order too.
constexpr ParameterDefinition parameterDefinitions[numHostParameters] = {
    { "vocalVolumeSlider",         "Vokale",           "%", 100.0f,   100.0f,  Conversion::number },
    { "nasalVolumeSlider",         "Nasale",           "%", 100.0f,   100.0f,  Conversion::number },
    { "frikativeVolumeSlider",     "Frikative",        "%", 100.0f,   100.0f,  Conversion::number },
    { "liquideVolumeSlider",       "Liquide",          "%", 100.0f,   100.0f,  Conversion::number },
    { "plosiveVolumeSlider",       "Plosive",          "%", 100.0f,   100.0f,  Conversion::number },
    { "plosiveRandomSlider",       "Plosive Zufall",   "%", 100.0f,   0.0f,    Conversion::number },
    { "nasalRandomSlider",         "Nasal Zufall",     "%", 100.0f,   0.0f,    Conversion::number },
    { "vocalRandomSlider",         "Vocal Zufall",     "%", 100.0f,   0.0f,    Conversion::number },
    { "frikativeRandomSlider",     "Fricative Zufall", "%", 100.0f,   0.0f,    Conversion::number },
    { "liquideRandomSlider",       "Liquide Zufall",   "%", 100.0f,   0.0f,    Conversion::number },
    { "vek_stutter1_",             "Stottern 1",       "",  1.0f,     0.0f,    Conversion::aktiv },
    { "vek_stutter2_",             "Stottern 2",       "",  1.0f,     0.0f,    Conversion::aktiv },
    { "vek_enable_plosives_",      "Plosive",          "",  1.0f,     0.0f,    Conversion::aktiv },
    { "vek_enable_nasales_",       "Nasale",           "",  1.0f,     0.0f,    Conversion::aktiv },
    { "vek_enable_vocals_",        "Vokale",           "",  1.0f,     0.0f,    Conversion::aktiv },
    { "vek_enable_fricatives_",    "Frikative",        "",  1.0f,     0.0f,    Conversion::aktiv },
    { "vek_enable_liquides_",      "Liquide",          "",  1.0f,     0.0f,    Conversion::aktiv },
    { "vek_enable_backwards_",     "Rueckwaerts",      "",  1.0f,     0.0f,    Conversion::an },
    { "vek_phonem_randomization_", "Phonem Zufall",    "%", 100.0f,   0.0f,    Conversion::number },
    { "vek_dummy_",                "SaveTrigger",      "",  100.0f,   0.0f,    Conversion::blank },
    { "vek_sample_rate_",          "Taktung",          "",  16383.0f, 8192.0f, Conversion::bend },
    { "vek_modulation_",           "Staccato",         "",  127.0f,   0.0f,    Conversion::number },
    { "vek_phonem_duration_",      "Phonem Dauer",     "%", 110.0f,   110.0f,  Conversion::number },
};

using Attributes = juce::AudioProcessorValueTreeStateParameterAttributes;

Attributes withConversion (Attributes attributes, Conversion conversion)
{
    using namespace ParameterText;
    // Wraps the plain one-argument function in JUCE's two-argument value-to-text form, which
    // ignores the maximum length it is given.
    const auto pair = [&attributes] (juce::String (*toText) (float), float (*toValue) (const juce::String&))
    {
        return attributes.withStringFromValueFunction ([toText] (float v, int) { return toText (v); })
                         .withValueFromStringFunction (toValue);
    };

    switch (conversion)
    {
        case Conversion::number: return pair (numberToText, textToNumber);
        case Conversion::aktiv:  return pair (aktivToText, textToAktiv);
        case Conversion::an:     return pair (anToText, textToAn);
        case Conversion::blank:  return pair (blankToText, textToBlank);
        case Conversion::bend:   return pair (bendToText, textToBend);
    }

    // Reached only by a value outside the five cases; the attributes then keep JUCE's default text
    // conversions.
    return attributes;
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterDefinition& definition)
{
    // Only the two switch conversions make a parameter discrete and boolean; the others stay
    // continuous ranges stepped by 1.
    const auto isSwitch = definition.conversion == Conversion::aktiv || definition.conversion == Conversion::an;
    const auto attributes = withConversion (Attributes().withLabel (definition.label)
                                                        .withMeta (false)
                                                        .withAutomatable (true)
                                                        .withDiscrete (isSwitch)
                                                        .withCategory (juce::AudioProcessorParameter::genericParameter)
                                                        .withBoolean (isSwitch),
                                            definition.conversion);

    // The range from 0 to the maximum with interval 1 and skew 1 holds whole numbers only: Taktung
    // takes 0 to 16383 and Staccato 0 to 127.
    return std::make_unique<juce::AudioProcessorValueTreeState::Parameter> (
        juce::ParameterID { definition.id },
        definition.name,
        juce::NormalisableRange<float> (0.0f, definition.maximum, 1.0f, 1.0f, false),
        definition.defaultValue,
        attributes);
}
} // namespace

std::array<juce::AudioProcessorParameterWithID*, numHostParameters>
    createHostParameters (juce::AudioProcessorValueTreeState& parameters)
{
    std::array<juce::AudioProcessorParameterWithID*, numHostParameters> created {};

    // The value tree state takes ownership of each parameter; the pointer it returns is kept at
    // the row's index, matching the table's host order.
    for (size_t i = 0; i < created.size(); ++i)
        created[i] = parameters.createAndAddParameter (makeParameter (parameterDefinitions[i]));

    return created;
}
