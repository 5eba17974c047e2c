// Timers: WM_TIMER when the queue is empty and a timer is due, at most one
// pending per timer; the same id replaces a timer.
#include "platform/desktop/desktop.h"
#include "platform/winapi/internal/kuser.h"
#include "platform/winapi/internal/message_queue_state.h"
#include "platform/winapi/internal/platform_faults.h"
#include "platform/winapi/user.h"

#include <algorithm>

using namespace kqueue;

namespace {

bool TimerMatches(const KTimer& t, HWND filter, UINT min, UINT max) {
    return WindowMatches(filter, t.hwnd) && RangeMatches(min, max, WM_TIMER);
}

std::vector<KTimer>::iterator FindTimer(HWND hwnd, UINT_PTR id) {
    auto& timers = Queue().timers;
    return std::find_if(timers.begin(), timers.end(),
                        [&](const KTimer& t) { return t.hwnd == hwnd && t.id == id; });
}

} // namespace

namespace kqueue {

bool TakeTimer(MSG* out, HWND filter, UINT min, UINT max, bool remove) {
    KQueue& q = Queue();
    const KTime now = KCurrentLoop().Now();
    KTimer* best = nullptr;
    for (KTimer& t : q.timers) {
        if (t.due <= now && TimerMatches(t, filter, min, max) && (!best || t.due < best->due)) {
            best = &t;
        }
    }
    if (!best) {
        return false;
    }
    *out = MakeMsg(best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc));
    if (remove) {
        // Counted from now: periods that passed unseen give no extra ticks.
        best->due = now + best->period;
    }
    return true;
}

KTime Deadline(HWND filter, UINT min, UINT max) {
    // A change notification waiting for its burst to end is due then, for
    // whichever window: the wait must end to post it.
    KTime until = ChangeDeadline();
    for (const KTimer& t : Queue().timers) {
        if (TimerMatches(t, filter, min, max)) {
            until = std::min(until, t.due);
        }
    }
    return until;
}

} // namespace kqueue

KTime KNextTimerDeadline() {
    return Deadline(HWND(), 0, 0);
}

void KForgetWindowTimers(HWND hwnd) {
    auto& timers = Queue().timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [hwnd](const KTimer& t) { return t.hwnd == hwnd; }),
                 timers.end());
}

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
    if (hWnd && !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (KFaults().timersFail) {
        SetLastError(ERROR_NO_SYSTEM_RESOURCES);
        return 0;
    }
    const UINT period = std::clamp<UINT>(uElapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    auto& timers = Queue().timers;
    UINT_PTR id = nIDEvent;
    if (!hWnd && (id == 0 || FindTimer(HWND(), id) == timers.end())) {
        // A thread timer gets an id of its own, one that no other has.
        id = 1;
        while (FindTimer(HWND(), id) != timers.end()) {
            ++id;
        }
    }
    KTimer t;
    t.hwnd = hWnd;
    t.id = id;
    t.period = period;
    t.due = KCurrentLoop().Now() + period;
    t.proc = lpTimerFunc;
    auto at = FindTimer(hWnd, id);
    if (at != timers.end()) {
        *at = t;
    } else {
        timers.push_back(t);
    }
    if (hWnd) {
        return nIDEvent ? nIDEvent : 1;
    }
    return id;
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
    if (hWnd && !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    auto& timers = Queue().timers;
    auto at = FindTimer(hWnd, uIDEvent);
    if (at == timers.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    timers.erase(at);
    return TRUE;
}
