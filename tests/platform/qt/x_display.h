// An X server of a test's own (Xvfb, on a display it picks itself) for the
// Qt desktop's cases that read what X clients read: a window manager's
// hints, the root window's messages.
#pragma once

#include <string>

// Starts the server and names it in DISPLAY, with Qt's xcb platform asked
// for; false when none can be started. The server ends with the process,
// or at StopXDisplay.
bool StartXDisplay();
void StopXDisplay();
