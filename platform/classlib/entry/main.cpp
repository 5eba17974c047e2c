// The process entry point. It constructs nothing: the program's one
// application object exists already (a static object), and this runs it.
// It never runs the program on the scripted desktop that only tests use: a
// program that nobody can see would sit in the background for ever, or end
// at once without a word.
#include "platform/classlib.h"
#include "platform/desktop/desktop.h"

#include <cstdio>

int main() {
    if (!KDesktopInstalled()) {
        // Before the application starts, so the settings store is not touched.
        std::fputs("kestro: there is no desktop to show the notification-area icon on: this "
                   "build has no display backend\n",
                   stderr);
        return 2;
    }
    static char emptyCommandLine[] = "";
    return AfxWinMain(::GetModuleHandleA(nullptr), HINSTANCE(), emptyCommandLine, SW_SHOWNORMAL);
}
