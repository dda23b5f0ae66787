// The host's X error handler, installed before main() starts, as a host's toolkit installs one.
//
// JUCE in a plug-in installs none, so Xlib's default handler ends the whole program on any
// error of the plug-in's connection. The test programs share one X server, and JUCE asks
// about windows of other programs, the one with the keyboard focus among them, which may go
// at any moment: an error about a window that is gone is passed over, as hosts do, also for
// the host's own looks at the plug-in's windows. Every other error still ends the program.
#include <X11/Xlib.h>

namespace
{
XErrorHandler xlibDefaultHandler = nullptr;

int passOverGoneWindows (Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow)
        return 0;

    return xlibDefaultHandler (display, error);
}

struct Installer
{
    Installer()     { xlibDefaultHandler = XSetErrorHandler (passOverGoneWindows); }
};

const Installer installer;
} // namespace
