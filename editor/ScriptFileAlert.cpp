/*
 * Shows a warning box about a script file over the window, without waiting for it.
 */
#include "editor/ScriptFileAlert.h"

void showScriptFileAlert (const juce::String& message, juce::Component& window)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "VEK Text Datei", message, {},
                                            &window);
}
