#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Reads a script text file: UTF-16 after its byte-order mark, otherwise UTF-8
    (a UTF-8 byte-order mark skipped), and Windows-1252 when the bytes are not
    valid UTF-8. A file that is missing, is a folder, cannot be opened or fails
    while it is read gives no text at all; an empty file gives the empty text.
*/
std::optional<juce::String> readScriptFile (const juce::File& file);

/** Replaces the file with the script as UTF-8 without byte-order mark, every line
    feed written as CR LF; nothing is added at the end. The text goes into a file
    beside the target first, so a write that fails leaves the old file as it was.
    Returns false when the write failed or a folder stands at the target.
*/
bool writeScriptFile (const juce::File& file, const juce::String& script);
