// The platform's nested loops, for everything modal: dialogs, message boxes,
// popup tracking, common dialogs. They pump the same queue as the program's
// own loop, so timers and posted messages keep being handled meanwhile.
#pragma once

#include "platform/desktop/desktop.h"
#include "platform/winapi/modal_state.h"
#include "platform/winapi/types.h"

#include <functional>
#include <optional>

// Retrieves, translates and dispatches messages until done() holds (checked
// before each wait) or WM_QUIT arrives. Returns true when done() ended it;
// false on WM_QUIT, which is posted again so that the outer loop ends too.
// `filter`, when given, sees each message first; true means it was handled
// (as IsDialogMessage does) and it is neither translated nor dispatched.
bool KRunModalLoop(const std::function<bool()>& done,
                   const std::function<bool(MSG&)>& filter = nullptr);

// A fresh token for a modal thing about to be shown through the desktop.
KDesktopToken KNewDesktopToken();

// Runs the nested loop until the desktop answers `token`. On WM_QUIT the
// desktop is told to close the modal thing and nullopt is returned.
std::optional<KModalAnswer> KAwaitAnswer(KDesktopToken token);
