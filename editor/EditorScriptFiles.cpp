/*
 * Loads and saves the script as a text file through a chooser that opens at the user's home
 * directory with a *.txt filter. Import and export take a report callback, which the chooser paths
 * bind to an alert shown over this editor. A failed read or write therefore ends in a message
 * naming the file, and the document stays unchanged.
 */
#include "editor/VEKEditor.h"

#include "editor/ScriptFileAlert.h"
#include "editor/ScriptFiles.h"

namespace
{
juce::FileChooser makeScriptChooser()
{
    return { "VEK Text Datei", juce::File::getSpecialLocation (juce::File::userHomeDirectory), "*.txt" };
}

juce::String problemMessage (const char* what, const juce::File& file)
{
    return juce::String::fromUTF8 (what) + "\n" + file.getFullPathName();
}

VEKEditor::FileProblemReport alertOver (juce::Component& window)
{
    // The lambda holds a reference to the window, so it must not outlive it; here it lives only
    // for one import or export call.
    return [&window] (const juce::String& message) { showScriptFileAlert (message, window); };
}
} // namespace

void VEKEditor::importScript (const juce::File& file, const FileProblemReport& report)
{
    // Without a text the script stays as it is: an unreadable file must not empty it.
    const auto text = readScriptFile (file);

    if (! text.has_value())
    {
        // The message is German text followed by the full path on its own line.
        report (problemMessage ("Die Datei konnte nicht gelesen werden:", file));
        return;
    }

    document.replaceAllContent (*text);
    updateSequence();
}

void VEKEditor::exportScript (const juce::File& file, const FileProblemReport& report) const
{
    if (! writeScriptFile (file, document.getAllContent()))
        report (problemMessage ("Die Datei konnte nicht geschrieben werden:", file));
}

void VEKEditor::chooseFileAndImport()
{
    auto chooser = makeScriptChooser();

    // A cancelled dialog returns false, and nothing is imported.
    if (chooser.showDialog (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, nullptr))
        importScript (chooser.getResult(), alertOver (*this));
}

void VEKEditor::chooseFileAndExport()
{
    auto chooser = makeScriptChooser();

    if (chooser.showDialog (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                | juce::FileBrowserComponent::warnAboutOverwriting, nullptr))
        exportScript (chooser.getResult(), alertOver (*this));
}
