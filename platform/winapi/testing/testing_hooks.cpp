#include "platform/winapi/testing/testing_hooks.h"

#include "platform/winapi/internal/kuser.h"
#include "platform/winapi/internal/platform_faults.h"
#include "platform/winapi/internal/registry_disk.h"

void KTestingResetPlatform() {
    KResetUserState();
    // A fresh record restores the version and the fault switches together. The read-only switch is
    // kept by KRegistryDisk, so it needs the separate call below.
    KFaults() = KPlatformFaults();
    KRegistryDisk::SetReadOnlyFault(false);
}

// The result can be earlier than any timer: KNextTimerDeadline starts from the deadline of a
// waiting change notification and takes the minimum.
KTime KTestingNextTimerDeadline() {
    return KNextTimerDeadline();
}

std::size_t KTestingLiveMenuCount() {
    return KLiveMenuCount();
}

void KTestingSetVersion(DWORD version) {
    KFaults().version = version;
}

void KTestingSetTimersFail(bool fail) {
    KFaults().timersFail = fail;
}

void KTestingSetWatchesFail(bool fail) {
    KFaults().watchesFail = fail;
}

void KTestingForgetFileWatch() {
    KForgetChangeInstance();
}

void KTestingSetStoreReadOnly(bool readOnly) {
    KRegistryDisk::SetReadOnlyFault(readOnly);
}
