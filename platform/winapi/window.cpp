// Window classes and windows as model objects: creation and destruction with
// their messages, window data, texts, focus, enabled and visible state.
#include "platform/desktop/desktop.h"
#include "platform/no_destructor.h"
#include "platform/winapi/ascii.h"
#include "platform/winapi/internal/handle_table.h"
#include "platform/winapi/internal/kuser.h"
#include "platform/winapi/user.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Keeps windows as records in a handle table and turns the window calls into lookups, state
// changes and messages. Creation checks its arguments, adds and links the record, then sends
// WM_NCCREATE and WM_CREATE; destruction sends its messages, then unlinks the record and removes
// it. The focus, the active window and the top-level list are shared by all calls. A message
// handler may destroy windows, so code that goes on using a record after sending a message looks
// it up again by handle. The current desktop is told when focus, text, visible or enabled state
// changes.
constexpr unsigned kWindowKind = 1;
// Caps the WM_GETTEXT buffer size, so the count CopyText returns still fits an int: at most
// 0x7FFFFFFE characters and the terminator.
constexpr LONG_PTR kTextLimit = 0x7FFFFFFF;

// Held through unique_ptr, so its address stays the same when the class list grows. The two string
// pointers inside wc are null; the class name lives in `name`.
struct KWindowClass {
    std::string name;
    ATOM atom = 0;
    WNDCLASSA wc;
};

struct KUserWindows {
    KHandleTable<HWND, KWindow> table{kWindowKind};
    // Windows without a parent, in the order they were created. Owned windows are here too, since
    // an owner is not a parent.
    std::vector<HWND> topLevel;
    // Empty while SetFocus sends WM_KILLFOCUS, which is how it notices a handler that sets the
    // focus itself.
    HWND focus;
    // While the window losing the focus hears of it: the window it goes to.
    HWND focusComing;
    // Only a stored handle: changing it sends no messages. It is cleared when that window is
    // destroyed.
    HWND active;
};

KUserWindows& Windows() {
    static KNoDestructor<KUserWindows> windows;
    return *windows;
}

std::vector<std::unique_ptr<KWindowClass>>& Classes() {
    static KNoDestructor<std::vector<std::unique_ptr<KWindowClass>>> classes;
    return *classes;
}

// The position in this list is the atom less 0xC000, so entries must not be removed or reordered.
// Unregistering a class leaves its name here, and registering the name again gives the same atom.
std::vector<std::string>& Atoms() {
    static KNoDestructor<std::vector<std::string>> atoms;
    return *atoms;
}

// A class is named by a string or by its atom in the pointer.
KWindowClass* FindClass(LPCSTR name) {
    if (!name) {
        return nullptr;
    }
    for (auto& c : Classes()) {
        // An atom arrives as a tiny pointer value such as 0xC002 and must not be read as a string,
        // so the kind of name is tested before any compare.
        if (IS_INTRESOURCE(name) ? c->atom == LOWORD(reinterpret_cast<ULONG_PTR>(name))
                                 : KAsciiSameNoCase(c->name, name)) {
            return c.get();
        }
    }
    return nullptr;
}

// Sets the last error for an unknown handle. Code that expects a window may be gone calls
// KFindWindow instead and leaves the last error alone.
KWindow* Checked(HWND hwnd) {
    KWindow* w = KFindWindow(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    }
    return w;
}

// Climbs the parent links only. Owners are not followed, so a dialog does not count as lying under
// the window that owns it.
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

// True when `owner` is `hwnd` or belongs to it, directly or through its owners.
bool OwnsOrIs(HWND hwnd, HWND owner) {
    // The hop limit ends the walk even if the links should form a ring.
    for (int hops = 0; owner && hops < 100000; ++hops) {
        if (owner == hwnd) {
            return true;
        }
        KWindow* o = KFindWindow(owner);
        if (!o) {
            return false;
        }
        // A child has no owner of its own, so the walk goes through its parent until it reaches a
        // top-level window, then on through owners.
        owner = (o->style & WS_CHILD) ? o->parent : o->owner;
    }
    return false;
}

