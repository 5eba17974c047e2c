/*
 * Answers a wait, an added icon and a process start with failure at once, each after Warn(), which
 * reports once per object by way of m_warned.
 */
#include "platform/desktop/none/null_desktop.h"

KWaitResult KNullDesktop::Wait(KTime) {
    Warn();
    return KWaitResult::kNothingToCome;
}

bool KNullDesktop::IconAdded(const KIconView&) {
    Warn();
    return false;
}

void KNullDesktop::Warn() {
    if (!m_warned) {
        // Set before the report, so a Warn() reached from within Diagnostic() would do nothing.
        m_warned = true;
        Diagnostic(KDiagnostic{KDiagnosticKind::kWarning,
                               "kestro: no desktop is installed: nothing can be shown"});
    }
}

KStartResult KNullDesktop::StartProcess(const KProcessRequest&) {
    Warn();
    KStartResult result;
    result.outcome = KStartOutcome::kNoDesktop;
    return result;
}
