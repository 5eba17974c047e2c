/*
 * Runs template dialogs and turns the library's message handling into the answers a dialog
 * procedure must give. DoModal starts the nested loop, and AfxDlgProc passes each message to the
 * window object. When a message ends in DefWindowProc, that marks the current DialogCall as not
 * handled, and AfxDlgProc then returns FALSE so the dialog manager does its own work. The records
 * form a stack through g_pDialogCall, because one message can be sent while another is being
 * handled.
 */
#include "platform/classlib/cdialog.h"

#include "platform/classlib/afx_functions.h"
#include "platform/winapi/resources.h"

namespace {

// One per message that the dialog procedure is handling: default handling
// of the message means "not handled" for the dialog manager.
struct DialogCall {
    HWND hWnd;
    // Assumed true; only CDialog::DefWindowProc clears it.
    bool handled = true;
    DialogCall* prev;
};
DialogCall* g_pDialogCall = nullptr;

} // namespace

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* pWnd = AfxFindOrBindWindow(hWnd);
    if (!pWnd) {
        return FALSE;
    }
    // Lives on this stack frame, so it must be unlinked before the function returns.
    DialogCall call{hWnd, true, g_pDialogCall};
    g_pDialogCall = &call;
    const LRESULT result = AfxCallWndProc(pWnd, hWnd, message, wParam, lParam);
    g_pDialogCall = call.prev;
    // The return value of WM_INITDIALOG is itself the answer about the focus, so it skips the
    // handled test and the result slot.
    if (message == WM_INITDIALOG) {
        return static_cast<INT_PTR>(result);
    }
    if (!call.handled) {
        return FALSE;
    }
    // The dialog manager hands a handled message's result to its sender
    // from the dialog's result slot.
    if (::IsWindow(hWnd)) {
        ::SetWindowLongPtrA(hWnd, DWLP_MSGRESULT, static_cast<LONG_PTR>(result));
    }
    return TRUE;
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)), m_nIDHelp(nIDTemplate),
      m_pParentWnd(pParentWnd) {}

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd) {}

int CDialog::DoModal() {
    // Refuses a dialog that already has a window, or one without a template.
    if (m_hWnd || !m_lpszTemplateName) {
        return -1;
    }
    const HINSTANCE hInst = AfxFindResourceHandle(m_lpszTemplateName, RT_DIALOG);
    const HWND hOwner = AfxGetSafeOwner(m_pParentWnd);

    INT_PTR nResult;
    {
        // The scope covers the whole call, since the window is created inside DialogBoxParamA.
        AfxCreationScope scope(this);
        nResult = ::DialogBoxParamA(hInst, m_lpszTemplateName, hOwner, &AfxDlgProc, 0);
    }
    return static_cast<int>(nResult);
}

void CDialog::EndDialog(int nResult) {
    ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // A failed exchange keeps the dialog open so the user can correct the entry.
    if (!UpdateData(TRUE)) {
        return;
    }
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Goes straight to the virtual OnInitDialog, without a message-map lookup.
    if (message == WM_INITDIALOG) {
        return OnInitDialog();
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A subclassed window has a previous procedure, which gets the message instead of the dialog
    // manager.
    if (m_pfnSuper) {
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
    // Searches by window because the top record may belong to another dialog; the first match is
    // this window's innermost message.
    for (DialogCall* call = g_pDialogCall; call; call = call->prev) {
        if (call->hWnd == m_hWnd) {
            call->handled = false;
            break;
        }
    }
    return 0;
}
