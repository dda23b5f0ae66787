#include "ScriptFileFaults.h"

#include <ftw.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr uid_t nobody = 65534;

juce::File fileWith (const juce::File& f, const char* content)
{
    f.getParentDirectory().createDirectory();
    f.replaceWithText (content);
    return f;
}

juce::File withMode (const juce::File& f, mode_t mode)
{
    chmod (f.getFullPathName().toRawUTF8(), mode);
    return f;
}

juce::File namedPipe (const juce::File& f)
{
    mkfifo (f.getFullPathName().toRawUTF8(), 0644);
    return f;
}

// The socket file stays when the socket is closed; opening it fails at once.
juce::File socketFile (const juce::File& f)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy (address.sun_path, f.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
    const auto s = socket (AF_UNIX, SOCK_STREAM, 0);

    if (s >= 0)
    {
        bind (s, reinterpret_cast<const sockaddr*> (&address), sizeof (address));
        close (s);
    }

    return f;
}

// A device node of the test's own, which only a privileged process may make (elsewhere the
// case is skipped). Its numbers are harmless should anything open it: a character device
// with the numbers of /dev/null, and a block device with numbers that no driver takes.
juce::File deviceNode (const juce::File& f, mode_t type)
{
    const auto device = type == S_IFCHR ? makedev (1, 3) : makedev (0, 0);
    mknod (f.getFullPathName().toRawUTF8(), type | 0666, device);
    return f;
}

// Two links that name each other: following them never ends at a file.
juce::File linkLoop (const juce::File& folder)
{
    symbolicLink (folder.getChildFile ("other.txt"), "link.txt");
    return symbolicLink (folder.getChildFile ("link.txt"), "other.txt");
}

// A folder that "nobody" may write into, so only the file's own mode can stop the write.
juce::File openFolder (const juce::File& folder)
{
    const auto open = folder.getChildFile ("open");
    open.createDirectory();
    return withMode (open, 0777);
}

/** What is not a regular file, at the path itself or behind links: never read, never replaced. */
std::vector<FileFault> nonRegularFiles()
{
    return {
        // Opened with no one at its other end, a pipe waits in open() for ever.
        { "a named pipe", [] (const juce::File& folder) { return namedPipe (folder.getChildFile ("pipe.txt")); } },
        { "a socket", [] (const juce::File& folder) { return socketFile (folder.getChildFile ("socket.txt")); } },
        { "a character device", [] (const juce::File& folder) { return deviceNode (folder.getChildFile ("device.txt"), S_IFCHR); },
          FaultCondition::deviceNodeMade },
        { "a block device", [] (const juce::File& folder) { return deviceNode (folder.getChildFile ("device.txt"), S_IFBLK); },
          FaultCondition::deviceNodeMade },
        { "a link to a named pipe", [] (const juce::File& folder)
          {
              namedPipe (folder.getChildFile ("pipe"));
              return symbolicLink (folder.getChildFile ("link.txt"), "pipe");
          } },
        { "a link chain to a named pipe", [] (const juce::File& folder)
          {
              namedPipe (folder.getChildFile ("pipe"));
              symbolicLink (folder.getChildFile ("second"), "pipe");
              return symbolicLink (folder.getChildFile ("link.txt"), "second");
          } },
        { "a link to a socket", [] (const juce::File& folder)
          {
              socketFile (folder.getChildFile ("socket"));
              return symbolicLink (folder.getChildFile ("link.txt"), "socket");
          } },
        { "a link to a character device", [] (const juce::File& folder)
          {
              deviceNode (folder.getChildFile ("device"), S_IFCHR);
              return symbolicLink (folder.getChildFile ("link.txt"), "device");
          },
          FaultCondition::deviceNodeMade },
    };
}

std::vector<FileFault> together (std::vector<FileFault> faults, const std::vector<FileFault>& more)
{
    faults.insert (faults.end(), more.begin(), more.end());
    return faults;
}
} // namespace

