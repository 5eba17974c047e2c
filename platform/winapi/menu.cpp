// Menus as entry lists in a handle table, and popup tracking through the
// desktop: a snapshot is shown, the platform waits in a nested loop, and the
// chosen command reaches the owner window.
#include "platform/desktop/desktop.h"
#include "platform/no_destructor.h"
#include "platform/winapi/internal/handle_table.h"
#include "platform/winapi/internal/kuser.h"
#include "platform/winapi/internal/menu_text.h"
#include "platform/winapi/internal/modal_loop.h"
#include "platform/winapi/user.h"

#include <algorithm>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <deque>
#include <memory>
#include <optional>
#include <unordered_set>

namespace {

constexpr unsigned kMenuKind = 2;
// Deeper submenus are shown empty; no one can use a popup nested this far.
constexpr int kSnapshotDepth = 256;

// Destroying at least this many entries at once gives the freed memory back
// to the system: the heap keeps it otherwise, scattered among what lives on.
// It goes back once the thread waits for a message, not at once: a menu is
// often destroyed to be built again (the reload of the tray menu's copy), and
// giving back memory that is taken again right after costs more than the
// building itself.
constexpr std::size_t kReleaseAfterEntries = 4096;

constexpr UINT kStateFlags =
    MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT | MF_MENUBREAK | MF_MENUBARBREAK;
constexpr UINT kTypeFlags = MF_SEPARATOR | MF_POPUP | MF_BITMAP | MF_OWNERDRAW;

// Half a cache line: a menu of a hundred thousand entries is held whole
// while its popup shows, beside the program's own tree and the snapshot.
// An MF_BITMAP or owner-draw entry keeps neither text nor the value that
// came in its place: nothing asks for it back, and no desktop shows it.
struct KMenuItem {
    UINT flags = 0;
    UINT id = 0; // the command, or for MF_POPUP its submenu's handle
    HBITMAP bmpUnchecked;
    HBITMAP bmpChecked;
    KMenuText text;
    HMENU Sub() const { return HMENU::FromValue(id); }
};
static_assert(sizeof(KMenuItem) <= 32);

struct KMenu {
    // A popup is filled by inserting at its top, above its fixed entries: a
    // deque makes an insert or a removal cost the distance to the nearer end,
    // not to the far one, and keeps every position one step away.
    std::deque<KMenuItem> items;
    // How many of the entries are popups: a menu without any is destroyed
    // without looking at each entry for a submenu.
    std::size_t popups = 0;
};

struct KMenus {
    KHandleTable<HMENU, KMenu> table{kMenuKind};
    bool tracking = false;
    bool releasePending = false;
};

// These three stand on the way of every call on a menu, a popup's building
// makes a million of them, and they cost less than the call itself.
[[gnu::always_inline]] inline KMenus& Menus() {
    static KNoDestructor<KMenus> menus;
    return *menus;
}

[[gnu::always_inline]] inline KMenu* Checked(HMENU h) {
    KMenu* m = Menus().table.Get(h);
    if (!m) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
    }
    return m;
}

struct KItemRef {
    KMenu* menu = nullptr;
    HMENU handle;
    std::size_t index = 0;
    KMenuItem* item() const { return &menu->items[index]; }
};

KItemRef LocateByCommand(HMENU h, UINT item);

// By position in this menu, or by command in this menu and, depth first, in
// its submenus, as the platform searches.
[[gnu::always_inline]] inline KItemRef Locate(HMENU h, UINT item, UINT flags) {
    KMenu* m = Checked(h);
    if (!m) {
        return {};
    }
    if (!(flags & MF_BYPOSITION)) {
        return LocateByCommand(h, item);
    }
    if (item < m->items.size()) {
        return {m, h, item};
    }
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return {};
}

