// The loop's side of the seam: the clock and the wait for input. Every
// desktop brings its own (a virtual clock and a script for the headless
// one, the toolkit's event dispatcher for a real one); the platform's one
// message loop, and every nested modal loop, waits through it.
#pragma once

#include <cstdint>

// A point in time in milliseconds of the desktop's clock; kForever never comes.
using KTime = std::uint64_t;
inline constexpr KTime kForever = ~KTime{0};

enum class KWaitResult {
    kWoken,         // input arrived or Wake() was called
    kTimedOut,      // the deadline passed
    kNothingToCome, // nothing can ever arrive: the person is gone (headless script ran out)
};

class KEventLoop {
public:
    virtual ~KEventLoop() = default;

    // The clock, in milliseconds; steady, never going back.
    virtual KTime Now() = 0;
    // Waits until input arrives, Wake() is called or the clock reaches `until`.
    virtual KWaitResult Wait(KTime until) = 0;
    virtual void Wake() = 0;
};
