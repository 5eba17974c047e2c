// What a window manager reads of one of the program's X windows (with
// xprop): the window it stands over, its kind, its class and its icon.
#pragma once

#include "x_session.h"

#include <string>

// Empty when the window is one of Kestro's boxes or dialogs as a window
// manager should see it: a dialog that stands over no window (none of the
// program's is on the screen under it), of the program's class, with the
// program's icon at 16 and 32 pixels; else what is wrong, with xprop's lines.
std::string NotAKestroDialog(const XSession& session, const std::string& window);
