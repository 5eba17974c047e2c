/*
 * Keeps a user's settings as one text file that is read whole and replaced whole, and turns POSIX
 * failures into Win32 error codes. ForCurrentUser picks the directory; an empty one makes Read
 * give an empty store and Update refuse. Read takes no lock. Update checks for write access,
 * creates the directories, takes the lock, and only then reads, applies the callback and passes
 * the new text to Replace, with SetAside first if the old content was foreign. The lock lasts
 * until Update returns, and SetAside and Replace depend on it.
 */
#include "platform/winapi/registry_store.h"

#include "platform/winapi/error.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Shared by every store in the process. CheckWritable tests it, and so Update does too, while Read
// ignores it.
std::atomic<bool> g_readOnlyFault{false};

// `otherwise` is the caller's fallback for codes without a case here: EIO becomes ERROR_READ_FAULT
// from ReadFile but ERROR_WRITE_FAULT from Replace.
LONG FromErrno(int e, LONG otherwise) {
    switch (e) {
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case ENOENT:
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return otherwise;
    }
}

// Closes the descriptor when it goes out of scope; closing also drops a flock.
class KFd {
public:
    explicit KFd(int fd) : m_fd(fd) {}
    KFd(const KFd&) = delete;
    KFd& operator=(const KFd&) = delete;
    ~KFd() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    int Get() const { return m_fd; }
    // Hands ownership to the caller and leaves -1 behind, so the destructor closes nothing.
    int Release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// Carries on after short writes: if 60 of 100 bytes go out, the next call starts at offset 60 with
// 40 left. On false, errno still holds the reason, which callers read straight away.
bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads the whole file; ENOENT is reported through `exists`, not as an error.
LONG ReadFile(const std::string& path, std::string& bytes, bool& exists) {
    bytes.clear();
    exists = false;
    KFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) {
        return (errno == ENOENT || errno == ENOTDIR) ? ERROR_SUCCESS
                                                     : FromErrno(errno, ERROR_READ_FAULT);
    }
    exists = true;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return FromErrno(errno, ERROR_READ_FAULT);
        }
        if (n == 0) {
            return ERROR_SUCCESS;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string Parent(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return (slash == std::string::npos || slash == 0) ? std::string("/") : path.substr(0, slash);
}

// lstat does not follow links, so a dangling symbolic link counts as existing.
bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Creates each missing level from the top down: "/a/b" gives "/a", then "/a/b". Starting at 1
// skips the leading slash, and EEXIST is accepted because the upper levels are normally there
// already.
LONG MakeDirectories(const std::string& path) {
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') {
            continue;
        }
        const std::string prefix = path.substr(0, at);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            return FromErrno(errno, ERROR_WRITE_FAULT);
        }
    }
    return ERROR_SUCCESS;
}

// Flushing a file does not flush its name; a new link or a rename is only sure to survive a crash
// once the directory itself is synced.
LONG FsyncDirectory(const std::string& dir) {
    KFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0 || ::fsync(fd.Get()) != 0) {
        return FromErrno(errno, ERROR_WRITE_FAULT);
    }
    return ERROR_SUCCESS;
}

// The stamp has a resolution of one second, so two calls can give the same text; SetAside adds a
// number when the name is taken.
std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
    return text;
}

} // namespace

void KRegistryStore::SetReadOnlyFault(bool on) {
    g_readOnlyFault = on;
}

KRegistryStore KRegistryStore::ForCurrentUser() {
    // The base directory rules: only an absolute XDG_CONFIG_HOME counts.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') {
        return KRegistryStore(std::string(xdg) + "/kestro");
    }
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') {
        return KRegistryStore(std::string(home) + "/.config/kestro");
    }
    // The last resort is the account database, looked up by effective user ID to match the
    // effective-ID access checks in CheckWritable.
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
        return KRegistryStore(std::string(pw->pw_dir) + "/.config/kestro");
    }
    return KRegistryStore(std::string());
}

LONG KRegistryStore::Read(KRegistryFile& file) const {
    // With an empty directory, FilePath would give "/registry.txt" in the root, so this must
    // return before any path is built.
    if (m_directory.empty()) {
        file = KRegistryFile();
        return ERROR_SUCCESS;
    }
    std::string bytes;
    bool exists = false;
    if (const LONG r = ReadFile(FilePath(), bytes, exists); r != ERROR_SUCCESS) {
        return r;
    }
    file = KRegistryFile::Parse(bytes);
    return ERROR_SUCCESS;
}

LONG KRegistryStore::CheckWritable() const {
    if (g_readOnlyFault || m_directory.empty()) {
        return ERROR_ACCESS_DENIED;
    }
    // What a change needs: to write the file (when there is one) and to make
    // new entries in its directory, or in the nearest directory that exists.
    const std::string file = FilePath();
    // AT_EACCESS checks with the effective IDs, the ones open and rename will use; plain access()
    // would use the real ones.
    if (Exists(file) && ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) {
        return FromErrno(errno, ERROR_ACCESS_DENIED);
    }
    std::string dir = m_directory;
    // Climbs to the nearest existing ancestor: if neither "/h/.config/kestro" nor "/h/.config"
    // exists, "/h" is tested, since MakeDirectories would start there. The stop at "/" ends the
    // loop, as Parent("/") is "/" again.
    while (!Exists(dir) && dir != "/") {
        dir = Parent(dir);
    }
    if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return FromErrno(errno, ERROR_ACCESS_DENIED);
    }
    return ERROR_SUCCESS;
}

