// The EDIT control: one line of text with a caret and a selection, kept in the
// window's own text. Typing (WM_CHAR) replaces the selection; ES_NUMBER
// refuses every character but the digits, ES_UPPERCASE / ES_LOWERCASE convert
// letters, ES_READONLY refuses all typing. The text is never limited by the
// control's width (ES_AUTOHSCROLL or not), only by EM_LIMITTEXT (32767 bytes
// until set). The parent gets WM_COMMAND with EN_SETFOCUS, EN_KILLFOCUS,
// EN_CHANGE (after typing and after WM_SETTEXT) and EN_MAXTEXT.
//
// A desktop whose own widget edits the text reports the text it left as one
// edit (KEM_EDITED, lParam the text): one change, held to the same rules as
// typing, so that a keystroke costs one notification whatever the length.
#pragma once

#include "platform/desktop/desktop.h"
#include "platform/winapi/types.h"
#include "platform/winapi/user.h"

// The platform's own message, sent by the dialog manager only: TRUE when the
// window is an edit control that took it.
constexpr UINT KEM_EDITED = WM_USER + 0x0700;

class KEditControl {
public:
    static constexpr const char* kClassName = "EDIT";
    static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // What the edit box lets a person do, in the desktop's terms.
    static void Describe(DWORD style, KControlView& view);
};
