// The process-wide current desktop.
#include "platform/desktop/desktop.h"
#include "platform/desktop/headless/headless_desktop.h"

namespace {

KDesktop*& Current() {
    static KDesktop* current = nullptr;
    return current;
}

// Any program or test runs with no display until a real desktop is installed.
KDesktop& BuiltIn() {
    // Never destroyed: static objects may still call in while the process exits.
    static auto& desktop = *new KHeadlessDesktop;
    return desktop;
}

} // namespace

KDesktop& KCurrentDesktop() {
    KDesktop* d = Current();
    return d ? *d : BuiltIn();
}

void KSetCurrentDesktop(KDesktop* desktop) {
    Current() = desktop;
}

bool KDesktopInstalled() {
    return Current() != nullptr;
}
