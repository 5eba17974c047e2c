// The notification area of the taskbar: icons keyed by (window, id), each
// with a tip, a picture and a callback message through which mouse actions on
// the icon reach its window (wParam the icon id, lParam the mouse message).
// When the taskbar is re-created the area is empty and every top-level window
// receives the registered "TaskbarCreated" message.
#pragma once

#include "platform/winapi/types.h"

#include <cstddef>

#define NIM_ADD 0x00000000
#define NIM_MODIFY 0x00000001
#define NIM_DELETE 0x00000002

#define NIF_MESSAGE 0x00000001
#define NIF_ICON 0x00000002
#define NIF_TIP 0x00000004
#define NIF_STATE 0x00000008
#define NIF_INFO 0x00000010

// The picture beside a balloon's title, in dwInfoFlags.
#define NIIF_NONE 0x00000000
#define NIIF_INFO 0x00000001
#define NIIF_WARNING 0x00000002
#define NIIF_ERROR 0x00000003
#define NIIF_USER 0x00000004
#define NIIF_ICON_MASK 0x0000000F
#define NIIF_NOSOUND 0x00000010

struct GUID {
    DWORD Data1 = 0;
    WORD Data2 = 0;
    WORD Data3 = 0;
    BYTE Data4[8] = {};
};

// The record in its latest form. cbSize says which form the caller filled
// in, and only those fields are read: the first form ends after the first 64
// bytes of szTip (NOTIFYICONDATAA_V1_SIZE, 88 bytes); the second brings the
// whole 128-byte tip and the balloon (szInfo, szInfoTitle, dwInfoFlags).
struct NOTIFYICONDATAA {
    DWORD cbSize = 0;
    HWND hWnd;
    UINT uID = 0;
    UINT uFlags = 0;
    UINT uCallbackMessage = 0;
    HICON hIcon;
    CHAR szTip[128] = {};
    DWORD dwState = 0;
    DWORD dwStateMask = 0;
    CHAR szInfo[256] = {};
    union {
        UINT uTimeout = 0; // how long the balloon stays, in milliseconds
        UINT uVersion;
    };
    CHAR szInfoTitle[64] = {};
    DWORD dwInfoFlags = 0;
    GUID guidItem;
    HICON hBalloonIcon;
};
#define NOTIFYICONDATAA_V1_SIZE 88
#define NOTIFYICONDATAA_V2_SIZE 488
#define NOTIFYICONDATAA_V3_SIZE 504
static_assert(offsetof(NOTIFYICONDATAA, szTip) + 64 == NOTIFYICONDATAA_V1_SIZE,
              "the notification record keeps its first, 88-byte layout");
static_assert(offsetof(NOTIFYICONDATAA, guidItem) == NOTIFYICONDATAA_V2_SIZE);
static_assert(offsetof(NOTIFYICONDATAA, hBalloonIcon) == NOTIFYICONDATAA_V3_SIZE);
static_assert(sizeof(NOTIFYICONDATAA) == 508);
using PNOTIFYICONDATAA = NOTIFYICONDATAA*;
using NOTIFYICONDATA = NOTIFYICONDATAA;
using PNOTIFYICONDATA = NOTIFYICONDATAA*;

// NIM_ADD fails for a key that is already there or when there is no
// notification area; NIM_MODIFY and NIM_DELETE fail for a missing key; a
// cbSize below NOTIFYICONDATAA_V1_SIZE fails them all. NIF_INFO with text in
// szInfo shows a balloon from the icon, in place of the one it shows; with
// an empty szInfo it takes the balloon away. The first form of the record has
// no balloon, so NIF_INFO is passed over in it.
BOOL Shell_NotifyIconA(DWORD dwMessage, PNOTIFYICONDATAA lpData);
#define Shell_NotifyIcon Shell_NotifyIconA
