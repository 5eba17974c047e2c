// The STATIC control: a text, or with SS_ICON an icon named by the control's
// text (a resource number or name of the module the control was created for).
#pragma once

#include "platform/desktop/desktop.h"
#include "platform/winapi/types.h"

class KStaticControl {
public:
    static constexpr const char* kClassName = "STATIC";
    static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // A text or a picture, in the desktop's terms; a picture carries its
    // icon, so that no desktop has to ask the control for it.
    static void Describe(HWND hwnd, DWORD style, KControlView& view);
};
