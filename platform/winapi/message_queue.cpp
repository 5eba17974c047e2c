// The one thread's message queue: posted messages, desktop input, the quit
// flag and timers, taken in that order; sending and dispatching.
#include "platform/desktop/desktop.h"
#include "platform/no_destructor.h"
#include "platform/winapi/dialog.h"
#include "platform/winapi/internal/kuser.h"
#include "platform/winapi/internal/message_queue_state.h"
#include "platform/winapi/user.h"

#include <algorithm>

namespace kqueue {

namespace {

DWORD Stamp() {
    return static_cast<DWORD>(KCurrentLoop().Now());
}

} // namespace

// Built on the first call and never destroyed, so it can be reached from static constructors and
// destructors too.
KQueue& Queue() {
    static KNoDestructor<KQueue> queue;
    return *queue;
}

// A filter value and not a window: it picks the messages that carry no window.
const HWND kThreadOnly = HWND::FromValue(0xFFFFFFFF);

// A null filter takes everything, messages without a window included; a window filter takes that
// exact window and not its children.
bool WindowMatches(HWND filter, HWND hwnd) {
    if (!filter) {
        return true;
    }
    if (filter == kThreadOnly) {
        return !hwnd;
    }
    return filter == hwnd;
}

// Both ends are inclusive, and only 0, 0 lifts the limit: with min 0x100 and max 0 nothing
// matches.
bool RangeMatches(UINT min, UINT max, UINT message) {
    return (min == 0 && max == 0) || (message >= min && message <= max);
}

MSG MakeMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m;
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = Stamp();
    m.pt = KCurrentDesktop().CursorPos();
    return m;
}

// Does not check the window; that is left to the callers. At kQueueLimit waiting messages the new
// one is refused and the older ones stay.
bool Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    KQueue& q = Queue();
    if (q.posted.size() >= kQueueLimit) {
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return false;
    }
    q.posted.push_back(MakeMsg(hwnd, message, wParam, lParam));
    return true;
}

} // namespace kqueue

using namespace kqueue;

namespace {

LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    KWindow* w = KFindWindow(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Copied out before the call, since the procedure may destroy its own window and w with it.
    const WNDPROC proc = w->proc;
    return proc ? proc(hwnd, message, wParam, lParam)
                : DefWindowProcA(hwnd, message, wParam, lParam);
}

bool TakePosted(MSG* out, HWND filter, UINT min, UINT max, bool remove) {
    KQueue& q = Queue();
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (WindowMatches(filter, it->hwnd) && RangeMatches(min, max, it->message)) {
            *out = *it;
            if (remove) {
                // The erase invalidates the iterator, so the loop must be left at once.
                q.posted.erase(it);
            }
            return true;
        }
    }
    return false;
}

// One look at the queue: posted messages, then one desktop input at a time
// (what it posts comes first again), then the quit flag, then due timers.
bool Take(MSG* out, HWND filter, UINT min, UINT max, bool remove) {
    KQueue& q = Queue();
    // Comes before the first look, so that what it posts can be taken in this same pass.
    PostDueChanges();
    for (;;) {
        if (TakePosted(out, filter, min, max, remove)) {
            return true;
        }
        if (q.input.empty()) {
            break;
        }
        // Moved out and popped before it is applied, so that a nested look at the queue cannot
        // apply the same event twice. This happens even when the caller only peeks.
        KInputEvent e = std::move(q.input.front());
        q.input.pop_front();
        ApplyInput(e);
    }
    // The quit flag ignores the window and range filters, but waits until no posted message
    // matches and the input is used up.
    if (q.quit) {
        *out = MakeMsg(HWND(), WM_QUIT, static_cast<WPARAM>(q.quitCode), 0);
        if (remove) {
            q.quit = false;
        }
        return true;
    }
    return TakeTimer(out, filter, min, max, remove);
}

bool ValidFilter(HWND filter) {
    return !filter || filter == kThreadOnly || IsWindow(filter);
}

} // namespace

void KForgetWindowMessages(HWND hwnd) {
    auto& posted = Queue().posted;
    posted.erase(std::remove_if(posted.begin(), posted.end(),
                                [hwnd](const MSG& m) { return m.hwnd == hwnd; }),
                 posted.end());
}

void KResetQueue() {
    Queue() = KQueue();
}

void KResetUserState() {
    // Every window goes the orderly way first, newest first, so that each
    // hears its last messages and whatever is bound to it lets go; only then
    // is what is left of the model dropped.
    std::vector<HWND> windows = KTopLevelWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        // Destroying one window may take others in the list with it.
        if (IsWindow(*it)) {
            DestroyWindow(*it);
        }
    }
    // Comes after the windows are gone, so that whatever their destruction posted is dropped as
    // well.
    KResetQueue();
    KResetIcons();
    KResetChanges();
    KResetMenus();
    KResetWindows();
}

