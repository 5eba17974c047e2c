// How a desktop reports a person's input. Each call only queues the input
// and wakes the desktop's wait; the platform's loop takes one input at a time,
// when no posted message is waiting, and turns it into messages. So a desktop
// may call these from anywhere on the user-interface thread, also inside Wait.
#pragma once

#include "platform/desktop/desktop.h"

// An action on an icon: the icon's window is posted its callback message
// for each mouse message of the action (a press, then its release), each
// an input of its own.
void KInputIconAction(HWND hwnd, UINT id, KIconAction action);

// The taskbar was re-created: the notification area is empty and every
// top-level window is told with the registered "TaskbarCreated" message.
void KInputTaskbarRecreated();

// The person's session ends (the process was asked to end: a logout, Ctrl-C
// in its terminal). Every top-level window is sent WM_ENDSESSION, and a quit
// follows: each open modal thing ends as cancelled, the program's own loop
// last, and the program ends as when its main window is closed.
void KInputSessionEnd();

// Changes in the file system that windows registered for
// (SHChangeNotifyRegister). The descriptor is readable when the system has
// seen one; once made it lives as long as the process. It is -1 while the
// system has none to give: each registration tries again, so a loop that got
// -1 asks once more at its waits (asking makes no new try). A desktop's loop
// watches it, or looks at each wait, and calls
// KInputFileChanges, which reads what is there without blocking (true when
// there was something). KInputFileChanged tells of a change to `path` (an
// SHCNE_ event) seen by other means. Either way a registration's window is
// posted its message once the burst of changes is over.
int KFileChangeFd();
bool KInputFileChanges();
void KInputFileChanged(const std::string& path, LONG event);
// A write to the file at `path`: the SHCNE_UPDATEITEM of KInputFileChanged.
void KInputFileUpdated(const std::string& path);

// The answer to the modal thing shown with `token`.
void KInputAnswer(KDesktopToken token, const KModalAnswer& answer);

// Input to a dialog window's controls.
void KInputDialog(HWND dialog, const KDialogInput& input);