// Takes the focus away from `hwnd` and everything under it, without
// messages: used while a window is on its way out.
void DropFocusUnder(HWND hwnd) {
    KUserWindows& ws = Windows();
    // The focus may sit on a control several levels down, so its whole parent chain is tested. The
    // active window is compared by itself.
    if (ws.focus && IsDescendantOrSelf(hwnd, ws.focus)) {
        ws.focus = HWND();
        KCurrentDesktop().FocusChanged(HWND());
    }
    if (ws.active == hwnd) {
        ws.active = HWND();
    }
}

// Needs the record still in the table, as its parent link decides which list to clean. If the
// parent's record is already gone, there is no list left to change.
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

// Owned windows go first, then this one is hidden and loses the focus. WM_DESTROY reaches a window
// before its children, WM_NCDESTROY after them, so a parent can still reach its controls in
// WM_DESTROY and outlives them.
void DestroyTree(HWND hwnd) {
    KWindow* w = KFindWindow(hwnd);
    if (!w || w->destroying) {
        return;
    }
    // Set before any message goes out, so a handler that calls DestroyWindow on the same window
    // returns at once instead of starting a second teardown.
    w->destroying = true;
    // Loops over a copy, because each destroyed window erases itself from the live list. A window
    // that went along with an earlier one is found missing and skipped.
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
        // Copied for the same reason: each child's Unlink erases from this window's list while the
        // loop runs.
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
    // Read while the record is still in the table, as the menu is destroyed after the record is
    // removed. A child's menu argument was its id, so a child has none to destroy.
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
        // The desktop is not told, since the window was never shown or given to the caller. A menu
        // passed to the creation is left alone here.
        Unlink(hwnd, *w);
        KForgetWindowTimers(hwnd);
        KForgetWindowMessages(hwnd);
        Windows().table.Remove(hwnd);
    }
}

// Cuts the text to leave room for the terminator and returns the count without it. "Hello" into 4
// bytes stores "Hel" and returns 3; a size of 1 stores only the terminator and returns 0.
int CopyText(const std::string& text, LPSTR buffer, std::size_t size) {
    if (!buffer || size == 0) {
        return 0;
    }
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

// The sign is tested before the cast, which would turn -1 into a huge offset. With 12 extra bytes
// an 8-byte value fits at 4 (4 + 8 = 12) but not at 5.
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

// On a bad index nothing is written and the result is 0 with ERROR_INVALID_INDEX. As 0 can also be
// the old value, the result alone does not show failure.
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

void SetTextOf(HWND hwnd, LPCSTR text) {
    KWindow* w = KFindWindow(hwnd);
    if (!w) {
        return;
    }
    // A null pointer or a resource number in place of a string gives an empty text, as neither may
    // be read as characters.
    w->text = (text && !IS_INTRESOURCE(text)) ? text : "";
    KCurrentDesktop().WindowTextChanged(hwnd, w->text);
}

} // namespace

// The pointer is good only while the window stays in the table. Keep the handle, not the pointer,
// across anything that can run a handler.
KWindow* KFindWindow(HWND hwnd) {
    return Windows().table.Get(hwnd);
}

// Returned by value, so a caller can create or destroy windows while looping over the result.
std::vector<HWND> KTopLevelWindows() {
    return Windows().topLevel;
}

// Finds the name or adds it at the end. The third name gets 0xC000 + 2 = 0xC002; 0x4000 names fill
// the range up to 0xFFFF, and after that a new name gets 0.
ATOM KAtomFor(const char* name) {
    auto& atoms = Atoms();
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        if (KAsciiSameNoCase(atoms[i], name)) {
            return static_cast<ATOM>(0xC000 + i);
        }
    }
    if (atoms.size() >= 0x4000) {
        return 0;
    }
    atoms.emplace_back(name);
    return static_cast<ATOM>(0xC000 + atoms.size() - 1);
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

