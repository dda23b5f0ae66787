#pragma once

#include <juce_core/juce_core.h>

/** Whitespace around a script word: the blank and the characters 9 to 13 (tab, line feed,
    vertical tab, form feed, carriage return), nothing else.

    Fixed here instead of asking the C library (as juce::String::trim does), whose idea of
    space follows the locale of the host process: the same script must mean the same in
    every host.
*/
constexpr bool isScriptWhitespace (juce::juce_wchar c) noexcept
{
    return c == ' ' || (c >= 9 && c <= 13);
}

/** The text without script whitespace at either end. */
inline juce::String trimScriptWhitespace (const juce::String& text)
{
    auto start = text.getCharPointer();

    while (isScriptWhitespace (*start))
        ++start;

    auto end = start.findTerminatingNull();

    while (end > start && isScriptWhitespace (*(end - 1)))
        --end;

    return juce::String (start, end);
}
