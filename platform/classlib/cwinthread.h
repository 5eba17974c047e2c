// The user-interface thread: its main window and its message loop.
#pragma once

#include "platform/classlib/ccmdtarget.h"
#include "platform/winapi/user.h"

class CWnd;

class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)

public:
    CWinThread() = default;

    // The window whose destruction ends the loop; NULL while there is none.
    CWnd* m_pMainWnd = nullptr;
    MSG m_msgCur;

    virtual CWnd* GetMainWnd();
    virtual BOOL InitInstance();
    // Retrieves and dispatches messages until WM_QUIT; returns ExitInstance().
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // lCount counts the idle calls since the last message; TRUE asks for more.
    virtual BOOL OnIdle(LONG lCount);
    // The exit code: the WM_QUIT's wParam.
    virtual int ExitInstance();

    // One message; FALSE when it was WM_QUIT or the queue failed.
    virtual BOOL PumpMessage();
};
