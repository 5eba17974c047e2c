/*
 * Fills the colour dialog's structure on construction, runs it, and leaves the result in m_cc for
 * the caller to read.
 */
#include "platform/classlib/ccolordialog.h"

IMPLEMENT_DYNAMIC(CColorDialog, CCommonDialog)

COLORREF* CColorDialog::GetSavedCustomColors() {
    // Static, so custom colours last from one dialog to the next until the process ends.
    static COLORREF colors[16] = {};
    return colors;
}

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd) {
    m_cc.lStructSize = sizeof(m_cc);
    m_cc.lpCustColors = GetSavedCustomColors();
    m_cc.Flags = dwFlags;
    m_cc.rgbResult = clrInit;
    // A zero clrInit is stored but does not switch the flag on.
    if (clrInit != 0) {
        m_cc.Flags |= CC_RGBINIT;
    }
}

int CColorDialog::DoModal() {
    m_cc.hwndOwner = GetOwnerHwnd();
    return ::ChooseColorA(&m_cc) ? IDOK : IDCANCEL;
}
