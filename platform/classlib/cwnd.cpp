/*
 * Binds window handles to CWnd objects and routes their messages. AfxWndProc finds the object, or
 * binds the one that CreateEx has waiting in g_pCreating; AfxCallWndProc records the message in
 * g_lastSentMsg and calls WindowProc, which tries the message map before DefWindowProc.
 * WM_NCDESTROY ends the binding through AfxWindowGone, whose last step, PostNcDestroy, may delete
 * the object. Code that can destroy a window must therefore not touch its CWnd afterwards without
 * a new lookup.
 */
#include "platform/classlib/cwnd.h"

#include "platform/classlib/afx_functions.h"
#include "platform/classlib/cdataexchange.h"
#include "platform/classlib/cmenu.h"
#include "platform/classlib/cwinapp.h"
#include "platform/classlib/handle_map.h"

#include <memory>

namespace {

CHandleMap<HWND, CWnd>& Map() {
    return AfxHandleMap<HWND, CWnd>();
}

// The innermost creation in progress; the scopes form a linked stack, as a window may create
// others while it is being created.
AfxCreationScope* g_pCreating = nullptr;
// The message now being handled, kept for Default().
MSG g_lastSentMsg;
// While a dialog exchanges its data, the notifications its own writes cause
// are not dispatched.
HWND g_hLockoutNotifyWindow;

// Only the low 32 bits hold the handle, so a sign-extended 0xFFFFFFFF80000001 still yields
// 0x80000001.
HWND HwndFromLParam(LPARAM lParam) {
    return HWND::FromValue(static_cast<std::uint32_t>(static_cast<ULONG_PTR>(lParam)));
}

} // namespace

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

AfxCreationScope::AfxCreationScope(CWnd* pWnd) : m_pWnd(pWnd), m_pPrev(g_pCreating) {
    g_pCreating = this;
}

AfxCreationScope::~AfxCreationScope() {
    g_pCreating = m_pPrev;
}

// Returns the object bound to hWnd, binding the waiting one on the first message of a new window.
// NULL means the caller must fall back to the platform's handling.
CWnd* AfxFindOrBindWindow(HWND hWnd) {
    if (CWnd* pWnd = CWnd::FromHandlePermanent(hWnd)) {
        return pWnd;
    }
    AfxCreationScope* scope = g_pCreating;
    // One scope binds one window: further windows that appear during the same creation are not
    // taken for its object, nor is an object that already has a handle.
    if (!scope || scope->m_bBound || !scope->m_pWnd || scope->m_pWnd->m_hWnd) {
        return nullptr;
    }
    if (!scope->m_pWnd->Attach(hWnd)) {
        return nullptr;
    }
    scope->m_bBound = true;
    return scope->m_pWnd;
}

LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // A handler may send messages that come back through here. Restoring the copy lets the outer
    // handler's later Default() still see its own message.
    const MSG saved = g_lastSentMsg;
    g_lastSentMsg.hwnd = hWnd;
    g_lastSentMsg.message = message;
    g_lastSentMsg.wParam = wParam;
    g_lastSentMsg.lParam = lParam;
    // The handler may destroy the window and delete pWnd; only WM_NCDESTROY,
    // the window's last message, looks at it afterwards.
    const LRESULT result = pWnd->WindowProc(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        AfxWindowGone(pWnd, hWnd);
    }
    g_lastSentMsg = saved;
    return result;
}

void AfxWindowGone(CWnd* pWnd, HWND hWnd) {
    // Both WM_NCDESTROY and DestroyWindow can lead here. Only the call that removes the map entry
    // goes on, so PostNcDestroy runs once per binding and a stale pWnd is not touched.
    if (!Map().RemovePermanent(hWnd, pWnd)) {
        return;
    }
    pWnd->m_hWnd = HWND();
    pWnd->m_pfnSuper = nullptr;
    // Tells a CreateEx still running for this object that it may no longer use it.
    for (AfxCreationScope* s = g_pCreating; s; s = s->m_pPrev) {
        if (s->m_pWnd == pWnd) {
            s->m_bGone = true;
        }
    }
    // The main window going ends the program's loop.
    CWinThread* pThread = AfxGetThread();
    if (pThread && pThread->m_pMainWnd == pWnd) {
        pThread->m_pMainWnd = nullptr;
        ::PostQuitMessage(0);
    }
    // This must stay last, since an override may delete pWnd.
    pWnd->PostNcDestroy();
}

