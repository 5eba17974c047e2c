// The nested modal loops: they pump the same queue as the program's own
// loop, so timers and posted messages keep being handled meanwhile.
#include "platform/winapi/internal/modal_loop.h"
#include "platform/desktop/desktop.h"
#include "platform/winapi/internal/message_queue_state.h"
#include "platform/winapi/user.h"

using namespace kqueue;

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

namespace {

KDesktopToken NewToken() {
    KQueue& q = Queue();
    ++q.lastToken;
    if (q.lastToken == 0) {
        ++q.lastToken;
    }
    return static_cast<KDesktopToken>(q.lastToken);
}

// The one road of every modal thing the desktop shows: a token, the
// showing, and the wait for the answer to that token.
template <class Show> std::optional<KModalAnswer> Ask(Show&& show) {
    const KDesktopToken token = NewToken();
    show(token);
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

} // namespace

std::optional<KModalAnswer> KAskDesktop(const KPopupRequest& request) {
    return Ask([&](KDesktopToken token) { KCurrentDesktop().ShowPopup(token, request); });
}

std::optional<KModalAnswer> KAskDesktop(const KMessageBoxRequest& request) {
    return Ask([&](KDesktopToken token) { KCurrentDesktop().ShowMessageBox(token, request); });
}

std::optional<KModalAnswer> KAskDesktop(const KCommonDialogRequest& request) {
    return Ask([&](KDesktopToken token) { KCurrentDesktop().ShowCommonDialog(token, request); });
}

std::optional<KModalAnswer> KAskDesktop(const KOpenRequest& request) {
    return Ask([&](KDesktopToken token) { KCurrentDesktop().OpenDocument(token, request); });
}
