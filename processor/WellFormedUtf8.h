#pragma once

/** True when the bytes are UTF-8 that decodes one way only: no zero byte, no truncated or
    stray sequence, no overlong form (C0 A2 for a quote mark), nothing above U+10FFFF.
    Encoded surrogates pass, as they do in JUCE's own strings. */
bool isWellFormedUtf8 (const char* text, int numBytes) noexcept;
