// The popup builder: turns the menu tree into platform menus, for the tray
// popup and for the copy kept in the main window's menu bar.
#include "menu/dynamic_menu.h"
#include "menu/popup/dynamic_ids.h"
#include "platform/classlib.h"
#include "res/resource.h"

namespace {

// A bitmap object that holds no bitmap yet gets one from the resources; one
// that holds one keeps it, so a retry never leaks the bitmaps that did load.
void LoadBallBitmap(CBitmap& bitmap, int nBitmapId) {
    if (!bitmap.GetSafeHandle()) {
        bitmap.LoadBitmap(static_cast<UINT>(nBitmapId));
    }
}

// Only the first byte of the name counts, in ASCII upper case; a byte above
// 127 (the start of a multibyte character) sorts after "Z" and so gets no
// picture.
int BallForName(const std::string& strName) {
    if (strName.empty()) {
        return 0;
    }
    unsigned char first = static_cast<unsigned char>(strName[0]);
    if (first >= 'a' && first <= 'z') {
        first = static_cast<unsigned char>(first - 'a' + 'A');
    }
    if (first >= 'A' && first < 'I') {
        return IDB_GREEN_BALL;
    }
    if (first >= 'I' && first < 'Q') {
        return IDB_YELLOW_BALL;
    }
    if (first >= 'Q' && first <= 'Z') {
        return IDB_RED_BALL;
    }
    return 0;
}

// The ball picture nBitmapId names; null for any other id. Loaded together
// on first need and kept until the program ends: menus refer to these
// handles, so they are never released before.
const CBitmap* BallBitmap(int nBitmapId) {
    static CBitmap bmpRed;
    static CBitmap bmpYellow;
    static CBitmap bmpGreen;
    if (!bmpRed.GetSafeHandle()) {
        LoadBallBitmap(bmpRed, IDB_RED_BALL);
        LoadBallBitmap(bmpYellow, IDB_YELLOW_BALL);
        LoadBallBitmap(bmpGreen, IDB_GREEN_BALL);
    }
    switch (nBitmapId) {
    case IDB_RED_BALL:
        return &bmpRed;
    case IDB_GREEN_BALL:
        return &bmpGreen;
    case IDB_YELLOW_BALL:
        return &bmpYellow;
    default:
        return NULL;
    }
}

// The handles of the three balls, looked up once for a whole fill rather
// than for every entry; a ball that did not load has none.
struct KBallHandles {
    KBallHandles()
        : hRed(*BallBitmap(IDB_RED_BALL)), hGreen(*BallBitmap(IDB_GREEN_BALL)),
          hYellow(*BallBitmap(IDB_YELLOW_BALL)) {}

    HBITMAP For(int nBall) const {
        return nBall == IDB_RED_BALL      ? hRed
               : nBall == IDB_GREEN_BALL  ? hGreen
               : nBall == IDB_YELLOW_BALL ? hYellow
                                          : HBITMAP();
    }

    HBITMAP hRed;
    HBITMAP hGreen;
    HBITMAP hYellow;
};

// Takes the copy an earlier reload put into the bar out of it and destroys
// it. It is looked up by its handle, because other code may have inserted
// entries in front of it; a copy no longer in the bar is only forgotten, as
// whoever took it out owns it now.
void RemoveMainMenuCopy(CMenu& menuBar, std::uint32_t& hCopyValue) {
    const HMENU hCopy = HMENU::FromValue(hCopyValue);
    hCopyValue = 0;
    if (!hCopy) {
        return;
    }
    const int nCount = static_cast<int>(menuBar.GetMenuItemCount());
    for (int nPos = 0; nPos < nCount; ++nPos) {
        if (::GetSubMenu(menuBar.m_hMenu, nPos) == hCopy) {
            menuBar.RemoveMenu(static_cast<UINT>(nPos), MF_BYPOSITION);
            ::DestroyMenu(hCopy);
            return;
        }
    }
}

} // namespace

void CDynamicMenu::FillPopup(CMenu*& pPopup) {
    FillPopup(pPopup, &m_Root);
}

