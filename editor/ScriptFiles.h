#pragma once

#include <juce_core/juce_core.h>

/** Reads a script text file: UTF-16 after its byte-order mark, otherwise UTF-8
    (a UTF-8 byte-order mark skipped), and Windows-1252 when the bytes are not
    valid UTF-8. A missing or unreadable file gives the empty text.
*/
juce::String readScriptFile (const juce::File& file);

/** Replaces the file with the script as UTF-8 without byte-order mark, every line
    feed written as CR LF; nothing is added at the end. Returns false when the
    write failed.
*/
bool writeScriptFile (const juce::File& file, const juce::String& script);
