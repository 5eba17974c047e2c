// What the user-interface parts of the platform share among themselves:
// the window records, and the hooks by which destroying a window reaches the
// queue, the timers and the notification area. Not for program code.
#pragma once

#include "platform/desktop/desktop.h"
#include "platform/winapi/types.h"

#include <string>
#include <vector>

struct KWindow {
    ATOM classAtom = 0;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string text;
    UINT_PTR id = 0;            // control id of a child window
    HMENU menu;                 // menu bar of a top-level window
    HWND parent;                // for child windows
    HWND owner;                 // for top-level windows
    std::vector<HWND> children; // in creation order
    HINSTANCE instance;
    LONG_PTR userData = 0;
    std::vector<unsigned char> extra;
    RECT rect;
    bool destroying = false;
};

KWindow* KFindWindow(HWND hwnd);
// Top-level windows in creation order.
std::vector<HWND> KTopLevelWindows();
// The atom of a name (case-insensitive), made on first use; 0 when the table is full.
ATOM KAtomFor(const char* name);

// Called while a window is being destroyed.
void KForgetWindowTimers(HWND hwnd);
void KForgetWindowMessages(HWND hwnd);
void KForgetWindowIcons(HWND hwnd);
void KDestroyWindowMenu(HMENU menu);
// Gives the system back the memory that large menus destroyed since the last
// call left in the heap; the thread calls it before it waits for a message.
void KReleaseDestroyedMenuMemory();

// The notification area's side of desktop input.
void KNotifyIconMouse(HWND hwnd, UINT id, UINT mouseMessage);
void KNotifyTaskbarRecreated();

// How many menus are alive: what a test counts to show that none leak.
std::size_t KLiveMenuCount();

// Earliest deadline of any timer, kForever when there is none.
KTime KNextTimerDeadline();

// Brings the platform's user-interface state back to a fresh start, without
// sending any message: windows, menus, timers, queue, input, icons, focus.
void KResetUserState();
void KResetWindows();
void KResetMenus();
void KResetQueue();
void KResetIcons();
// Every change registration goes, and its watch with it.
void KResetChanges();
// ... and the inotify instance too, as before its first need.
void KForgetChangeInstance();
void KForgetWindowChanges(HWND hwnd);
