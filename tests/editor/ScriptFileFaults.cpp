#include "ScriptFileFaults.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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
} // namespace

struct ScopedFaultCondition::SavedState
{
    rlimit fileSizeLimit {};
    void (*xfszHandler) (int) = SIG_DFL;
    bool droppedRoot = false;
};

ScopedFaultCondition::ScopedFaultCondition (FaultCondition c)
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
    return {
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
    };
}

std::vector<FileFault> unwritableFiles()
{
    return {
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
        { "no write permission in the folder", [] (const juce::File& folder)
          {
              const auto locked = folder.getChildFile ("locked");
              const auto f = fileWith (locked.getChildFile ("script.txt"), previousContent());
              withMode (locked, 0555);
              return f;
          },
          FaultCondition::noFilePermissions },
        { "full disk, over an existing file", [] (const juce::File& folder)
          {
              return fileWith (folder.getChildFile ("script.txt"), previousContent());
          },
          FaultCondition::diskTakesNoBytes },
        { "full disk, a new file", [] (const juce::File& folder) { return folder.getChildFile ("new.txt"); },
          FaultCondition::diskTakesNoBytes },
    };
}

void restorePermissions (const juce::File& folder)
{
    withMode (folder, 0755);

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        withMode (entry.getFile(), entry.isDirectory() ? 0755 : 0644);
}
