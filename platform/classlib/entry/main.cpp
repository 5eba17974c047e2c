// The process entry point. It constructs nothing: the program's one
// application object exists already (a static object), and this runs it on
// the desktop the executable was built with. The program reads no argument
// of its own; the desktop may take its toolkit's.
#include "platform/classlib.h"
#include "platform/desktop/desktop.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    std::string reason;
    if (!KStartDesktop(argc, argv, reason)) {
        // Before the application starts, so the settings store is not touched.
        std::fprintf(stderr, "kestro: %s\n", reason.c_str());
        return 2;
    }
    static char emptyCommandLine[] = "";
    return AfxWinMain(::GetModuleHandleA(nullptr), HINSTANCE(), emptyCommandLine, SW_SHOWNORMAL);
}
