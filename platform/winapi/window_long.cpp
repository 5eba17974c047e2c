// Window longs: the fields of a window reached by index, and the extra bytes
// its class asked for; the menu bar and the rectangle, fields of the same
// record that have calls of their own.
#include "platform/winapi/internal/kuser.h"
#include "platform/winapi/internal/window_table.h"
#include "platform/winapi/user.h"

#include <cstdint>
#include <cstring>

using namespace kwindow;

namespace {

// True when `owner` is `hwnd` or belongs to it, directly or through its owners.
bool OwnsOrIs(HWND hwnd, HWND owner) {
    for (int hops = 0; owner && hops < 100000; ++hops) {
        if (owner == hwnd) {
            return true;
        }
        KWindow* o = KFindWindow(owner);
        if (!o) {
            return false;
        }
        owner = (o->style & WS_CHILD) ? o->parent : o->owner;
    }
    return false;
}

bool ExtraSlot(const KWindow& w, int index, std::size_t size) {
    return index >= 0 && static_cast<std::size_t>(index) + size <= w.extra.size();
}

// The extra bytes hold values of either width at any offset, so they are
// copied rather than cast.
template <class T> T ReadExtra(const KWindow& w, int index) {
    T value = 0;
    if (!ExtraSlot(w, index, sizeof value)) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    std::memcpy(&value, w.extra.data() + index, sizeof value);
    return value;
}

template <class T> T SwapExtra(KWindow& w, int index, T value) {
    T old = 0;
    if (!ExtraSlot(w, index, sizeof old)) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    std::memcpy(&old, w.extra.data() + index, sizeof old);
    std::memcpy(w.extra.data() + index, &value, sizeof value);
    return old;
}

} // namespace

LONG_PTR GetWindowLongPtrA(HWND hWnd, int nIndex) {
    KWindow* w = Checked(hWnd);
    if (!w) {
        return 0;
    }
    switch (nIndex) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
        return static_cast<LONG_PTR>(w->instance.Value());
    case GWLP_HWNDPARENT:
        return static_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent.Value() : w->owner.Value());
    case GWLP_ID:
        return (w->style & WS_CHILD) ? static_cast<LONG_PTR>(w->id)
                                     : static_cast<LONG_PTR>(w->menu.Value());
    case GWL_STYLE:
        return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
    case GWLP_USERDATA:
        return w->userData;
    default:
        return ReadExtra<LONG_PTR>(*w, nIndex);
    }
}

LONG_PTR SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
    KWindow* w = Checked(hWnd);
    if (!w) {
        return 0;
    }
    LONG_PTR old = 0;
    switch (nIndex) {
    case GWLP_WNDPROC:
        if (!dwNewLong) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(dwNewLong);
        return old;
    case GWLP_HINSTANCE:
        old = static_cast<LONG_PTR>(w->instance.Value());
        w->instance = HINSTANCE::FromValue(static_cast<std::uint32_t>(dwNewLong));
        return old;
    case GWLP_HWNDPARENT: {
        if (w->style & WS_CHILD) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        const HWND owner = HWND::FromValue(static_cast<std::uint32_t>(dwNewLong));
        if (owner && (!KFindWindow(owner) || OwnsOrIs(hWnd, owner))) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        old = static_cast<LONG_PTR>(w->owner.Value());
        w->owner = owner;
        return old;
    }
    case GWLP_ID:
        if (w->style & WS_CHILD) {
            old = static_cast<LONG_PTR>(w->id);
            w->id = static_cast<UINT_PTR>(dwNewLong);
        } else {
            old = static_cast<LONG_PTR>(w->menu.Value());
            w->menu = HMENU::FromValue(static_cast<std::uint32_t>(dwNewLong));
        }
        return old;
    case GWL_STYLE:
        old = static_cast<LONG>(w->style);
        w->style = static_cast<DWORD>(dwNewLong);
        return old;
    case GWL_EXSTYLE:
        old = static_cast<LONG>(w->exStyle);
        w->exStyle = static_cast<DWORD>(dwNewLong);
        return old;
    case GWLP_USERDATA:
        old = w->userData;
        w->userData = dwNewLong;
        return old;
    default:
        return SwapExtra<LONG_PTR>(*w, nIndex, dwNewLong);
    }
}

// The 32-bit forms cannot hold a pointer, so they refuse the procedure index
// as the platform's 64-bit form does; extra bytes are read 4 at a time.
LONG GetWindowLongA(HWND hWnd, int nIndex) {
    KWindow* w = Checked(hWnd);
    if (!w) {
        return 0;
    }
    if (nIndex == GWLP_WNDPROC) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    if (nIndex >= 0) {
        return ReadExtra<LONG>(*w, nIndex);
    }
    return static_cast<LONG>(GetWindowLongPtrA(hWnd, nIndex));
}

LONG SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong) {
    KWindow* w = Checked(hWnd);
    if (!w) {
        return 0;
    }
    if (nIndex == GWLP_WNDPROC) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    if (nIndex >= 0) {
        return SwapExtra<LONG>(*w, nIndex, dwNewLong);
    }
    const LONG_PTR v = (nIndex == GWL_STYLE || nIndex == GWL_EXSTYLE)
                           ? static_cast<LONG_PTR>(static_cast<DWORD>(dwNewLong))
                           : static_cast<LONG_PTR>(dwNewLong);
    return static_cast<LONG>(SetWindowLongPtrA(hWnd, nIndex, v));
}

LRESULT CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (!lpPrevWndFunc) {
        return 0;
    }
    return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect) {
    KWindow* w = Checked(hWnd);
    if (!w || !lpRect) {
        return FALSE;
    }
    *lpRect = w->rect;
    return TRUE;
}

BOOL GetClientRect(HWND hWnd, LPRECT lpRect) {
    KWindow* w = Checked(hWnd);
    if (!w || !lpRect) {
        return FALSE;
    }
    *lpRect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return TRUE;
}

BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL) {
    KWindow* w = Checked(hWnd);
    if (!w) {
        return FALSE;
    }
    w->rect = RECT{X, Y, X + nWidth, Y + nHeight};
    return TRUE;
}

HMENU GetMenu(HWND hWnd) {
    KWindow* w = Checked(hWnd);
    if (!w || (w->style & WS_CHILD)) {
        return HMENU();
    }
    return w->menu;
}

BOOL SetMenu(HWND hWnd, HMENU hMenu) {
    KWindow* w = Checked(hWnd);
    if (!w) {
        return FALSE;
    }
    if (w->style & WS_CHILD) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (hMenu && !IsMenu(hMenu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    w->menu = hMenu;
    return TRUE;
}

BOOL DrawMenuBar(HWND hWnd) {
    KWindow* w = Checked(hWnd);
    if (!w || (w->style & WS_CHILD)) {
        return FALSE;
    }
    KCurrentDesktop().MenusChanged(hWnd);
    return TRUE;
}
