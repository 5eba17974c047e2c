// The one thread's message queue: posted messages, desktop input, the quit
// flag and timers, taken in that order; sending; the nested modal loops.
#include "platform/desktop/desktop.h"
#include "platform/desktop/desktop_input.h"
#include "platform/winapi/dialog.h"
#include "platform/winapi/internal/kuser.h"
#include "platform/winapi/internal/modal_loop.h"
#include "platform/winapi/internal/platform_faults.h"
#include "platform/winapi/user.h"

#include <algorithm>
#include <deque>
#include <map>

namespace {

// As on the platform, a queue holds at most this many posted messages.
constexpr std::size_t kQueueLimit = 10000;

struct KTimer {
    HWND hwnd;
    UINT_PTR id = 0;
    UINT period = 0;
    KTime due = 0;
    TIMERPROC proc = nullptr;
};

struct KInputEvent {
    enum class Kind { kIconMouse, kTaskbar, kAnswer, kDialog };
    Kind kind = Kind::kIconMouse;
    HWND hwnd;
    UINT id = 0;
    UINT message = 0;
    KDesktopToken token{};
    KModalAnswer answer;
    KDialogInput dialog;
};

struct KQueue {
    std::deque<MSG> posted;
    std::deque<KInputEvent> input;
    std::vector<KTimer> timers;
    bool quit = false;
    int quitCode = 0;
    DWORD lastTime = 0;
    std::uint32_t lastToken = 0;
    std::map<std::uint32_t, KModalAnswer> answers;
};

KQueue& Queue() {
    // Never destroyed: static objects may still call in while the process exits.
    static auto& queue = *new KQueue;
    return queue;
}

const HWND kThreadOnly = HWND::FromValue(0xFFFFFFFF);

bool WindowMatches(HWND filter, HWND hwnd) {
    if (!filter) {
        return true;
    }
    if (filter == kThreadOnly) {
        return !hwnd;
    }
    return filter == hwnd;
}

bool RangeMatches(UINT min, UINT max, UINT message) {
    return (min == 0 && max == 0) || (message >= min && message <= max);
}

DWORD Stamp() {
    return static_cast<DWORD>(KCurrentLoop().Now());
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

bool Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    KQueue& q = Queue();
    if (q.posted.size() >= kQueueLimit) {
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return false;
    }
    q.posted.push_back(MakeMsg(hwnd, message, wParam, lParam));
    return true;
}

LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    KWindow* w = KFindWindow(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const WNDPROC proc = w->proc;
    return proc ? proc(hwnd, message, wParam, lParam)
                : DefWindowProcA(hwnd, message, wParam, lParam);
}

void QueueInput(KInputEvent event) {
    Queue().input.push_back(std::move(event));
    KCurrentLoop().Wake();
}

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

void ApplyInput(const KInputEvent& e) {
    switch (e.kind) {
    case KInputEvent::Kind::kIconMouse:
        KNotifyIconMouse(e.hwnd, e.id, e.message);
        break;
    case KInputEvent::Kind::kTaskbar:
        KNotifyTaskbarRecreated();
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

bool TakePosted(MSG* out, HWND filter, UINT min, UINT max, bool remove) {
    KQueue& q = Queue();
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (WindowMatches(filter, it->hwnd) && RangeMatches(min, max, it->message)) {
            *out = *it;
            if (remove) {
                q.posted.erase(it);
            }
            return true;
        }
    }
    return false;
}

bool TimerMatches(const KTimer& t, HWND filter, UINT min, UINT max) {
    return WindowMatches(filter, t.hwnd) && RangeMatches(min, max, WM_TIMER);
}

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

// One look at the queue: posted messages, then one desktop input at a time
// (what it posts comes first again), then the quit flag, then due timers.
bool Take(MSG* out, HWND filter, UINT min, UINT max, bool remove) {
    KQueue& q = Queue();
    for (;;) {
        if (TakePosted(out, filter, min, max, remove)) {
            return true;
        }
        if (q.input.empty()) {
            break;
        }
        KInputEvent e = std::move(q.input.front());
        q.input.pop_front();
        ApplyInput(e);
    }
    if (q.quit) {
        *out = MakeMsg(HWND(), WM_QUIT, static_cast<WPARAM>(q.quitCode), 0);
        if (remove) {
            q.quit = false;
        }
        return true;
    }
    return TakeTimer(out, filter, min, max, remove);
}

KTime Deadline(HWND filter, UINT min, UINT max) {
    KTime until = kForever;
    for (const KTimer& t : Queue().timers) {
        if (TimerMatches(t, filter, min, max)) {
            until = std::min(until, t.due);
        }
    }
    return until;
}

std::vector<KTimer>::iterator FindTimer(HWND hwnd, UINT_PTR id) {
    auto& timers = Queue().timers;
    return std::find_if(timers.begin(), timers.end(),
                        [&](const KTimer& t) { return t.hwnd == hwnd && t.id == id; });
}

bool ValidFilter(HWND filter) {
    return !filter || filter == kThreadOnly || IsWindow(filter);
}

} // namespace

KTime KNextTimerDeadline() {
    return Deadline(HWND(), 0, 0);
}

void KForgetWindowTimers(HWND hwnd) {
    auto& timers = Queue().timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [hwnd](const KTimer& t) { return t.hwnd == hwnd; }),
                 timers.end());
}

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
        if (IsWindow(*it)) {
            DestroyWindow(*it);
        }
    }
    KResetQueue();
    KResetIcons();
    KResetMenus();
    KResetWindows();
}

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
        const KWaitResult r = KCurrentLoop().Wait(Deadline(hWnd, wMsgFilterMin, wMsgFilterMax));
        if (r == KWaitResult::kNothingToCome && Queue().input.empty()) {
            // Nobody is left to end the loop, and what is queued (if anything)
            // is not what this loop takes: end it as a quit would.
            PostQuitMessage(0);
        }
    }
}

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

