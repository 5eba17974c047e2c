/*
 * Moves dialog data one control at a time, in either direction. Each DDX function first checks
 * m_bFailed, then has the exchange object look up the control, and then copies the value or binds
 * the object. Fail sets the flag they all share, so the first failure stops the steps after it.
 */
#include "platform/classlib/cdataexchange.h"

#include "platform/classlib/afx_functions.h"
#include "platform/classlib/cwnd.h"
#include "platform/winapi/dialog.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

HWND CDataExchange::PrepareCtrl(int nIDC) {
    const HWND hWndCtrl = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC) : HWND();
    if (!hWndCtrl) {
        Fail();
        return HWND();
    }
    // Remembered so that a later Fail knows which control gets the focus.
    m_hWndLastControl = hWndCtrl;
    // Cleared for each control; PrepareEditCtrl sets it again after this call, so that Fail
    // selects text only in edit controls.
    m_bEditLastControl = FALSE;
    return hWndCtrl;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
    const HWND hWndCtrl = PrepareCtrl(nIDC);
    if (hWndCtrl) {
        m_bEditLastControl = TRUE;
    }
    return hWndCtrl;
}

void CDataExchange::Fail() {
    if (m_bSaveAndValidate && m_hWndLastControl) {
        ::SetFocus(m_hWndLastControl);
        // The range 0 to -1 selects the whole text, ready to be typed over.
        if (m_bEditLastControl) {
            ::SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);
        }
    }
    m_bFailed = TRUE;
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    // An object that already has a window is left alone, which makes repeated exchanges harmless
    // to the binding.
    if (pDX->m_bFailed || rControl.m_hWnd) {
        return;
    }
    const HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (hWndCtrl && !rControl.SubclassWindow(hWndCtrl)) {
        pDX->Fail();
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    if (pDX->m_bFailed) {
        return;
    }
    const HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
    if (!hWndCtrl) {
        return;
    }
    if (pDX->m_bSaveAndValidate) {
        AfxGetWindowText(hWndCtrl, value);
    } else {
        ::SetWindowTextA(hWndCtrl, value);
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
    if (pDX->m_bFailed) {
        return;
    }
    const HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
    if (!hWndCtrl) {
        return;
    }
    if (!pDX->m_bSaveAndValidate) {
        CString text;
        text.Format("%d", value);
        ::SetWindowTextA(hWndCtrl, text);
        return;
    }
    CString text;
    AfxGetWindowText(hWndCtrl, text);
    text.TrimLeft();
    text.TrimRight();
    const char* begin = text;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    const long n = std::strtol(begin, &end, 10);
    // "12x" stops at the x and fails. Empty text needs its own test, since there the end pointer
    // already stands on the NUL. The INT limits matter where long is wider than int.
    if (text.IsEmpty() || *end != '\0' || errno == ERANGE || n < INT_MIN || n > INT_MAX) {
        AfxMessageBox("Please enter an integer.", MB_OK | MB_ICONEXCLAMATION);
        pDX->Fail();
        return;
    }
    // Reached only by a valid number, so a failed exchange leaves the member as it was.
    value = static_cast<int>(n);
}
