// The platform's hooks for tests, and for nothing else: a fresh platform,
// a look at its timers and menus, and the switches that make its calls fail.
// They live in a target that only tests link; the product has none of them.
#pragma once

#include "platform/desktop/event_loop.h"
#include "platform/winapi/types.h"

#include <cstddef>

// Brings the platform back to a fresh start: no windows, menus, timers,
// queued messages, icons or focus, and every switch below off.
void KTestingResetPlatform();

// The earliest deadline of any timer; kForever when there is none.
KTime KTestingNextTimerDeadline();
// Menus alive right now, shown or not.
std::size_t KTestingLiveMenuCount();

// GetVersion answers this (low byte the major version).
void KTestingSetVersion(DWORD version);
// SetTimer fails for want of resources.
void KTestingSetTimersFail(bool fail);
// SHChangeNotifyRegister fails, as where the system's watch limit is reached.
void KTestingSetWatchesFail(bool fail);
// The platform lets go of its file watch as it was before its first need,
// so that a test can make the next need meet a real shortage of instances.
void KTestingForgetFileWatch();
// The settings store refuses every change, as a store on a read-only disk does.
void KTestingSetStoreReadOnly(bool readOnly);
