#include "platform/classlib/ccommondialog.h"

#include "platform/classlib/afx_functions.h"

IMPLEMENT_DYNAMIC(CCommonDialog, CDialog)

HWND CCommonDialog::GetOwnerHwnd() const {
    CWnd* pOwner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    return pOwner ? pOwner->m_hWnd : HWND();
}
