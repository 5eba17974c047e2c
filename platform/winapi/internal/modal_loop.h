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

// Shows the modal thing through the desktop under a fresh token and runs the
// nested loop until the desktop answers it. On WM_QUIT the desktop is told
// to close it and nullopt is returned.
std::optional<KModalAnswer> KAskDesktop(const KPopupRequest& request);
std::optional<KModalAnswer> KAskDesktop(const KMessageBoxRequest& request);
std::optional<KModalAnswer> KAskDesktop(const KCommonDialogRequest& request);
// An opening is waited for the same way: its answer's code is a KOpenOutcome.
std::optional<KModalAnswer> KAskDesktop(const KOpenRequest& request);
