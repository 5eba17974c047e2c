#include "platform/desktop/qt/qt_event_loop.h"

#include "platform/desktop/desktop_input.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <limits>

KQtEventLoop::KQtEventLoop() {
    m_clock.start();
    ListenForEndSignals();
    ListenForFileChanges();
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
        return; // none yet: the program's timers alone bring changes until a registration makes one
    }
    m_fileChange = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(m_fileChange.get(), &QSocketNotifier::activated, [] { KInputFileChanges(); });
}

KTime KQtEventLoop::Now() {
    return static_cast<KTime>(m_clock.elapsed());
}

KWaitResult KQtEventLoop::Wait(KTime until) {
    // Widgets let go of while answering (a closed menu or box) go now, at a
    // point where none of their own code is on the stack.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!m_fileChange) {
        ListenForFileChanges();
    }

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
