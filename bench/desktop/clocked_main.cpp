// kestro with the benchmark's clock (clocked_loop.h): the same program, the
// same desktop, started as the product starts them, with the loop the
// desktop installed wrapped before the program runs. Not installed; the
// benchmark's long run alone uses it, to make thousands of reloads in
// seconds. Its one argument is the step in milliseconds (a minute without
// it). The product's checks of its command line and its one copy are left
// out: the benchmark starts one copy at a time.
#include "clocked_loop.h"

#include "platform/classlib.h"
#include "platform/classlib/entry/command_line.h"
#include "platform/desktop/desktop.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const long long ms = argc > 1 ? std::atoll(argv[1]) : 0;
    static char* toolkitArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    int toolkitArgc = toolkitArgv[0] ? 1 : 0;
    std::string reason;
    if (!KStartDesktop(toolkitArgc, toolkitArgv, KCommandLine::kDefaultPanelWait, reason)) {
        std::fprintf(stderr, "kestro-bench-clocked: %s\n", reason.c_str());
        return 2;
    }
    static KBenchClockedLoop loop(KCurrentLoop(), ms > 0 ? static_cast<KTime>(ms) : 60000);
    KInstallDesktop(&KCurrentDesktop(), &loop);
    static char emptyCommandLine[] = "";
    return AfxWinMain(::GetModuleHandleA(nullptr), HINSTANCE(), emptyCommandLine, SW_SHOWNORMAL);
}
