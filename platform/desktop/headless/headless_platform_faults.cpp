// The fault switches held for the headless desktop and handed to the
// platform through its testing library.
#include "platform/desktop/headless/headless_platform_faults.h"

#include "platform/desktop/desktop.h"
#include "platform/desktop/headless/headless_platform.h"

void KHeadlessPlatformFaults::Apply() const {
    KHeadlessSetVersion(m_version);
    // The fields hold what works and the platform's switches what fails, hence the negation:
    // m_timers true hands over false.
    KHeadlessSetTimersFail(!m_timers);
    KHeadlessSetWatchesFail(!m_fileWatch);
}

void KHeadlessPlatformFaults::SetVersion(DWORD version) {
    m_version = version;
    // For an owner that is not current the value is only held, and a later Apply() hands it over.
    if (OwnerIsCurrent()) {
        KHeadlessSetVersion(version);
    }
}

void KHeadlessPlatformFaults::SetTimersAvailable(bool available) {
    m_timers = available;
    if (OwnerIsCurrent()) {
        KHeadlessSetTimersFail(!available);
    }
}

void KHeadlessPlatformFaults::SetFileWatchAvailable(bool available) {
    m_fileWatch = available;
    if (OwnerIsCurrent()) {
        KHeadlessSetWatchesFail(!available);
    }
}

// Goes to the platform whichever desktop is current; nothing is held here, so Apply() does not
// bring it back.
void KHeadlessPlatformFaults::SetStoreReadOnly(bool readOnly) {
    KHeadlessSetStoreReadOnly(readOnly);
}

bool KHeadlessPlatformFaults::OwnerIsCurrent() const {
    return &KCurrentDesktop() == &m_owner;
}
