// The EDIT control: one line of text with a caret and a selection, kept in the
// window's own text. Typing (WM_CHAR) replaces the selection; ES_NUMBER
// refuses every character but the digits, ES_UPPERCASE / ES_LOWERCASE convert
// letters, ES_READONLY refuses all typing. The text is never limited by the
// control's width (ES_AUTOHSCROLL or not), only by EM_LIMITTEXT (32767 bytes
// until set). The parent gets WM_COMMAND with EN_SETFOCUS, EN_KILLFOCUS,
// EN_CHANGE (after typing and after WM_SETTEXT) and EN_MAXTEXT.
#pragma once

#include "platform/winapi/types.h"

class KEditControl {
public:
    static constexpr const char* kClassName = "EDIT";
    static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
};