ATOM RegisterClassA(const WNDCLASSA* lpWndClass) {
    // cbWndExtra is held to 0..40000 here, which lets CreateWindowExA size the extra bytes without
    // a check of its own.
    if (!lpWndClass || !lpWndClass->lpszClassName || !lpWndClass->lpfnWndProc ||
        lpWndClass->cbClsExtra < 0 || lpWndClass->cbWndExtra < 0 ||
        lpWndClass->cbWndExtra > 40000 || IS_INTRESOURCE(lpWndClass->lpszClassName) ||
        !*lpWndClass->lpszClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (FindClass(lpWndClass->lpszClassName)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    const ATOM atom = KAtomFor(lpWndClass->lpszClassName);
    if (!atom) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    auto c = std::make_unique<KWindowClass>();
    c->name = lpWndClass->lpszClassName;
    c->atom = atom;
    c->wc = *lpWndClass;
    c->wc.lpszClassName = nullptr;
    c->wc.lpszMenuName = nullptr; // the caller's pointer may not outlive the call
    Classes().push_back(std::move(c));
    return atom;
}

BOOL UnregisterClassA(LPCSTR lpClassName, HINSTANCE) {
    KWindowClass* c = FindClass(lpClassName);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    bool inUse = false;
    // Windows remember their class by atom, so a class must stay while any window carries its
    // atom; GetClassNameA looks it up that way.
    Windows().table.ForEach([&](HWND, KWindow& w) { inUse = inUse || w.classAtom == c->atom; });
    if (inUse) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    auto& classes = Classes();
    classes.erase(
        std::remove_if(classes.begin(), classes.end(), [c](const auto& p) { return p.get() == c; }),
        classes.end());
    return TRUE;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR lpClassName, LPWNDCLASSA lpWndClass) {
    KWindowClass* c = FindClass(lpClassName);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (!lpWndClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpWndClass = c->wc;
    // Points into the class record, so the string is good only until the class is unregistered.
    lpWndClass->lpszClassName = c->name.c_str();
    return TRUE;
}

int GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount) {
    KWindow* w = Checked(hWnd);
    if (!w) {
        return 0;
    }
    KWindowClass* c = FindClass(MAKEINTATOM(w->classAtom));
    if (!c || nMaxCount <= 0) {
        return 0;
    }
    return CopyText(c->name, lpClassName, static_cast<std::size_t>(nMaxCount));
}

// Failures before the record enters the table leave nothing behind. Once it is linked, each way
// out has to deal with a window that handlers have already seen, and the class record is not used
// again after that point.
HWND CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X,
                     int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                     HINSTANCE hInstance, LPVOID lpParam) {
    KWindowClass* c = FindClass(lpClassName);
    if (!c) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return HWND();
    }
    // A parent on its way out is refused because DestroyTree may already have copied its child
    // list, and a child added now would be missed.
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
        // For a child the menu argument carries the control id, the number GetDlgItem looks for.
        w->id = static_cast<UINT_PTR>(hMenu);
    } else {
        if (hMenu && !IsMenu(hMenu)) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return HWND();
        }
        // The owner of a top-level window is always a top-level window.
        HWND owner = hWndParent;
        // Climbs from a control to the window holding it: a message box given a button as its
        // parent becomes owned by the button's dialog.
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
    // CW_USEDEFAULT in X settles Y as well, and in nWidth the height too. X = CW_USEDEFAULT, Y =
    // 50 with size 300 by 200 gives the rectangle 0, 0, 300, 200.
    const int x = X == CW_USEDEFAULT ? 0 : X;
    const int y = X == CW_USEDEFAULT ? 0 : Y;
    const int cx = nWidth == CW_USEDEFAULT ? 0 : nWidth;
    const int cy = nWidth == CW_USEDEFAULT ? 0 : nHeight;
    w->rect = RECT{x, y, x + cx, y + cy};

    // Taken before the record moves into the table, because `w` is empty afterwards.
    const HWND parent = w->parent;
    const HWND hwnd = Windows().table.Add(std::move(w));
    if (!hwnd) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return HWND();
    }
    // Linked before the first message, so a handler already finds the window among its siblings
    // and a refused creation has something to unlink.
    if (parent) {
        KFindWindow(parent)->children.push_back(hwnd);
    } else {
        Windows().topLevel.push_back(hwnd);
    }

    // Lives on the stack for these two messages only, so a handler must copy what it wants to
    // keep. The style is the caller's, WS_VISIBLE included, though the record does not have that
    // bit yet.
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
    // Zero refuses the window. DefWindowProcA answers TRUE and stores the title, so a procedure
    // that handles this message without passing it on must do both itself.
    if (!SendMessageA(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        AbandonWindow(hwnd);
        return HWND();
    }
    // The handler may have destroyed the window and still answered nonzero.
    if (!KFindWindow(hwnd)) {
        return HWND();
    }
    // Only -1 refuses here; by now the window counts as living, so it goes through the full
    // destruction with WM_DESTROY.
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
    // Showing sends WM_SHOWWINDOW, whose handler can destroy the window, hence one more lookup
    // before the handle is given out.
    return KFindWindow(hwnd) ? hwnd : HWND();
}

