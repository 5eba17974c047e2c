#include "tray/system_tray.h"

#include "app/main_frame.h"

// Registered during static initialisation, before the program's entry point.
const UINT WM_TASKBARCREATED = ::RegisterWindowMessageA("TaskbarCreated");

IMPLEMENT_DYNAMIC(CSystemTray, CWnd)

BEGIN_MESSAGE_MAP(CSystemTray, CWnd)
ON_REGISTERED_MESSAGE(WM_TASKBARCREATED, &CSystemTray::OnTaskbarCreated)
END_MESSAGE_MAP()

CSystemTray::CSystemTray()
    : m_bTrayAvailable(FALSE), m_bIconHidden(TRUE), m_bIconRemoved(TRUE), m_nDefaultItem(0),
      m_bDefaultByPosition(TRUE), m_nCreationFlags(0) {
    // Every byte of the record is 0, the tip field included.
    m_IconData = NOTIFYICONDATAA();
}

CSystemTray::~CSystemTray() {
    RemoveIcon();
    DestroyWindow();
}

BOOL CSystemTray::Create(CWnd* pParent, UINT uCallbackMessage, LPCTSTR szTip, HICON hIcon, UINT uID,
                         BOOL bHidden) {
    // A platform without a notification area: nothing is created.
    m_bTrayAvailable = LOBYTE(LOWORD(::GetVersion())) >= 4 ? TRUE : FALSE;
    if (!m_bTrayAvailable) {
        return FALSE;
    }
    // A top-level popup without parent or owner: never shown, yet it hears
    // the shell's broadcast.
    if (!CWnd::CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 0, 0, HWND(), HMENU(),
                        NULL)) {
        return FALSE;
    }

    m_IconData.cbSize = sizeof(NOTIFYICONDATAA);
    m_IconData.hWnd = (pParent && pParent->GetSafeHwnd()) ? pParent->GetSafeHwnd() : m_hWnd;
    m_IconData.uID = uID;
    m_IconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    m_IconData.uCallbackMessage = uCallbackMessage;
    m_IconData.hIcon = hIcon;
    // Whole characters only; the last byte of the field stays NUL.
    ::_mbsnbcpy(reinterpret_cast<unsigned char*>(m_IconData.szTip),
                reinterpret_cast<const unsigned char*>(szTip ? szTip : ""), MAX_TIP_LENGTH - 1);
    m_nCreationFlags = m_IconData.uFlags;

    m_bIconHidden = bHidden;
    if (bHidden) {
        return TRUE;
    }
    const BOOL bAdded = ::Shell_NotifyIconA(NIM_ADD, &m_IconData);
    m_bIconRemoved = !bAdded;
    m_bIconHidden = !bAdded;
    return bAdded;
}

BOOL CSystemTray::SetDefaultItem(UINT nItem, BOOL bByPosition) {
    if (nItem == m_nDefaultItem && bByPosition == m_bDefaultByPosition) {
        return TRUE;
    }
    m_nDefaultItem = nItem;
    m_bDefaultByPosition = bByPosition;
    // Only a check that the menu is there: every popup is marked afresh.
    CMenu menu;
    CMenu* pSubMenu = LoadTrayPopup(menu);
    if (!pSubMenu) {
        return FALSE;
    }
    ::SetMenuDefaultItem(pSubMenu->m_hMenu, m_nDefaultItem, m_bDefaultByPosition);
    menu.DestroyMenu();
    return TRUE;
}

BOOL CSystemTray::RemoveIcon() {
    if (!m_bTrayAvailable || m_bIconRemoved) {
        return TRUE;
    }
    m_IconData.uFlags = 0;
    if (::Shell_NotifyIconA(NIM_DELETE, &m_IconData)) {
        m_bIconHidden = TRUE;
        m_bIconRemoved = TRUE;
    }
    return m_bIconRemoved;
}

