#include "host/FileDialogStandIn.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace
{
namespace fs = std::filesystem;

/** A temporary folder that holds the stand-in dialog program, removed at the end of the program. */
class StandInFolder
{
public:
    StandInFolder()
    {
        auto pattern = (fs::temp_directory_path() / "vek-file-dialog-XXXXXX").string();

        if (mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("no temporary folder for the file dialog");

        folder = pattern;
        writeProgram();

        const auto* path = std::getenv ("PATH");
        setenv ("PATH", (folder.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(), 1);

        // In a KDE session JUCE would prefer kdialog, if it is installed.
        unsetenv ("KDE_FULL_SESSION");
    }

    ~StandInFolder()
    {
        std::error_code ignored;
        fs::remove_all (folder, ignored);
    }

    StandInFolder (const StandInFolder&) = delete;
    StandInFolder& operator= (const StandInFolder&) = delete;

private:
    void writeProgram() const
    {
        const auto program = folder / "zenity";

        {
            std::ofstream out (program);
            out << "#!/bin/sh\nprintf '%s\\n' '" << (folder / "missing.txt").string() << "'\n";

            if (! out)
                throw std::runtime_error ("the file dialog's stand-in could not be written");
        }

        fs::permissions (program, fs::perms::owner_all);
    }

    fs::path folder;
};
} // namespace

void makeFileDialogsChooseAMissingFile()
{
    static const StandInFolder standIn;
}
