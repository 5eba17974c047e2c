/*
 * Runs the platform's print dialog on m_pd, which carries the flags in and the user's choice out
 * for the accessors to read.
 */
#include "platform/classlib/cprintdialog.h"

IMPLEMENT_DYNAMIC(CPrintDialog, CCommonDialog)

CPrintDialog::CPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd) {
    m_pd.lStructSize = sizeof(m_pd);
    m_pd.Flags = dwFlags;
    m_pd.nCopies = 1;
    if (bPrintSetupOnly) {
        m_pd.Flags |= PD_PRINTSETUP;
    }
}

CPrintDialog::~CPrintDialog() {
    if (m_pd.hDC) {
        ::DeleteDC(m_pd.hDC);
    }
}

int CPrintDialog::DoModal() {
    m_pd.hwndOwner = GetOwnerHwnd();
    // A second run would overwrite the earlier device context and lose it.
    if (m_pd.hDC) {
        ::DeleteDC(m_pd.hDC);
        m_pd.hDC = HDC();
    }
    return ::PrintDlgA(&m_pd) ? IDOK : IDCANCEL;
}
