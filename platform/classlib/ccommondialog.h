// The base of the common dialogs: each runs through the platform's common
// dialog call instead of a template, owned by the given window or else as
// AfxGetSafeOwner says.
#pragma once

#include "platform/classlib/cdialog.h"
#include "platform/winapi/commdlg.h"

class CCommonDialog : public CDialog {
    DECLARE_DYNAMIC(CCommonDialog)

public:
    explicit CCommonDialog(CWnd* pParentWnd) : CDialog(static_cast<LPCTSTR>(nullptr), pParentWnd) {}

protected:
    HWND GetOwnerHwnd() const;
};
