/*
 * Wraps a native EDIT control: each method sends one message to m_hWnd, and the text and selection
 * stay in the control.
 */
#include "platform/classlib/cedit.h"

IMPLEMENT_DYNAMIC(CEdit, CWnd)

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("EDIT", NULL, dwStyle, rect, pParentWnd, nID);
}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL) {
    ::SendMessageA(m_hWnd, EM_SETSEL, static_cast<WPARAM>(nStartChar), nEndChar);
}

// Start is in the low word and end in the high word: a selection from 3 to 7 gives 0x00070003.
DWORD CEdit::GetSel() const {
    return static_cast<DWORD>(::SendMessageA(m_hWnd, EM_GETSEL, 0, 0));
}

// A null text is sent as an empty string, which deletes the selection. The zero wParam means the
// change cannot be undone.
void CEdit::ReplaceSel(LPCTSTR lpszNewText) {
    ::SendMessageA(m_hWnd, EM_REPLACESEL, 0,
                   reinterpret_cast<LPARAM>(lpszNewText ? lpszNewText : ""));
}

void CEdit::LimitText(int nChars) {
    ::SendMessageA(m_hWnd, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
}

BOOL CEdit::SetReadOnly(BOOL bReadOnly) {
    return static_cast<BOOL>(
        ::SendMessageA(m_hWnd, EM_SETREADONLY, static_cast<WPARAM>(bReadOnly), 0));
}
