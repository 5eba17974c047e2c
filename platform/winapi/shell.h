// The notification area of the taskbar: icons keyed by (window, id), each
// with a tip, a picture and a callback message through which mouse actions on
// the icon reach its window (wParam the icon id, lParam the mouse message).
// When the taskbar is re-created the area is empty and every top-level window
// receives the registered "TaskbarCreated" message.
#pragma once

#include "platform/winapi/types.h"

#define NIM_ADD 0x00000000
#define NIM_MODIFY 0x00000001
#define NIM_DELETE 0x00000002

#define NIF_MESSAGE 0x00000001
#define NIF_ICON 0x00000002
#define NIF_TIP 0x00000004

// The first, 88-byte form of the record; cbSize is 88.
struct NOTIFYICONDATAA {
    DWORD cbSize = 0;
    HWND hWnd;
    UINT uID = 0;
    UINT uFlags = 0;
    UINT uCallbackMessage = 0;
    HICON hIcon;
    CHAR szTip[64] = {};
};
static_assert(sizeof(NOTIFYICONDATAA) == 88, "the notification record keeps its 88-byte layout");
using PNOTIFYICONDATAA = NOTIFYICONDATAA*;
using NOTIFYICONDATA = NOTIFYICONDATAA;
using PNOTIFYICONDATA = NOTIFYICONDATAA*;

// NIM_ADD fails for a key that is already there or when there is no
// notification area; NIM_MODIFY and NIM_DELETE fail for a missing key.
BOOL Shell_NotifyIconA(DWORD dwMessage, PNOTIFYICONDATAA lpData);
#define Shell_NotifyIcon Shell_NotifyIconA
