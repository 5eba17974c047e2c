/*
 * Drives the pointer and keyboard of a test session by one of two routes, chosen in each call by
 * the session's IsWayland(). On Wayland the constructor starts a client process joined by two
 * pipes, and each action becomes a text line that Send writes and waits to see answered. Otherwise
 * no process is started and the actions go to the session's Xdotool. A failed start leaves its
 * reason in m_error, and the destructor ends the client.
 */
#include "host_input.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace {

const char* ButtonName(HostInput::Button button) {
    return button == HostInput::Button::Left ? "left" : "right";
}

} // namespace

HostInput::HostInput(const XSession& session) : m_session(session) {
    if (!session.IsWayland()) {
        return;
    }
#ifdef KESTRO_WAYLAND_INPUT
    // Close-on-exec keeps these four descriptors out of the client, which gets only the duplicates
    // made below as its input and output. A stray copy of the write end there would keep its input
    // from ever ending.
    int to[2], from[2];
    if (::pipe2(to, O_CLOEXEC) != 0 || ::pipe2(from, O_CLOEXEC) != 0) {
        m_error = "no pipe";
        return;
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, to[0], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, from[1], STDOUT_FILENO);
    const std::string log = session.Root() + "/wayland-input.log";
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(),
                                       O_WRONLY | O_CREAT | O_APPEND, 0644);
    std::vector<std::string> argv = {KESTRO_SESSION_TOOL, "exec", session.Root(),
                                     KESTRO_WAYLAND_INPUT, "1024x768"};
    // These pointers lead into the strings of argv, so argv must stay unchanged until the spawn.
    std::vector<char*> args;
    for (std::string& a : argv) {
        args.push_back(a.data());
    }
    args.push_back(nullptr);
    const int failed = ::posix_spawn(&m_client, args[0], &actions, nullptr, args.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(to[0]);
    ::close(from[1]);
    m_to = to[1];
    m_from = from[0];
    // posix_spawn returns the error number itself. Zeroing m_client keeps the destructor from
    // waiting for or killing a process that never started.
    if (failed != 0) {
        m_client = 0;
        m_error = std::string("cannot start the input client: ") + std::strerror(failed);
        return;
    }
    // The first answer says the compositor took the pointer and keyboard.
    if (!Send("")) {
        m_error = "the input client did not start";
    }
#else
    m_error = "no Wayland input client was built (libwayland-dev, libxkbcommon-dev)";
#endif
}

HostInput::~HostInput() {
    if (m_to >= 0) {
        ::close(m_to); // the client ends at the end of its input
    }
    if (m_client > 0) {
        int status = 0;
        if (!WaitUntil([&] { return ::waitpid(m_client, &status, WNOHANG) == m_client; }, 2s)) {
            ::kill(m_client, SIGKILL);
            ::waitpid(m_client, &status, 0);
        }
    }
    if (m_from >= 0) {
        ::close(m_from);
    }
}

bool HostInput::Send(const std::string& command) {
    if (m_to < 0) {
        return false;
    }
    const std::string line = command + "\n";
    if (::write(m_to, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        return false;
    }
    std::string answer;
    pollfd ready{m_from, POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // The 100 ms polls let the 5 s deadline be checked while the client is silent. If it exits,
    // read returns 0 and Send fails at once.
    while (answer.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        if (::poll(&ready, 1, 100) > 0) {
            char c;
            if (::read(m_from, &c, 1) != 1) {
                return false;
            }
            answer += c;
        }
    }
    // A refusal, or an answer still incomplete at the deadline, fails this comparison too.
    return answer == "ok\n";
}

bool HostInput::Move(int x, int y) {
    if (m_session.IsWayland()) {
        return Send("move " + std::to_string(x) + " " + std::to_string(y));
    }
    return m_session.Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y));
}

bool HostInput::Click(Button button) {
    if (m_session.IsWayland()) {
        return Send(std::string("click ") + ButtonName(button));
    }
    return m_session.Xdotool(std::string("click ") + (button == Button::Left ? "1" : "3"));
}

bool HostInput::DoubleClick(Button button) {
    if (m_session.IsWayland()) {
        const bool first = Click(button);
        // The same 80 ms gap that xdotool is given below; it starts once the first click is
        // answered.
        std::this_thread::sleep_for(80ms);
        return first && Click(button);
    }
    return m_session.Xdotool(std::string("click --repeat 2 --delay 80 ") +
                             (button == Button::Left ? "1" : "3"));
}

bool HostInput::Key(const std::string& name) {
    if (m_session.IsWayland()) {
        return Send("key " + name);
    }
    return m_session.Xdotool("key " + name);
}