void AfxFreeTempMaps() {
    // With its handle emptied, a wrapper's destructor has nothing to destroy or detach. Pointers
    // to temporaries from FromHandle end here.
    Map().DeleteTemporaries([](CWnd& wnd) { wnd.m_hWnd = HWND(); });
    CMenu::DeleteTempMap();
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* pWnd = AfxFindOrBindWindow(hWnd);
    if (!pWnd) {
        // A window whose object is gone gets the platform's handling only.
        return ::DefWindowProcA(hWnd, message, wParam, lParam);
    }
    return AfxCallWndProc(pWnd, hWnd, message, wParam, lParam);
}

// Destroys the window only if this object is its permanent one; a temporary wrapper leaves it
// alone.
CWnd::~CWnd() {
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
        // Its messages now reach only this level of the object.
        DestroyWindow();
    }
    // A handle still held here, for example after a failed destroy, must leave the map before the
    // object does.
    if (m_hWnd) {
        Detach();
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
    if (!hWnd) {
        return nullptr;
    }
    return Map().LookupPermanent(hWnd);
}

// Unlike FromHandlePermanent this makes a temporary wrapper when no object exists. It is good
// until the next AfxFreeTempMaps, which idle processing calls.
CWnd* CWnd::FromHandle(HWND hWnd) {
    if (!hWnd) {
        return nullptr;
    }
    return Map().FromHandle(hWnd, [](HWND h) {
        auto pWnd = std::make_unique<CWnd>();
        pWnd->m_hWnd = h;
        return pWnd;
    });
}

// Binds handle and object but leaves the window procedure alone; SubclassWindow is what also
// routes the messages here.
BOOL CWnd::Attach(HWND hWndNew) {
    if (!hWndNew || m_hWnd) {
        return FALSE;
    }
    if (!Map().SetPermanent(hWndNew, this)) {
        return FALSE;
    }
    m_hWnd = hWndNew;
    return TRUE;
}

