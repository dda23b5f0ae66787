#include "editor/ScriptFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
// The bytes of JUCE's own text writer: UTF-8 without byte-order mark, lone line feeds as CR LF.
juce::MemoryBlock scriptBytes (const juce::String& script)
{
    juce::MemoryOutputStream bytes;
    bytes.writeText (script, false, false, "\r\n");
    return bytes.getMemoryBlock();
}

/** Owns an open file descriptor. */
class Descriptor
{
public:
    explicit Descriptor (int d) noexcept : fd (d) {}
    ~Descriptor() { if (fd >= 0) close (fd); }
    Descriptor (const Descriptor&) = delete;
    Descriptor& operator= (const Descriptor&) = delete;

    int get() const noexcept { return fd; }

private:
    int fd;
};

bool isRegularFile (const struct stat& info) { return S_ISREG (info.st_mode); }

// A script is text of some kilobytes. Far larger files are refused unread: reading them would
// hold the window for minutes, and from 2 GiB on JUCE's decoding gives the empty text or a
// fragment, since it takes the size as an int.
constexpr size_t largestScript = 16 * 1024 * 1024;

bool writeAll (int fd, const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    auto left = bytes.getSize();

    while (left > 0)
    {
        const auto written = write (fd, data, left);

        if (written < 0 && errno == EINTR)
            continue;

        // A write that takes nothing would be tried for ever.
        if (written <= 0)
            return false;

        data += written;
        left -= static_cast<size_t> (written);
    }

    return true;
}

/** Gives the new file the owner, group and permission bits of the file that it replaces. */
bool keepOwnerAndMode (int fd, const struct stat& replaced)
{
    // Only root may give a file to another user, anyone else at most a group of their own;
    // what cannot be set stays the exporter's, as in any file the exporter makes.
    if (fchown (fd, replaced.st_uid, replaced.st_gid) != 0)
        juce::ignoreUnused (fchown (fd, static_cast<uid_t> (-1), replaced.st_gid));

    // After the owner: a change of owner clears the set-user-ID bit.
    return fchmod (fd, replaced.st_mode & 07777) == 0;
}

