// A frame window: created from a resource number that names its menu (and
// its title, when a string of that number exists). Commands it does not
// handle go on to the application object. The frame object is deleted once
// its window is gone, so it lives on the heap.
#pragma once

#include "platform/classlib/cwnd.h"

#ifndef FWS_ADDTOTITLE
#define FWS_ADDTOTITLE 0x00008000L
#endif
#ifndef FWS_PREFIXTITLE
#define FWS_PREFIXTITLE 0x00040000L
#endif

struct CCreateContext {};

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)

public:
    CFrameWnd() = default;
    ~CFrameWnd() override;

    static const RECT rectDefault;

    // Creates the window with menu nIDResource attached. FALSE when the menu
    // cannot be loaded or the creation fails (OnCreate gave -1); the frame
    // object has deleted itself by then.
    virtual BOOL LoadFrame(UINT nIDResource,
                           DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = NULL, CCreateContext* pContext = NULL);
    using CWnd::Create;
    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
                const RECT& rect = rectDefault, CWnd* pParentWnd = NULL,
                LPCTSTR lpszMenuName = NULL, DWORD dwExStyle = 0, CCreateContext* pContext = NULL);

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
    void PostNcDestroy() override;

    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    // Destroys the window; when it is the main window the program's loop ends.
    // The main window closed while a modal loop runs ends that loop and the
    // program's as a quit does, and goes after them.
    void OnClose();

    // TRUE while a modal thing (a dialog, a message box, a popup, a common
    // dialog) runs its nested loop: the handler that opened it is still on
    // the stack, and the frame must not go before it has returned.
    BOOL InModalState() const;

    CString m_strTitle;

protected:
    UINT m_nIDHelp = 0;

    DECLARE_MESSAGE_MAP()
};
