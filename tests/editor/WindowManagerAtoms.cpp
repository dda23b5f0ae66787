/*
 * Interns the window-manager atoms on the default X display during static initialisation, before
 * main() runs, and keeps that connection open until statics are destroyed;
 * windowManagerAtomsCreated reports whether the display opened.
 */
#include "WindowManagerAtoms.h"

// Kept apart: Xlib's macros clash with JUCE's and GoogleTest's names.
#include <X11/Xlib.h>

#include <initializer_list>

namespace
{
struct AtomCreator
{
    AtomCreator() : display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            return;

        // Passing False as only_if_exists makes XInternAtom create any missing atom; the returned
        // atom itself is not needed.
        for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                                  "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
                                  "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_SKIP_TASKBAR",
                                  "_NET_WM_ALLOWED_ACTIONS", "_MOTIF_WM_HINTS" })
            XInternAtom (display, name, False);

        // XSync waits until the server has handled every request, so the atoms exist before
        // anything else runs.
        XSync (display, False);
    }

    ~AtomCreator()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    Display* const display;
};

const AtomCreator atomCreator;
} // namespace

bool windowManagerAtomsCreated()
{
    return atomCreator.display != nullptr;
}