// Kept out of Locate, which by position is on the way of every entry a
// popup is built from.
[[gnu::noinline]] KItemRef LocateByCommand(HMENU h, UINT item) {
    std::vector<HMENU> stack{h};
    std::unordered_set<std::uint32_t> seen;
    while (!stack.empty()) {
        const HMENU curHandle = stack.back();
        stack.pop_back();
        KMenu* cur = Menus().table.Get(curHandle);
        if (!cur || !seen.insert(curHandle.Value()).second) {
            continue;
        }
        std::vector<HMENU> subs;
        for (std::size_t i = 0; i < cur->items.size(); ++i) {
            const KMenuItem& it = cur->items[i];
            if (!(it.flags & MF_POPUP) && it.id == item) {
                return {cur, curHandle, i};
            }
            if (it.flags & MF_POPUP) {
                subs.push_back(it.Sub());
            }
        }
        stack.insert(stack.end(), subs.rbegin(), subs.rend());
    }
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return {};
}

// True when `target` is `root` or lies anywhere under it.
bool Reaches(HMENU root, HMENU target) {
    std::vector<HMENU> stack{root};
    std::unordered_set<std::uint32_t> seen;
    while (!stack.empty()) {
        const HMENU h = stack.back();
        stack.pop_back();
        if (h == target) {
            return true;
        }
        if (!seen.insert(h.Value()).second) {
            continue;
        }
        if (KMenu* m = Menus().table.Get(h)) {
            for (const KMenuItem& it : m->items) {
                if (it.flags & MF_POPUP) {
                    stack.push_back(it.Sub());
                }
            }
        }
    }
    return false;
}

// Whether an entry of these flags and this id can go into `into`; false,
// with the last error set, when it cannot be made.
bool CanMakeItem(HMENU into, UINT flags, UINT_PTR id) {
    if (!(flags & MF_POPUP)) {
        return true;
    }
    const HMENU sub = HMENU::FromValue(static_cast<std::uint32_t>(id));
    if (!Menus().table.Get(sub) || static_cast<UINT_PTR>(sub) != id) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return false;
    }
    if (Reaches(sub, into)) {
        // A menu inside itself would never end.
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

// Fills a new entry, in its place, so that its text is copied only once.
void FillItem(KMenuItem& item, UINT flags, UINT_PTR id, LPCSTR text) {
    item.flags = flags & (kStateFlags | kTypeFlags);
    // A command is a 32-bit number, as the platform keeps it.
    item.id = static_cast<UINT>(id);
    if (!(flags & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR)) && text) {
        item.text = KMenuText(text);
    }
}

void ReleaseFreedMemory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

void DestroyMenuTree(HMENU h) {
    std::vector<HMENU> stack{h};
    std::size_t entries = 0;
    while (!stack.empty()) {
        const HMENU cur = stack.back();
        stack.pop_back();
        std::unique_ptr<KMenu> m = Menus().table.Remove(cur);
        if (!m) {
            continue; // already gone, or shared with a menu destroyed before
        }
        entries += m->items.size();
        if (m->popups == 0) {
            continue;
        }
        for (const KMenuItem& it : m->items) {
            if (it.flags & MF_POPUP) {
                stack.push_back(it.Sub());
            }
        }
    }
    if (entries >= kReleaseAfterEntries) {
        Menus().releasePending = true;
    }
}

bool Enabled(UINT flags) {
    return !(flags & (MF_GRAYED | MF_DISABLED));
}

std::vector<KMenuEntryView> Snapshot(HMENU h, int depth) {
    std::vector<KMenuEntryView> out;
    KMenu* m = Menus().table.Get(h);
    if (!m || depth > kSnapshotDepth) {
        return out;
    }
    out.reserve(m->items.size());
    for (const KMenuItem& it : m->items) {
        // Made where it stays: a level of a hundred thousand entries is not
        // built twice over.
        KMenuEntryView& v = out.emplace_back();
        v.kind = (it.flags & MF_SEPARATOR) ? KMenuEntryView::Kind::kSeparator
                 : (it.flags & MF_POPUP)   ? KMenuEntryView::Kind::kPopup
                                           : KMenuEntryView::Kind::kString;
        v.id = static_cast<UINT>(it.id);
        v.text = it.text.View();
        v.enabled = Enabled(it.flags);
        v.checked = (it.flags & MF_CHECKED) != 0;
        v.isDefault = (it.flags & MF_DEFAULT) != 0;
        v.bmpUnchecked = it.bmpUnchecked;
        v.bmpChecked = it.bmpChecked;
        if (it.flags & MF_POPUP) {
            v.id = 0;
            v.children = Snapshot(it.Sub(), depth + 1);
        }
    }
    return out;
}

