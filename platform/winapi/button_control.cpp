/*
 * Runs button windows: mouse, key, focus and BM_ messages arrive in one window procedure, which
 * keeps the check state in a map keyed by window handle. The entry is set at WM_NCCREATE and
 * erased at WM_NCDESTROY. A mouse release, the space key and BM_CLICK share one click path, which
 * updates the state and then tells the parent through WM_COMMAND. The type bits of the window
 * style decide how a click acts, what the dialog code is and which kind is put in a control's
 * view.
 */
#include "platform/winapi/internal/button_control.h"

#include "platform/no_destructor.h"
#include "platform/winapi/dialog.h"
#include "platform/winapi/internal/dialog_keys.h"
#include "platform/winapi/user.h"

#include <unordered_map>

namespace {

std::unordered_map<HWND, WPARAM>& Checks() {
    static KNoDestructor<std::unordered_map<HWND, WPARAM>> checks;
    return *checks;
}

DWORD TypeOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)) & BS_TYPEMASK;
}

void Notify(HWND hwnd, WORD code) {
    const HWND parent = GetParent(hwnd);
    if (parent) {
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code),
                     static_cast<LPARAM>(hwnd.Value()));
    }
}

void Click(HWND hwnd) {
    const DWORD type = TypeOf(hwnd);
    if (type == BS_GROUPBOX || !IsWindowEnabled(hwnd)) {
        return;
    }
    // The state changes before the parent is told, so a BN_CLICKED handler that sends BM_GETCHECK
    // reads the new value. The reference must not be used after Notify: the handler may destroy
    // the button, which erases the entry.
    WPARAM& check = Checks()[hwnd];
    if (type == BS_AUTOCHECKBOX) {
        check = check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    } else if (type == BS_AUTO3STATE) {
        // Steps through 0, 1, 2 and round again: from BST_INDETERMINATE, (2 + 1) % 3 gives
        // BST_UNCHECKED.
        check = (check + 1) % 3;
    } else if (type == BS_AUTORADIOBUTTON) {
        check = BST_CHECKED;
    }
    // Types without AUTO in their name reach this point with their state unchanged; the parent
    // sets it with BM_SETCHECK if it wants to.
    Notify(hwnd, BN_CLICKED);
}

LRESULT DialogCode(DWORD type) {
    switch (type) {
    case BS_PUSHBUTTON:
        return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_DEFPUSHBUTTON:
        return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_GROUPBOX:
        return DLGC_STATIC;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        return DLGC_BUTTON | DLGC_RADIOBUTTON;
    default:
        return DLGC_BUTTON;
    }
}

} // namespace

LRESULT KButtonControl::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCREATE:
        Checks()[hwnd] = BST_UNCHECKED;
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_NCDESTROY:
        Checks().erase(hwnd);
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_LBUTTONUP:
    case BM_CLICK:
        Click(hwnd);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_TAB || wParam == VK_RETURN || wParam == VK_ESCAPE) {
            KHandleDialogKey(hwnd, wParam);
        }
        return 0;
    case WM_KEYUP:
        // Space acts on release, so holding the key down and repeating WM_KEYDOWN makes one click,
        // not many.
        if (wParam == VK_SPACE) {
            Click(hwnd);
        }
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (GetWindowLongA(hwnd, GWL_STYLE) & BS_NOTIFY) {
            Notify(hwnd, message == WM_SETFOCUS ? BN_SETFOCUS : BN_KILLFOCUS);
        }
        return 0;
    case WM_GETDLGCODE:
        return DialogCode(TypeOf(hwnd));
    case BM_GETCHECK:
        return static_cast<LRESULT>(Checks()[hwnd]);
    case BM_SETCHECK:
        // Values above BST_INDETERMINATE (2) are stored as BST_CHECKED, which keeps the state
        // within 0 to 2 as the three-state step expects.
        Checks()[hwnd] = wParam <= BST_INDETERMINATE ? wParam : BST_CHECKED;
        return 0;
    case BM_GETSTATE:
        return static_cast<LRESULT>(Checks()[hwnd]) | (GetFocus() == hwnd ? 0x0008 : 0);
    case BM_SETSTATE:
        return 0;
    case BM_SETSTYLE: {
        const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
        // Only the low word, which holds the BS_ bits, is replaced. The WS_ bits in the high word,
        // such as visible and disabled, stay as they were.
        SetWindowLongA(hwnd, GWL_STYLE,
                       static_cast<LONG>((static_cast<DWORD>(style) & ~0xFFFFu) |
                                         (static_cast<DWORD>(wParam) & 0xFFFFu)));
        return 0;
    }
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

void KButtonControl::Describe(DWORD style, KControlView& view) {
    switch (style & BS_TYPEMASK) {
    case BS_DEFPUSHBUTTON:
        view.kind = KControlKind::kDefaultPushButton;
        break;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
        view.kind = KControlKind::kCheckBox;
        break;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        view.kind = KControlKind::kRadioButton;
        break;
    case BS_GROUPBOX:
        view.kind = KControlKind::kGroupBox;
        break;
    default:
        view.kind = KControlKind::kPushButton;
        break;
    }
}
