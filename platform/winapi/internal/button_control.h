// The BUTTON control: push buttons (the default one drawn as such), check
// boxes, radio buttons and group boxes. A click (mouse, BM_CLICK, or the
// space bar on a focused button) of an enabled button sends WM_COMMAND with
// BN_CLICKED to the parent; a group box is never clicked. Automatic check
// boxes and radio buttons change their state first.
#pragma once

#include "platform/desktop/desktop.h"
#include "platform/winapi/types.h"

class KButtonControl {
public:
    static constexpr const char* kClassName = "BUTTON";
    static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // What the button is, in the desktop's terms: its kind by its BS_ type.
    static void Describe(DWORD style, KControlView& view);
};