mode_t fileType (const juce::File& f)
{
    struct stat info {};
    return stat (f.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

HangWatchdog::HangWatchdog (std::string what, std::chrono::seconds bound)
    : watcher ([this, what = std::move (what), bound]
               {
                   std::unique_lock<std::mutex> lock (mutex);

                   if (finished.wait_for (lock, bound, [this] { return done; }))
                       return;

                   // The hanging call cannot be interrupted, so the test process ends here.
                   std::fprintf (stderr, "\nFAILED: %s did not return within %lld s\n", what.c_str(),
                                 static_cast<long long> (bound.count()));
                   std::fflush (nullptr);
                   std::_Exit (EXIT_FAILURE);
               })
{
}

HangWatchdog::~HangWatchdog()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        done = true;
    }

    finished.notify_one();
    watcher.join();
}

juce::File sparseFile (const juce::File& f, juce::int64 size)
{
    fileWith (f, "uh a");
    truncate (f.getFullPathName().toRawUTF8(), static_cast<off_t> (size));
    return f;
}

juce::File symbolicLink (const juce::File& link, const char* target)
{
    link.getParentDirectory().createDirectory();
    symlink (target, link.getFullPathName().toRawUTF8());
    return link;
}

struct ScopedFaultCondition::SavedState
{
    rlimit fileSizeLimit {};
    void (*xfszHandler) (int) = SIG_DFL;
    bool droppedRoot = false;
};

ScopedFaultCondition::ScopedFaultCondition (FaultCondition c, const juce::File& faultFile)
    : condition (c), saved (std::make_unique<SavedState>())
{
    switch (condition)
    {
        case FaultCondition::none:
            established = true;
            break;

        case FaultCondition::noFilePermissions:
            // Root reads and writes through any permission bits; "nobody" does not.
            saved->droppedRoot = geteuid() == 0 && seteuid (nobody) == 0;
            established = geteuid() != 0;
            break;

        case FaultCondition::diskTakesNoBytes:
            // A write beyond the size limit fails as a write to a full disk does (with
            // EFBIG instead of ENOSPC), without raising SIGXFSZ while it is ignored.
            if (getrlimit (RLIMIT_FSIZE, &saved->fileSizeLimit) == 0)
            {
                saved->xfszHandler = std::signal (SIGXFSZ, SIG_IGN);
                auto limit = saved->fileSizeLimit;
                limit.rlim_cur = 0;
                established = setrlimit (RLIMIT_FSIZE, &limit) == 0;
            }
            break;

        case FaultCondition::deviceNodeMade:
            established = fileType (faultFile) == S_IFCHR || fileType (faultFile) == S_IFBLK;
            break;
    }
}

ScopedFaultCondition::~ScopedFaultCondition()
{
    if (saved->droppedRoot)
        seteuid (0);

    if (condition == FaultCondition::diskTakesNoBytes && established)
    {
        setrlimit (RLIMIT_FSIZE, &saved->fileSizeLimit);
        std::signal (SIGXFSZ, saved->xfszHandler);
    }
}

const char* previousContent()
{
    return "the previous script";
}

std::vector<FileFault> unreadableFiles()
{
    return together ({
        { "missing", [] (const juce::File& folder) { return folder.getChildFile ("missing.txt"); } },
        { "a folder", [] (const juce::File& folder)
          {
              const auto f = folder.getChildFile ("folder.txt");
              f.createDirectory();
              return f;
          } },
        { "no read permission", [] (const juce::File& folder)
          {
              return withMode (fileWith (folder.getChildFile ("locked.txt"), "uh"), 0);
          },
          FaultCondition::noFilePermissions },
        // The kernel answers a read at address 0 of the process's memory with EIO.
        { "a read error", [] (const juce::File&) { return juce::File ("/proc/self/mem"); } },
        { "a link to a folder", [] (const juce::File& folder)
          {
              folder.getChildFile ("folder").createDirectory();
              return symbolicLink (folder.getChildFile ("link.txt"), "folder");
          } },
        { "a dangling link", [] (const juce::File& folder)
          {
              return symbolicLink (folder.getChildFile ("link.txt"), "missing.txt");
          } },
        { "a link loop", linkLoop },
        { "one byte larger than a script may be", [] (const juce::File& folder)
          {
              return sparseFile (folder.getChildFile ("large.txt"), largestScriptFile + 1);
          } },
        // JUCE takes the size of a text as an int: from 2 GiB on it gives the empty text,
        // from 4 GiB on a fragment of it.
        { "3 GiB", [] (const juce::File& folder)
          {
              return sparseFile (folder.getChildFile ("large.txt"), juce::int64 (3) << 30);
          } },
        { "a few bytes above 4 GiB", [] (const juce::File& folder)
          {
              return sparseFile (folder.getChildFile ("large.txt"), (juce::int64 (4) << 30) + 5);
          } },
    }, nonRegularFiles());
}

