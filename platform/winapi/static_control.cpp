/*
 * Runs the static control's window procedure and describes the control for display. Only icons
 * need stored state: a process-wide table maps each window to its icon, filled on WM_NCCREATE,
 * changed by STM_SETICON and dropped on WM_NCDESTROY. Describe reads that table for an icon
 * control, and for other types takes alignment and ampersand handling from the style bits alone.
 */
#include "platform/winapi/internal/static_control.h"

#include "platform/no_destructor.h"
#include "platform/winapi/dialog.h"
#include "platform/winapi/resources.h"
#include "platform/winapi/user.h"

#include <unordered_map>

namespace {

std::unordered_map<HWND, HICON>& Icons() {
    static KNoDestructor<std::unordered_map<HWND, HICON>> icons;
    return *icons;
}

// The type is a number under a mask, not a set of flags, so it must be compared whole: SS_ICON is
// 3, and a plain bit test would also match SS_CENTER (1) and SS_RIGHT (2).
bool IsIcon(DWORD style) {
    return (style & SS_TYPEMASK) == SS_ICON;
}

} // namespace

LRESULT KStaticControl::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCREATE: {
        Icons()[hwnd] = HICON();
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        if (cs && IsIcon(static_cast<DWORD>(cs->style)) && cs->lpszName) {
            // A missing icon leaves the control empty, as on the platform.
            Icons()[hwnd] = LoadIconA(cs->hInstance, cs->lpszName);
            // A number carried in the pointer is no address to read text from, so only a string
            // name goes on to DefWindowProcA. For a number, the TRUE below lets creation continue.
            if (!IS_INTRESOURCE(cs->lpszName)) {
                return DefWindowProcA(hwnd, message, wParam, lParam);
            }
            return TRUE;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    case WM_NCDESTROY:
        Icons().erase(hwnd);
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case STM_SETICON: {
        // Read before the overwrite, because the message answers with the previous icon; a null
        // icon gives 0.
        const HICON old = Icons()[hwnd];
        Icons()[hwnd] = HICON::FromValue(static_cast<std::uint32_t>(wParam));
        return static_cast<LRESULT>(old.Value());
    }
    case STM_GETICON:
        return static_cast<LRESULT>(Icons()[hwnd].Value());
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

void KStaticControl::Describe(HWND hwnd, DWORD style, KControlView& view) {
    switch (style & SS_TYPEMASK) {
    case SS_ICON: {
        view.kind = KControlKind::kPicture;
        // Uses find, not operator[], so that describing a window never adds an entry for it.
        const auto at = Icons().find(hwnd);
        view.picture = at == Icons().end() ? HICON() : at->second;
        return;
    }
    case SS_CENTER:
        view.align = KTextAlign::kCenter;
        break;
    case SS_RIGHT:
        view.align = KTextAlign::kRight;
        break;
    default:
        view.align = KTextAlign::kLeft;
        break;
    }
    view.kind = KControlKind::kText;
    view.ampersandMarks = !(style & SS_NOPREFIX);
}
