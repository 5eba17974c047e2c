/*
 * Sets up the font dialog around m_lf, which serves as both input and output, and reports the
 * outcome as IDOK or IDCANCEL.
 */
#include "platform/classlib/cfontdialog.h"

#include "platform/classlib/cdc.h"

IMPLEMENT_DYNAMIC(CFontDialog, CCommonDialog)

CFontDialog::CFontDialog(LPLOGFONT lplfInitial, DWORD dwFlags, CDC* pdcPrinter, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd) {
    m_cf.lStructSize = sizeof(m_cf);
    m_cf.lpLogFont = &m_lf;
    m_cf.Flags = dwFlags;
    if (lplfInitial) {
        m_lf = *lplfInitial;
        // Without this flag the dialog would ignore the font copied into m_lf.
        m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
    }
    if (pdcPrinter) {
        m_cf.hDC = pdcPrinter->GetSafeHdc();
        m_cf.Flags |= CF_PRINTERFONTS;
    }
}

int CFontDialog::DoModal() {
    m_cf.hwndOwner = GetOwnerHwnd();
    // Set again before each run, so the choice lands in this object's m_lf even if m_cf was
    // changed meanwhile.
    m_cf.lpLogFont = &m_lf;
    return ::ChooseFontA(&m_cf) ? IDOK : IDCANCEL;
}
