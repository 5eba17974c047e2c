/*
 * Picks a common dialog's owner from the parent given at construction.
 */
#include "platform/classlib/ccommondialog.h"

#include "platform/classlib/afx_functions.h"

IMPLEMENT_DYNAMIC(CCommonDialog, CDialog)

HWND CCommonDialog::GetOwnerHwnd() const {
    return AfxGetSafeOwner(m_pParentWnd);
}
