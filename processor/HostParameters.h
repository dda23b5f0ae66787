#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

/** The value-to-text and text-to-value conversions of the host parameters. */
namespace ParameterText
{
    juce::String numberToText (float value);
    float textToNumber (const juce::String& text);
    juce::String aktivToText (float value);
    float textToAktiv (const juce::String& text);
    juce::String anToText (float value);
    float textToAn (const juce::String& text);
    juce::String blankToText (float value);
    float textToBlank (const juce::String& text);
    juce::String bendToText (float value);
    float textToBend (const juce::String& text);
}

/** Whether the text starts with a decimal number, after blanks and a sign. JUCE's reader
    would also take "nan" and "inf", which must never become a parameter value. */
bool startsWithNumber (const juce::String& text);

/** The value limited to the range of single precision, into which a parameter value is
    converted: the conversion of a value beyond it would be undefined. */
double withinSinglePrecision (double value);

constexpr int numHostParameters = 23;

/** Creates the 23 host parameters in host order; returns them by host index. */
std::array<juce::AudioProcessorParameterWithID*, numHostParameters>
    createHostParameters (juce::AudioProcessorValueTreeState& parameters);
