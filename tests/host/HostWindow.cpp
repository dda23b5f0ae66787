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

void HostWindow::pressLeftButton (int x, int y) const
{
    auto* display = hostDisplay();
    const auto root = RootWindow (display, DefaultScreen (display));
    auto target = static_cast<Window> (window);
    int targetX = x, targetY = y;

    // Down to the innermost window under the point, with the point in its coordinates.
    for (;;)
    {
        Window child = None;
        int childX = 0, childY = 0;
        XTranslateCoordinates (display, target, target, targetX, targetY, &childX, &childY, &child);

        if (child == None)
            break;

        Window grandchild = None;
        XTranslateCoordinates (display, target, child, targetX, targetY, &childX, &childY, &grandchild);
        target = child;
        targetX = childX;
        targetY = childY;
    }

    int rootX = 0, rootY = 0;
    Window unused = None;
    XTranslateCoordinates (display, target, root, targetX, targetY, &rootX, &rootY, &unused);

    XEvent event {};
    event.xbutton.type = ButtonPress;
    event.xbutton.display = display;
    event.xbutton.window = target;
    event.xbutton.root = root;
    event.xbutton.subwindow = None;
    event.xbutton.time = CurrentTime;
    event.xbutton.x = targetX;
    event.xbutton.y = targetY;
    event.xbutton.x_root = rootX;
    event.xbutton.y_root = rootY;
    event.xbutton.state = 0;
    event.xbutton.button = Button1;
    event.xbutton.same_screen = True;

    if (XSendEvent (display, target, False, ButtonPressMask, &event) == 0)
        throw std::runtime_error ("the X server refused the button press");

    XSync (display, False);
}
