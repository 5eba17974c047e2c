// The process-wide desktop: the one installed, or the null desktop while
// there is none.
#include "platform/desktop/desktop.h"
#include "platform/desktop/none/null_desktop.h"
#include "platform/no_destructor.h"

#include <cstdio>
#include <utility>

namespace {

// Never destroyed: the program's static objects may still let go of windows
// and icons while the process exits, after every other static is gone.
KNullDesktop& Null() {
    static KNoDestructor<KNullDesktop> desktop;
    return *desktop;
}

KDesktop* g_desktop = nullptr;
KEventLoop* g_loop = nullptr;

} // namespace

KDesktop& KCurrentDesktop() {
    return g_desktop ? *g_desktop : Null();
}

KEventLoop& KCurrentLoop() {
    return g_loop ? *g_loop : Null();
}

void KInstallDesktop(KDesktop* desktop, KEventLoop* loop) {
    g_desktop = desktop;
    g_loop = loop;
}

void KDesktop::MenusChanged(HWND) {}

void KDesktop::Diagnostic(const KDiagnostic& diagnostic) {
    // One write for the line, so that it stays whole beside what others
    // write to the same terminal or log.
    const std::string line = diagnostic.text + '\n';
    std::fputs(line.c_str(), stderr);
}

void KReportDiagnostic(KDiagnosticKind kind, std::string text) {
    KCurrentDesktop().Diagnostic(KDiagnostic{kind, std::move(text)});
}