HWND CWnd::Detach() {
    const HWND hWnd = m_hWnd;
    if (hWnd) {
        Map().RemovePermanent(hWnd, this);
    }
    m_hWnd = HWND();
    return hWnd;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
    // The binding comes before the procedure changes, so AfxWndProc finds the object from the
    // first message on.
    if (!Attach(hWnd)) {
        return FALSE;
    }
    const auto mine = reinterpret_cast<LONG_PTR>(&AfxWndProc);
    const LONG_PTR old = ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, mine);
    if (old == 0) {
        // The platform refused; the object stays bound without seeing the
        // window's messages.
        return TRUE;
    }
    // A window whose class already uses AfxWndProc has no other procedure to keep. Storing ours
    // would make DefWindowProc call back into AfxWndProc without end.
    if (old != mine) {
        m_pfnSuper = reinterpret_cast<WNDPROC>(old);
    }
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    if (!pParent) {
        return FALSE;
    }
    const HWND hWndControl = ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID));
    return hWndControl ? SubclassWindow(hWndControl) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
    // The old procedure goes back while m_hWnd is still set, since Detach empties it.
    if (m_pfnSuper) {
        ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
        m_pfnSuper = nullptr;
    }
    return Detach();
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
    if (!cs.lpszClass) {
        cs.lpszClass = AfxRegisterWndClass(0);
    }
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu,
                    LPVOID lpParam) {
    if (m_hWnd) {
        return FALSE;
    }
    CREATESTRUCT cs;
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = static_cast<LONG>(dwStyle);
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = lpParam;
    // An override cancels the creation by returning FALSE. PostNcDestroy still runs, so an object
    // that deletes itself there is not left over; nothing may touch this afterwards.
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }

    // The scope has to exist before the call, because the window's first messages arrive before
    // CreateWindowExA returns its handle.
    AfxCreationScope scope(this);
    const HWND hWnd = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName,
                                        static_cast<DWORD>(cs.style), cs.x, cs.y, cs.cx, cs.cy,
                                        cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    if (!hWnd) {
        if (scope.m_bGone) {
            // The object has heard of it already and may be deleted.
            return FALSE;
        }
        // Detach and PostNcDestroy may make platform calls that change the last error, so it is
        // saved for the caller.
        const DWORD error = ::GetLastError();
        // The window was bound but its WM_NCDESTROY never came through here, so the binding is
        // removed by hand.
        if (m_hWnd) {
            Detach();
        }
        PostNcDestroy();
        ::SetLastError(error);
        return FALSE;
    }
    if (!scope.m_bBound && !m_hWnd) {
        // A class of the platform's own (EDIT, BUTTON...): route it through us.
        SubclassWindow(hWnd);
    }
    return TRUE;
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, CCreateContext* pContext) {
    // A RECT of 10, 20, 110, 50 becomes position 10, 20 and size 100 by 30. For a child window the
    // menu argument carries the control ID.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top,
                    pParentWnd ? pParentWnd->m_hWnd : HWND(), HMENU::FromValue(nID), pContext);
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) {
        return FALSE;
    }
    const HWND hWnd = m_hWnd;
    // This has to be asked before the window goes, as the map entry disappears with it.
    const bool bPermanent = FromHandlePermanent(hWnd) == this;
    const BOOL result = ::DestroyWindow(hWnd);
    // A bound object may be deleted by now (PostNcDestroy): look it up again
    // rather than touching this.
    if (bPermanent) {
        // An entry that outlives its window belongs to an object that was attached without
        // subclassing and saw no WM_NCDESTROY, so the clean-up is done here.
        CWnd* pStill = FromHandlePermanent(hWnd);
        if (pStill && !::IsWindow(hWnd)) {
            AfxWindowGone(pStill, hWnd);
        }
    } else {
        m_hWnd = HWND();
    }
    return result;
}