// A chosen id counts only if the person could have chosen it.
bool Choosable(const std::vector<KMenuEntryView>& entries, UINT id) {
    for (const KMenuEntryView& e : entries) {
        if (e.kind == KMenuEntryView::Kind::kString && e.enabled && e.id == id) {
            return true;
        }
        if (e.kind == KMenuEntryView::Kind::kPopup && e.enabled && Choosable(e.children, id)) {
            return true;
        }
    }
    return false;
}

// What becomes of a submenu under the entry taken out.
enum class KSubmenu { kKeep, kDestroy };

BOOL RemoveItem(HMENU hMenu, UINT uPosition, UINT uFlags, KSubmenu submenu) {
    KItemRef ref = Locate(hMenu, uPosition, uFlags);
    if (!ref.menu) {
        return FALSE;
    }
    const bool popup = (ref.item()->flags & MF_POPUP) != 0;
    const HMENU sub = ref.item()->Sub();
    ref.menu->items.erase(ref.menu->items.begin() + static_cast<std::ptrdiff_t>(ref.index));
    if (popup) {
        --ref.menu->popups;
        if (submenu == KSubmenu::kDestroy) {
            DestroyMenuTree(sub);
        }
    }
    return TRUE;
}

HMENU NewMenu() {
    const HMENU h = Menus().table.Add(std::make_unique<KMenu>());
    if (!h) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    return h;
}

} // namespace

void KDestroyWindowMenu(HMENU menu) {
    DestroyMenuTree(menu);
}

void KReleaseDestroyedMenuMemory() {
    KMenus& menus = Menus();
    if (menus.releasePending) {
        menus.releasePending = false;
        ReleaseFreedMemory();
    }
}

std::size_t KLiveMenuCount() {
    return Menus().table.Count();
}

void KResetMenus() {
    KMenus& menus = Menus();
    menus.table.RemoveAll();
    menus.tracking = false;
}

HMENU CreateMenu() {
    return NewMenu();
}

HMENU CreatePopupMenu() {
    return NewMenu();
}

BOOL DestroyMenu(HMENU hMenu) {
    if (!Checked(hMenu)) {
        return FALSE;
    }
    DestroyMenuTree(hMenu);
    return TRUE;
}

BOOL IsMenu(HMENU hMenu) {
    return Menus().table.Get(hMenu) ? TRUE : FALSE;
}

BOOL InsertMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
    KMenu* m = Checked(hMenu);
    if (!m) {
        return FALSE;
    }
    KMenu* into = m;
    HMENU intoHandle = hMenu;
    std::size_t at = m->items.size();
    if (uFlags & MF_BYPOSITION) {
        at = std::min<std::size_t>(uPosition, m->items.size()); // past the end appends
    } else {
        KItemRef ref = Locate(hMenu, uPosition, MF_BYCOMMAND);
        if (!ref.menu) {
            return FALSE;
        }
        into = ref.menu;
        intoHandle = ref.handle;
        at = ref.index;
    }
    if (!CanMakeItem(intoHandle, uFlags, uIDNewItem)) {
        return FALSE;
    }
    FillItem(*into->items.emplace(into->items.begin() + static_cast<std::ptrdiff_t>(at)), uFlags,
             uIDNewItem, lpNewItem);
    if (uFlags & MF_POPUP) {
        ++into->popups;
    }
    return TRUE;
}