BOOL DestroyWindow(HWND hWnd) {
    KWindow* w = Checked(hWnd);
    if (!w) {
        return FALSE;
    }
    // Returns at once for a window already being destroyed, and the caller still gets TRUE.
    DestroyTree(hWnd);
    return TRUE;
}

BOOL IsWindow(HWND hWnd) {
    return KFindWindow(hWnd) ? TRUE : FALSE;
}

BOOL IsChild(HWND hWndParent, HWND hWnd) {
    KWindow* w = KFindWindow(hWnd);
    // Stops at the first window without WS_CHILD, so owned windows are not children, and a window
    // is not its own child.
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
    // An owner is reported for popups only; GetWindow with GW_OWNER gives it for any top-level
    // window.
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
        // Works on a copy of the list, so a window destroyed by an earlier callback is skipped
        // rather than passed on.
        if (KFindWindow(hwnd) && !lpEnumFunc(hwnd, lParam)) {
            return FALSE;
        }
    }
    return TRUE;
}

namespace {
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
        // Depth first: a child, then all below it, then its next sibling. If the callback destroys
        // the child, the inner call finds no record and returns true, so the walk goes on.
        if (!f(child, lParam) || !EnumChildren(child, f, lParam)) {
            return false;
        }
    }
    return true;
}
} // namespace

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
    // Looks at direct children only and returns the first match in creation order, so with
    // duplicate ids the oldest control wins.
    for (HWND child : d->children) {
        KWindow* c = KFindWindow(child);
        if (c && static_cast<int>(c->id) == nIDDlgItem) {
            return child;
        }
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return HWND();
}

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
        // Going through LONG extends the sign: a style of 0x80000000 (WS_POPUP) comes back as
        // 0xFFFFFFFF80000000.
        return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
    case GWLP_USERDATA:
        return w->userData;
    default:
        // Unknown negative indexes end here too and fail the range check with ERROR_INVALID_INDEX.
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
        // The old procedure is handed back so that the new one can pass messages on to it through
        // CallWindowProcA.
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
        // Keeps the owner links free of rings. If A owns B, making B the owner of A is refused,
        // since the walk from B arrives at A.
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
        // Changes the stored bits only. ShowWindow and EnableWindow are the calls that also send
        // messages and tell the desktop.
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
    // Style bits are widened without sign, so 0x80000000 stays 0x0000000080000000. Other values
    // keep their sign, so user data of -1 is stored as -1.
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

