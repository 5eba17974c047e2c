// An edit control as a library object.
#pragma once

#include "platform/classlib/cwnd.h"
#include "platform/winapi/dialog.h"

class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)

public:
    CEdit() = default;

    using CWnd::Create;
    // The using line keeps the inherited Create overloads visible beside this one, which takes no
    // caption.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
    DWORD GetSel() const;
    void ReplaceSel(LPCTSTR lpszNewText);
    // Zero does not forbid typing; it asks the control for its largest limit.
    void LimitText(int nChars = 0);
    BOOL SetReadOnly(BOOL bReadOnly = TRUE);
};
