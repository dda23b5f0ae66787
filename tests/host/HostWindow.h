#pragma once

#include <cstdint>
#include <string>

/** A top-level X11 window of the host's own, the parent that a plug-in opens its editor in.

    All host windows share one connection to the X server, opened with the first; it stays
    open to the end of the program. Xlib stays inside the implementation: its macros clash
    with GoogleTest's and the interface headers' names.
*/
class HostWindow
{
public:
    /** Creates and maps the window; throws std::runtime_error without an X server. */
    HostWindow (int width, int height);
    ~HostWindow();

    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

    /** The X11 Window id, as effEditOpen takes it. */
    std::uintptr_t getId() const noexcept     { return window; }

    /** Lets the server catch up with the window's requests and drops its events. */
    static void sync();

    /** Presses the left mouse button at a point of this window, and does not release it: the
        press goes to the innermost window there (the plug-in's editor, once it has opened in
        this one) as the server would deliver it. Sent to that window alone, so that tests
        running at the same time under one X server do not disturb each other. */
    void pressLeftButton (int x, int y) const;

    /** Presses the left mouse button at a point of this window and releases it there: a
        click, sent as pressLeftButton sends the press. */
    void clickLeftButton (int x, int y) const;

    /** Whether a window is open inside this one, as the plug-in's editor is while open. */
    bool holdsAWindow() const;

    /** Whether this process shows a window of this title on its own, outside every host
        window: mapped, directly under the root (there is no window manager to reparent it),
        and marked with this process's id, as JUCE marks its windows. */
    static bool showsWindowTitled (const std::string& title);

private:
    void sendLeftButton (int type, int x, int y) const;

    std::uintptr_t window = 0;
};
