// The keyboard interface of dialogs, shared by the dialog manager and the
// controls: a dialog key that reaches a control directly (not through
// IsDialogMessageA) is handed to its dialog all the same.
#pragma once

#include "platform/winapi/types.h"

// Tab, Enter or Escape for the dialog that holds `from` (a control or the
// dialog itself). TRUE when the key was taken.
BOOL KHandleDialogKey(HWND from, WPARAM key);
