// The platform's side of the headless desktop: its needs met with the
// testing hooks and the platform's own loop.
#include "platform/desktop/headless/headless_platform.h"

#include "platform/winapi/internal/message_queue_state.h"
#include "platform/winapi/internal/print_flags.h"
#include "platform/winapi/testing/testing_hooks.h"
#include "platform/winapi/user.h"

void KHeadlessResetPlatform() {
    KTestingResetPlatform();
}

// Returns true once nothing is left to take, with quitCode untouched. WM_QUIT ends the drain at
// once with false and its exit code; messages still queued behind it stay there.
bool KHeadlessDispatchPosted(int& quitCode) {
    MSG msg;
    // The null window and the 0, 0 range put no filter on the messages. Due timers arrive here
    // too; each one taken is set at least USER_TIMER_MINIMUM ahead, so it is not due again at
    // once.
    while (PeekMessageA(&msg, HWND(), 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            quitCode = static_cast<int>(msg.wParam);
            return false;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return true;
}

KTime KHeadlessNextTimerDeadline() {
    return KTestingNextTimerDeadline();
}

std::size_t KHeadlessLiveMenuCount() {
    return KTestingLiveMenuCount();
}

void KHeadlessIconMouse(HWND hwnd, UINT id, UINT mouseMessage) {
    kqueue::QueueIconMouse(hwnd, id, mouseMessage);
}

void KHeadlessSetVersion(DWORD version) {
    KTestingSetVersion(version);
}

void KHeadlessSetTimersFail(bool fail) {
    KTestingSetTimersFail(fail);
}

void KHeadlessSetWatchesFail(bool fail) {
    KTestingSetWatchesFail(fail);
}

void KHeadlessSetStoreReadOnly(bool readOnly) {
    KTestingSetStoreReadOnly(readOnly);
}

void KHeadlessTakeChosenPrintFlags(KPrintChoice& choice) {
    KReadChosenPrintFlags(choice.flags, choice);
}
