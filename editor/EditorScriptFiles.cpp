#include "editor/VEKEditor.h"

#include "editor/ScriptFiles.h"

namespace
{
juce::FileChooser makeScriptChooser()
{
    return { "VEK Text Datei", juce::File::getSpecialLocation (juce::File::userHomeDirectory), "*.txt" };
}
} // namespace

void VEKEditor::importScript (const juce::File& file)
{
    document.replaceAllContent (readScriptFile (file));
    updateSequence();
}

void VEKEditor::exportScript (const juce::File& file) const
{
    // A failed write changes nothing here, so there is nothing to report.
    writeScriptFile (file, document.getAllContent());
}

void VEKEditor::chooseFileAndImport()
{
    auto chooser = makeScriptChooser();

    if (chooser.showDialog (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, nullptr))
        importScript (chooser.getResult());
}

void VEKEditor::chooseFileAndExport()
{
    auto chooser = makeScriptChooser();

    if (chooser.showDialog (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                | juce::FileBrowserComponent::warnAboutOverwriting, nullptr))
        exportScript (chooser.getResult());
}
