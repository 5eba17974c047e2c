// Dialog data exchange: moves values between a dialog's controls and the
// members of its object, in the direction m_bSaveAndValidate says. A failed
// exchange (text that is not a number) marks the exchange failed, puts the
// focus on the control and makes the remaining steps do nothing.
#pragma once

#include "platform/classlib/cstring.h"
#include "platform/winapi/types.h"

class CWnd;

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

    BOOL m_bSaveAndValidate; // TRUE: controls to members
    CWnd* m_pDlgWnd;
    HWND m_hWndLastControl;
    BOOL m_bEditLastControl = FALSE;
    BOOL m_bFailed = FALSE;

    // The control with that id, or NULL (the exchange then fails).
    HWND PrepareCtrl(int nIDC);
    HWND PrepareEditCtrl(int nIDC);
    void Fail();
};

// Binds the control to the object once; later exchanges leave it bound.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// A decimal number with optional blanks around it; anything else fails the
// exchange with a message.
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
