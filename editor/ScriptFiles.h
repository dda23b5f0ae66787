#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Reads a script text file: UTF-16 after its byte-order mark, otherwise UTF-8
    (a UTF-8 byte-order mark skipped), and Windows-1252 when the bytes are not
    valid UTF-8. Symbolic links are followed. Only a regular file is read: one that
    is missing, cannot be opened or fails while it is read, and anything else (a
    folder, a named pipe, a device, a socket) gives no text at all, without waiting;
    so does a file larger than 16 MiB, which is not read. An empty file gives the empty text.
*/
std::optional<juce::String> readScriptFile (const juce::File& file);

/** Replaces the file with the script as UTF-8 without byte-order mark, every line
    feed written as CR LF; nothing is added at the end. Through a symbolic link (or a
    chain of them) the file that the link names is written, also when it does not
    exist yet, and the link stays. The text goes into a file beside that file first,
    so a write that fails leaves the old file as it was. Only a regular file is replaced:
    returns false, changing nothing, when something else stands at the target (a folder,
    a named pipe, a socket, a device), the target is a file that this process may not
    write, the links lead nowhere (a loop, a missing folder), or the write failed.
*/
bool writeScriptFile (const juce::File& file, const juce::String& script);
