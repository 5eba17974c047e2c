// The desktop's loop with a clock that a benchmark moves on from outside:
// each SIGUSR1 the process gets moves it one step on, so that the reload
// timer comes due at once, as often as the benchmark likes. Only the
// benchmark's own build of the program (kestro-bench-clocked) has it; the
// product's clock is the steady one alone. Signals sent faster than they
// are taken count once.
#pragma once

#include "platform/desktop/event_loop.h"

#include <QSocketNotifier>

#include <memory>

class KBenchClockedLoop final : public KEventLoop {
public:
    // Over `real`, the loop the desktop installed; `step` in milliseconds.
    KBenchClockedLoop(KEventLoop& real, KTime step);
    ~KBenchClockedLoop() override;
    KBenchClockedLoop(const KBenchClockedLoop&) = delete;
    KBenchClockedLoop& operator=(const KBenchClockedLoop&) = delete;

    KTime Now() override;
    KWaitResult Wait(KTime until) override;
    void Wake() override;

private:
    KEventLoop& m_real;
    KTime m_step;
    KTime m_skipped = 0;
    std::unique_ptr<QSocketNotifier> m_signal;
};