// Gives 1 for a message, 0 for WM_QUIT and -1 for a bad argument, so a caller that tests only for
// nonzero takes -1 as a message.
BOOL GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
    if (!lpMsg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (!ValidFilter(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    for (;;) {
        if (Take(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true)) {
            Queue().lastTime = lpMsg->time;
            return lpMsg->message == WM_QUIT ? 0 : 1;
        }
        KReleaseDestroyedMenuMemory();
        const KWaitResult r = KCurrentLoop().Wait(Deadline(hWnd, wMsgFilterMin, wMsgFilterMax));
        // Input that arrived during the wait still has to be applied by the next Take, so it holds
        // off the quit.
        if (r == KWaitResult::kNothingToCome && Queue().input.empty()) {
            // Nobody is left to end the loop, and what is queued (if anything)
            // is not what this loop takes: end it as a quit would.
            PostQuitMessage(0);
        }
    }
}

// Never waits. Unlike GetMessageA it returns TRUE for WM_QUIT as well, so the caller has to look
// at the message itself.
BOOL PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
    if (!lpMsg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!ValidFilter(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!Take(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0)) {
        return FALSE;
    }
    Queue().lastTime = lpMsg->time;
    return TRUE;
}

// Returns at once if any message can be taken, even one already peeked at. TRUE after a wait does
// not promise that a message came.
BOOL WaitMessage() {
    MSG m;
    if (!Take(&m, HWND(), 0, 0, false)) {
        KReleaseDestroyedMenuMemory();
        KCurrentLoop().Wait(KNextTimerDeadline());
    }
    return TRUE;
}

// The stamp of the message last handed out by GetMessageA or PeekMessageA, removed or not.
DWORD GetMessageTime() {
    return Queue().lastTime;
}

BOOL TranslateMessage(const MSG* lpMsg) {
    if (!lpMsg || lpMsg->message != WM_KEYDOWN) {
        return FALSE;
    }
    // These four keys have virtual-key codes equal to their control characters (VK_RETURN is 13,
    // carriage return), so wParam passes unchanged. The WM_CHAR goes behind the messages already
    // posted.
    switch (lpMsg->wParam) {
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_TAB:
    case VK_BACK:
        return Post(lpMsg->hwnd, WM_CHAR, lpMsg->wParam, lpMsg->lParam) ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

LRESULT DispatchMessageA(const MSG* lpMsg) {
    if (!lpMsg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (lpMsg->message == WM_TIMER && lpMsg->lParam) {
        // Only a procedure that a live timer was set with is called: a
        // WM_TIMER posted by anyone else must not choose what code runs.
        for (const KTimer& t : Queue().timers) {
            if (t.hwnd == lpMsg->hwnd && t.id == lpMsg->wParam &&
                reinterpret_cast<LPARAM>(t.proc) == lpMsg->lParam) {
                // Copied first because the procedure may set or kill timers, which can invalidate
                // t; for the same reason the loop is not resumed after the call.
                const TIMERPROC proc = t.proc;
                proc(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, lpMsg->time);
                return 0;
            }
        }
        return 0;
    }
    if (!lpMsg->hwnd) {
        return 0;
    }
    return CallProc(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

// A broadcast stops at the first window whose post fails; the windows before it keep their
// message.
BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd == HWND_BROADCAST) {
        for (HWND top : KTopLevelWindows()) {
            if (!Post(top, Msg, wParam, lParam)) {
                return FALSE;
            }
        }
        return TRUE;
    }
    // A null window is allowed: the message then belongs to the thread, and DispatchMessageA drops
    // it unless the loop handles it itself.
    if (hWnd && !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return Post(hWnd, Msg, wParam, lParam) ? TRUE : FALSE;
}

LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd == HWND_BROADCAST) {
        for (HWND top : KTopLevelWindows()) {
            // The procedure of an earlier window may have destroyed this one.
            if (IsWindow(top)) {
                CallProc(top, Msg, wParam, lParam);
            }
        }
        return TRUE;
    }
    return CallProc(hWnd, Msg, wParam, lParam);
}

// Sets a flag instead of posting, so a full queue cannot refuse it; a second call before the quit
// is taken replaces the code.
void PostQuitMessage(int nExitCode) {
    Queue().quit = true;
    Queue().quitCode = nExitCode;
}

UINT RegisterWindowMessageA(LPCSTR lpString) {
    // The IS_INTRESOURCE test must precede the dereference, as such a value is a small number and
    // not an address.
    if (!lpString || IS_INTRESOURCE(lpString) || !*lpString) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const ATOM atom = KAtomFor(lpString);
    if (!atom) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    return atom;
}
