#include "host/HostWindow.h"

#include <X11/Xlib.h>

#include <stdexcept>

namespace
{
Display* hostDisplay()
{
    static Display* const display = XOpenDisplay (nullptr);

    if (display == nullptr)
        throw std::runtime_error ("no X server (run the tests under xvfb-run)");

    return display;
}
} // namespace

HostWindow::HostWindow (int width, int height)
{
    auto* display = hostDisplay();
    const auto screen = DefaultScreen (display);
    const auto created = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0,
                                              static_cast<unsigned int> (width), static_cast<unsigned int> (height),
                                              0, BlackPixel (display, screen), BlackPixel (display, screen));
    XMapWindow (display, created);
    window = created;

    // The plug-in reparents its editor into this window over its own connection.
    sync();
}

HostWindow::~HostWindow()
{
    auto* display = hostDisplay();
    XDestroyWindow (display, static_cast<Window> (window));
    XSync (display, True);
}

void HostWindow::sync()
{
    XSync (hostDisplay(), True);
}
