/*
 * Ties an HMENU to a CMenu through a permanent handle map and forwards menu calls to the platform.
 * The create and load methods pass a new handle to Attach, which records it; Detach undoes that,
 * and DestroyMenu goes through it. Handles met elsewhere get their object from FromHandle, and
 * DeleteTempMap later drops the temporary ones in bulk, so such pointers must not be kept.
 */
#include "platform/classlib/cmenu.h"

#include "platform/classlib/afx_functions.h"
#include "platform/classlib/cbitmap.h"
#include "platform/classlib/cwnd.h"
#include "platform/classlib/handle_map.h"
#include "platform/winapi/resources.h"

#include <memory>

namespace {

CHandleMap<HMENU, CMenu>& Map() {
    return AfxHandleMap<HMENU, CMenu>();
}

} // namespace

IMPLEMENT_DYNCREATE(CMenu, CObject)

CMenu::~CMenu() {
    // After Detach, or in a wrapper that DeleteTempMap has cleared, m_hMenu is empty and this does
    // nothing.
    DestroyMenu();
}

BOOL CMenu::CreateMenu() {
    return Attach(::CreateMenu());
}

BOOL CMenu::CreatePopupMenu() {
    return Attach(::CreatePopupMenu());
}

BOOL CMenu::LoadMenu(LPCTSTR lpszResourceName) {
    const HINSTANCE hInst = AfxFindResourceHandle(lpszResourceName, RT_MENU);
    return Attach(::LoadMenuA(hInst, lpszResourceName));
}

BOOL CMenu::LoadMenu(UINT nIDResource) {
    return LoadMenu(MAKEINTRESOURCE(nIDResource));
}

BOOL CMenu::DestroyMenu() {
    if (!m_hMenu) {
        return FALSE;
    }
    // Detaching first takes the handle out of the map, so a later menu that gets the same handle
    // value does not find this object.
    return ::DestroyMenu(Detach());
}

BOOL CMenu::Attach(HMENU hMenu) {
    // An object holds one menu at a time: attaching over a held one fails and leaves it in place.
    if (!hMenu || m_hMenu) {
        return FALSE;
    }
    // m_hMenu is set only once the map has accepted the pair, so the two agree.
    if (!Map().SetPermanent(hMenu, this)) {
        return FALSE;
    }
    m_hMenu = hMenu;
    return TRUE;
}

HMENU CMenu::Detach() {
    const HMENU hMenu = m_hMenu;
    if (hMenu) {
        Map().RemovePermanent(hMenu, this);
    }
    m_hMenu = HMENU();
    return hMenu;
}

CMenu* CMenu::FromHandle(HMENU hMenu) {
    if (!hMenu) {
        return nullptr;
    }
    return Map().FromHandle(hMenu, [](HMENU h) {
        auto pMenu = std::make_unique<CMenu>();
        pMenu->m_hMenu = h; // not in the permanent map: never destroyed by us
        return pMenu;
    });
}

void CMenu::DeleteTempMap() {
    // With the handle left in place, ~CMenu would destroy a menu that belongs to a window or a
    // parent menu.
    Map().DeleteTemporaries([](CMenu& menu) { menu.m_hMenu = HMENU(); });
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    return ::AppendMenuA(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    return ::InsertMenuA(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}

// Takes the item out but leaves its submenu alive, whereas DeleteMenu destroys the submenu too.
BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags) {
    return ::RemoveMenu(m_hMenu, nPosition, nFlags);
}

BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags) {
    return ::DeleteMenu(m_hMenu, nPosition, nFlags);
}

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) {
    return static_cast<UINT>(::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable));
}

UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck) {
    return static_cast<UINT>(::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck));
}

BOOL CMenu::SetMenuItemBitmaps(UINT nPosition, UINT nFlags, const CBitmap* pBmpUnchecked,
                               const CBitmap* pBmpChecked) {
    const HBITMAP hUnchecked = pBmpUnchecked ? static_cast<HBITMAP>(*pBmpUnchecked) : HBITMAP();
    // One picture for both states is the usual call: its handle is looked up once.
    const HBITMAP hChecked = pBmpChecked == pBmpUnchecked ? hUnchecked
                             : pBmpChecked                ? static_cast<HBITMAP>(*pBmpChecked)
                                                          : HBITMAP();
    return ::SetMenuItemBitmaps(m_hMenu, nPosition, nFlags, hUnchecked, hChecked);
}

BOOL CMenu::SetDefaultItem(UINT uItem, BOOL fByPos) {
    return ::SetMenuDefaultItem(m_hMenu, uItem, static_cast<UINT>(fByPos));
}

// The platform takes the by-position flag before gmdiFlags, the reverse of the order here.
UINT CMenu::GetDefaultItem(UINT gmdiFlags, BOOL fByPos) {
    return ::GetMenuDefaultItem(m_hMenu, static_cast<UINT>(fByPos), gmdiFlags);
}

// A platform result of -1 comes out as 0xFFFFFFFF, so test for that before looping up to the
// count.
UINT CMenu::GetMenuItemCount() const {
    return static_cast<UINT>(::GetMenuItemCount(m_hMenu));
}

UINT CMenu::GetMenuItemID(int nPos) const {
    return ::GetMenuItemID(m_hMenu, nPos);
}

UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const {
    return ::GetMenuState(m_hMenu, nID, nFlags);
}

int CMenu::GetMenuString(UINT nIDItem, LPTSTR lpString, int nMaxCount, UINT nFlags) const {
    return ::GetMenuStringA(m_hMenu, nIDItem, lpString, nMaxCount, nFlags);
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
    // With no buffer the platform gives the length of the text.
    const int nLen = ::GetMenuStringA(m_hMenu, nIDItem, nullptr, 0, nFlags);
    if (nLen <= 0) {
        rString.Empty();
        return 0;
    }
    // For a text of 4 bytes the buffer is 4 long and 5 is passed, the extra byte being the
    // terminator the string keeps after its text.
    const int nCopied =
        ::GetMenuStringA(m_hMenu, nIDItem, rString.GetBufferSetLength(nLen), nLen + 1, nFlags);
    rString.ReleaseBuffer();
    return nCopied;
}

CMenu* CMenu::GetSubMenu(int nPos) const {
    return FromHandle(::GetSubMenu(m_hMenu, nPos));
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) {
    // With TPM_RETURNCMD in nFlags the result is the chosen command's ID, not a success flag.
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd ? pWnd->m_hWnd : HWND(), lpRect);
}
