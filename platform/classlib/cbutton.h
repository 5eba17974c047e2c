// A button control as a library object.
#pragma once

#include "platform/classlib/cwnd.h"
#include "platform/winapi/dialog.h"

class CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)

public:
    CButton() = default;

    using CWnd::Create;
    // Adds to the inherited Create overloads, which the using line keeps visible, and fixes the
    // window class to BUTTON.
    BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    int GetCheck() const;
    void SetCheck(int nCheck);
    UINT GetState() const;
};
