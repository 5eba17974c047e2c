// The start of a build without a display backend: there is nothing to open,
// and the null desktop stays in place.
#include "platform/desktop/desktop.h"

bool KStartDesktop(int&, char**, std::chrono::seconds, std::string& reason) {
    reason = "there is no desktop to show the notification-area icon on: this build has no "
             "display backend";
    return false;
}

void KEndDesktop() {}
