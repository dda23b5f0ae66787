/*
 * Tests the window's text import and export against real files in a scratch folder, and the
 * warning box that reports a failed file operation. Each test opens the window over an empty
 * folder and calls importScript or exportScript with a reporter that collects messages. It then
 * checks the file's bytes, the window's text, the stored script and the count of compiles from the
 * fixture's save log. The fault tests compare a full snapshot taken before and after the
 * operation, so any side effect of a failed read or write shows.
 */
#include "EditorTestFixture.h"
#include "ScriptFileFaults.h"

#include "editor/ScriptFileAlert.h"

#include <string>
#include <vector>

namespace
{
class EditorWithFiles : public EditorTest
{
protected:
    void SetUp() override
    {
        // The temporary file's path is used as a folder, and every file below lives in it, so the
        // test stops here if the folder cannot be made.
        ASSERT_TRUE (folder.getFile().createDirectory());
        openEditor();
        pump();
    }

    void TearDown() override
    {
        EditorTest::TearDown();
        deleteScratchFolder (folder.getFile());
    }

    juce::File file (const char* name) const { return folder.getFile().getChildFile (name); }

    // Raw bytes, so a test sees line endings, byte-order marks and the encoding exactly as they
    // were written.
    static std::vector<unsigned char> bytesOf (const juce::File& f)
    {
        juce::MemoryBlock block;
        f.loadFileAsData (block);
        const auto* data = static_cast<const unsigned char*> (block.getData());
        return { data, data + block.getSize() };
    }

    /** Everything of the window and the processor that a file operation might change. */
    struct Snapshot
    {
        bool operator== (const Snapshot& other) const
        {
            // Compares field by field through std::tie. The sequence is a shared_ptr and compares
            // by pointer, so a recompile that gives the same notes still counts as a change.
            return std::tie (text, storedState, saveTriggers, stateWrites, sequence, status, length)
                == std::tie (other.text, other.storedState, other.saveTriggers, other.stateWrites, other.sequence,
                             other.status, other.length);
        }

        juce::String text, storedState;
        // The save log's count, which grows by one with each compile.
        size_t saveTriggers;
        // Counts per property since the fixture began, so any state write during the operation
        // raises one of them.
        std::map<juce::String, int> stateWrites;
        std::shared_ptr<MidiSequence> sequence;
        juce::String status, length;
    };

    Snapshot snapshot() const
    {
        return { editor->document.getAllContent(), processor.parameters.state.toXmlString(), saves.count(),
                 stateWrites.writes, std::atomic_load (&processor.midiSequence), editor->statusLabel->getText(),
                 editor->lengthLabel->getText() };
    }

    juce::TemporaryFile folder;
    juce::StringArray messages;
    // Collects every reported problem in order, so a test can check both that none came and that
    // exactly one did.
    const VEKEditor::FileProblemReport record = [this] (const juce::String& message) { messages.add (message); };
};
} // namespace

TEST_F (EditorWithFiles, ExportWritesTheDocumentAndNeitherCompilesNorStores)
{
    setScriptText ("uh a");
    // Edited without a key event: not compiled yet, exported all the same.
    editor->document.replaceAllContent ("uh a\nm");
    // The save log already holds the compile of "uh a"; the export must add none.
    const auto compiles = saves.count();
    const auto target = file ("two lines.txt");

    editor->exportScript (target, record);

    // The document's newline is written as "\r\n" and nothing more: "uh a\nm" gives these seven
    // bytes, with no trailing newline and no byte-order mark.
    EXPECT_EQ (bytesOf (target), (std::vector<unsigned char> { 'u', 'h', ' ', 'a', '\r', '\n', 'm' }));
    EXPECT_EQ (saves.count(), compiles);
    // The stored script is still the last compiled text, not the exported one, because an export
    // does not store.
    EXPECT_EQ (processor.getScript(), "uh a");
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("|");
}

