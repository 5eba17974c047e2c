// Reading built menus back through the platform's menu calls, one line per
// entry, submenus indented by two spaces:
//   "-"                   a separator
//   "48000 Fonts [green]" a command entry: id, text, ball picture if any
//   "popup Dialogs"       a popup entry, its submenu's entries below it
// A greyed or disabled entry ends in " grayed"; a picture that differs
// between the unchecked and the checked state ends in " [checked differs]".
#pragma once

#include "platform/desktop/headless/headless_desktop.h"
#include "platform/winapi.h"

#include <string>
#include <vector>

// The pictures are read from the snapshot the desktop is shown when the menu
// is tracked (dismissed at once) with `owner` as its owner window.
std::vector<std::string> DumpMenu(HMENU hMenu, HWND owner, KHeadlessDesktop& desktop);

// "red", "green", "yellow" by the ball's main colour; "unknown" otherwise.
std::string BallColour(HBITMAP hBitmap);
