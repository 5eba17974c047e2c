// What the headless desktop needs of the platform beneath it besides the
// seam: a fresh start, the message loop of a test, a look at its timers and
// menus, and the switches that make its calls fail. The platform's testing
// library defines them, so the bench reaches the platform through these
// alone; only tests link either.
#pragma once

#include "platform/desktop/desktop.h"
#include "platform/winapi/types.h"

#include <cstddef>

// Brings the platform back to a fresh start: no windows, menus, timers,
// queued messages, icons or focus, and every switch below off.
void KHeadlessResetPlatform();

// Dispatches posted messages, and the timers due at the current time, until
// none is left. False when WM_QUIT was taken, with the code it carried.
bool KHeadlessDispatchPosted(int& quitCode);

// The earliest deadline of any timer; kForever when there is none.
KTime KHeadlessNextTimerDeadline();
// Menus alive right now, shown or not.
std::size_t KHeadlessLiveMenuCount();

// One mouse message on an icon, queued as a person's input: any message,
// beyond those the seam's actions on an icon make (a move, a press alone).
void KHeadlessIconMouse(HWND hwnd, UINT id, UINT mouseMessage);

// A script may give the print dialog's answer as the PD_ flags chosen (the
// range, collation, printing to a file), as scripts always could: this takes
// them into the answer's own fields, which the platform reads.
void KHeadlessTakeChosenPrintFlags(KPrintChoice& choice);

// GetVersion answers this (low byte the major version).
void KHeadlessSetVersion(DWORD version);
void KHeadlessSetTimersFail(bool fail);
void KHeadlessSetWatchesFail(bool fail);
void KHeadlessSetStoreReadOnly(bool readOnly);
