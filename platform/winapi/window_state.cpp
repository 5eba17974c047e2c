// A window's text, focus, enabled and visible state, and which window is
// active, each change reported to the desktop; the default answers to a
// window's messages, which keep its text.
#include "platform/desktop/desktop.h"
#include "platform/winapi/internal/kuser.h"
#include "platform/winapi/internal/window_table.h"
#include "platform/winapi/user.h"

#include <algorithm>
#include <cstring>

using namespace kwindow;

namespace {

constexpr LONG_PTR kTextLimit = 0x7FFFFFFF;

bool IsDescendantOrSelf(HWND ancestor, HWND hwnd) {
    while (hwnd) {
        if (hwnd == ancestor) {
            return true;
        }
        KWindow* w = KFindWindow(hwnd);
        if (!w) {
            return false;
        }
        hwnd = w->parent;
    }
    return false;
}

void SetTextOf(HWND hwnd, LPCSTR text) {
    KWindow* w = KFindWindow(hwnd);
    if (!w) {
        return;
    }
    w->text = (text && !IS_INTRESOURCE(text)) ? text : "";
    KCurrentDesktop().WindowTextChanged(hwnd, w->text);
}

} // namespace

namespace kwindow {

void DropFocusUnder(HWND hwnd) {
    KUserWindows& ws = Windows();
    if (ws.focus && IsDescendantOrSelf(hwnd, ws.focus)) {
        ws.focus = HWND();
        KCurrentDesktop().FocusChanged(HWND());
    }
    if (ws.active == hwnd) {
        ws.active = HWND();
    }
}

int CopyText(const std::string& text, LPSTR buffer, std::size_t size) {
    if (!buffer || size == 0) {
        return 0;
    }
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

} // namespace kwindow

LRESULT DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    KWindow* w = Checked(hWnd);
    if (!w) {
        return 0;
    }
    switch (Msg) {
    case WM_NCCREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
            w->text = cs->lpszName;
        }
        return TRUE;
    }
    case WM_SETTEXT:
        SetTextOf(hWnd, reinterpret_cast<LPCSTR>(lParam));
        return TRUE;
    case WM_GETTEXT:
        return CopyText(w->text, reinterpret_cast<LPSTR>(lParam),
                        static_cast<std::size_t>(std::min<WPARAM>(wParam, kTextLimit)));
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == 0xF060) { // SC_CLOSE
            SendMessageA(hWnd, WM_CLOSE, 0, 0);
        }
        return 0;
    case WM_CONTEXTMENU:
        if ((w->style & WS_CHILD) && w->parent) {
            return SendMessageA(w->parent, Msg, wParam, lParam);
        }
        return 0;
    case WM_QUERYENDSESSION:
    case WM_NCACTIVATE:
        return TRUE;
    case WM_MOUSEACTIVATE:
        return 1; // MA_ACTIVATE
    default:
        return 0;
    }
}

BOOL SetWindowTextA(HWND hWnd, LPCSTR lpString) {
    if (!Checked(hWnd)) {
        return FALSE;
    }
    return SendMessageA(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) ? TRUE : FALSE;
}

int GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
    if (!Checked(hWnd)) {
        return 0;
    }
    if (!lpString || nMaxCount <= 0) {
        return 0;
    }
    lpString[0] = '\0';
    return static_cast<int>(SendMessageA(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount),
                                         reinterpret_cast<LPARAM>(lpString)));
}

