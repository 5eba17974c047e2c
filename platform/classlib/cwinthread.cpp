/*
 * Runs a message loop that does idle work while the queue is empty and then waits for the next
 * message. m_msgCur keeps the last message, so after WM_QUIT ExitInstance reads the exit code from
 * it.
 */
#include "platform/classlib/cwinthread.h"

#include "platform/classlib/afx_functions.h"
#include "platform/classlib/cwnd.h"

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

CWnd* CWinThread::GetMainWnd() {
    return m_pMainWnd;
}

BOOL CWinThread::InitInstance() {
    return FALSE;
}

int CWinThread::Run() {
    LONG lIdleCount = 0;
    for (;;) {
        MSG peek;
        // With the OnIdle below, call 0 asks for more, call 1 frees the temporaries and ends the
        // idling, and PumpMessage then blocks.
        while (!::PeekMessageA(&peek, HWND(), 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(lIdleCount++)) {
                break;
            }
        }
        if (!PumpMessage()) {
            return ExitInstance();
        }
        lIdleCount = 0;
    }
}

BOOL CWinThread::PumpMessage() {
    // The platform gives 0 for WM_QUIT and -1 for an error.
    if (::GetMessageA(&m_msgCur, HWND(), 0, 0) <= 0) {
        return FALSE;
    }
    if (!PreTranslateMessage(&m_msgCur)) {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessageA(&m_msgCur);
    }
    return TRUE;
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
    // The message's window and its ancestors may take it first.
    for (HWND h = pMsg->hwnd; h; h = ::GetParent(h)) {
        if (CWnd* pWnd = CWnd::FromHandlePermanent(h); pWnd && pWnd->PreTranslateMessage(pMsg)) {
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CWinThread::OnIdle(LONG lCount) {
    if (lCount >= 1) {
        // Nothing of a handler is on the stack now: temporaries can go.
        AfxFreeTempMaps();
        return FALSE;
    }
    return TRUE;
}

int CWinThread::ExitInstance() {
    return static_cast<int>(m_msgCur.wParam);
}
