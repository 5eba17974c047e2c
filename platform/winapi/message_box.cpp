// Message boxes, shown through the desktop and waited for in the platform's
// nested loop.
#include "platform/desktop/desktop.h"
#include "platform/winapi/internal/modal_loop.h"
#include "platform/winapi/internal/modal_owner.h"
#include "platform/winapi/user.h"

#include <vector>

// A script of the headless desktop answers a box in the platform's numbers;
// the seam numbers its answers the same way.
static_assert(static_cast<int>(KAnswerButton::kOk) == IDOK &&
              static_cast<int>(KAnswerButton::kCancel) == IDCANCEL &&
              static_cast<int>(KAnswerButton::kAbort) == IDABORT &&
              static_cast<int>(KAnswerButton::kRetry) == IDRETRY &&
              static_cast<int>(KAnswerButton::kIgnore) == IDIGNORE &&
              static_cast<int>(KAnswerButton::kYes) == IDYES &&
              static_cast<int>(KAnswerButton::kNo) == IDNO);

namespace {

// A button of a box: what the desktop shows, and what MessageBoxA returns.
struct BoxButton {
    KAnswerButton shown;
    int id;
};

std::vector<BoxButton> ButtonsOf(UINT type) {
    constexpr BoxButton ok{KAnswerButton::kOk, IDOK};
    constexpr BoxButton cancel{KAnswerButton::kCancel, IDCANCEL};
    constexpr BoxButton abort{KAnswerButton::kAbort, IDABORT};
    constexpr BoxButton retry{KAnswerButton::kRetry, IDRETRY};
    constexpr BoxButton ignore{KAnswerButton::kIgnore, IDIGNORE};
    constexpr BoxButton yes{KAnswerButton::kYes, IDYES};
    constexpr BoxButton no{KAnswerButton::kNo, IDNO};
    switch (type & MB_TYPEMASK) {
    case MB_OK:
        return {ok};
    case MB_OKCANCEL:
        return {ok, cancel};
    case MB_ABORTRETRYIGNORE:
        return {abort, retry, ignore};
    case MB_YESNOCANCEL:
        return {yes, no, cancel};
    case MB_YESNO:
        return {yes, no};
    case MB_RETRYCANCEL:
        return {retry, cancel};
    default:
        return {};
    }
}

KBoxIcon IconOf(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return KBoxIcon::kError;
    case MB_ICONQUESTION:
        return KBoxIcon::kQuestion;
    case MB_ICONEXCLAMATION:
        return KBoxIcon::kWarning;
    case MB_ICONASTERISK:
        return KBoxIcon::kInformation;
    default:
        return KBoxIcon::kNone;
    }
}

// MB_DEFBUTTON2 and 3 name the second and third button; one past the
// buttons there are makes the first the default.
KAnswerButton DefaultOf(UINT type, const std::vector<BoxButton>& buttons) {
    const std::size_t at = (type & MB_DEFMASK) >> 8;
    return buttons[at < buttons.size() ? at : 0].shown;
}

// A box closed without a button gives the answer that goes no further:
// Cancel where there is one, otherwise OK, No or Abort.
int ClosedAnswer(const std::vector<BoxButton>& buttons) {
    for (int b : {IDCANCEL, IDNO, IDABORT}) {
        for (const BoxButton& have : buttons) {
            if (have.id == b) {
                return b;
            }
        }
    }
    return buttons.front().id;
}

} // namespace

int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    if (hWnd && !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const std::vector<BoxButton> buttons = ButtonsOf(uType);
    if (buttons.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    KMessageBoxRequest request;
    request.owner = hWnd;
    request.text = lpText ? lpText : "";
    request.caption = lpCaption ? lpCaption : "Error";
    request.style = uType;
    for (const BoxButton& b : buttons) {
        request.buttons.push_back(b.shown);
    }
    request.defaultButton = DefaultOf(uType, buttons);
    request.icon = IconOf(uType);

    std::optional<KModalAnswer> answer;
    {
        const KModalOwner owner(hWnd);
        answer = KAskDesktop(request);
    }
    if (answer) {
        for (const BoxButton& b : buttons) {
            if (static_cast<int>(b.shown) == answer->code) {
                return b.id;
            }
        }
    }
    return ClosedAnswer(buttons);
}

BOOL MessageBeep(UINT) {
    return TRUE;
}
