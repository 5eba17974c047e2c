#include "platform/desktop/end_signals.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

// What the handler may touch: plain words, set before the handler is in
// place and read by it only.
volatile std::sig_atomic_t g_writeEnd = -1;
volatile std::sig_atomic_t g_signalled = 0;

void OnEndSignal(int signo) {
    // The signal may land between a failed call and its caller's look at errno.
    const int savedErrno = errno;
    if (g_signalled) {
        // Blocked while this handler runs, the raised signal comes as soon
        // as it returns, with the default action: the process ends.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(signo, &fallback, nullptr);
        ::raise(signo);
    } else {
        g_signalled = 1;
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

KEndSignals::KEndSignals() {
    if (::pipe2(m_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        m_pipe[0] = m_pipe[1] = -1;
        return;
    }
    m_outerWriteEnd = g_writeEnd;
    m_outerSignalled = g_signalled;
    g_writeEnd = m_pipe[1];
    g_signalled = 0;

    struct sigaction action {};
    action.sa_handler = &OnEndSignal;
    // One handler at a time: a second signal that comes while the first is
    // handled waits for it, and then ends the process.
    sigemptyset(&action.sa_mask);
    for (const int signo : kSignals) {
        sigaddset(&action.sa_mask, signo);
    }
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) {
        if (::sigaction(kSignals[i], nullptr, &m_before[i]) != 0) {
            continue;
        }
        // A signal ignored when the program started stays ignored: nohup
        // leaves SIGHUP so, and a shell's background job SIGINT.
        if (!(m_before[i].sa_flags & SA_SIGINFO) && m_before[i].sa_handler == SIG_IGN) {
            continue;
        }
        m_taken[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

KEndSignals::~KEndSignals() {
    if (m_pipe[0] < 0) {
        return;
    }
    for (int i = 0; i < 3; ++i) {
        // A disposition someone set since is theirs, and stays.
        struct sigaction now {};
        if (m_taken[i] && ::sigaction(kSignals[i], nullptr, &now) == 0 &&
            !(now.sa_flags & SA_SIGINFO) && now.sa_handler == &OnEndSignal) {
            ::sigaction(kSignals[i], &m_before[i], nullptr);
        }
    }
    g_writeEnd = m_outerWriteEnd;
    g_signalled = m_outerSignalled;
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}

bool KEndSignals::Take() {
    if (m_pipe[0] < 0) {
        return false;
    }
    bool came = false;
    char bytes[16];
    for (;;) {
        const ssize_t n = ::read(m_pipe[0], bytes, sizeof bytes);
        if (n > 0) {
            came = true;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return came;
        }
    }
}

bool KEndSignals::Came() {
    return g_signalled != 0;
}
