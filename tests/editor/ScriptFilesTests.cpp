#include "editor/ScriptFiles.h"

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
        ASSERT_TRUE (f.replaceWithData (bytes.data(), bytes.size()));
    }

    juce::TemporaryFile folder;

    void SetUp() override { ASSERT_TRUE (folder.getFile().createDirectory()); }
    void TearDown() override { folder.getFile().deleteRecursively(); }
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
    EXPECT_EQ (bytesOf (target), c.expected) << c.description;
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

    EXPECT_EQ (readScriptFile (source), juce::String::fromUTF8 (c.expected)) << c.description;
}

INSTANTIATE_TEST_SUITE_P (Table, ScriptFileReads, ::testing::Values (
    ReadCase { "UTF-16 little endian", { 0xff, 0xfe, 0xfc, 0x00, 'h', 0x00 }, "üh" },
    ReadCase { "UTF-16 big endian", { 0xfe, 0xff, 0x00, 0xfc, 0x00, 'h' }, "üh" },
    ReadCase { "UTF-8 with byte-order mark", { 0xef, 0xbb, 0xbf, 0xc3, 0xbc, 'h' }, "üh" },
    ReadCase { "UTF-8", { 0xc3, 0xbc, 'h' }, "üh" },
    ReadCase { "Windows-1252", { 0xfc, 'h' }, "üh" },
    ReadCase { "line ends stay as written", { 'u', 'h', '\r', '\n', 'm' }, "uh\r\nm" },
    ReadCase { "empty file", {}, "" }));

TEST_F (ScriptFileFolder, MissingFileReadsAsEmptyText)
{
    EXPECT_EQ (readScriptFile (file ("missing.txt")), juce::String());
}
} // namespace
