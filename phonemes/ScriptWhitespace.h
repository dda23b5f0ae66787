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
