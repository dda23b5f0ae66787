#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

/** What must hold in the process while the file operation of a fault case runs. */
enum class FaultCondition
{
    none,
    noFilePermissions,  // as root, the operation runs with the rights of "nobody"
    diskTakesNoBytes    // every write into a file fails, as on a full disk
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
    explicit ScopedFaultCondition (FaultCondition);
    ~ScopedFaultCondition();

    /** False when this process cannot bring the condition about (then the case is skipped). */
    bool holds() const noexcept { return established; }

private:
    FaultCondition condition;
    bool established = false;
    struct SavedState;
    std::unique_ptr<SavedState> saved;
};

/** Files that cannot be read: missing, a folder, no read permission, a read error. */
std::vector<FileFault> unreadableFiles();

/** Places that cannot be written: a folder in the way, a missing folder, no permission,
    a full disk. Where a file stands at the target, it holds previousContent().
*/
std::vector<FileFault> unwritableFiles();

const char* previousContent();

/** Gives every file and folder below the folder its permissions back, so it can be deleted. */
void restorePermissions (const juce::File& folder);
