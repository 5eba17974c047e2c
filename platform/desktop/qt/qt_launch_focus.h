// What a program started from here is handed so that its first window may
// take the focus, as the person's choice in the menu asks: on X11 a startup
// id in DESKTOP_STARTUP_ID (the startup-notification protocol's), announced
// to the window manager; on Wayland nothing (an activation token needs the
// serial of the person's input, which this version of Qt does not let out).
#pragma once

#include "platform/desktop/desktop.h"

#include <string>

class KQtLaunchFocus {
public:
    // Adds what the display offers to `request`'s environment; returns the
    // startup id handed over, empty when there is none.
    std::string Hand(KProcessRequest& request);
    // The program that `startupId` was handed to never started, or came to
    // nothing: the window manager stops waiting for it.
    void Failed(const std::string& startupId);

private:
    unsigned m_launches = 0;
    int m_screen = 0; // of the display's screen the ids were announced on
};