BOOL AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
    return InsertMenuA(hMenu, 0xFFFFFFFF, uFlags | MF_BYPOSITION, uIDNewItem, lpNewItem);
}

BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
    return RemoveItem(hMenu, uPosition, uFlags, KSubmenu::kKeep);
}

BOOL DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
    return RemoveItem(hMenu, uPosition, uFlags, KSubmenu::kDestroy);
}

HMENU GetSubMenu(HMENU hMenu, int nPos) {
    KMenu* m = Checked(hMenu);
    if (!m || nPos < 0 || static_cast<std::size_t>(nPos) >= m->items.size()) {
        return HMENU();
    }
    const KMenuItem& it = m->items[static_cast<std::size_t>(nPos)];
    return (it.flags & MF_POPUP) ? it.Sub() : HMENU();
}

int GetMenuItemCount(HMENU hMenu) {
    KMenu* m = Checked(hMenu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

int GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags) {
    KItemRef ref = Locate(hMenu, uIDItem, flags);
    if (!ref.menu) {
        return 0;
    }
    const std::string_view text = ref.item()->text.View();
    if (!lpString || cchMax <= 0) {
        return static_cast<int>(text.size());
    }
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(cchMax) - 1);
    std::memcpy(lpString, text.data(), n);
    lpString[n] = '\0';
    return static_cast<int>(n);
}

UINT GetMenuItemID(HMENU hMenu, int nPos) {
    KMenu* m = Checked(hMenu);
    if (!m || nPos < 0 || static_cast<std::size_t>(nPos) >= m->items.size()) {
        return 0xFFFFFFFF;
    }
    const KMenuItem& it = m->items[static_cast<std::size_t>(nPos)];
    return (it.flags & MF_POPUP) ? 0xFFFFFFFF : static_cast<UINT>(it.id);
}

UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
    KItemRef ref = Locate(hMenu, uId, uFlags);
    if (!ref.menu) {
        return 0xFFFFFFFF;
    }
    const KMenuItem& it = *ref.item();
    if (it.flags & MF_POPUP) {
        // A popup's state: its flags in the low byte, its entry count above.
        const KMenu* sub = Menus().table.Get(it.Sub());
        const UINT count =
            sub ? static_cast<UINT>(std::min<std::size_t>(sub->items.size(), 0xFF)) : 0;
        return (count << 8) | (it.flags & 0xFF);
    }
    return it.flags;
}

BOOL EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
    KItemRef ref = Locate(hMenu, uIDEnableItem, uEnable);
    if (!ref.menu) {
        return -1;
    }
    KMenuItem& it = *ref.item();
    const UINT old = it.flags & (MF_GRAYED | MF_DISABLED);
    it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(old);
}

DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
    KItemRef ref = Locate(hMenu, uIDCheckItem, uCheck);
    if (!ref.menu) {
        return 0xFFFFFFFF;
    }
    KMenuItem& it = *ref.item();
    const DWORD old = it.flags & MF_CHECKED;
    it.flags = (it.flags & ~MF_CHECKED) | (uCheck & MF_CHECKED);
    return old;
}

BOOL SetMenuItemBitmaps(HMENU hMenu, UINT uPosition, UINT uFlags, HBITMAP hBitmapUnchecked,
                        HBITMAP hBitmapChecked) {
    KItemRef ref = Locate(hMenu, uPosition, uFlags);
    if (!ref.menu) {
        return FALSE;
    }
    KMenuItem& it = *ref.item();
    it.bmpUnchecked = hBitmapUnchecked;
    it.bmpChecked = hBitmapChecked;
    return TRUE;
}

