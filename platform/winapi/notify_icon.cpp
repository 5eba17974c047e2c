// The notification area as a model: icons keyed by (window, id), shown
// through the desktop; mouse actions come back as each icon's callback.
#include "platform/desktop/desktop.h"
#include "platform/no_destructor.h"
#include "platform/winapi/internal/kuser.h"
#include "platform/winapi/shell.h"
#include "platform/winapi/user.h"

#include <algorithm>
#include <cstring>

namespace {

struct KIcon {
    HWND hwnd;
    UINT id = 0;
    UINT callback = 0;
    HICON icon;
    std::string tip;
};

std::vector<KIcon>& Icons() {
    static KNoDestructor<std::vector<KIcon>> icons;
    return *icons;
}

std::vector<KIcon>::iterator Find(HWND hwnd, UINT id) {
    return std::find_if(Icons().begin(), Icons().end(),
                        [&](const KIcon& i) { return i.hwnd == hwnd && i.id == id; });
}

KIconView ViewOf(const KIcon& i) {
    return KIconView{i.hwnd, i.id, i.icon, i.tip};
}

bool HasBalloonFields(const NOTIFYICONDATAA& data) {
    return data.cbSize >= NOTIFYICONDATAA_V2_SIZE;
}

// A text field that need not end in NUL: its last byte belongs to the
// terminator, whatever the caller put there.
std::string FieldText(const char* field, std::size_t nFieldSize) {
    return std::string(field, strnlen(field, nFieldSize - 1));
}

// Takes the fields that uFlags names, from the form of the record that cbSize
// gives: the first form's tip is 64 bytes long, the later forms' 128.
void Apply(KIcon& icon, const NOTIFYICONDATAA& data) {
    if (data.uFlags & NIF_MESSAGE) {
        icon.callback = data.uCallbackMessage;
    }
    if (data.uFlags & NIF_ICON) {
        icon.icon = data.hIcon;
    }
    if (data.uFlags & NIF_TIP) {
        icon.tip = FieldText(data.szTip, HasBalloonFields(data) ? sizeof data.szTip : 64);
    }
}

// The balloon that NIF_INFO asks for, once the icon holds the other fields.
void ShowBalloon(const KIcon& icon, const NOTIFYICONDATAA& data) {
    if (!(data.uFlags & NIF_INFO) || !HasBalloonFields(data)) {
        return;
    }
    KBalloonView balloon;
    balloon.hwnd = icon.hwnd;
    balloon.id = icon.id;
    balloon.title = FieldText(data.szInfoTitle, sizeof data.szInfoTitle);
    balloon.text = FieldText(data.szInfo, sizeof data.szInfo);
    balloon.flags = data.dwInfoFlags;
    balloon.timeoutMs = data.uTimeout;
    switch (data.dwInfoFlags & NIIF_ICON_MASK) {
    case NIIF_INFO:
        balloon.icon = KBalloonIcon::kInformation;
        break;
    case NIIF_WARNING:
        balloon.icon = KBalloonIcon::kWarning;
        break;
    case NIIF_ERROR:
        balloon.icon = KBalloonIcon::kError;
        break;
    default:
        break; // NIIF_USER shows the program's own picture, which the balloon does not carry
    }
    balloon.silent = (data.dwInfoFlags & NIIF_NOSOUND) != 0;
    KCurrentDesktop().IconBalloon(balloon);
}

} // namespace

BOOL Shell_NotifyIconA(DWORD dwMessage, PNOTIFYICONDATAA lpData) {
    if (!lpData || lpData->cbSize < NOTIFYICONDATAA_V1_SIZE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!IsWindow(lpData->hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    auto at = Find(lpData->hWnd, lpData->uID);
    switch (dwMessage) {
    case NIM_ADD: {
        if (at != Icons().end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        KIcon icon;
        icon.hwnd = lpData->hWnd;
        icon.id = lpData->uID;
        Apply(icon, *lpData);
        if (!KCurrentDesktop().IconAdded(ViewOf(icon))) {
            SetLastError(ERROR_INVALID_FUNCTION); // there is no notification area
            return FALSE;
        }
        Icons().push_back(std::move(icon));
        ShowBalloon(Icons().back(), *lpData);
        return TRUE;
    }
    case NIM_MODIFY:
        if (at == Icons().end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        Apply(*at, *lpData);
        KCurrentDesktop().IconModified(ViewOf(*at));
        ShowBalloon(*at, *lpData);
        return TRUE;
    case NIM_DELETE:
        if (at == Icons().end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        Icons().erase(at);
        KCurrentDesktop().IconRemoved(lpData->hWnd, lpData->uID);
        return TRUE;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}

void KNotifyIconMouse(HWND hwnd, UINT id, UINT mouseMessage) {
    auto at = Find(hwnd, id);
    if (at == Icons().end() || !at->callback) {
        return;
    }
    PostMessageA(hwnd, at->callback, id, static_cast<LPARAM>(mouseMessage));
}

void KNotifyTaskbarRecreated() {
    Icons().clear();
    const UINT message = RegisterWindowMessageA("TaskbarCreated");
    if (message) {
        PostMessageA(HWND_BROADCAST, message, 0, 0);
    }
}

// An icon does not outlive its window: a click on it would reach no one.
void KForgetWindowIcons(HWND hwnd) {
    auto& icons = Icons();
    for (auto it = icons.begin(); it != icons.end();) {
        if (it->hwnd == hwnd) {
            const UINT id = it->id;
            it = icons.erase(it);
            KCurrentDesktop().IconRemoved(hwnd, id);
        } else {
            ++it;
        }
    }
}

void KResetIcons() {
    Icons().clear();
}
