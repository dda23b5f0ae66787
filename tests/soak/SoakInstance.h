#pragma once

#include "host/HostWindow.h"
#include "SoundingNotes.h"
#include "host/HostTestSupport.h"

#include <deque>
#include <mutex>
#include <string>

/** One plug-in instance of the soak and what the host keeps about it.

    Created on the host's GUI thread: the constructor restores a state with the instance's
    script and opens the editor once, which compiles it (nothing else does).
*/
struct SoakInstance
{
    SoakInstance (const PluginLibrary& library, const std::string& script, int markerDurationIndex);

    /** effEditOpen into the instance's window; the editor's messages then wait for idle(). */
    bool openEditor();

    const std::string script;
    HostedPlugin plugin;
    HostWindow window { 720, 764 };

    // The audio thread's.
    SoundingNotes sequenceNotes { 1 };

    // Held by the GUI thread while a save and restore must see no parameter move, so the
    // thread that moves parameters leaves the instance alone meanwhile.
    std::mutex parameterGate;

    // The GUI thread's: states saved earlier, for restores of older states.
    std::deque<Chunk> savedStates;
};
