// LoadMenuA: a fresh menu built from the flat template of a module's tables.
#include "platform/winapi/resources.h"

#include "platform/winapi/error.h"
#include "platform/winapi/internal/resource_registry.h"
#include "platform/winapi/user.h"

namespace {

// The entry flags that describe an entry rather than the template's layout.
constexpr UINT kEntryFlags =
    MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_MENUBARBREAK | MF_MENUBREAK | MF_SEPARATOR;

// Appends the entries of one level, starting at `at`, to `menu`; a level ends
// with the entry that carries MF_END, or with the table. Returns false when
// the platform refuses an entry; `at` is left after the level.
bool BuildLevel(HMENU menu, const kres::Menu& source, std::size_t& at) {
    while (at < source.count) {
        const kres::MenuEntry& entry = source.entries[at++];
        const bool last = (entry.flags & MF_END) != 0;
        const UINT flags = entry.flags & kEntryFlags;
        BOOL appended = FALSE;
        if (entry.flags & MF_POPUP) {
            HMENU popup = CreatePopupMenu();
            if (!popup) {
                return false;
            }
            if (!BuildLevel(popup, source, at)) {
                DestroyMenu(popup);
                return false;
            }
            appended = AppendMenuA(menu, MF_POPUP | flags, static_cast<UINT_PTR>(popup),
                                   entry.text ? entry.text : "");
            if (!appended) {
                DestroyMenu(popup);
            }
        } else if ((entry.flags & MF_SEPARATOR) || !entry.text) {
            appended = AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            appended = AppendMenuA(menu, MF_STRING | flags, entry.id, entry.text);
        }
        if (!appended) {
            return false;
        }
        if (last) {
            break;
        }
    }
    return true;
}

} // namespace

HMENU LoadMenuA(HINSTANCE hInstance, LPCSTR lpMenuName) {
    KResourceRef ref;
    if (!KResourceRegistry::Instance().Find(hInstance, RT_MENU, lpMenuName, MAKELANGID(0, 0),
                                            ref)) {
        return nullptr;
    }
    const kres::Menu& source = ref.module->menus[ref.index];
    HMENU menu = CreateMenu();
    if (!menu) {
        return nullptr;
    }
    std::size_t at = 0;
    if (!BuildLevel(menu, source, at)) {
        const DWORD error = GetLastError();
        DestroyMenu(menu);
        SetLastError(error);
        return nullptr;
    }
    return menu;
}