std::vector<FileFault> unwritableFiles()
{
    return together ({
        // JUCE alone would delete an empty folder here and put the file in its place.
        { "an empty folder in the way", [] (const juce::File& folder)
          {
              const auto f = folder.getChildFile ("script.txt");
              f.createDirectory();
              return f;
          } },
        { "a folder in the way", [] (const juce::File& folder)
          {
              const auto f = folder.getChildFile ("script.txt");
              fileWith (f.getChildFile ("inside.txt"), previousContent());
              return f;
          } },
        { "missing folder", [] (const juce::File& folder) { return folder.getChildFile ("gone").getChildFile ("script.txt"); } },
        // The file itself may be written: the rename into the folder is what fails.
        { "no write permission in the folder", [] (const juce::File& folder)
          {
              const auto locked = folder.getChildFile ("locked");
              const auto f = withMode (fileWith (locked.getChildFile ("script.txt"), previousContent()), 0666);
              withMode (locked, 0555);
              return f;
          },
          FaultCondition::noFilePermissions },
        // The rename needs only the folder's permission; alone it would replace the file.
        { "a read-only file", [] (const juce::File& folder)
          {
              return withMode (fileWith (openFolder (folder).getChildFile ("script.txt"), previousContent()), 0444);
          },
          FaultCondition::noFilePermissions },
        { "a link to a read-only file", [] (const juce::File& folder)
          {
              const auto open = openFolder (folder);
              withMode (fileWith (open.getChildFile ("script.txt"), previousContent()), 0444);
              return symbolicLink (open.getChildFile ("link.txt"), "script.txt");
          },
          FaultCondition::noFilePermissions },
        { "a link to a folder", [] (const juce::File& folder)
          {
              fileWith (folder.getChildFile ("folder").getChildFile ("inside.txt"), previousContent());
              return symbolicLink (folder.getChildFile ("link.txt"), "folder");
          } },
        { "a dangling link into a missing folder", [] (const juce::File& folder)
          {
              return symbolicLink (folder.getChildFile ("link.txt"), "gone/script.txt");
          } },
        { "a link loop", linkLoop },
        { "full disk, over an existing file", [] (const juce::File& folder)
          {
              return fileWith (folder.getChildFile ("script.txt"), previousContent());
          },
          FaultCondition::diskTakesNoBytes },
        { "full disk, a new file", [] (const juce::File& folder) { return folder.getChildFile ("new.txt"); },
          FaultCondition::diskTakesNoBytes },
    }, nonRegularFiles());
}

void deleteScratchFolder (const juce::File& folder)
{
    // Every folder and file its permissions back first, for a process that is not root.
    // Links are left alone: changing a link's mode would change the file it names.
    withMode (folder, 0755);

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories,
                                                            juce::File::FollowSymlinks::no))
        if (! entry.getFile().isSymbolicLink())
            withMode (entry.getFile(), entry.isDirectory() ? 0755 : 0644);

    // Depth first and physical: a folder is emptied before it goes, and no link is followed.
    nftw (folder.getFullPathName().toRawUTF8(),
          [] (const char* path, const struct stat*, int type, FTW*)
          {
              if (type == FTW_DP)
                  rmdir (path);
              else
                  unlink (path);

              return 0;
          },
          16, FTW_DEPTH | FTW_PHYS);
}