TEST_F (EditorWithFiles, ExportedUmlautsImportAsTheSameTextAndCompile)
{
    const auto text = juce::String::fromUTF8 ("üh / ö");
    setScriptText (text);
    const auto target = file ("umlauts.txt");
    editor->exportScript (target, record);
    // Written as UTF-8 with no byte-order mark: each umlaut takes two bytes, every other character
    // one.
    EXPECT_EQ (bytesOf (target), (std::vector<unsigned char> { 0xc3, 0xbc, 'h', ' ', '/', ' ', 0xc3, 0xb6 }));

    // Replaced first, so the import has to bring both the window's text and the stored script
    // back.
    setScriptText ("xy");
    const auto compiles = saves.count();
    editor->importScript (target, record);

    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("|");
    EXPECT_EQ (editor->document.getAllContent(), text);
    EXPECT_EQ (processor.getScript(), text);
    // Exactly one compile, for the import itself.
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
    // Each row's bytes are written as they stand. Every row must import as the same two characters
    // and compile to a single note of that name.
    ASSERT_TRUE (source.replaceWithData (GetParam().bytes.data(), GetParam().bytes.size()));

    editor->importScript (source, record);

    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("|");
    EXPECT_EQ (editor->document.getAllContent(), juce::String::fromUTF8 ("üh")) << GetParam().description;
    EXPECT_EQ (noteNames (*std::atomic_load (&processor.midiSequence)), std::vector<std::string> { "üh" });
}

INSTANTIATE_TEST_SUITE_P (Table, ImportEncoding, ::testing::Values (
    ImportCase { "UTF-16 little endian", { 0xff, 0xfe, 0xfc, 0x00, 'h', 0x00 } },
    ImportCase { "UTF-16 big endian", { 0xfe, 0xff, 0x00, 0xfc, 0x00, 'h' } },
    ImportCase { "UTF-8 with byte-order mark", { 0xef, 0xbb, 0xbf, 0xc3, 0xbc, 'h' } },
    ImportCase { "Windows-1252", { 0xfc, 'h' } }));

TEST_F (EditorWithFiles, ImportOfAnEmptyFileEmptiesTheScript)
{
    setScriptText ("uh a / a");
    const auto source = file ("empty.txt");
    ASSERT_TRUE (source.create());
    // The import below adds one compile and no message, so an empty file is taken as an empty
    // script, not as a failure.
    const auto compiles = saves.count();

    editor->importScript (source, record);

    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("|");
    EXPECT_EQ (editor->document.getAllContent(), juce::String());
    EXPECT_EQ (processor.getScript(), juce::String());
    EXPECT_EQ (saves.count(), compiles + 1);
    // With no text the length label shows "0".
    EXPECT_EQ (editor->lengthLabel->getText(), "0");
}

TEST_F (EditorWithFiles, ImportThroughALinkReadsTheFileItNames)
{
    const auto named = file ("script.txt");
    ASSERT_TRUE (named.replaceWithText ("uh a / m"));
    // The link holds a name relative to its own folder.
    const auto link = symbolicLink (file ("link.txt"), "script.txt");
    const auto compiles = saves.count();

    editor->importScript (link, record);

    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("|");
    EXPECT_EQ (editor->document.getAllContent(), "uh a / m");
    EXPECT_EQ (processor.getScript(), "uh a / m");
    EXPECT_EQ (saves.count(), compiles + 1);
}

TEST_F (EditorWithFiles, ExportThroughALinkWritesTheFileItNamesAndKeepsTheLink)
{
    const auto named = file ("script.txt");
    ASSERT_TRUE (named.replaceWithText ("the old text"));
    const auto link = symbolicLink (file ("link.txt"), "script.txt");
    setScriptText ("uh a");
    const auto compiles = saves.count();

    editor->exportScript (link, record);

    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("|");
    // The link is still a link to the same file: the export wrote through it and did not replace
    // it with a plain file.
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (link.getLinkedTarget(), named);
    EXPECT_EQ (bytesOf (named), (std::vector<unsigned char> { 'u', 'h', ' ', 'a' }));
    // An export never compiles, even through a link.
    EXPECT_EQ (saves.count(), compiles);
}