// `change` runs with the lock held and must not call Update on the same store: that call would
// open the lock file anew and wait for this one forever.
LONG KRegistryStore::Update(const std::function<LONG(KRegistryFile&)>& change) const {
    if (const LONG r = CheckWritable(); r != ERROR_SUCCESS) {
        return r;
    }
    // The directory has to exist before the lock file can be created in it.
    if (const LONG r = MakeDirectories(m_directory); r != ERROR_SUCCESS) {
        return r;
    }
    const std::string lockPath = m_directory + "/registry.lock";
    KFd lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock.Get() < 0) {
        return FromErrno(errno, ERROR_WRITE_FAULT);
    }
    while (::flock(lock.Get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            return FromErrno(errno, ERROR_WRITE_FAULT);
        }
    }

    // Read only after the lock is held; contents read earlier could miss another process's change
    // and overwrite it.
    std::string before;
    bool exists = false;
    if (const LONG r = ReadFile(FilePath(), before, exists); r != ERROR_SUCCESS) {
        return r;
    }
    KRegistryFile file = KRegistryFile::Parse(before);
    // Noted before `change` runs, because the decision to keep the old file depends on what was on
    // disk, not on what the callback leaves in `file`.
    const bool foreign = file.GetForm() == KRegistryFile::Form::Foreign;
    if (const LONG r = change(file); r != ERROR_SUCCESS) {
        return r;
    }
    const std::string after = file.Serialize();
    // A missing file is written even if the new text is empty like `before`, and a foreign one
    // goes on to be set aside and replaced even if the text is equal.
    if (exists && !foreign && after == before) {
        return ERROR_SUCCESS;
    }
    // This must come before Replace, whose rename takes the store's name away from the old
    // content. A failure here leaves the store untouched.
    if (foreign) {
        if (const LONG r = SetAside(before); r != ERROR_SUCCESS) {
            return r;
        }
    }
    return Replace(after);
}

LONG KRegistryStore::SetAside(const std::string& bytes) const {
    const std::string base = FilePath() + ".bad-" + UtcStamp();
    // Tries the plain name, then "-1" up to "-99"; if all are taken the result is
    // ERROR_WRITE_FAULT and Update stops.
    for (int n = 0; n < 100; ++n) {
        const std::string name = n == 0 ? base : base + "-" + std::to_string(n);
        // A hard link keeps the very file; where links are not to be had, a copy.
        if (::link(FilePath().c_str(), name.c_str()) != 0) {
            if (errno == EEXIST) {
                continue;
            }
            // O_EXCL keeps an earlier backup from being overwritten; a name taken since the link
            // attempt just moves on to the next number.
            KFd copy(
                ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
            if (copy.Get() < 0) {
                if (errno == EEXIST) {
                    continue;
                }
                return FromErrno(errno, ERROR_WRITE_FAULT);
            }
            if (!WriteAll(copy.Get(), bytes) || ::fsync(copy.Get()) != 0) {
                // The code is taken before unlink, which may change errno. The partial copy is
                // removed so that it can't pass for a full backup.
                const LONG r = FromErrno(errno, ERROR_WRITE_FAULT);
                ::unlink(name.c_str());
                return r;
            }
        }
        std::fprintf(stderr,
                     "kestro: %s is not a settings store that this version can read; "
                     "kept it as %s and started a new one\n",
                     FilePath().c_str(), name.c_str());
        return FsyncDirectory(m_directory);
    }
    return ERROR_WRITE_FAULT;
}

LONG KRegistryStore::Replace(const std::string& bytes) const {
    // A fixed name is enough because only the lock holder writes it, and O_TRUNC clears what an
    // interrupted run left. Being in the same directory keeps the rename within one file system,
    // where it is atomic.
    const std::string temp = FilePath() + ".tmp";
    KFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.Get() < 0) {
        return FromErrno(errno, ERROR_WRITE_FAULT);
    }
    // The data must be flushed before the rename, or a crash could leave the store's name on an
    // incomplete file. Release comes before close so that the destructor does not close the same
    // number twice.
    if (!WriteAll(fd.Get(), bytes) || ::fsync(fd.Get()) != 0 || ::close(fd.Release()) != 0) {
        const LONG r = FromErrno(errno, ERROR_WRITE_FAULT);
        ::unlink(temp.c_str());
        return r;
    }
    if (::rename(temp.c_str(), FilePath().c_str()) != 0) {
        const LONG r = FromErrno(errno, ERROR_WRITE_FAULT);
        ::unlink(temp.c_str());
        return r;
    }
    // The new store is in place and is what every reader now sees; a failed
    // flush of the directory cannot make the change undone, so it is not
    // reported as a failure of the change.
    FsyncDirectory(m_directory);
    return ERROR_SUCCESS;
}
