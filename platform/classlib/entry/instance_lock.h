// One running copy per user. The copy that runs holds a lock on a file of
// the user's own, kestro.lock in $XDG_RUNTIME_DIR (in the settings folder
// where that is unset), with its process id written in it. The lock is
// the kernel's (flock): it goes with the process, however the process ends,
// so a copy that was killed leaves a file that stops nobody, and two copies
// started at the same instant cannot both have it. The file is never opened
// for a program the copy starts (close-on-exec), so such a program does not
// keep the lock alive after the copy has gone.
//
// A lock file this user may read but not write (another user's, left by a
// run as root; one on a read-only mount) is locked all the same: the copy's
// id is then not written, and a second copy names none. Anything but a plain
// file there (a link, which is not followed; a folder; a pipe, which is not
// waited on) gives no lock.
#pragma once

#include <sys/types.h>

#include <string>

class KInstanceLock {
public:
    enum class Result {
        // This copy holds the lock now.
        Held,
        // Another copy holds it; OtherId() names it where it could be read.
        Taken,
        // No lock could be had (no folder for it, a file that can be neither
        // written nor read, anything but a plain file, a file system
        // without locks); Reason() says why. The copy runs unguarded.
        Unavailable,
    };

    KInstanceLock() = default;
    ~KInstanceLock();
    KInstanceLock(const KInstanceLock&) = delete;
    KInstanceLock& operator=(const KInstanceLock&) = delete;

    // Takes the lock for the user the environment names (the variables the
    // base directory rules read).
    Result Take();
    // Takes it at `path`, its folder made where missing.
    Result TakeAt(const std::string& path);

    // The file the lock was looked for at, once Take() chose it.
    const std::string& Path() const { return m_path; }
    // The other copy's process id; 0 when it did not say.
    pid_t OtherId() const { return m_otherId; }
    const std::string& Reason() const { return m_reason; }

    // Where the lock lives for the user the environment names; empty when
    // no folder is known.
    static std::string PathForCurrentUser();

private:
    // False when no lock can be had at `path`; Reason() says why.
    bool Open(const std::string& path);
    Result Fail(const std::string& what, int error);
    Result Fail(const std::string& reason);
    pid_t ReadOtherId() const;
    void WriteOwnId() const;

    int m_fd = -1;
    // Opened for reading only: nothing in the file is any copy's.
    bool m_readOnly = false;
    std::string m_path;
    pid_t m_otherId = 0;
    std::string m_reason;
};
