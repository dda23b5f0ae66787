#include "editor/ScriptFiles.h"

// JUCE's own text-file reading detects the byte-order marks and falls back to
// Windows-1252 for bytes that are not UTF-8, which is the decoding script files need.
juce::String readScriptFile (const juce::File& file)
{
    return file.loadFileAsString();
}

bool writeScriptFile (const juce::File& file, const juce::String& script)
{
    return file.replaceWithText (script, false, false, "\r\n");
}