LRESULT DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    KWindow* w = Checked(hWnd);
    if (!w) {
        return 0;
    }
    switch (Msg) {
    case WM_NCCREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
            // Stored directly, without the desktop call that WM_SETTEXT makes, as the window is
            // still being created.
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
        // The default answer to closing is destruction; a procedure that wants to ask first must
        // handle WM_CLOSE and not pass it on.
        DestroyWindow(hWnd);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are not part of the command, so 0xF063 also counts as close.
        if ((wParam & 0xFFF0) == 0xF060) { // SC_CLOSE
            SendMessageA(hWnd, WM_CLOSE, 0, 0);
        }
        return 0;
    case WM_CONTEXTMENU:
        if ((w->style & WS_CHILD) && w->parent) {
            // Handed up parent by parent until a procedure handles it or a top-level window is
            // reached.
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
    // Goes through the window's procedure, so a control can treat its text in its own way;
    // DefWindowProcA stores it otherwise.
    return SendMessageA(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) ? TRUE : FALSE;
}

int GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
    if (!Checked(hWnd)) {
        return 0;
    }
    if (!lpString || nMaxCount <= 0) {
        return 0;
    }
    // Leaves an empty string in the buffer if the procedure does not answer WM_GETTEXT.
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
    // Cleared before the message, so a focus found set afterwards can only come from a handler.
    ws.focus = HWND();
    if (old && KFindWindow(old)) {
        // Meanwhile GetFocus tells where the focus goes, so that a check of
        // the control being left can see whether the person is going for
        // Cancel. A handler that moves the focus itself wins.
        const HWND coming = ws.focusComing;
        ws.focusComing = hWnd;
        SendMessageA(old, WM_KILLFOCUS, static_cast<WPARAM>(hWnd.Value()), 0);
        // Put back rather than cleared, because a handler may call SetFocus again and the calls
        // nest.
        ws.focusComing = coming;
    }
    if (ws.focus) {
        return old;
    }
    // The handler may have destroyed the target meanwhile; then nothing has the focus and the
    // desktop is told so.
    if (!hWnd || !KFindWindow(hWnd) || KFindWindow(hWnd)->destroying) {
        KCurrentDesktop().FocusChanged(HWND());
        return old;
    }
    // Set before WM_SETFOCUS, so GetFocus already names this window inside its handler.
    ws.focus = hWnd;
    KCurrentDesktop().FocusChanged(hWnd);
    SendMessageA(hWnd, WM_SETFOCUS, static_cast<WPARAM>(old.Value()), 0);
    return old;
}

HWND GetFocus() {
    const KUserWindows& ws = Windows();
    // The target can be destroyed while WM_KILLFOCUS is still being handled, so it is named only
    // while it exists.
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
    // Both sides say "disabled": for an enabled window and bEnable TRUE they are false and false,
    // so nothing changes and no message is sent. The result is the earlier disabled state, not
    // success.
    if (wasDisabled == !bEnable) {
        return wasDisabled ? TRUE : FALSE;
    }
    if (bEnable) {
        w->style &= ~WS_DISABLED;
    } else {
        w->style |= WS_DISABLED;
        // A disabled window must not keep the focus, nor may a control inside it.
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
    // Any command but SW_HIDE shows; there is no separate minimized or maximized state. The result
    // tells whether the window was visible before.
    const bool show = nCmdShow != SW_HIDE;
    if (wasVisible == show) {
        return wasVisible ? TRUE : FALSE;
    }
    // Sent before the style changes, so the handler still sees the old state, and it may destroy
    // the window, hence the lookup after it.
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
        // A child shows only if all its parents do; a hidden owner does not matter, as the walk
        // ends at the top-level window.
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

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect) {
    KWindow* w = Checked(hWnd);
    if (!w || !lpRect) {
        return FALSE;
    }
    *lpRect = w->rect;
    return TRUE;
}

BOOL GetClientRect(HWND hWnd, LPRECT lpRect) {
    // There is no frame: the client area has the size of the window, moved to the origin. A window
    // at 10, 20, 110, 70 gives 0, 0, 100, 50.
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
    // Only the stored rectangle changes; no message is sent and the desktop is not told.
    w->rect = RECT{X, Y, X + nWidth, Y + nHeight};
    return TRUE;
}

BOOL GetCursorPos(LPPOINT lpPoint) {
    if (!lpPoint) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpPoint = KCurrentDesktop().CursorPos();
    return TRUE;
}

HMENU GetMenu(HWND hWnd) {
    KWindow* w = Checked(hWnd);
    // A child has an id in place of a menu, so it answers with none.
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
    // The menu replaced here is not destroyed and stays with the caller; the one attached at the
    // end goes with the window in DestroyTree.
    w->menu = hMenu;
    return TRUE;
}

BOOL DrawMenuBar(HWND hWnd) {
    KWindow* w = Checked(hWnd);
    return w && !(w->style & WS_CHILD) ? TRUE : FALSE;
}