BOOL CSystemTray::ShowBalloon(LPCTSTR szText, LPCTSTR szTitle, DWORD dwIcon, UINT uTimeout) {
    if (!m_bTrayAvailable || m_bIconHidden) {
        return FALSE;
    }
    // Only the balloon's fields: the icon and its tip stay as they are.
    m_IconData.uFlags = NIF_INFO;
    ::_mbsnbcpy(reinterpret_cast<unsigned char*>(m_IconData.szInfo),
                reinterpret_cast<const unsigned char*>(szText ? szText : ""),
                MAX_BALLOON_TEXT_LENGTH - 1);
    m_IconData.szInfo[MAX_BALLOON_TEXT_LENGTH - 1] = '\0';
    ::_mbsnbcpy(reinterpret_cast<unsigned char*>(m_IconData.szInfoTitle),
                reinterpret_cast<const unsigned char*>(szTitle ? szTitle : ""),
                MAX_BALLOON_TITLE_LENGTH - 1);
    m_IconData.szInfoTitle[MAX_BALLOON_TITLE_LENGTH - 1] = '\0';
    m_IconData.dwInfoFlags = dwIcon;
    m_IconData.uTimeout = uTimeout;
    const BOOL bShown = ::Shell_NotifyIconA(NIM_MODIFY, &m_IconData);
    m_IconData.uFlags = m_nCreationFlags;
    return bShown;
}

CWnd* CSystemTray::GetTargetWindow() {
    CWinThread* pThread = AfxGetThread();
    return pThread ? pThread->GetMainWnd() : NULL;
}

LRESULT CSystemTray::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == m_IconData.uCallbackMessage) {
        return OnTrayNotification(wParam, lParam);
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CSystemTray::OnTrayNotification(WPARAM wParam, LPARAM lParam) {
    if (wParam != m_IconData.uID) {
        return 0;
    }
    CWnd* pTarget = GetTargetWindow();
    if (!pTarget) {
        return 0;
    }
    switch (LOWORD(lParam)) {
    case WM_RBUTTONUP:
        return ShowPopup(pTarget);
    case WM_LBUTTONDBLCLK:
        return SendDefaultCommand(pTarget);
    default:
        // Moves, presses and single clicks do nothing.
        return 1;
    }
}

CMenu* CSystemTray::LoadTrayPopup(CMenu& menu) {
    const HINSTANCE hInst = AfxFindResourceHandle(MAKEINTRESOURCE(m_IconData.uID), RT_MENU);
    if (!menu.Attach(::LoadMenuA(hInst, MAKEINTRESOURCE(m_IconData.uID)))) {
        return NULL;
    }
    CMenu* pSubMenu = CMenu::FromHandle(::GetSubMenu(menu.m_hMenu, 0));
    if (!pSubMenu) {
        menu.DestroyMenu();
    }
    return pSubMenu;
}

LRESULT CSystemTray::ShowPopup(CWnd* pTarget) {
    CMenu menu;
    CMenu* pSubMenu = LoadTrayPopup(menu);
    if (!pSubMenu) {
        return 0;
    }
    // Marked before the items go in above it, so the mark stays on "&About...".
    ::SetMenuDefaultItem(pSubMenu->m_hMenu, m_nDefaultItem, m_bDefaultByPosition);
    // Built afresh for every click: the popup shows the tree as last loaded.
    CMainFrame* pFrame = static_cast<CMainFrame*>(pTarget);
    pFrame->m_DynamicMenu.FillPopup(pSubMenu);

    POINT pos;
    ::GetCursorPos(&pos);
    // The target owns the menu, so the chosen entry reaches it as WM_COMMAND.
    ::SetForegroundWindow(pTarget->m_hWnd);
    ::TrackPopupMenu(pSubMenu->m_hMenu, 0, pos.x, pos.y, 0, pTarget->m_hWnd, NULL);
    pTarget->PostMessage(WM_NULL, 0, 0);
    menu.DestroyMenu();
    return 1;
}

LRESULT CSystemTray::SendDefaultCommand(CWnd* pTarget) {
    ::SetForegroundWindow(pTarget->m_hWnd);
    UINT uCommand = m_nDefaultItem;
    if (m_bDefaultByPosition) {
        // Counted in the resource's own layout, never in a filled popup.
        CMenu menu;
        CMenu* pSubMenu = LoadTrayPopup(menu);
        if (!pSubMenu) {
            return 0;
        }
        uCommand = ::GetMenuItemID(pSubMenu->m_hMenu, static_cast<int>(m_nDefaultItem));
        menu.DestroyMenu();
    }
    // Runs before this returns: the About box is modal.
    pTarget->SendMessage(WM_COMMAND, uCommand, 0);
    return 1;
}

LRESULT CSystemTray::OnTaskbarCreated(WPARAM, LPARAM) {
    // Only an icon that is shown comes back; a failed add is not tried again.
    if (m_bIconHidden) {
        return TRUE;
    }
    m_IconData.uFlags = m_nCreationFlags;
    const BOOL bAdded = ::Shell_NotifyIconA(NIM_ADD, &m_IconData);
    m_bIconHidden = !bAdded;
    return !bAdded;
}
