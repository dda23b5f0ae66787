#include "EditorTestFixture.h"

#include <vector>

namespace
{
class EditorWithFiles : public EditorTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (folder.getFile().createDirectory());
        openEditor();
        pump();
    }

    void TearDown() override
    {
        EditorTest::TearDown();
        folder.getFile().deleteRecursively();
    }

    juce::File file (const char* name) const { return folder.getFile().getChildFile (name); }

    static std::vector<unsigned char> bytesOf (const juce::File& f)
    {
        juce::MemoryBlock block;
        f.loadFileAsData (block);
        const auto* data = static_cast<const unsigned char*> (block.getData());
        return { data, data + block.getSize() };
    }

    juce::TemporaryFile folder;
};
} // namespace

TEST_F (EditorWithFiles, ExportWritesTheDocumentAndNeitherCompilesNorStores)
{
    setScriptText ("uh a");
    // Edited without a key event: not compiled yet, exported all the same.
    editor->document.replaceAllContent ("uh a\nm");
    const auto compiles = saves.count();
    const auto target = file ("two lines.txt");

    editor->exportScript (target);

    EXPECT_EQ (bytesOf (target), (std::vector<unsigned char> { 'u', 'h', ' ', 'a', '\r', '\n', 'm' }));
    EXPECT_EQ (saves.count(), compiles);
    EXPECT_EQ (processor.getScript(), "uh a");
}

TEST_F (EditorWithFiles, ExportedUmlautsImportAsTheSameTextAndCompile)
{
    const auto text = juce::String::fromUTF8 ("üh / ö");
    setScriptText (text);
    const auto target = file ("umlauts.txt");
    editor->exportScript (target);
    EXPECT_EQ (bytesOf (target), (std::vector<unsigned char> { 0xc3, 0xbc, 'h', ' ', '/', ' ', 0xc3, 0xb6 }));

    setScriptText ("xy");
    const auto compiles = saves.count();
    editor->importScript (target);

    EXPECT_EQ (editor->document.getAllContent(), text);
    EXPECT_EQ (processor.getScript(), text);
    EXPECT_EQ (saves.count(), compiles + 1);
    EXPECT_EQ (editor->statusLabel->getText(), juce::String());
    EXPECT_EQ (editor->lengthLabel->getText(), "0 1/2");
}

struct ImportCase
{
    friend void PrintTo (const ImportCase& c, std::ostream* os) { *os << c.description; }

    const char* description;
    std::vector<unsigned char> bytes;
};

class ImportEncoding : public EditorWithFiles, public ::testing::WithParamInterface<ImportCase> {};

TEST_P (ImportEncoding, GivesTheSameScript)
{
    const auto source = file ("script.txt");
    ASSERT_TRUE (source.replaceWithData (GetParam().bytes.data(), GetParam().bytes.size()));

    editor->importScript (source);

    EXPECT_EQ (editor->document.getAllContent(), juce::String::fromUTF8 ("üh")) << GetParam().description;
    EXPECT_EQ (noteNames (*std::atomic_load (&processor.midiSequence)), std::vector<std::string> { "üh" });
}

INSTANTIATE_TEST_SUITE_P (Table, ImportEncoding, ::testing::Values (
    ImportCase { "UTF-16 little endian", { 0xff, 0xfe, 0xfc, 0x00, 'h', 0x00 } },
    ImportCase { "UTF-16 big endian", { 0xfe, 0xff, 0x00, 0xfc, 0x00, 'h' } },
    ImportCase { "UTF-8 with byte-order mark", { 0xef, 0xbb, 0xbf, 0xc3, 0xbc, 'h' } },
    ImportCase { "Windows-1252", { 0xfc, 'h' } }));

TEST_F (EditorWithFiles, ImportOfAnEmptyOrMissingFileEmptiesTheScript)
{
    for (const auto* name : { "empty.txt", "missing.txt" })
    {
        setScriptText ("uh a / a");
        const auto source = file (name);

        if (juce::String (name) == "empty.txt")
        {
            ASSERT_TRUE (source.replaceWithText ({}));
        }

        editor->importScript (source);

        EXPECT_EQ (editor->document.getAllContent(), juce::String()) << name;
        EXPECT_EQ (processor.getScript(), juce::String()) << name;
        EXPECT_EQ (editor->lengthLabel->getText(), "0") << name;
    }
}
