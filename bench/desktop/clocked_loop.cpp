#include "clocked_loop.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The signal handler may only write to a pipe; the loop reads it.
int g_pipe[2] = {-1, -1};

void OnSignal(int) {
    // The signal may land between a call that failed and the caller's look
    // at errno; a full pipe (EAGAIN) must not change what the caller sees.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

KBenchClockedLoop::KBenchClockedLoop(KEventLoop& real, KTime step) : m_real(real), m_step(step) {
    if (::pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        return;
    }
    m_signal = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(m_signal.get(), &QSocketNotifier::activated, [this] {
        char bytes[64];
        while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
            m_skipped += m_step;
        }
        Wake();
    });
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR1, &action, nullptr);
}

KBenchClockedLoop::~KBenchClockedLoop() = default;

KTime KBenchClockedLoop::Now() {
    return m_real.Now() + m_skipped;
}

KWaitResult KBenchClockedLoop::Wait(KTime until) {
    // The real loop counts in its own time: the deadline is moved back by
    // what the signals skipped, and a step taken while it waits wakes it.
    if (until == kForever) {
        return m_real.Wait(kForever);
    }
    const KTime skipped = m_skipped;
    return m_real.Wait(until > skipped ? until - skipped : 0);
}

void KBenchClockedLoop::Wake() {
    m_real.Wake();
}
