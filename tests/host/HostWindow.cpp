/*
 * Gives tests an X11 parent window for a plug-in editor, plus ways to inspect and poke at windows
 * on the shared X server. Every call goes through one process-wide display connection that opens
 * lazily on first use and stays open. The constructor maps the window and syncs, so the plug-in
 * can reparent into it right away. Clicks are built as synthetic button events: sendLeftButton
 * walks down to the innermost mapped window under the point and sends the event to that window
 * alone.
 */
#include "host/HostWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace
{
Display* hostDisplay()
{
    // The connection is opened once. If it fails, the static stays null and every later call
    // throws again instead of retrying.
    static Display* const display = XOpenDisplay (nullptr);

    if (display == nullptr)
        throw std::runtime_error ("no X server (run the tests under xvfb-run)");

    return display;
}

std::vector<Window> childrenOf (Display* display, Window window)
{
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned int numChildren = 0;

    // A failed query, such as for a window that has just gone, yields an empty list rather than an
    // error.
    if (XQueryTree (display, window, &root, &parent, &children, &numChildren) == 0)
        return {};

    std::vector<Window> result (children, children + numChildren);

    if (children != nullptr)
        XFree (children);

    return result;
}

/** The process id in a window's _NET_WM_PID; 0 when it has none. */
unsigned long processOf (Display* display, Window window)
{
    const auto pidAtom = XInternAtom (display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, bytesAfter = 0;
    unsigned char* data = nullptr;
    unsigned long pid = 0;

    // Xlib hands format-32 items back as longs, so a single unsigned long is read even on 64-bit
    // platforms.
    if (XGetWindowProperty (display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                            &bytesAfter, &data) == Success
        && data != nullptr)
    {
        if (format == 32 && items == 1)
            pid = *reinterpret_cast<unsigned long*> (data);

        XFree (data);
    }

    return pid;
}

std::string titleOf (Display* display, Window window)
{
    XTextProperty name {};

    if (XGetWMName (display, window, &name) == 0 || name.value == nullptr)
        return {};

    // The length comes from nitems, so the title is not cut short at an embedded zero byte.
    const std::string title (reinterpret_cast<const char*> (name.value), name.nitems);
    XFree (name.value);
    return title;
}

bool isMapped (Display* display, Window window)
{
    XWindowAttributes attributes {};
    // IsViewable also needs every ancestor to be mapped, so a mapped child of an unmapped parent
    // counts as not shown.
    return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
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
    // Discarding pending events here keeps stale events for this window out of later tests on the
    // same connection.
    XDestroyWindow (display, static_cast<Window> (window));
    XSync (display, True);
}

void HostWindow::sync()
{
    XSync (hostDisplay(), True);
}

void HostWindow::pressLeftButton (int x, int y) const
{
    sendLeftButton (ButtonPress, x, y);
}

void HostWindow::clickLeftButton (int x, int y) const
{
    sendLeftButton (ButtonPress, x, y);
    sendLeftButton (ButtonRelease, x, y);
}

bool HostWindow::holdsAWindow() const
{
    // Any child counts; there is no check for whose window it is.
    return ! childrenOf (hostDisplay(), static_cast<Window> (window)).empty();
}

bool HostWindow::showsWindowTitled (const std::string& title)
{
    auto* display = hostDisplay();
    const auto ourProcess = static_cast<unsigned long> (getpid());

    // A window that goes meanwhile answers nothing, and the host's error handler passes over it.
    for (const auto child : childrenOf (display, RootWindow (display, DefaultScreen (display))))
        if (processOf (display, child) == ourProcess && titleOf (display, child) == title && isMapped (display, child))
            return true;

    return false;
}

void HostWindow::sendLeftButton (int type, int x, int y) const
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
        // With the same source and destination, only the child comes back: the mapped subwindow
        // that contains the point, or None when there is none.
        XTranslateCoordinates (display, target, target, targetX, targetY, &childX, &childY, &child);

        if (child == None)
            break;

        Window grandchild = None;
        // For example, a child at (10, 20) inside the target turns the point (50, 50) into (40,
        // 30) in the child's coordinates.
        XTranslateCoordinates (display, target, child, targetX, targetY, &childX, &childY, &grandchild);
        target = child;
        targetX = childX;
        targetY = childY;
    }

    int rootX = 0, rootY = 0;
    Window unused = None;
    // The root coordinates fill x_root and y_root the way a real server event would carry them.
    XTranslateCoordinates (display, target, root, targetX, targetY, &rootX, &rootY, &unused);

    XEvent event {};
    event.xbutton.type = type;
    event.xbutton.display = display;
    event.xbutton.window = target;
    event.xbutton.root = root;
    event.xbutton.subwindow = None;
    event.xbutton.time = CurrentTime;
    event.xbutton.x = targetX;
    event.xbutton.y = targetY;
    event.xbutton.x_root = rootX;
    event.xbutton.y_root = rootY;
    // A release reports the button as held until then, as the server would.
    event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    event.xbutton.button = Button1;
    event.xbutton.same_screen = True;

    // With propagate off, the event reaches only clients that selected this button mask on the
    // target itself, not its ancestors.
    if (XSendEvent (display, target, False, type == ButtonRelease ? ButtonReleaseMask : ButtonPressMask, &event) == 0)
        throw std::runtime_error ("the X server refused the button event");

    // Unlike sync(), this does not discard queued events, so replies the test may still read are
    // kept.
    XSync (display, False);
}
