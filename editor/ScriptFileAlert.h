#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Tells the user that a script file could not be read or written: a warning box
    titled like the file dialogs, placed over the window, that does not wait for
    the user to dismiss it.
*/
void showScriptFileAlert (const juce::String& message, juce::Component& window);
