/*
 * Builds one soak instance by restoring a state that carries its script and opening the editor
 * once, and throws if that open fails. openEditor asks for the editor size first and refuses a
 * zero or negative size without calling effEditOpen.
 */
#include "SoakInstance.h"

#include <stdexcept>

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
