/*
 * Gives the tests a window class whose procedure records what it receives, and helpers that read
 * the record. SetUp installs the desktop and registers the class, so it has to run before Make. A
 * message goes to Proc, is appended to s_log, and is then offered to s_answer before the default
 * handling. Log and callback are static, because the window procedure has no fixture object to
 * reach.
 */
#include "user_fixture.h"

#include <algorithm>

std::vector<KLogged> UserTest::s_log;
std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> UserTest::s_answer;

namespace {
constexpr char kClassName[] = "KestroTestWindow";
} // namespace

void UserTest::SetUp() {
    desk.Install();
    s_log.clear();
    s_answer = nullptr;
    WNDCLASSA wc;
    wc.lpfnWndProc = &UserTest::Proc;
    wc.cbWndExtra = 16;
    wc.lpszClassName = kClassName;
    RegisterClassA(&wc); // once per process; later calls find it there
}

void UserTest::TearDown() {
    // Callbacks often capture a test's locals by reference, and those are gone by now.
    s_answer = nullptr;
}

LRESULT UserTest::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Logged before the callback runs, so messages caused by the callback come after their cause.
    s_log.push_back(KLogged{hwnd, message, wParam, lParam});
    if (s_answer) {
        // An empty result means not handled; a returned 0 is still an answer and skips the
        // default.
        if (std::optional<LRESULT> r = s_answer(hwnd, message, wParam, lParam)) {
            return *r;
        }
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

HWND UserTest::Make(DWORD style, HWND parent, int id, LPCSTR text) {
    // A child's id travels where a top-level window's menu would.
    const HMENU idOrMenu =
        (style & WS_CHILD) ? HMENU::FromValue(static_cast<std::uint32_t>(id)) : HMENU();
    return CreateWindowExA(0, kClassName, text, style, 0, 0, 10, 10, parent, idOrMenu, HINSTANCE(),
                           nullptr);
}

// Returns the window's messages in order of arrival, limited to the ids listed; an empty list
// matches nothing.
std::vector<UINT> UserTest::MessagesOf(HWND hwnd, std::vector<UINT> only) {
    std::vector<UINT> out;
    for (const KLogged& l : s_log) {
        if (l.hwnd == hwnd && std::find(only.begin(), only.end(), l.message) != only.end()) {
            out.push_back(l.message);
        }
    }
    return out;
}

std::vector<KLogged> UserTest::Logged(UINT message) {
    std::vector<KLogged> out;
    for (const KLogged& l : s_log) {
        if (l.message == message) {
            out.push_back(l);
        }
    }
    return out;
}
