#include "editor/ScriptFiles.h"

namespace
{
// The bytes of JUCE's own text writer: UTF-8 without byte-order mark, lone line feeds as CR LF.
juce::MemoryBlock scriptBytes (const juce::String& script)
{
    juce::MemoryOutputStream bytes;
    bytes.writeText (script, false, false, "\r\n");
    return bytes.getMemoryBlock();
}

bool writeWholeFile (const juce::File& file, const juce::MemoryBlock& bytes)
{
    // Unbuffered, so that a short write shows in the result of the write itself;
    // the flush then reports what the disk refused later.
    juce::FileOutputStream out (file, 0);

    if (! out.openedOk())
        return false;

    const auto written = bytes.isEmpty() || out.write (bytes.getData(), bytes.getSize());
    out.flush();
    return written && out.getStatus().wasOk();
}
} // namespace

std::optional<juce::String> readScriptFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return std::nullopt;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return std::nullopt;

    juce::MemoryOutputStream bytes;
    bytes << in;

    if (in.getStatus().failed())
        return std::nullopt;

    // JUCE's own text decoding detects the byte-order marks and falls back to
    // Windows-1252 for bytes that are not UTF-8, which is what script files need.
    return bytes.toString();
}

bool writeScriptFile (const juce::File& file, const juce::String& script)
{
    // Moving the written file into place would delete an empty folder standing there.
    if (file.isDirectory())
        return false;

    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    return writeWholeFile (temporary.getFile(), scriptBytes (script))
        && temporary.overwriteTargetFileWithTemporary();
}
