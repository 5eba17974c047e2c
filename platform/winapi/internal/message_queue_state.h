// What the parts of the message queue share: the queue itself (posted
// messages, desktop input, the quit flag, timers, modal answers) and the
// helpers that take from it. Not for program code.
#pragma once

#include "platform/desktop/desktop.h"
#include "platform/winapi/user.h"

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

namespace kqueue {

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
    enum class Kind { kIconMouse, kTaskbar, kSessionEnd, kAnswer, kDialog };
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

KQueue& Queue();

// A filter window that takes only the messages of no window (thread messages).
extern const HWND kThreadOnly;
bool WindowMatches(HWND filter, HWND hwnd);
bool RangeMatches(UINT min, UINT max, UINT message);
MSG MakeMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Queues a posted message; false (ERROR_NOT_ENOUGH_QUOTA) when the queue is full.
bool Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The due timer that matches the filter, earliest first (timers.cpp).
bool TakeTimer(MSG* out, HWND filter, UINT min, UINT max, bool remove);
// The earliest deadline of a timer that matches the filter; kForever when none.
KTime Deadline(HWND filter, UINT min, UINT max);

// Change notifications whose window is due to hear of them are posted
// (shell_notify.cpp); the earliest such moment, kForever when none is waiting.
void PostDueChanges();
KTime ChangeDeadline();

// Turns one input of a person into the messages it makes (desktop_input.cpp).
void ApplyInput(const KInputEvent& e);
// Queues one mouse message on an icon as input: what each of the seam's
// actions on an icon is made of, and the road of a test bench that sends
// any message (a move, one button alone).
void QueueIconMouse(HWND hwnd, UINT id, UINT mouseMessage);

} // namespace kqueue
