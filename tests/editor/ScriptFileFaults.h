#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

/** What must hold in the process while the file operation of a fault case runs. */
enum class FaultCondition
{
    none,
    noFilePermissions,  // as root, the operation runs with the rights of "nobody"
    diskTakesNoBytes,   // every write into a file fails, as on a full disk
    deviceNodeMade      // the fault's file is a device node, which only a privileged process can make
};

/** One way for reading or writing a script file to fail, made inside a scratch folder. */
struct FileFault
{
    friend void PrintTo (const FileFault& f, std::ostream* os) { *os << f.description; }

    const char* description;
    std::function<juce::File (const juce::File& folder)> prepare;   // returns the file to use
    FaultCondition condition = FaultCondition::none;
};

/** Holds the fault's condition for its lifetime. */
class ScopedFaultCondition
{
public:
    /** The file is the one that the fault's preparation returned. */
    ScopedFaultCondition (FaultCondition, const juce::File& faultFile);
    ~ScopedFaultCondition();

    /** False when this process cannot bring the condition about (then the case is skipped). */
    bool holds() const noexcept { return established; }

private:
    FaultCondition condition;
    bool established = false;
    struct SavedState;
    std::unique_ptr<SavedState> saved;
};

/** Ends the test process with a message when it is not destroyed within the bound, so an
    operation that hangs (in open() on a named pipe, reading a device without end) fails its
    test clearly instead of holding the test run for ever.
*/
class HangWatchdog
{
public:
    explicit HangWatchdog (std::string what, std::chrono::seconds bound = std::chrono::seconds (10));
    ~HangWatchdog();

private:
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread watcher;
};

/** Files that cannot be read: missing, a folder, no read permission, a read error, larger
    than largestScriptFile, and everything that is not a regular file (named pipe, device,
    socket), also behind links.
*/
std::vector<FileFault> unreadableFiles();

/** Places that cannot be written: a folder in the way, a missing folder, no permission
    for the folder or the file, a full disk, links that lead nowhere writable, and everything
    that is not a regular file (named pipe, device, socket), also behind links. Where a
    regular file stands at the target, it holds previousContent().
*/
std::vector<FileFault> unwritableFiles();

const char* previousContent();

/** The type bits of what stands at the file, links followed (S_IFREG, S_IFIFO, ...); 0 for nothing. */
mode_t fileType (const juce::File&);

/** The largest script file that is read: far above any script, far below what breaks JUCE. */
constexpr juce::int64 largestScriptFile = 16 * 1024 * 1024;

/** Makes a file of the size that begins with the text "uh a" and holds zero bytes after it,
    sparse, so that even gigabytes take no disk.
*/
juce::File sparseFile (const juce::File& file, juce::int64 size);

/** Makes a symbolic link at the link's place with exactly this text as its target. */
juce::File symbolicLink (const juce::File& link, const char* target);

/** Deletes the scratch folder and everything in it, whatever permissions the faults left.
    Links are removed, never followed; sockets go too (JUCE takes a socket for a folder,
    so its own deleteRecursively leaves them behind).
*/
void deleteScratchFolder (const juce::File& folder);