void CDynamicMenu::FillPopup(CMenu* pMenu, CMenuBranch* pBranch) {
    if (!pMenu || !pBranch) {
        return;
    }
    const KBallHandles balls;
    const std::size_t nChildren = pBranch->m_Children.size();
    // Every entry goes to position 0, so the last child goes first and the
    // menu ends up in file order, above what it held before.
    for (std::size_t i = nChildren; i-- > 0;) {
        CMenuNode* pNode = pBranch->m_Children[i];
        if (!pNode) {
            continue;
        }
        const std::string& strName = pNode->m_strName;
        if (pNode->m_nKind == NODE_SEPARATOR) {
            pMenu->InsertMenu(0, MF_BYPOSITION | MF_SEPARATOR, 0, NULL);
        } else if (pNode->m_nKind == NODE_BRANCH) {
            CMenu subMenu;
            if (!subMenu.CreatePopupMenu()) {
                continue;
            }
            // A node marked a branch without being one shows as an empty
            // submenu, as the search does not descend into it either.
            FillPopup(&subMenu, dynamic_cast<CMenuBranch*>(pNode));
            // Once inserted the submenu belongs to pMenu; a refused one is
            // destroyed with subMenu.
            if (pMenu->InsertMenu(0, MF_BYPOSITION | MF_POPUP, (UINT_PTR)subMenu.m_hMenu,
                                  strName.c_str())) {
                subMenu.Detach();
            }
        } else if (pNode->m_nKind == NODE_ITEM) {
            // Unsigned, so that no index can overflow the id.
            const UINT nID =
                static_cast<UINT>(ID_DYNAMIC_FIRST) + static_cast<UINT>(pNode->m_nIndex);
            // A refused entry must not pass its picture on to the entry that
            // is at position 0 instead.
            if (!pMenu->InsertMenu(0, MF_BYPOSITION | MF_STRING | MF_ENABLED, nID,
                                   strName.c_str())) {
                continue;
            }
            if (const HBITMAP hBall = balls.For(BallForName(strName))) {
                ::SetMenuItemBitmaps(pMenu->m_hMenu, 0, MF_BYPOSITION, hBall, hBall);
            }
        }
    }
}

void CDynamicMenu::SetItemBitmap(CMenu*& pMenu, int nBitmapId) {
    const CBitmap* pBitmap = BallBitmap(nBitmapId);
    if (!pBitmap || !pMenu || !pBitmap->GetSafeHandle()) {
        return;
    }
    pMenu->SetMenuItemBitmaps(0, MF_BYPOSITION, pBitmap, pBitmap);
}

bool CDynamicMenu::AddToMainMenu(int nPos) {
    if (m_Root.m_Children.empty()) {
        return false;
    }
    CWinThread* pThread = AfxGetThread();
    CWnd* pMainWnd = pThread ? pThread->GetMainWnd() : NULL;
    CMenu* pMenuBar = pMainWnd ? pMainWnd->GetMenu() : NULL;
    if (!pMenuBar) {
        return false;
    }

    CMenu loadedMenu;
    if (!loadedMenu.LoadMenu(IDR_TRAY_MENU)) {
        return false;
    }
    CMenu* pPopup = loadedMenu.GetSubMenu(0);
    if (!pPopup) {
        return false; // loadedMenu destroys the menu
    }

    // The earlier copy goes first, so that nPos counts the bar without it,
    // and before the new one is built, which then takes the memory the old
    // one leaves rather than the heap holding both.
    RemoveMainMenuCopy(*pMenuBar, m_hMainMenuCopy);
    FillPopup(pPopup);
    // The copy does without "&Exit", the popup's last entry.
    const int nLast = static_cast<int>(pPopup->GetMenuItemCount()) - 1;
    if (nLast >= 0) {
        pPopup->RemoveMenu(static_cast<UINT>(nLast), MF_BYPOSITION);
    }

    CString strTitle;
    loadedMenu.GetMenuString(0, strTitle, MF_BYPOSITION);

    const HMENU hPopup = pPopup->m_hMenu;
    if (!pMenuBar->InsertMenu(static_cast<UINT>(nPos), MF_BYPOSITION | MF_POPUP, (UINT_PTR)hPopup,
                              strTitle)) {
        pMainWnd->DrawMenuBar();
        return false; // the popup dies with loadedMenu
    }
    m_hMainMenuCopy = hPopup.Value();
    // Out of the loaded menu, the popup survives its destruction.
    loadedMenu.RemoveMenu(0, MF_BYPOSITION);
    pMainWnd->DrawMenuBar();
    loadedMenu.DestroyMenu();
    return true;
}
