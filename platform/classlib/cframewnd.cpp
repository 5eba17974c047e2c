#include "platform/classlib/cframewnd.h"

#include "platform/classlib/afx_functions.h"
#include "platform/classlib/cwinapp.h"
#include "platform/winapi/modal_state.h"
#include "platform/winapi/resources.h"

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
END_MESSAGE_MAP()

const RECT CFrameWnd::rectDefault = {CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};

CFrameWnd::~CFrameWnd() {
    CWinThread* pThread = AfxGetThread();
    if (pThread && pThread->m_pMainWnd == this) {
        pThread->m_pMainWnd = nullptr;
    }
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                          CCreateContext* pContext) {
    m_nIDHelp = nIDResource;
    // A string of the same number is the title, up to its first line break.
    CString strFull;
    if (strFull.LoadString(nIDResource)) {
        const int nBreak = strFull.Find('\n');
        m_strTitle = nBreak < 0 ? strFull : strFull.Left(nBreak);
    }
    return Create(NULL, m_strTitle, dwDefaultStyle, rectDefault, pParentWnd,
                  MAKEINTRESOURCE(nIDResource), 0, pContext);
}

BOOL CFrameWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                       const RECT& rect, CWnd* pParentWnd, LPCTSTR lpszMenuName, DWORD dwExStyle,
                       CCreateContext* pContext) {
    HMENU hMenu;
    if (lpszMenuName) {
        const HINSTANCE hInst = AfxFindResourceHandle(lpszMenuName, RT_MENU);
        hMenu = ::LoadMenuA(hInst, lpszMenuName);
        if (!hMenu) {
            const DWORD error = ::GetLastError();
            PostNcDestroy();
            ::SetLastError(error);
            return FALSE;
        }
    }
    const int cx = rect.left == CW_USEDEFAULT ? CW_USEDEFAULT : rect.right - rect.left;
    const int cy = rect.top == CW_USEDEFAULT ? CW_USEDEFAULT : rect.bottom - rect.top;
    // The menu goes into locals first: a failed creation may delete this.
    if (!CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, cx, cy,
                  pParentWnd ? pParentWnd->m_hWnd : HWND(), hMenu, pContext)) {
        // The menu may have gone with the window; destroying it again fails harmlessly.
        if (hMenu) {
            ::DestroyMenu(hMenu);
        }
        return FALSE;
    }
    return TRUE;
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
    if (!cs.lpszClass) {
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS);
    }
    return TRUE;
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) {
        return TRUE;
    }
    CWinApp* pApp = AfxGetApp();
    return pApp && pApp->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CFrameWnd::PostNcDestroy() {
    delete this;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT) {
    return 0;
}

void CFrameWnd::OnClose() {
    CWinThread* pThread = AfxGetThread();
    if (pThread && pThread->m_pMainWnd == this && InModalState()) {
        // Closed from inside a nested loop (a command from the tray popup
        // while a dialog or box is open): the handler that opened it still
        // runs on this frame, so the frame must outlive it. A quit ends every
        // open loop as cancelled; AfxWinMain destroys the main window once
        // the program's own loop has ended.
        ::PostQuitMessage(0);
        return;
    }
    DestroyWindow();
}

BOOL CFrameWnd::InModalState() const {
    return KModalLoopDepth() > 0 ? TRUE : FALSE;
}