void CWnd::PostNcDestroy() {}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT lResult = 0;
    if (!OnWndMsg(message, wParam, lParam, &lResult)) {
        lResult = DefWindowProc(message, wParam, lParam);
    }
    return lResult;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    // Commands are matched by ID and notification code through OnCmdMsg, not by message number. An
    // unhandled one returns FALSE and goes on to DefWindowProc.
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam)) {
            return FALSE;
        }
        if (pResult) {
            *pResult = 1;
        }
        return TRUE;
    }
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(message, 0, 0);
    if (!entry) {
        return FALSE;
    }
    const LRESULT result = entry->pfnAdapter(this, 0, wParam, lParam);
    if (pResult) {
        *pResult = result;
    }
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    // A wParam of 0x03000064 from a control is ID 100 with code 0x0300. From an accelerator
    // 0x00010064 is also ID 100, but its code 1 is replaced by CN_COMMAND.
    const UINT nID = LOWORD(wParam);
    int nCode = HIWORD(wParam);
    const HWND hWndCtrl = HwndFromLParam(lParam);
    if (!hWndCtrl) {
        // Menus and accelerators: the code says which, the handler is the same.
        if (nID == 0) {
            return FALSE;
        }
        nCode = CN_COMMAND;
    } else if (m_hWnd && g_hLockoutNotifyWindow == m_hWnd) {
        // TRUE marks the notification as handled, so it does not reach the default procedure
        // either.
        return TRUE;
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A subclassed window's own procedure does the default work; without it an EDIT or BUTTON
    // would lose its behaviour.
    if (m_pfnSuper) {
        return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    }
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

// Passes on the message as it arrived, so a handler's changes to its own parameters have no
// effect. It has meaning only while a handler runs.
LRESULT CWnd::Default() {
    const MSG& msg = g_lastSentMsg;
    return DefWindowProc(msg.message, msg.wParam, msg.lParam);
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    if (!m_hWnd) {
        return FALSE;
    }
    CDataExchange dx(this, bSaveAndValidate);
    // The previous window is put back afterwards, so a nested exchange does not lift the lockout
    // of the outer one.
    const HWND hOldLockout = g_hLockoutNotifyWindow;
    g_hLockoutNotifyWindow = m_hWnd;
    DoDataExchange(&dx);
    g_hLockoutNotifyWindow = hOldLockout;
    return dx.m_bFailed ? FALSE : TRUE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

void CWnd::SetWindowText(LPCTSTR lpszString) {
    ::SetWindowTextA(m_hWnd, lpszString ? lpszString : "");
}

int CWnd::GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const {
    return ::GetWindowTextA(m_hWnd, lpszStringBuf, nMaxCount);
}

void AfxGetWindowText(HWND hWnd, CString& rString) {
    const int nLen = ::GetWindowTextLengthA(hWnd);
    if (nLen <= 0) {
        rString.Empty();
        return;
    }
    ::GetWindowTextA(hWnd, rString.GetBufferSetLength(nLen), nLen + 1);
    // The text may turn out shorter than the announced length, and this cuts the NUL padding.
    rString.ReleaseBuffer();
}

void CWnd::GetWindowText(CString& rString) const {
    AfxGetWindowText(m_hWnd, rString);
}

int CWnd::GetWindowTextLength() const {
    return ::GetWindowTextLengthA(m_hWnd);
}

CWnd* CWnd::SetFocus() {
    return FromHandle(::SetFocus(m_hWnd));
}

CWnd* CWnd::GetFocus() {
    return FromHandle(::GetFocus());
}

CWnd* CWnd::GetDlgItem(int nID) const {
    return FromHandle(::GetDlgItem(m_hWnd, nID));
}

int CWnd::GetDlgCtrlID() const {
    return ::GetDlgCtrlID(m_hWnd);
}

CWnd* CWnd::GetParent() const {
    return FromHandle(::GetParent(m_hWnd));
}

CMenu* CWnd::GetMenu() const {
    return CMenu::FromHandle(::GetMenu(m_hWnd));
}

// NULL takes the menu bar away. The platform destroys a window's current menu together with the
// window, so a CMenu that owns it should be detached.
BOOL CWnd::SetMenu(CMenu* pMenu) {
    return ::SetMenu(m_hWnd, pMenu ? pMenu->m_hMenu : HMENU());
}

void CWnd::DrawMenuBar() {
    ::DrawMenuBar(m_hWnd);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

// Returns before the message is handled, so anything lParam points to must outlive this call.
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) {
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) {
    return ::KillTimer(m_hWnd, nIDEvent);
}

// The result tells whether the window was visible before, not whether the call succeeded.
BOOL CWnd::ShowWindow(int nCmdShow) {
    return ::ShowWindow(m_hWnd, nCmdShow);
}

// The result is nonzero if the window was disabled before the call.
BOOL CWnd::EnableWindow(BOOL bEnable) {
    return ::EnableWindow(m_hWnd, bEnable);
}

BOOL CWnd::IsWindowEnabled() const {
    return ::IsWindowEnabled(m_hWnd);
}

BOOL CWnd::IsWindowVisible() const {
    return ::IsWindowVisible(m_hWnd);
}

BOOL CWnd::SetForegroundWindow() {
    return ::SetForegroundWindow(m_hWnd);
}

DWORD CWnd::GetStyle() const {
    return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE));
}

DWORD CWnd::GetExStyle() const {
    return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_EXSTYLE));
}

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
    CWinApp* pApp = AfxGetApp();
    // Without a caption the box carries the application's title.
    if (!lpszCaption && pApp) {
        lpszCaption = pApp->m_pszAppName;
    }
    return ::MessageBoxA(m_hWnd, lpszText ? lpszText : "", lpszCaption, nType);
}

// A result of -1 makes the platform abandon the window's creation.
int CWnd::OnCreate(LPCREATESTRUCT) {
    return static_cast<int>(Default());
}

void CWnd::OnClose() {
    Default();
}

void CWnd::OnDestroy() {
    Default();
}

// The timer's ID is not needed here, since Default() takes it from the recorded message.
void CWnd::OnTimer(UINT) {
    Default();
}