BOOL WaitMessage() {
    MSG m;
    if (!Take(&m, HWND(), 0, 0, false)) {
        KCurrentLoop().Wait(KNextTimerDeadline());
    }
    return TRUE;
}

DWORD GetMessageTime() {
    return Queue().lastTime;
}

BOOL TranslateMessage(const MSG* lpMsg) {
    if (!lpMsg || lpMsg->message != WM_KEYDOWN) {
        return FALSE;
    }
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

BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd == HWND_BROADCAST) {
        for (HWND top : KTopLevelWindows()) {
            if (!Post(top, Msg, wParam, lParam)) {
                return FALSE;
            }
        }
        return TRUE;
    }
    if (hWnd && !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return Post(hWnd, Msg, wParam, lParam) ? TRUE : FALSE;
}

LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd == HWND_BROADCAST) {
        for (HWND top : KTopLevelWindows()) {
            if (IsWindow(top)) {
                CallProc(top, Msg, wParam, lParam);
            }
        }
        return TRUE;
    }
    return CallProc(hWnd, Msg, wParam, lParam);
}

void PostQuitMessage(int nExitCode) {
    Queue().quit = true;
    Queue().quitCode = nExitCode;
}

UINT RegisterWindowMessageA(LPCSTR lpString) {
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

namespace {
int g_modalDepth = 0;
} // namespace

int KModalLoopDepth() {
    return g_modalDepth;
}

bool KRunModalLoop(const std::function<bool()>& done, const std::function<bool(MSG&)>& filter) {
    struct Nested {
        Nested() { ++g_modalDepth; }
        ~Nested() { --g_modalDepth; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;
    } const nested;
    MSG msg;
    while (!done()) {
        const BOOL r = GetMessageA(&msg, HWND(), 0, 0);
        if (r == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        if (r == -1) {
            return false;
        }
        if (filter && filter(msg)) {
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return true;
}

KDesktopToken KNewDesktopToken() {
    KQueue& q = Queue();
    ++q.lastToken;
    if (q.lastToken == 0) {
        ++q.lastToken;
    }
    return static_cast<KDesktopToken>(q.lastToken);
}

std::optional<KModalAnswer> KAwaitAnswer(KDesktopToken token) {
    const auto key = static_cast<std::uint32_t>(token);
    const bool answered = KRunModalLoop([key] { return Queue().answers.count(key) != 0; });
    auto& answers = Queue().answers;
    auto at = answers.find(key);
    if (!answered || at == answers.end()) {
        if (at != answers.end()) {
            answers.erase(at);
        }
        KCurrentDesktop().CloseModal(token);
        return std::nullopt;
    }
    KModalAnswer answer = std::move(at->second);
    answers.erase(at);
    return answer;
}

void KInputIconMouse(HWND hwnd, UINT id, UINT mouseMessage) {
    KInputEvent e;
    e.kind = KInputEvent::Kind::kIconMouse;
    e.hwnd = hwnd;
    e.id = id;
    e.message = mouseMessage;
    QueueInput(std::move(e));
}

void KInputTaskbarRecreated() {
    KInputEvent e;
    e.kind = KInputEvent::Kind::kTaskbar;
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
