// Message boxes, shown through the desktop and waited for in the platform's
// nested loop.
#include "platform/desktop/desktop.h"
#include "platform/winapi/internal/modal_loop.h"
#include "platform/winapi/internal/modal_owner.h"
#include "platform/winapi/user.h"

#include <vector>

namespace {

std::vector<int> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OK:
        return {IDOK};
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    default:
        return {};
    }
}

// A box closed without a button gives the answer that goes no further:
// Cancel where there is one, otherwise OK, No or Abort.
int ClosedAnswer(const std::vector<int>& buttons) {
    for (int b : {IDCANCEL, IDNO, IDABORT}) {
        for (int have : buttons) {
            if (have == b) {
                return b;
            }
        }
    }
    return buttons.front();
}

} // namespace

int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    if (hWnd && !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const std::vector<int> buttons = ButtonsOf(uType);
    if (buttons.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    KMessageBoxRequest request;
    request.owner = hWnd;
    request.text = lpText ? lpText : "";
    request.caption = lpCaption ? lpCaption : "Error";
    request.style = uType;

    std::optional<KModalAnswer> answer;
    {
        const KModalOwner owner(hWnd);
        answer = KAskDesktop(request);
    }
    if (answer) {
        for (int b : buttons) {
            if (b == answer->code) {
                return b;
            }
        }
    }
    return ClosedAnswer(buttons);
}

BOOL MessageBeep(UINT) {
    return TRUE;
}
