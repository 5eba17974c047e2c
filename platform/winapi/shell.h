// The notification area of the taskbar: icons keyed by (window, id), each
// with a tip, a picture and a callback message through which mouse actions on
// the icon reach its window (wParam the icon id, lParam the mouse message).
// When the taskbar is re-created the area is empty and every top-level window
// receives the registered "TaskbarCreated" message.
//
// Change notification: a window registers for changes to an item of the file
// system and is posted its message when one happens there.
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

// An item of the file system, named by a list of ids. Here the list holds one
// id whose bytes are the item's absolute path, ending in NUL; the list ends
// with an id of size 0. Program code only passes it on and frees it.
struct SHITEMID {
    USHORT cb = 0;
    BYTE abID[1] = {};
};
struct ITEMIDLIST {
    SHITEMID mkid;
};
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;

// The list for `pszPath`, relative paths taken from the current folder; NULL
// when there is no such path. A file that is not there yet still gets its list
// while its folder is, so that a watch can wait for it to appear. ILFree frees it.
PIDLIST_ABSOLUTE ILCreateFromPathA(LPCSTR pszPath);
#define ILCreateFromPath ILCreateFromPathA
void ILFree(LPITEMIDLIST pidl);

struct SHChangeNotifyEntry {
    PCIDLIST_ABSOLUTE pidl = nullptr;
    BOOL fRecursive = FALSE;
};

#define SHCNRF_InterruptLevel 0x0001
#define SHCNRF_ShellLevel 0x0002

#define SHCNE_RENAMEITEM 0x00000001L
#define SHCNE_CREATE 0x00000002L
#define SHCNE_DELETE 0x00000004L
#define SHCNE_MKDIR 0x00000008L
#define SHCNE_RMDIR 0x00000010L
#define SHCNE_ATTRIBUTES 0x00000800L
#define SHCNE_UPDATEDIR 0x00001000L
#define SHCNE_UPDATEITEM 0x00002000L
#define SHCNE_RENAMEFOLDER 0x00020000L
#define SHCNE_DISKEVENTS 0x0002381FL
#define SHCNE_ALLEVENTS 0x7FFFFFFFL

// Posts `wMsg` to `hwnd` when one of `fEvents` happens to the item of the one
// entry: to the item itself for a file, to what the folder holds for a folder
// (its own items only, whatever fRecursive says). The path is followed as the
// system follows it: each symbolic link on the way (in a folder of the path
// as well as at its end, up to the 40 the system follows) is watched as a
// name in its folder, and so is where it leads; a link pointed elsewhere, or
// the path turned into a folder, a link or nothing, is told as a change to
// the item, and from then on what the path leads to is watched. Changes that
// come close together are told once, within a second of the first, with the
// last event in lParam; wParam is 0, as no item lists are handed over, and
// fSources is not looked at. Returns the registration's id, or 0 (with the
// last error) when the item cannot be watched here: its folder is gone, or
// the system's limit of watches or of inotify instances is reached (each
// call tries again). A registration ends with its window.
ULONG SHChangeNotifyRegister(HWND hwnd, int fSources, LONG fEvents, UINT wMsg, int cEntries,
                             const SHChangeNotifyEntry* pshcne);
BOOL SHChangeNotifyDeregister(ULONG ulID);

// Opening documents. lpFile is a file or folder (a ~ or ~/ at its start is
// the home folder; a relative path is taken from lpDirectory, else from the
// current folder) or an address (a scheme, a colon and the rest: http:,
// mailto:, file:...). It is opened as the desktop's file manager opens it,
// with the application the person chose for it, by the desktop's own opener;
// the call waits in a nested loop (timers and posted messages go on) until
// the opener has handed it on. lpVerb is NULL or "open"; a document takes no
// lpParameters. The mask, nShow and the rest are not looked at.
//
// TRUE once it was handed to its application. FALSE with the last error:
//   ERROR_INVALID_PARAMETER  no file, parameters, or a verb but "open"
//   ERROR_FILE_NOT_FOUND     the file is not there
//   ERROR_PATH_NOT_FOUND     a folder on its way (the home folder for ~) is not there
//   ERROR_ACCESS_DENIED      a folder on its way may not be looked into
//   ERROR_DIRECTORY          lpDirectory is not a folder
//   ERROR_NO_ASSOCIATION     no application is set to open it
//   ERROR_DDE_FAIL           the opener or the application failed
//   ERROR_NOT_SUPPORTED      the desktop has no opener
//   ERROR_CANCELLED          the program is ending: nothing is waited for
struct SHELLEXECUTEINFOA {
    DWORD cbSize = 0;
    ULONG fMask = 0;
    HWND hwnd;
    LPCSTR lpVerb = nullptr;
    LPCSTR lpFile = nullptr;
    LPCSTR lpParameters = nullptr;
    LPCSTR lpDirectory = nullptr;
    int nShow = 0;
    HINSTANCE hInstApp;
    LPVOID lpIDList = nullptr;
    LPCSTR lpClass = nullptr;
    HKEY hkeyClass;
    DWORD dwHotKey = 0;
    HANDLE hIcon;
    HANDLE hProcess;
};
using LPSHELLEXECUTEINFOA = SHELLEXECUTEINFOA*;
using SHELLEXECUTEINFO = SHELLEXECUTEINFOA;

#define SEE_MASK_DEFAULT 0x00000000
#define SEE_MASK_NOASYNC 0x00000100
#define SEE_MASK_FLAG_NO_UI 0x00000400

BOOL ShellExecuteExA(SHELLEXECUTEINFOA* pExecInfo);
#define ShellExecuteEx ShellExecuteExA

// Folders of the person. CSIDL_PROFILE is the home folder: $HOME, or the
// account's folder where HOME is unset or not absolute. S_OK with the path
// in pszPath (MAX_PATH bytes), E_FAIL when there is none or it does not fit,
// E_INVALIDARG for another folder.
#define CSIDL_PROFILE 0x0028
#define SHGFP_TYPE_CURRENT 0
HRESULT SHGetFolderPathA(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPSTR pszPath);
#define SHGetFolderPath SHGetFolderPathA
