// The platform's one loop on Qt: waiting for input is blocking in Qt's event
// dispatcher, which delivers the person's input (that reports itself through
// desktop_input.h and wakes this loop) and the wake-ups of Wake().
#pragma once

#include "platform/desktop/end_signals.h"
#include "platform/desktop/event_loop.h"

#include <QElapsedTimer>

#include <memory>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP end the person's session (desktop_input.h)
// for as long as the loop lives, and the changes of watched files reach the
// platform as the system reports them.
class KQtEventLoop final : public KEventLoop {
public:
    KQtEventLoop();
    ~KQtEventLoop() override;

    KTime Now() override;
    // Processes Qt's events, blocked in the dispatcher between them, until
    // Wake() is called (input reports itself that way) or `until` comes.
    KWaitResult Wait(KTime until) override;
    void Wake() override;

private:
    void ListenForEndSignals();
    void ListenForFileChanges();

    QElapsedTimer m_clock;
    bool m_woken = false;
    KEndSignals m_endSignals;
    std::unique_ptr<QSocketNotifier> m_endSignal;
    std::unique_ptr<QSocketNotifier> m_fileChange;
};
