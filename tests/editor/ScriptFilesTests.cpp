#include "editor/ScriptFiles.h"

#include "ScriptFileFaults.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

class ScriptFileFolder : public ::testing::Test
{
protected:
    juce::File file (const char* name) const { return folder.getFile().getChildFile (name); }

    static Bytes bytesOf (const juce::File& f)
    {
        juce::MemoryBlock block;
        f.loadFileAsData (block);
        const auto* data = static_cast<const unsigned char*> (block.getData());
        return { data, data + block.getSize() };
    }

    static void writeBytes (const juce::File& f, const Bytes& bytes)
    {
        // JUCE deletes the file when it is to be replaced by no data; an empty file must exist.
        if (bytes.empty())
        {
            ASSERT_TRUE (f.deleteFile() && f.create());
        }
        else
        {
            ASSERT_TRUE (f.replaceWithData (bytes.data(), bytes.size()));
        }
    }

    juce::TemporaryFile folder;

    /** The names of everything below the folder, so that no stray file goes unnoticed. */
    juce::StringArray contents() const
    {
        juce::StringArray names;

        for (const auto& entry : juce::RangedDirectoryIterator (folder.getFile(), true, "*",
                                                                juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getRelativePathFrom (folder.getFile()));

        names.sort (false);
        return names;
    }

    void SetUp() override { ASSERT_TRUE (folder.getFile().createDirectory()); }

    void TearDown() override
    {
        restorePermissions (folder.getFile());
        folder.getFile().deleteRecursively();
    }
};

struct WriteCase
{
    friend void PrintTo (const WriteCase& c, std::ostream* os) { *os << c.description; }

    const char* description;
    const char* script;
    Bytes expected;
};

class ScriptFileWrites : public ScriptFileFolder, public ::testing::WithParamInterface<WriteCase> {};

TEST_P (ScriptFileWrites, WritesUtf8WithWindowsLineEnds)
{
    const auto& c = GetParam();
    const auto target = file ("script.txt");
    // The old content must go entirely, even when it is longer.
    writeBytes (target, Bytes (64, 'x'));

    ASSERT_TRUE (writeScriptFile (target, juce::String::fromUTF8 (c.script)));
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_EQ (bytesOf (target), c.expected) << c.description;
    EXPECT_EQ (contents(), juce::StringArray ("script.txt"));
}

INSTANTIATE_TEST_SUITE_P (Table, ScriptFileWrites, ::testing::Values (
    WriteCase { "two lines, line feed", "uh a\nm", { 'u', 'h', ' ', 'a', '\r', '\n', 'm' } },
    WriteCase { "two lines, CR LF kept", "uh a\r\nm", { 'u', 'h', ' ', 'a', '\r', '\n', 'm' } },
    WriteCase { "a lone CR kept", "a\rb", { 'a', '\r', 'b' } },
    WriteCase { "umlauts as two bytes", "üh ö", { 0xc3, 0xbc, 'h', ' ', 0xc3, 0xb6 } },
    WriteCase { "empty script, empty file", "", {} }));

struct ReadCase
{
    friend void PrintTo (const ReadCase& c, std::ostream* os) { *os << c.description; }

    const char* description;
    Bytes bytes;
    const char* expected;
};

class ScriptFileReads : public ScriptFileFolder, public ::testing::WithParamInterface<ReadCase> {};

TEST_P (ScriptFileReads, DecodesEveryEncodingOfTheText)
{
    const auto& c = GetParam();
    const auto source = file ("script.txt");
    writeBytes (source, c.bytes);

    EXPECT_EQ (readScriptFile (source), std::optional<juce::String> (juce::String::fromUTF8 (c.expected))) << c.description;
}

INSTANTIATE_TEST_SUITE_P (Table, ScriptFileReads, ::testing::Values (
    ReadCase { "UTF-16 little endian", { 0xff, 0xfe, 0xfc, 0x00, 'h', 0x00 }, "üh" },
    ReadCase { "UTF-16 big endian", { 0xfe, 0xff, 0x00, 0xfc, 0x00, 'h' }, "üh" },
    ReadCase { "UTF-8 with byte-order mark", { 0xef, 0xbb, 0xbf, 0xc3, 0xbc, 'h' }, "üh" },
    ReadCase { "UTF-8", { 0xc3, 0xbc, 'h' }, "üh" },
    ReadCase { "Windows-1252", { 0xfc, 'h' }, "üh" },
    ReadCase { "line ends stay as written", { 'u', 'h', '\r', '\n', 'm' }, "uh\r\nm" },
    ReadCase { "empty file", {}, "" }));

class UnreadableScriptFile : public ScriptFileFolder, public ::testing::WithParamInterface<FileFault> {};

// Once read as the empty text, which then replaced the script: now there is no text at all.
TEST_P (UnreadableScriptFile, GivesNoTextRatherThanAnEmptyOne)
{
    const auto source = GetParam().prepare (folder.getFile());
    const ScopedFaultCondition condition (GetParam().condition);

    if (! condition.holds())
        GTEST_SKIP() << "this process cannot make the fault: " << GetParam().description;

    EXPECT_EQ (readScriptFile (source), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P (Table, UnreadableScriptFile, ::testing::ValuesIn (unreadableFiles()));

class UnwritableScriptFile : public ScriptFileFolder, public ::testing::WithParamInterface<FileFault> {};

TEST_P (UnwritableScriptFile, FailsAndLeavesWhatStoodThere)
{
    const auto target = GetParam().prepare (folder.getFile());
    const auto before = contents();
    const auto previous = bytesOf (target);
    const auto wasFile = target.existsAsFile();

    {
        const ScopedFaultCondition condition (GetParam().condition);

        if (! condition.holds())
            GTEST_SKIP() << "this process cannot make the fault: " << GetParam().description;

        EXPECT_FALSE (writeScriptFile (target, "uh a / m"));
    }

    // No half-written file replaces the old one, and no temporary file stays behind.
    EXPECT_EQ (contents(), before);
    EXPECT_EQ (target.existsAsFile(), wasFile);
    EXPECT_EQ (bytesOf (target), previous);

    if (wasFile)
    {
        EXPECT_EQ (juce::String::createStringFromData (previous.data(), (int) previous.size()), previousContent());
    }
}

INSTANTIATE_TEST_SUITE_P (Table, UnwritableScriptFile, ::testing::ValuesIn (unwritableFiles()));
} // namespace
