#include "SoakInstance.h"

#include <stdexcept>

Chunk stateWithScript (const PluginLibrary& library, const std::string& script, int markerDurationIndex)
{
    auto text = stateText (HostedPlugin (library).getChunk());
    const std::string root = "<VEK";

    if (text.rfind (root, 0) != 0)
        throw std::runtime_error ("unexpected state: " + text);

    text.insert (root.size(), " vek_script=\"" + escapeAttribute (script) + "\""
                              " vek_marker_duration=\"" + std::to_string (markerDurationIndex) + "\"");
    return makeStateBlock (text);
}

SoakInstance::SoakInstance (const PluginLibrary& library, const std::string& scriptText, int markerDurationIndex)
    : script (scriptText),
      plugin (library, 44100.0, 4096)
{
    plugin.setChunk (stateWithScript (library, script, markerDurationIndex));

    if (! openEditor())
        throw std::runtime_error ("the editor did not open");
}

bool SoakInstance::openEditor()
{
    // A host asks for the size first, to make its window fit.
    const auto size = plugin.getEditorSize();

    if (size.width <= 0 || size.height <= 0)
        return false;

    const auto opened = plugin.openEditor (window.getId());
    HostWindow::sync();
    return opened;
}
