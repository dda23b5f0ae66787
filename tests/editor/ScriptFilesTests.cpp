#include "editor/ScriptFiles.h"

#include "ScriptFileFaults.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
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
                                                                juce::File::findFilesAndDirectories,
                                                                juce::File::FollowSymlinks::no))
            names.add (entry.getFile().getRelativePathFrom (folder.getFile()));

        names.sort (false);
        return names;
    }

    void SetUp() override { ASSERT_TRUE (folder.getFile().createDirectory()); }

    void TearDown() override
    {
        deleteScratchFolder (folder.getFile());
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

// An unreadable file must give no text at all: the empty text would replace the script.
TEST_P (UnreadableScriptFile, GivesNoTextRatherThanAnEmptyOne)
{
    const auto source = GetParam().prepare (folder.getFile());
    const ScopedFaultCondition condition (GetParam().condition, source);

    if (! condition.holds())
        GTEST_SKIP() << "this process cannot make the fault: " << GetParam().description;

    const HangWatchdog watchdog (std::string ("reading ") + GetParam().description);
    EXPECT_EQ (readScriptFile (source), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P (Table, UnreadableScriptFile, ::testing::ValuesIn (unreadableFiles()));

// The largest file that is read at all; one byte more is refused (among the unreadable files).
TEST_F (ScriptFileFolder, ReadsAFileOfTheLargestSize)
{
    const auto source = sparseFile (file ("large.txt"), largestScriptFile);
    ASSERT_EQ (source.getSize(), largestScriptFile);

    // The zero bytes after the text end it, as JUCE reads it.
    EXPECT_EQ (readScriptFile (source), std::optional<juce::String> ("uh a"));
}

class UnwritableScriptFile : public ScriptFileFolder, public ::testing::WithParamInterface<FileFault> {};

TEST_P (UnwritableScriptFile, FailsAndLeavesWhatStoodThere)
{
    const auto target = GetParam().prepare (folder.getFile());
    const auto before = contents();
    const auto type = fileType (target);
    // Only a regular file is read here: a pipe would wait in open() for ever.
    const auto wasFile = type == S_IFREG;
    const auto previous = wasFile ? bytesOf (target) : Bytes();

    {
        const ScopedFaultCondition condition (GetParam().condition, target);

        if (! condition.holds())
            GTEST_SKIP() << "this process cannot make the fault: " << GetParam().description;

        const HangWatchdog watchdog (std::string ("writing ") + GetParam().description);
        EXPECT_FALSE (writeScriptFile (target, "uh a / m"));
    }

    // No half-written file replaces the old one or what else stood there (a pipe, a device),
    // and no temporary file stays behind.
    EXPECT_EQ (contents(), before);
    EXPECT_EQ (fileType (target), type);

    if (wasFile)
    {
        EXPECT_EQ (bytesOf (target), previous);
        EXPECT_EQ (juce::String::createStringFromData (previous.data(), (int) previous.size()), previousContent());
    }
}

INSTANTIATE_TEST_SUITE_P (Table, UnwritableScriptFile, ::testing::ValuesIn (unwritableFiles()));

struct stat statusOf (const juce::File& f)
{
    struct stat info {};
    stat (f.getFullPathName().toRawUTF8(), &info);
    return info;
}

/** The permission bits as they are written in a shell, for readable failures. */
std::string modeText (mode_t mode)
{
    char text[8];
    std::snprintf (text, sizeof (text), "%04o", static_cast<unsigned int> (mode & 07777));
    return text;
}

struct ModeCase
{
    friend void PrintTo (const ModeCase& c, std::ostream* os) { *os << c.description; }

    const char* description;
    mode_t mode;
    bool behindLink;
    bool anotherUsersFile;   // owned by "nobody", in a folder that everyone may write
};

class ScriptFileKeepsItsMode : public ScriptFileFolder, public ::testing::WithParamInterface<ModeCase> {};

// The file renamed into place is a new one: left to itself, it would make a private script
// readable by everyone, and another user's file the exporter's.
TEST_P (ScriptFileKeepsItsMode, KeepsThePermissionsOwnerAndGroup)
{
    const auto& c = GetParam();
    const auto named = file ("script.txt");
    writeBytes (named, Bytes (64, 'x'));
    ASSERT_EQ (chmod (named.getFullPathName().toRawUTF8(), c.mode), 0);

    if (c.anotherUsersFile)
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "only root may give a file to another user";

        ASSERT_EQ (chmod (folder.getFile().getFullPathName().toRawUTF8(), 0777), 0);
        ASSERT_EQ (chown (named.getFullPathName().toRawUTF8(), 65534, 65534), 0);
    }

    const auto before = statusOf (named);
    const auto path = c.behindLink ? symbolicLink (file ("link.txt"), "script.txt") : named;

    ASSERT_TRUE (writeScriptFile (path, "uh a"));

    const auto after = statusOf (named);
    EXPECT_EQ (bytesOf (named), (Bytes { 'u', 'h', ' ', 'a' }));
    EXPECT_EQ (modeText (after.st_mode), modeText (c.mode));
    EXPECT_EQ (after.st_uid, before.st_uid);
    EXPECT_EQ (after.st_gid, before.st_gid);
}

INSTANTIATE_TEST_SUITE_P (Table, ScriptFileKeepsItsMode, ::testing::Values (
    ModeCase { "a private file", 0600, false, false },
    ModeCase { "a file the group may read", 0640, false, false },
    ModeCase { "a private file behind a link", 0600, true, false },
    ModeCase { "a file the group may read, behind a link", 0640, true, false },
    ModeCase { "a file the group may write, behind a link", 0664, true, false },
    ModeCase { "another user's file that everyone may write", 0666, false, true },
    ModeCase { "another user's file behind a link", 0640, true, true }));

/** Sets the process's umask for its lifetime. */
class ScopedUmask
{
public:
    explicit ScopedUmask (mode_t mask) : previous (umask (mask)) {}
    ~ScopedUmask() { umask (previous); }
    ScopedUmask (const ScopedUmask&) = delete;
    ScopedUmask& operator= (const ScopedUmask&) = delete;

private:
    mode_t previous;
};

struct NewFileCase
{
    friend void PrintTo (const NewFileCase& c, std::ostream* os) { *os << "umask " << modeText (c.mask); }

    mode_t mask;
    mode_t expected;
};

class NewScriptFile : public ScriptFileFolder, public ::testing::WithParamInterface<NewFileCase> {};

// As every program makes a file: read and write for all, less what the umask takes away.
TEST_P (NewScriptFile, GetsTheUsualModeForTheUmask)
{
    const auto target = file ("new.txt");

    {
        const ScopedUmask mask (GetParam().mask);
        ASSERT_TRUE (writeScriptFile (target, "uh a"));
    }

    EXPECT_EQ (modeText (statusOf (target).st_mode), modeText (GetParam().expected));
    EXPECT_EQ (contents(), juce::StringArray ("new.txt"));
}

INSTANTIATE_TEST_SUITE_P (Table, NewScriptFile, ::testing::Values (
    NewFileCase { 022, 0644 },
    NewFileCase { 002, 0664 },
    NewFileCase { 077, 0600 }));

/** A path that reaches the script file through symbolic links. */
struct LinkedPath
{
    juce::File path;    // what the user chose
    juce::File named;   // the file that the links name
};

struct LinkCase
{
    friend void PrintTo (const LinkCase& c, std::ostream* os) { *os << c.description; }

    const char* description;
    std::function<LinkedPath (const juce::File& folder)> prepare;   // the named file is not made
};

std::string linkText (const juce::File& link)
{
    char target[4096];
    const auto length = readlink (link.getFullPathName().toRawUTF8(), target, sizeof (target));
    return length > 0 ? std::string (target, static_cast<size_t> (length)) : std::string();
}

class ScriptFileBehindLinks : public ScriptFileFolder, public ::testing::WithParamInterface<LinkCase>
{
protected:
    /** Every link on the way, with its text: none of them may change. */
    std::vector<std::pair<juce::String, std::string>> links() const
    {
        std::vector<std::pair<juce::String, std::string>> found;

        for (const auto& name : contents())
            if (const auto f = folder.getFile().getChildFile (name); f.isSymbolicLink())
                found.emplace_back (name, linkText (f));

        return found;
    }
};

TEST_P (ScriptFileBehindLinks, ReadsTheFileThatTheLinksName)
{
    const auto [path, named] = GetParam().prepare (folder.getFile());
    writeBytes (named, { 0xc3, 0xbc, 'h', ' ', 'a' });

    EXPECT_EQ (readScriptFile (path), std::optional<juce::String> (juce::String::fromUTF8 ("üh a")));
}

// A rename into the link's own place would put a file there and leave the named one as it was.
TEST_P (ScriptFileBehindLinks, WritesTheFileThatTheLinksNameInItsFolder)
{
    const auto [path, named] = GetParam().prepare (folder.getFile());
    const auto linksBefore = links();
    ASSERT_FALSE (linksBefore.empty());

    // A link whose file does not exist yet: writing through it makes the file where it points.
    ASSERT_TRUE (writeScriptFile (path, "uh\nm"));
    EXPECT_EQ (bytesOf (named), (Bytes { 'u', 'h', '\r', '\n', 'm' }));

    const auto withNamedFile = contents();
    EXPECT_TRUE (withNamedFile.contains (named.getRelativePathFrom (folder.getFile())));

    // Then over the file that stands there, longer than the new text.
    writeBytes (named, Bytes (64, 'x'));
    ASSERT_TRUE (writeScriptFile (path, "a"));
    EXPECT_EQ (bytesOf (named), Bytes { 'a' });

    // The links are as they were, and no temporary file stays behind, in any folder.
    EXPECT_EQ (links(), linksBefore);
    EXPECT_EQ (contents(), withNamedFile);
}

INSTANTIATE_TEST_SUITE_P (Table, ScriptFileBehindLinks, ::testing::Values (
    LinkCase { "an absolute link", [] (const juce::File& folder)
    {
        const auto named = folder.getChildFile ("script.txt");
        return LinkedPath { symbolicLink (folder.getChildFile ("link.txt"), named.getFullPathName().toRawUTF8()), named };
    } },
    LinkCase { "a relative link into another folder", [] (const juce::File& folder)
    {
        folder.getChildFile ("texts").createDirectory();
        return LinkedPath { symbolicLink (folder.getChildFile ("links").getChildFile ("link.txt"), "../texts/script.txt"),
                            folder.getChildFile ("texts").getChildFile ("script.txt") };
    } },
    LinkCase { "a link chain", [] (const juce::File& folder)
    {
        symbolicLink (folder.getChildFile ("second.txt"), "script.txt");
        return LinkedPath { symbolicLink (folder.getChildFile ("first.txt"), "second.txt"), folder.getChildFile ("script.txt") };
    } },
    // The kernel takes ".." from where the linked folder really is, not from the path's text.
    LinkCase { "a relative link inside a linked folder", [] (const juce::File& folder)
    {
        folder.getChildFile ("deep").getChildFile ("real").createDirectory();
        symbolicLink (folder.getChildFile ("shortcut"), "deep/real");
        return LinkedPath { symbolicLink (folder.getChildFile ("shortcut").getChildFile ("link.txt"), "../script.txt"),
                            folder.getChildFile ("deep").getChildFile ("script.txt") };
    } }));
} // namespace
