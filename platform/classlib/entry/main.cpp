// The process entry point. It constructs nothing: the program's one
// application object exists already (a static object), and this runs it on
// the desktop the executable was built with.
//
// Before anything is touched it reads the command line and makes sure it is
// the user's only running copy. Both sit here rather than in the program's
// InitInstance: the application object reads and writes the settings store
// in InitApplication, before InitInstance runs, and the desktop opens the
// display and looks for a notification area before either; a second copy or
// a mistyped option must do none of that. The whole-program tests run the
// application object through AfxWinMain in one process many times, and do
// not come through here.
//
// The command line is the executable's own: the toolkit is handed the
// program's name alone, so no word of it is taken as a toolkit's option
// (the toolkit reads its settings from the environment, QT_QPA_PLATFORM and
// the like).
#include "platform/classlib.h"
#include "platform/classlib/entry/command_line.h"
#include "platform/classlib/entry/instance_lock.h"
#include "platform/desktop/desktop.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Ends the process when the command line says so; -1 to go on.
int Obey(const KCommandLine& line) {
    switch (line.What()) {
    case KCommandLine::Action::Run:
        return -1;
    case KCommandLine::Action::Help:
        std::fputs(KCommandLine::HelpText().c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case KCommandLine::Action::Version:
        std::fputs(KCommandLine::VersionText().c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case KCommandLine::Action::Mistake:
        break;
    }
    std::fprintf(stderr, "kestro: %s\n%sTry 'kestro --help' for more information.\n",
                 line.Mistake().c_str(), KCommandLine::UsageLine().c_str());
    return 2;
}

// True when this copy may go on. The lock is held until the process ends,
// past the program's static objects; the kernel lets go of it then,
// whatever way the process ends.
bool TakeTheOnlyCopy() {
    static KInstanceLock& lock = *new KInstanceLock();
    switch (lock.Take()) {
    case KInstanceLock::Result::Held:
        return true;
    case KInstanceLock::Result::Taken:
        if (lock.OtherId() > 0) {
            std::fprintf(stderr, "kestro: Kestro is already running (process %ld)\n",
                         static_cast<long>(lock.OtherId()));
        } else {
            std::fputs("kestro: Kestro is already running\n", stderr);
        }
        return false;
    case KInstanceLock::Result::Unavailable:
        // A guard that cannot be had is no reason to go without the icon.
        std::fprintf(stderr, "kestro: cannot make sure this is the only copy: %s\n",
                     lock.Reason().c_str());
        return true;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const KCommandLine line(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (const int status = Obey(line); status >= 0) {
        return status;
    }
    if (!TakeTheOnlyCopy()) {
        return 0;
    }
    static char* toolkitArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    int toolkitArgc = toolkitArgv[0] ? 1 : 0;
    std::string reason;
    if (!KStartDesktop(toolkitArgc, toolkitArgv, line.PanelWait(), reason)) {
        // Before the application starts, so the settings store is not touched.
        std::fprintf(stderr, "kestro: %s\n", reason.c_str());
        return 2;
    }
    static char emptyCommandLine[] = "";
    const int status =
        AfxWinMain(::GetModuleHandleA(nullptr), HINSTANCE(), emptyCommandLine, SW_SHOWNORMAL);
    // The program has ended: its desktop goes now, while all of the toolkit
    // is there, and not in an exit handler.
    KEndDesktop();
    return status;
}
