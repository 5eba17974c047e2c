// What the window files share among themselves: the table of windows with
// the tree's roots, where the focus is and which window is active, and the
// registered classes. Not for program code, nor for the rest of the platform,
// which reaches a window through kuser.h.
#pragma once

#include "platform/winapi/internal/handle_table.h"
#include "platform/winapi/internal/kuser.h"
#include "platform/winapi/user.h"

#include <cstddef>
#include <string>
#include <vector>

namespace kwindow {

constexpr unsigned kWindowKind = 1;

struct KWindowClass {
    std::string name;
    ATOM atom = 0;
    WNDCLASSA wc;
};

struct KUserWindows {
    KHandleTable<HWND, KWindow> table{kWindowKind};
    std::vector<HWND> topLevel;
    HWND focus;
    // While the window losing the focus hears of it: the window it goes to.
    HWND focusComing;
    HWND active;
};

// The windows and the tree's roots (window_tree.cpp).
KUserWindows& Windows();
// The window of a handle; null, with ERROR_INVALID_WINDOW_HANDLE, when none.
KWindow* Checked(HWND hwnd);

// A class is named by a string or by its atom in the pointer (window_class.cpp).
KWindowClass* FindClass(LPCSTR name);

// Takes the focus away from `hwnd` and everything under it, without
// messages: used while a window is on its way out (window_state.cpp).
void DropFocusUnder(HWND hwnd);
// Copies as much of `text` as fits, with its terminator; the bytes copied.
int CopyText(const std::string& text, LPSTR buffer, std::size_t size);

} // namespace kwindow
