// A person's input as a desktop reports it: queued, and turned into the
// messages it makes when the loop takes it.
#include "platform/desktop/desktop_input.h"
#include "platform/desktop/desktop.h"
#include "platform/winapi/dialog.h"
#include "platform/winapi/internal/edit_control.h"
#include "platform/winapi/internal/kuser.h"
#include "platform/winapi/internal/message_queue_state.h"
#include "platform/winapi/user.h"

#include <array>

using namespace kqueue;

namespace {

void QueueInput(KInputEvent event) {
    Queue().input.push_back(std::move(event));
    KCurrentLoop().Wake();
}

// The mouse messages of an action on an icon, in the order a native
// notification area sends them: a menu opens on the release of the right
// button, the icon's action on the double click.
std::array<UINT, 2> IconMessages(KIconAction action) {
    switch (action) {
    case KIconAction::kContextMenu:
        return {WM_RBUTTONDOWN, WM_RBUTTONUP};
    case KIconAction::kClick:
        return {WM_LBUTTONDOWN, WM_LBUTTONUP};
    case KIconAction::kActivate:
        return {WM_LBUTTONDBLCLK, WM_LBUTTONUP};
    case KIconAction::kSecondaryActivate:
        return {WM_MBUTTONDOWN, WM_MBUTTONUP};
    }
    return {};
}

static_assert(KDialogInput::kEnter == VK_RETURN && KDialogInput::kEscape == VK_ESCAPE &&
              KDialogInput::kTab == VK_TAB);

// What a person's action on a dialog does, in the messages that input makes.
void ApplyDialogInput(HWND dialog, const KDialogInput& in) {
    if (!IsWindow(dialog) || !IsWindowEnabled(dialog) || !IsWindowVisible(dialog)) {
        return; // nobody can reach a window that is gone, disabled or hidden
    }
    if (in.kind == KDialogInput::Kind::kKey) {
        HWND target = GetFocus();
        if (!target || !(target == dialog || IsChild(dialog, target))) {
            target = dialog;
        }
        Post(target, WM_KEYDOWN, in.key, 1);
        Post(target, WM_KEYUP, in.key, static_cast<LPARAM>(0xC0000001u));
        return;
    }
    const HWND control = GetDlgItem(dialog, in.id);
    if (!control || !IsWindowEnabled(control) || !IsWindowVisible(control)) {
        return;
    }
    if (GetFocus() != control) {
        SetFocus(control);
    }
    switch (in.kind) {
    case KDialogInput::Kind::kFocus:
        break;
    case KDialogInput::Kind::kReplace:
        SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        [[fallthrough]];
    case KDialogInput::Kind::kType:
        for (char c : in.text) {
            Post(control, WM_CHAR, static_cast<unsigned char>(c), 1);
        }
        break;
    case KDialogInput::Kind::kEdited:
        // One change, however long the text; a control that is no edit box
        // takes it as its new text.
        if (!SendMessageA(control, KEM_EDITED, 0, reinterpret_cast<LPARAM>(in.text.c_str()))) {
            SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(in.text.c_str()));
        }
        break;
    case KDialogInput::Kind::kPress:
        // A press whose focus move was refused (a validation took the focus
        // back, perhaps with a message box) never completes, as with a mouse.
        if (IsWindow(control) && GetFocus() == control) {
            SendMessageA(control, BM_CLICK, 0, 0);
        }
        break;
    case KDialogInput::Kind::kKey:
        break;
    }
}

} // namespace

namespace kqueue {

void ApplyInput(const KInputEvent& e) {
    switch (e.kind) {
    case KInputEvent::Kind::kIconMouse:
        KNotifyIconMouse(e.hwnd, e.id, e.message);
        break;
    case KInputEvent::Kind::kTaskbar:
        KNotifyTaskbarRecreated();
        break;
    case KInputEvent::Kind::kSessionEnd:
        // Told, not asked: a signal cannot be refused, so WM_QUERYENDSESSION
        // is not sent. The quit is what ends a loop nested under a handler
        // that is still on the stack, as a close of the main window inside
        // a modal loop does.
        SendMessageA(HWND_BROADCAST, WM_ENDSESSION, TRUE, static_cast<LPARAM>(ENDSESSION_LOGOFF));
        PostQuitMessage(0);
        break;
    case KInputEvent::Kind::kAnswer:
        Queue().answers[static_cast<std::uint32_t>(e.token)] = e.answer;
        break;
    case KInputEvent::Kind::kDialog:
        ApplyDialogInput(e.hwnd, e.dialog);
        break;
    }
    // Input may end a modal thing without posting anything (an answer, a
    // click handled while it was sent): the waiting loop must get a message
    // back, so that it looks at whether it is done before it waits again.
    Post(HWND(), WM_NULL, 0, 0);
}

void QueueIconMouse(HWND hwnd, UINT id, UINT mouseMessage) {
    KInputEvent e;
    e.kind = KInputEvent::Kind::kIconMouse;
    e.hwnd = hwnd;
    e.id = id;
    e.message = mouseMessage;
    QueueInput(std::move(e));
}

} // namespace kqueue

void KInputIconAction(HWND hwnd, UINT id, KIconAction action) {
    // One input for each message, as a native area sends them: the program
    // has handled the press, and what it posted then, before the release.
    for (const UINT message : IconMessages(action)) {
        QueueIconMouse(hwnd, id, message);
    }
}

void KInputTaskbarRecreated() {
    KInputEvent e;
    e.kind = KInputEvent::Kind::kTaskbar;
    QueueInput(std::move(e));
}

void KInputSessionEnd() {
    KInputEvent e;
    e.kind = KInputEvent::Kind::kSessionEnd;
    QueueInput(std::move(e));
}

void KInputAnswer(KDesktopToken token, const KModalAnswer& answer) {
    KInputEvent e;
    e.kind = KInputEvent::Kind::kAnswer;
    e.token = token;
    e.answer = answer;
    QueueInput(std::move(e));
}

void KInputDialog(HWND dialog, const KDialogInput& input) {
    KInputEvent e;
    e.kind = KInputEvent::Kind::kDialog;
    e.hwnd = dialog;
    e.dialog = input;
    QueueInput(std::move(e));
}
