// The library's window object. A CWnd is bound to one window: messages for
// that window reach WindowProc first, then the message map, then the
// window's default handling. A window not made through the library can be
// wrapped by a temporary CWnd (FromHandle), which the main loop frees when
// it is idle.
#pragma once

#include "platform/classlib/ccmdtarget.h"
#include "platform/classlib/cstring.h"
#include "platform/winapi/user.h"

class CMenu;
class CDataExchange;
struct CCreateContext;

class CWnd : public CCmdTarget {
    DECLARE_DYNCREATE(CWnd)

public:
    HWND m_hWnd;

    CWnd() = default;
    // Destroys a window that is still bound to the object.
    ~CWnd() override;

    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    // The bound object of the window, else a temporary wrapper; NULL for a
    // null handle.
    static CWnd* FromHandle(HWND hWnd);
    // The bound object of the window, or NULL.
    static CWnd* FromHandlePermanent(HWND hWnd);

    // Binds the object to an existing window; FALSE when either is bound already.
    BOOL Attach(HWND hWndNew);
    HWND Detach();
    // Binds and routes the window's messages through this object, keeping its
    // own procedure as the default handling.
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    HWND UnsubclassWindow();

    // Creation. On failure the object is told with PostNcDestroy, as when its
    // window goes, so an object that deletes itself there (a frame) is gone.
    virtual BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName,
                          DWORD dwStyle, int x, int y, int nWidth, int nHeight, HWND hWndParent,
                          HMENU nIDorHMenu, LPVOID lpParam = NULL);
    // Not virtual, so that a derived class's own Create of another shape
    // (a tray icon's) hides nothing.
    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd, UINT nID, CCreateContext* pContext = NULL);
    virtual BOOL DestroyWindow();
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Called once the window is gone; the object may delete itself here.
    virtual void PostNcDestroy();

    // Message handling.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Default handling of the message being handled now.
    LRESULT Default();

    // Dialog data exchange (used by dialogs).
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* pDX);

    // Window operations, each on the bound window.
    void SetWindowText(LPCTSTR lpszString);
    int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const;
    void GetWindowText(CString& rString) const;
    int GetWindowTextLength() const;
    CWnd* SetFocus();
    static CWnd* GetFocus();
    CWnd* GetDlgItem(int nID) const;
    int GetDlgCtrlID() const;
    CWnd* GetParent() const;
    CMenu* GetMenu() const;
    BOOL SetMenu(CMenu* pMenu);
    void DrawMenuBar();
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer);
    BOOL KillTimer(UINT_PTR nIDEvent);
    BOOL ShowWindow(int nCmdShow);
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL IsWindowVisible() const;
    BOOL SetForegroundWindow();
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = NULL, UINT nType = MB_OK);

    // Handlers of the base class, reached through the maps of derived classes.
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnClose();
    void OnDestroy();
    void OnTimer(UINT nIDEvent);

protected:
    // The window's own procedure when it was subclassed, else NULL.
    WNDPROC m_pfnSuper = nullptr;

    DECLARE_MESSAGE_MAP()

private:
    friend void AfxWindowGone(CWnd* pWnd, HWND hWnd);
};

// Internal plumbing shared by the library's window classes.
LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// Unbinds an object whose window is gone and tells it (PostNcDestroy).
void AfxWindowGone(CWnd* pWnd, HWND hWnd);
// The whole text of any window into rString, however long it is.
void AfxGetWindowText(HWND hWnd, CString& rString);
// The object a library procedure hands the window's messages to: the one
// bound to it, else the object CreateEx or a dialog is making, which the first
// unbound window to arrive is bound to; NULL when there is neither.
CWnd* AfxFindOrBindWindow(HWND hWnd);

// Marks the object a creation call is making, for the duration of the call.
class AfxCreationScope {
public:
    explicit AfxCreationScope(CWnd* pWnd);
    ~AfxCreationScope();
    AfxCreationScope(const AfxCreationScope&) = delete;
    AfxCreationScope& operator=(const AfxCreationScope&) = delete;

    CWnd* m_pWnd;
    bool m_bBound = false; // a window was bound to m_pWnd
    bool m_bGone = false;  // ... and it is gone again (m_pWnd may be deleted)
    AfxCreationScope* m_pPrev;
};