BOOL SetMenuDefaultItem(HMENU hMenu, UINT uItem, UINT fByPos) {
    KMenu* m = Checked(hMenu);
    if (!m) {
        return FALSE;
    }
    std::size_t target = m->items.size();
    if (uItem != 0xFFFFFFFF) {
        for (std::size_t i = 0; i < m->items.size(); ++i) {
            const KMenuItem& it = m->items[i];
            if (fByPos ? i == uItem : (!(it.flags & MF_POPUP) && it.id == uItem)) {
                target = i;
                break;
            }
        }
        if (target == m->items.size()) {
            SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
            return FALSE;
        }
    }
    for (std::size_t i = 0; i < m->items.size(); ++i) {
        KMenuItem& it = m->items[i];
        it.flags = i == target ? (it.flags | MF_DEFAULT) : (it.flags & ~MF_DEFAULT);
    }
    return TRUE;
}

UINT GetMenuDefaultItem(HMENU hMenu, UINT fByPos, UINT gmdiFlags) {
    HMENU cur = hMenu;
    for (int depth = 0; depth <= kSnapshotDepth; ++depth) {
        KMenu* m = Checked(cur);
        if (!m) {
            return 0xFFFFFFFF;
        }
        auto at = std::find_if(m->items.begin(), m->items.end(),
                               [](const KMenuItem& it) { return (it.flags & MF_DEFAULT) != 0; });
        if (at == m->items.end() || (!Enabled(at->flags) && !(gmdiFlags & GMDI_USEDISABLED))) {
            return 0xFFFFFFFF;
        }
        if ((at->flags & MF_POPUP) && (gmdiFlags & GMDI_GOINTOPOPUPS)) {
            KMenu* sub = Menus().table.Get(at->Sub());
            const bool subHasDefault =
                sub && std::any_of(sub->items.begin(), sub->items.end(), [](const KMenuItem& it) {
                    return (it.flags & MF_DEFAULT) != 0;
                });
            if (subHasDefault) {
                cur = at->Sub();
                continue;
            }
        }
        if (fByPos) {
            return static_cast<UINT>(at - m->items.begin());
        }
        return (at->flags & MF_POPUP) ? 0xFFFFFFFF : static_cast<UINT>(at->id);
    }
    return 0xFFFFFFFF;
}

BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int, HWND hWnd, const RECT*) {
    if (!Checked(hMenu)) {
        return FALSE;
    }
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    KMenus& menus = Menus();
    if (menus.tracking) {
        SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
        return FALSE;
    }
    menus.tracking = true;
    const bool notify = !(uFlags & TPM_NONOTIFY);
    if (notify) {
        SendMessageA(hWnd, WM_ENTERMENULOOP, TRUE, 0);
        SendMessageA(hWnd, WM_INITMENU, static_cast<WPARAM>(hMenu.Value()), 0);
        SendMessageA(hWnd, WM_INITMENUPOPUP, static_cast<WPARAM>(hMenu.Value()),
                     MAKELPARAM(0, FALSE));
    }
    UINT chosen = 0;
    if (IsMenu(hMenu)) {
        KPopupRequest request;
        request.owner = hWnd;
        request.at = POINT{x, y};
        request.flags = uFlags;
        request.across = (uFlags & TPM_RIGHTALIGN)    ? KPopupAlign::kTo
                         : (uFlags & TPM_CENTERALIGN) ? KPopupAlign::kCenter
                                                      : KPopupAlign::kFrom;
        request.down = (uFlags & TPM_BOTTOMALIGN)    ? KPopupAlign::kTo
                       : (uFlags & TPM_VCENTERALIGN) ? KPopupAlign::kCenter
                                                     : KPopupAlign::kFrom;
        request.entries = Snapshot(hMenu, 0);
        const std::optional<KModalAnswer> answer = KAskDesktop(request);
        if (answer && answer->code > 0 &&
            Choosable(request.entries, static_cast<UINT>(answer->code))) {
            chosen = static_cast<UINT>(answer->code);
        }
    }
    if (notify && IsWindow(hWnd)) {
        SendMessageA(hWnd, WM_EXITMENULOOP, TRUE, 0);
    }
    menus.tracking = false;
    if (uFlags & TPM_RETURNCMD) {
        return static_cast<BOOL>(chosen);
    }
    if (chosen == 0) {
        return FALSE;
    }
    return PostMessageA(hWnd, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
}