int GetWindowTextLengthA(HWND hWnd) {
    if (!Checked(hWnd)) {
        return 0;
    }
    return static_cast<int>(SendMessageA(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

// The focus leaves before it arrives: the old window is told first, and if
// its handler moves the focus itself (a validation that puts it back), that
// move stands and this one is abandoned.
HWND SetFocus(HWND hWnd) {
    KUserWindows& ws = Windows();
    if (hWnd && !Checked(hWnd)) {
        return HWND();
    }
    const HWND old = ws.focus;
    if (hWnd == old) {
        return old;
    }
    ws.focus = HWND();
    if (old && KFindWindow(old)) {
        // Meanwhile GetFocus tells where the focus goes, so that a check of
        // the control being left can see whether the person is going for
        // Cancel. A handler that moves the focus itself wins.
        const HWND coming = ws.focusComing;
        ws.focusComing = hWnd;
        SendMessageA(old, WM_KILLFOCUS, static_cast<WPARAM>(hWnd.Value()), 0);
        ws.focusComing = coming;
    }
    if (ws.focus) {
        return old;
    }
    if (!hWnd || !KFindWindow(hWnd) || KFindWindow(hWnd)->destroying) {
        KCurrentDesktop().FocusChanged(HWND());
        return old;
    }
    ws.focus = hWnd;
    KCurrentDesktop().FocusChanged(hWnd);
    SendMessageA(hWnd, WM_SETFOCUS, static_cast<WPARAM>(old.Value()), 0);
    return old;
}

HWND GetFocus() {
    const KUserWindows& ws = Windows();
    if (!ws.focus && ws.focusComing && IsWindow(ws.focusComing)) {
        return ws.focusComing;
    }
    return ws.focus;
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
    KWindow* w = Checked(hWnd);
    if (!w) {
        return FALSE;
    }
    const bool wasDisabled = (w->style & WS_DISABLED) != 0;
    if (wasDisabled == !bEnable) {
        return wasDisabled ? TRUE : FALSE;
    }
    if (bEnable) {
        w->style &= ~WS_DISABLED;
    } else {
        w->style |= WS_DISABLED;
        if (Windows().focus && IsDescendantOrSelf(hWnd, Windows().focus)) {
            SetFocus(HWND());
        }
    }
    KCurrentDesktop().WindowEnabledChanged(hWnd, bEnable != FALSE);
    SendMessageA(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hWnd) {
    KWindow* w = Checked(hWnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL ShowWindow(HWND hWnd, int nCmdShow) {
    KWindow* w = Checked(hWnd);
    if (!w) {
        return FALSE;
    }
    const bool wasVisible = (w->style & WS_VISIBLE) != 0;
    const bool show = nCmdShow != SW_HIDE;
    if (wasVisible == show) {
        return wasVisible ? TRUE : FALSE;
    }
    SendMessageA(hWnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    if (!(w = KFindWindow(hWnd))) {
        return wasVisible ? TRUE : FALSE;
    }
    if (show) {
        w->style |= WS_VISIBLE;
    } else {
        w->style &= ~WS_VISIBLE;
        if (Windows().focus && IsDescendantOrSelf(hWnd, Windows().focus)) {
            SetFocus(HWND());
        }
    }
    KCurrentDesktop().WindowVisibleChanged(hWnd, show);
    return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hWnd) {
    KWindow* w = KFindWindow(hWnd);
    if (!w) {
        return FALSE;
    }
    while (w) {
        if (!(w->style & WS_VISIBLE)) {
            return FALSE;
        }
        w = (w->style & WS_CHILD) ? KFindWindow(w->parent) : nullptr;
    }
    return TRUE;
}

BOOL UpdateWindow(HWND hWnd) {
    return Checked(hWnd) ? TRUE : FALSE;
}

BOOL SetForegroundWindow(HWND hWnd) {
    if (!Checked(hWnd)) {
        return FALSE;
    }
    Windows().active = hWnd;
    return TRUE;
}

HWND GetForegroundWindow() {
    return Windows().active;
}

HWND SetActiveWindow(HWND hWnd) {
    if (!Checked(hWnd)) {
        return HWND();
    }
    const HWND old = Windows().active;
    Windows().active = hWnd;
    return old;
}

HWND GetActiveWindow() {
    return Windows().active;
}

BOOL GetCursorPos(LPPOINT lpPoint) {
    if (!lpPoint) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpPoint = KCurrentDesktop().CursorPos();
    return TRUE;
}
