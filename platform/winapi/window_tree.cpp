// The window tree: creation with its messages, destruction from the owned
// windows down to the children, and the walks over parents, owners,
// siblings and children.
#include "platform/desktop/desktop.h"
#include "platform/no_destructor.h"
#include "platform/winapi/internal/kuser.h"
#include "platform/winapi/internal/window_table.h"
#include "platform/winapi/user.h"

#include <algorithm>
#include <memory>

using namespace kwindow;

namespace {

void Unlink(HWND hwnd, KWindow& w) {
    auto drop = [hwnd](std::vector<HWND>& list) {
        list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
    };
    if (w.parent) {
        if (KWindow* p = KFindWindow(w.parent)) {
            drop(p->children);
        }
    } else {
        drop(Windows().topLevel);
    }
}

void DestroyTree(HWND hwnd) {
    KWindow* w = KFindWindow(hwnd);
    if (!w || w->destroying) {
        return;
    }
    w->destroying = true;
    for (HWND owned : KTopLevelWindows()) {
        KWindow* o = KFindWindow(owned);
        if (o && o->owner == hwnd) {
            DestroyTree(owned);
        }
    }
    if ((w = KFindWindow(hwnd)) && (w->style & WS_VISIBLE)) {
        w->style &= ~WS_VISIBLE;
        KCurrentDesktop().WindowVisibleChanged(hwnd, false);
    }
    DropFocusUnder(hwnd);
    KForgetWindowTimers(hwnd);

    SendMessageA(hwnd, WM_DESTROY, 0, 0);
    if ((w = KFindWindow(hwnd))) {
        const std::vector<HWND> children = w->children;
        for (HWND child : children) {
            DestroyTree(child);
        }
    }
    SendMessageA(hwnd, WM_NCDESTROY, 0, 0);

    w = KFindWindow(hwnd);
    if (!w) {
        return;
    }
    Unlink(hwnd, *w);
    const HMENU menu = (w->style & WS_CHILD) ? HMENU() : w->menu;
    KForgetWindowTimers(hwnd); // a WM_DESTROY handler may have set one
    KForgetWindowMessages(hwnd);
    KForgetWindowIcons(hwnd);
    KForgetWindowChanges(hwnd);
    KCurrentDesktop().WindowDestroyed(hwnd);
    Windows().table.Remove(hwnd);
    if (menu) {
        KDestroyWindowMenu(menu);
    }
}

// The end of a creation that WM_NCCREATE refused: the window never lived,
// so it gets WM_NCDESTROY alone.
void AbandonWindow(HWND hwnd) {
    KWindow* w = KFindWindow(hwnd);
    if (!w || w->destroying) {
        return;
    }
    w->destroying = true;
    SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
    if ((w = KFindWindow(hwnd))) {
        Unlink(hwnd, *w);
        KForgetWindowTimers(hwnd);
        KForgetWindowMessages(hwnd);
        Windows().table.Remove(hwnd);
    }
}

bool EnumChildren(HWND parent, WNDENUMPROC f, LPARAM lParam) {
    KWindow* p = KFindWindow(parent);
    if (!p) {
        return true;
    }
    const std::vector<HWND> children = p->children;
    for (HWND child : children) {
        if (!KFindWindow(child)) {
            continue;
        }
        if (!f(child, lParam) || !EnumChildren(child, f, lParam)) {
            return false;
        }
    }
    return true;
}

} // namespace

namespace kwindow {

KUserWindows& Windows() {
    static KNoDestructor<KUserWindows> windows;
    return *windows;
}

KWindow* Checked(HWND hwnd) {
    KWindow* w = KFindWindow(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    }
    return w;
}

} // namespace kwindow

KWindow* KFindWindow(HWND hwnd) {
    return Windows().table.Get(hwnd);
}

std::vector<HWND> KTopLevelWindows() {
    return Windows().topLevel;
}

// Every handle is taken out of the table rather than the table made anew,
// so handles of an earlier session stay dead instead of naming new windows.
void KResetWindows() {
    KUserWindows& ws = Windows();
    ws.table.RemoveAll();
    ws.topLevel.clear();
    ws.focus = HWND();
    ws.focusComing = HWND();
    ws.active = HWND();
}

