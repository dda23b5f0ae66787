#pragma once

/** A bare X server (Xvfb without a window manager) lacks the atoms that a window manager
    creates, and JUCE only looks those up, once, when it first talks to the server. This
    test program creates them before main() starts and keeps its connection open, so the
    server does not reset and forget them. True when that succeeded.
*/
bool windowManagerAtomsCreated();
