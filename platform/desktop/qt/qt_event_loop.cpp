#include "platform/desktop/qt/qt_event_loop.h"

#include "platform/desktop/desktop_input.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>

namespace {

// The signal handler may only write to a pipe; the loop reads it.
int g_clockPipe[2] = {-1, -1};

void OnClockSignal(int) {
    // The signal may land between a call that failed and the caller's look
    // at errno; a full pipe (EAGAIN) must not change what the caller sees.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_clockPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

KQtEventLoop::KQtEventLoop() {
    m_clock.start();
    ListenForEndSignals();
    ListenForFileChanges();
    // The hook's step in milliseconds; anything else than a number is a minute.
    const char* hook = std::getenv("KESTRO_TEST_CLOCK");
    if (hook && *hook) {
        const long long step = std::atoll(hook);
        m_clockStep = step > 0 ? static_cast<KTime>(step) : 60000;
        ListenForClockSignal();
    }
}

KQtEventLoop::~KQtEventLoop() = default;

void KQtEventLoop::ListenForEndSignals() {
    if (m_endSignals.Fd() < 0) {
        return;
    }
    m_endSignal = std::make_unique<QSocketNotifier>(m_endSignals.Fd(), QSocketNotifier::Read);
    QObject::connect(m_endSignal.get(), &QSocketNotifier::activated, [this] {
        if (m_endSignals.Take()) {
            KInputSessionEnd();
        }
    });
}

void KQtEventLoop::ListenForFileChanges() {
    const int fd = KFileChangeFd();
    if (fd < 0) {
        return; // nothing can be watched: the program's timers alone bring changes
    }
    m_fileChange = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(m_fileChange.get(), &QSocketNotifier::activated, [] { KInputFileChanges(); });
}

void KQtEventLoop::ListenForClockSignal() {
    if (::pipe2(g_clockPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        return;
    }
    m_clockSignal = std::make_unique<QSocketNotifier>(g_clockPipe[0], QSocketNotifier::Read);
    QObject::connect(m_clockSignal.get(), &QSocketNotifier::activated, [this] {
        char bytes[64];
        while (::read(g_clockPipe[0], bytes, sizeof bytes) > 0) {
            m_skipped += m_clockStep;
        }
        Wake();
    });
    struct sigaction action {};
    action.sa_handler = &OnClockSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR1, &action, nullptr);
}

KTime KQtEventLoop::Now() {
    return static_cast<KTime>(m_clock.elapsed()) + m_skipped;
}

KWaitResult KQtEventLoop::Wait(KTime until) {
    // Widgets let go of while answering (a closed menu or box) go now, at a
    // point where none of their own code is on the stack.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The deadline is a timer of its own, so that the dispatcher's wait ends
    // when it comes even if nothing else happens.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    if (until != kForever) {
        const KTime now = Now();
        if (now >= until && !m_woken) {
            return KWaitResult::kTimedOut;
        }
        const KTime left = until > now ? until - now : 0;
        deadline.start(static_cast<int>(std::min<KTime>(left, std::numeric_limits<int>::max())));
    }
    while (!m_woken) {
        if (until != kForever && Now() >= until) {
            return KWaitResult::kTimedOut;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    m_woken = false;
    return KWaitResult::kWoken;
}

void KQtEventLoop::Wake() {
    m_woken = true;
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        dispatcher->wakeUp();
    }
}