/** Makes the file, which must not exist yet, with the bytes in it; when it is to replace a
    file, it takes that file's owner and mode before anything is written.
*/
bool writeNewFile (const juce::File& file, const juce::MemoryBlock& bytes, const struct stat* replaced)
{
    // A new script gets what any program gives a new file: read and write for all, less the
    // umask. One that replaces a file starts with no more than that file's bits, so that its
    // text is not open to more users while it is written. O_EXCL follows no link put there.
    const auto mode = replaced != nullptr ? (replaced->st_mode & 0777) : 0666;
    const Descriptor out (open (file.getFullPathName().toRawUTF8(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode));

    if (out.get() < 0 || (replaced != nullptr && ! keepOwnerAndMode (out.get(), *replaced)))
        return false;

    // A full disk may refuse the bytes only when they are flushed.
    return writeAll (out.get(), bytes) && fsync (out.get()) == 0;
}

/** Appends the bytes of the regular file that the path names; false for anything else
    and for a read that fails.
*/
bool readRegularFile (const char* path, juce::MemoryOutputStream& bytes)
{
    // Only a regular file holds a text that ends: opening a named pipe waits for a writer,
    // a device may give bytes without end, opening one may act on it, and a folder or a
    // socket holds no text. So nothing else is opened at all; stat follows the links.
    struct stat info {};

    if (stat (path, &info) != 0 || ! isRegularFile (info))
        return false;

    // Something else may take the file's place before it is opened: without blocking, a
    // named pipe does not wait for a writer, and the descriptor itself tells what was opened.
    const Descriptor file (open (path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));

    if (file.get() < 0 || fstat (file.get(), &info) != 0 || ! isRegularFile (info)
        || info.st_size > static_cast<off_t> (largestScript))
        return false;

    // O_NONBLOCK stays: a file on disk reads the same, and a read that would have to wait
    // for data (as a file of /proc can) fails rather than holding the window.
    char buffer[16384];

    for (;;)
    {
        const auto got = read (file.get(), buffer, sizeof (buffer));

        if (got > 0)
        {
            // A file may grow while it is read, and one of /proc may be larger than it says.
            if (bytes.getDataSize() + static_cast<size_t> (got) > largestScript
                || ! bytes.write (buffer, static_cast<size_t> (got)))
                return false;
        }
        else if (got == 0)
            return true;
        else if (errno != EINTR)
            return false;
    }
}

std::string folderOf (const std::string& path)
{
    return path.substr (0, path.rfind ('/'));
}

/** The path with its folder made canonical (every link and ".." in it resolved), or nothing
    when the folder does not exist or the last part names no file.
*/
std::optional<std::string> inCanonicalFolder (const std::string& path)
{
    const auto slash = path.rfind ('/');
    const auto name = path.substr (slash + 1);

    if (name.empty() || name == "." || name == "..")
        return std::nullopt;

    const auto folder = slash == 0 ? std::string ("/") : path.substr (0, slash);
    std::unique_ptr<char, decltype (&std::free)> canonical (realpath (folder.c_str(), nullptr), &std::free);

    if (canonical == nullptr)
        return std::nullopt;

    const std::string canonicalFolder (canonical.get());
    return (canonicalFolder == "/" ? std::string() : canonicalFolder) + "/" + name;
}

/** The file that writing to the path is meant to change: every symbolic link at its end
    followed, also to a file that does not exist yet, in its canonical folder. Nothing for a
    link loop, a chain longer than the kernel would follow, or a folder that does not exist.
*/
std::optional<juce::File> fileBehindLinks (const juce::File& file)
{
    // The kernel's own limit on links in one path (MAXSYMLINKS).
    constexpr int maxLinks = 40;
    auto path = file.getFullPathName().toStdString();

    for (int links = 0; links <= maxLinks; ++links)
    {
        struct stat info {};

        if (lstat (path.c_str(), &info) != 0 || ! S_ISLNK (info.st_mode))
        {
            const auto resolved = inCanonicalFolder (path);

            if (! resolved.has_value())
                return std::nullopt;

            return juce::File (juce::String::fromUTF8 (resolved->c_str()));
        }

        // A relative target counts from the link's own folder, as the kernel reads it; the path
        // is joined as text and left to the kernel, since JUCE would take ".." literally.
        char target[PATH_MAX];
        const auto length = readlink (path.c_str(), target, sizeof (target));

        if (length <= 0 || static_cast<size_t> (length) >= sizeof (target))
            return std::nullopt;

        const std::string text (target, static_cast<size_t> (length));
        path = text.front() == '/' ? text : folderOf (path) + "/" + text;
    }

    return std::nullopt;
}

/** Whether this process may write the file: the effective ids, those that open() checks. */
bool mayWrite (const juce::File& file)
{
    return faccessat (AT_FDCWD, file.getFullPathName().toRawUTF8(), W_OK, AT_EACCESS) == 0;
}
} // namespace

std::optional<juce::String> readScriptFile (const juce::File& file)
{
    juce::MemoryOutputStream bytes;

    if (! readRegularFile (file.getFullPathName().toRawUTF8(), bytes))
        return std::nullopt;

    // JUCE's own text decoding detects the byte-order marks and falls back to
    // Windows-1252 for bytes that are not UTF-8, which is what script files need.
    return bytes.toString();
}

bool writeScriptFile (const juce::File& file, const juce::String& script)
{
    // Through a symbolic link the file that it names is written, in that file's folder:
    // a rename into the link's own place would put a file of its own there instead.
    const auto target = fileBehindLinks (file);

    if (! target.has_value())
        return false;

    // Moving the written file into place would put it where a named pipe, a socket or a
    // device node stood, or delete an empty folder: only a regular file is replaced. When
    // it cannot be told what stands there, nothing is.
    const auto path = target->getFullPathName();
    struct stat existing {};
    const auto isNew = stat (path.toRawUTF8(), &existing) != 0;

    if (isNew ? errno != ENOENT : ! isRegularFile (existing))
        return false;

    // The rename asks only the folder's permission, so it would replace a file that the
    // user may not write.
    if (! isNew && ! mayWrite (*target))
        return false;

    juce::TemporaryFile temporary (*target, juce::TemporaryFile::useHiddenFile);
    return writeNewFile (temporary.getFile(), scriptBytes (script), isNew ? nullptr : &existing)
        && temporary.overwriteTargetFileWithTemporary();
}