HWND CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X,
                     int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                     HINSTANCE hInstance, LPVOID lpParam) {
    KWindowClass* c = FindClass(lpClassName);
    if (!c) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return HWND();
    }
    if (hWndParent && (!KFindWindow(hWndParent) || KFindWindow(hWndParent)->destroying)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return HWND();
    }
    auto w = std::make_unique<KWindow>();
    if (dwStyle & WS_CHILD) {
        if (!hWndParent) {
            SetLastError(ERROR_TLW_WITH_WSCHILD);
            return HWND();
        }
        w->parent = hWndParent;
        w->id = static_cast<UINT_PTR>(hMenu);
    } else {
        if (hMenu && !IsMenu(hMenu)) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return HWND();
        }
        // The owner of a top-level window is always a top-level window.
        HWND owner = hWndParent;
        while (owner) {
            KWindow* o = KFindWindow(owner);
            if (!(o->style & WS_CHILD)) {
                break;
            }
            owner = o->parent;
        }
        w->owner = owner;
        w->menu = hMenu;
    }
    w->classAtom = c->atom;
    w->proc = c->wc.lpfnWndProc;
    w->style = dwStyle & ~WS_VISIBLE; // shown once created, as ShowWindow does
    w->exStyle = dwExStyle;
    w->instance = hInstance;
    w->extra.assign(static_cast<std::size_t>(c->wc.cbWndExtra), 0);
    const int x = X == CW_USEDEFAULT ? 0 : X;
    const int y = X == CW_USEDEFAULT ? 0 : Y;
    const int cx = nWidth == CW_USEDEFAULT ? 0 : nWidth;
    const int cy = nWidth == CW_USEDEFAULT ? 0 : nHeight;
    w->rect = RECT{x, y, x + cx, y + cy};

    const HWND parent = w->parent;
    const HWND hwnd = Windows().table.Add(std::move(w));
    if (!hwnd) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return HWND();
    }
    if (parent) {
        KFindWindow(parent)->children.push_back(hwnd);
    } else {
        Windows().topLevel.push_back(hwnd);
    }

    CREATESTRUCTA cs;
    cs.lpCreateParams = lpParam;
    cs.hInstance = hInstance;
    cs.hMenu = hMenu;
    cs.hwndParent = hWndParent;
    cs.cy = cy;
    cs.cx = cx;
    cs.y = y;
    cs.x = x;
    cs.style = static_cast<LONG>(dwStyle);
    cs.lpszName = lpWindowName;
    cs.lpszClass = lpClassName;
    cs.dwExStyle = dwExStyle;
    if (!SendMessageA(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        AbandonWindow(hwnd);
        return HWND();
    }
    if (!KFindWindow(hwnd)) {
        return HWND();
    }
    if (SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return HWND();
    }
    KWindow* made = KFindWindow(hwnd);
    if (!made || made->destroying) {
        return HWND();
    }
    if (dwStyle & WS_VISIBLE) {
        ShowWindow(hwnd, SW_SHOW);
    }
    return KFindWindow(hwnd) ? hwnd : HWND();
}

BOOL DestroyWindow(HWND hWnd) {
    KWindow* w = Checked(hWnd);
    if (!w) {
        return FALSE;
    }
    DestroyTree(hWnd);
    return TRUE;
}

BOOL IsWindow(HWND hWnd) {
    return KFindWindow(hWnd) ? TRUE : FALSE;
}

BOOL IsChild(HWND hWndParent, HWND hWnd) {
    KWindow* w = KFindWindow(hWnd);
    while (w && (w->style & WS_CHILD)) {
        if (w->parent == hWndParent) {
            return TRUE;
        }
        w = KFindWindow(w->parent);
    }
    return FALSE;
}

HWND GetParent(HWND hWnd) {
    KWindow* w = Checked(hWnd);
    if (!w) {
        return HWND();
    }
    if (w->style & WS_CHILD) {
        return w->parent;
    }
    return (w->style & WS_POPUP) ? w->owner : HWND();
}

HWND GetWindow(HWND hWnd, UINT uCmd) {
    KWindow* w = Checked(hWnd);
    if (!w) {
        return HWND();
    }
    if (uCmd == GW_OWNER) {
        return (w->style & WS_CHILD) ? HWND() : w->owner;
    }
    if (uCmd == GW_CHILD) {
        return w->children.empty() ? HWND() : w->children.front();
    }
    const std::vector<HWND> siblings =
        w->parent ? KFindWindow(w->parent)->children : Windows().topLevel;
    const auto at = std::find(siblings.begin(), siblings.end(), hWnd);
    if (siblings.empty() || at == siblings.end()) {
        return HWND();
    }
    switch (uCmd) {
    case GW_HWNDFIRST:
        return siblings.front();
    case GW_HWNDLAST:
        return siblings.back();
    case GW_HWNDNEXT:
        return at + 1 == siblings.end() ? HWND() : *(at + 1);
    case GW_HWNDPREV:
        return at == siblings.begin() ? HWND() : *(at - 1);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return HWND();
    }
}

BOOL EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam) {
    if (!lpEnumFunc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (HWND hwnd : KTopLevelWindows()) {
        if (KFindWindow(hwnd) && !lpEnumFunc(hwnd, lParam)) {
            return FALSE;
        }
    }
    return TRUE;
}

BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam) {
    if (!lpEnumFunc || !Checked(hWndParent)) {
        return FALSE;
    }
    return EnumChildren(hWndParent, lpEnumFunc, lParam) ? TRUE : FALSE;
}

int GetDlgCtrlID(HWND hWnd) {
    KWindow* w = Checked(hWnd);
    if (!w || !(w->style & WS_CHILD)) {
        return 0;
    }
    return static_cast<int>(w->id);
}

HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
    KWindow* d = Checked(hDlg);
    if (!d) {
        return HWND();
    }
    for (HWND child : d->children) {
        KWindow* c = KFindWindow(child);
        if (c && static_cast<int>(c->id) == nIDDlgItem) {
            return child;
        }
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return HWND();
}
