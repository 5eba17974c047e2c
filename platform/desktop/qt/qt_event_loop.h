// The platform's one loop on Qt: waiting for input is blocking in Qt's event
// dispatcher, which delivers the person's input (that reports itself through
// desktop_input.h and wakes this loop) and the wake-ups of Wake().
#pragma once

#include "platform/desktop/event_loop.h"

#include <QElapsedTimer>

class KQtEventLoop final : public KEventLoop {
public:
    KQtEventLoop();

    KTime Now() override;
    // Processes Qt's events, blocked in the dispatcher between them, until
    // Wake() is called (input reports itself that way) or `until` comes.
    KWaitResult Wait(KTime until) override;
    void Wake() override;

private:
    QElapsedTimer m_clock;
    bool m_woken = false;
};