class FileFaultTest : public EditorWithFiles, public ::testing::WithParamInterface<FileFault>
{
protected:
    using Operation = std::function<void (const juce::File&)>;

    /** Runs the operation on the fault's file while its condition holds: nothing of the window,
        the state or the sequence changes, and exactly one message names the file.
    */
    void expectNoChangeAndOneMessage (const Operation& operation, const char* messageStart)
    {
        setScriptText ("uh a / a");
        // prepare builds the fault's file in the folder and returns it. The snapshot is taken
        // after the script is set, so only the operation's own changes can differ.
        const auto file = GetParam().prepare (folder.getFile());
        const auto before = snapshot();

        {
            // The condition lives in this inner scope, so it ends before the second snapshot is
            // taken and before tear-down removes the folder.
            const ScopedFaultCondition condition (GetParam().condition, file);

            // GTEST_SKIP marks the test skipped and returns from this helper; the callers do
            // nothing after it.
            if (! condition.holds())
                GTEST_SKIP() << "this process cannot make the fault: " << GetParam().description;

            const HangWatchdog watchdog (GetParam().description);
            operation (file);
        }

        // A failed operation leaves the text, the state XML, the compile count, the state writes,
        // the sequence pointer and both labels as they were.
        EXPECT_TRUE (snapshot() == before);
        EXPECT_EQ (processor.getScript(), "uh a / a");
        // Exactly one message: its fixed opening line, a newline, then the file's full path.
        EXPECT_EQ (messages, juce::StringArray (juce::String (messageStart) + "\n" + file.getFullPathName()));
    }
};

class ImportFault : public FileFaultTest {};

// A file that cannot be read must not empty the script, as an empty file would.
TEST_P (ImportFault, KeepsTheScriptAndNamesTheFileOnce)
{
    expectNoChangeAndOneMessage ([this] (const juce::File& f) { editor->importScript (f, record); },
                                 "Die Datei konnte nicht gelesen werden:");
}

// One test for each entry that unreadableFiles() returns.
INSTANTIATE_TEST_SUITE_P (Table, ImportFault, ::testing::ValuesIn (unreadableFiles()));

class ExportFault : public FileFaultTest {};

TEST_P (ExportFault, ChangesNothingAndNamesTheFileOnce)
{
    expectNoChangeAndOneMessage ([this] (const juce::File& f) { editor->exportScript (f, record); },
                                 "Die Datei konnte nicht geschrieben werden:");
}

INSTANTIATE_TEST_SUITE_P (Table, ExportFault, ::testing::ValuesIn (unwritableFiles()));

/** The warning boxes on the desktop. */
std::vector<juce::AlertWindow*> alertWindows()
{
    std::vector<juce::AlertWindow*> found;

    // Every top-level window is scanned, so any alert box on the desktop is found.
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            found.push_back (alert);

    return found;
}

TEST_F (EditorWithFiles, FileAlertIsAWarningBoxThatDoesNotWait)
{
    // Starting with no box means the count below belongs to this call alone.
    ASSERT_TRUE (alertWindows().empty());
    const juce::String message ("Die Datei konnte nicht gelesen werden:\n/home/someone/script.txt");

    showScriptFileAlert (message, *editor);   // returns at once: nothing here dismisses the box

    const auto shown = alertWindows();
    ASSERT_EQ (shown.size(), 1u);
    auto* alert = shown.front();
    EXPECT_EQ (alert->getName(), "VEK Text Datei");
    EXPECT_EQ (alert->getAlertType(), juce::MessageBoxIconType::WarningIcon);
    // The description is the title, then ". ", then the message.
    EXPECT_EQ (alert->getDescription(), "VEK Text Datei. " + message);
    EXPECT_TRUE (alert->isOnDesktop());
    EXPECT_TRUE (alert->isVisible());
    // It is modal even though the call above returned without waiting for it.
    EXPECT_TRUE (alert->isCurrentlyModal());

    // The box is dismissed with result 0, and its absence is checked only after the message loop
    // has run.
    alert->exitModalState (0);
    pump();
    EXPECT_TRUE (alertWindows().empty());
}
