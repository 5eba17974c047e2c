// The headless desktop's switches that make the platform beneath it fail:
// what GetVersion answers, whether timers can be set and files watched, and
// whether the settings store takes changes. The first three belong to the
// desktop: they are held here, handed to a fresh platform at each Install(),
// and handed on at once while the desktop is the current one. The store's
// switch is the platform's own, which a fresh platform has off.
#pragma once

#include "platform/winapi/types.h"

class KDesktop;

class KHeadlessPlatformFaults {
public:
    explicit KHeadlessPlatformFaults(const KDesktop& owner) : m_owner(owner) {}

    // Hands what is held to a platform just brought back to a fresh start.
    void Apply() const;

    void SetVersion(DWORD version);
    void SetTimersAvailable(bool available);
    void SetFileWatchAvailable(bool available);
    void SetStoreReadOnly(bool readOnly);

    DWORD Version() const { return m_version; }
    bool TimersAvailable() const { return m_timers; }
    bool FileWatchAvailable() const { return m_fileWatch; }

private:
    // Whether the owner is the current desktop, whose platform hears a change at once.
    bool OwnerIsCurrent() const;

    const KDesktop& m_owner;
    DWORD m_version = 0x05650004; // 4.0, build 1381
    bool m_timers = true;
    bool m_fileWatch = true;
};
