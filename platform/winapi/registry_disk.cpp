#include "platform/winapi/internal/registry_disk.h"
#include "platform/no_destructor.h"

#include "platform/winapi/error.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_readOnlyFault{false};

// How often a copy that waits for the lock asks again.
constexpr std::chrono::milliseconds kLockPoll{2};

LONG FromErrno(int e, LONG otherwise) {
    switch (e) {
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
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
    explicit KFd(int fd = -1) : m_fd(fd) {}
    KFd(const KFd&) = delete;
    KFd& operator=(const KFd&) = delete;
    ~KFd() { Reset(-1); }
    void Reset(int fd) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = fd;
    }
    int Get() const { return m_fd; }
    int Release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// What the store said last on this thread, said aloud or not: the reason a
// registry call gives for its failure (see registry.cpp).
thread_local std::string t_reason;

// Says something about the store on standard error, once per process: every
// registry call reads the store afresh, and one odd file would otherwise be
// reported by each of them.
void Say(const std::string& text) {
    t_reason = text;
    static KNoDestructor<std::mutex> mutex;
    static KNoDestructor<std::set<std::string>> said;
    std::lock_guard lock(*mutex);
    if (said->insert(text).second) {
        std::fprintf(stderr, "kestro: %s\n", text.c_str());
    }
}

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISFIFO(mode)) {
        return "a named pipe";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    if (S_ISLNK(mode)) {
        return "a symbolic link";
    }
    return "not a regular file";
}

// Why a file or folder that someone else could change is not to be used, or
// empty when it is the user's own and only the user may write it. Another
// user who can write the folder can put a store of theirs in its place.
std::string Unsafe(const struct stat& st) {
    if (st.st_uid != ::geteuid()) {
        return "belongs to user " + std::to_string(st.st_uid) + ", not to you (user " +
               std::to_string(::geteuid()) + ")";
    }
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return std::string("can be written by other users (mode ") + mode + ")";
    }
    return {};
}

// What stands at a path.
enum class KEntry { Absent, Present, InTheWay };

// The settings folder, links followed: a directory of the user's own that
// nobody else may write, or nothing yet.
LONG InspectFolder(const std::string& dir, KEntry& entry) {
    entry = KEntry::Absent;
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) {
        return (errno == ENOENT || errno == ENOTDIR) ? ERROR_SUCCESS
                                                     : FromErrno(errno, ERROR_READ_FAULT);
    }
    if (!S_ISDIR(st.st_mode)) {
        Say(dir + " is " + KindOf(st.st_mode) +
            ", not a folder: Kestro reads no settings and writes none until it is moved away");
        entry = KEntry::InTheWay;
        return ERROR_SUCCESS;
    }
    if (const std::string why = Unsafe(st); !why.empty()) {
        Say("the settings folder " + dir + " " + why +
            ", so its settings cannot be trusted; Kestro does not use them (chown or chmod 700 "
            "it)");
        return ERROR_ACCESS_DENIED;
    }
    entry = KEntry::Present;
    return ERROR_SUCCESS;
}

// The store's file, links followed. A link to nothing is no store yet: the
// first change replaces the link.
LONG InspectStore(const std::string& path, KEntry& entry, struct stat& st) {
    entry = KEntry::Absent;
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return ERROR_SUCCESS;
        }
        if (errno != ELOOP) {
            return FromErrno(errno, ERROR_READ_FAULT);
        }
        st.st_mode = S_IFLNK;
    }
    if (!S_ISREG(st.st_mode)) {
        Say(path + " is " +
            (S_ISLNK(st.st_mode) ? "a loop of symbolic links" : KindOf(st.st_mode)) +
            ", not a settings store: Kestro reads it as empty and writes no settings until it "
            "is moved away");
        entry = KEntry::InTheWay;
        return ERROR_SUCCESS;
    }
    if (const std::string why = Unsafe(st); !why.empty()) {
        Say("the settings store " + path + " " + why +
            ", so it cannot be trusted; Kestro does not use it (chown or chmod 600 it)");
        return ERROR_ACCESS_DENIED;
    }
    if (static_cast<std::size_t>(st.st_size) > KRegistryDisk::kMaxStoreBytes) {
        Say(path + " holds " + std::to_string(st.st_size) + " bytes, more than the " +
            std::to_string(KRegistryDisk::kMaxStoreBytes) +
            " a settings store may hold; Kestro does not read it");
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    entry = KEntry::Present;
    return ERROR_SUCCESS;
}

// The store's bytes, never more than the bound; `entry` says whether a store
// was there. Opened without blocking, in case a pipe took the file's place
// after it was looked at.
LONG ReadStore(const std::string& path, std::string& bytes, KEntry& entry) {
    bytes.clear();
    struct stat st;
    if (const LONG r = InspectStore(path, entry, st); r != ERROR_SUCCESS) {
        return r;
    }
    if (entry != KEntry::Present) {
        return ERROR_SUCCESS;
    }
    KFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.Get() < 0) {
        const int e = errno;
        if (e == ENOENT) {
            entry = KEntry::Absent; // replaced meanwhile and not yet renamed in
            return ERROR_SUCCESS;
        }
        Say(path + " cannot be read (" + std::strerror(e) +
            "): Kestro reads no settings and writes none until it can");
        return FromErrno(e, ERROR_READ_FAULT);
    }
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        entry = KEntry::InTheWay;
        return ERROR_SUCCESS;
    }
    // Sized as the file is now (it may have grown past the bound since it was
    // looked at), so that a long store is not copied as it grows.
    bytes.reserve(std::min(static_cast<std::size_t>(st.st_size), KRegistryDisk::kMaxStoreBytes));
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
        // It may have grown since it was looked at.
        if (bytes.size() + static_cast<std::size_t>(n) > KRegistryDisk::kMaxStoreBytes) {
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

// registry.lock must be a plain file, since it is opened without following
// links; registry.txt.tmp may be anything a leftover can be removed from.
LONG CheckLeftovers(const std::string& dir) {
    struct stat st;
    const std::string lock = dir + "/registry.lock";
    if (::lstat(lock.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        Say(lock + " is " + KindOf(st.st_mode) +
            ", where Kestro keeps the plain file it locks its settings with; it writes no "
            "settings until that is moved away");
        return ERROR_ACCESS_DENIED;
    }
    const std::string temp = dir + "/registry.txt.tmp";
    if (::lstat(temp.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        Say(temp + " is a directory, where Kestro writes its settings before putting them in "
                   "place; it writes no settings until that is moved away");
        return ERROR_ACCESS_DENIED;
    }
    return ERROR_SUCCESS;
}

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

std::string Parent(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return (slash == std::string::npos || slash == 0) ? std::string("/") : path.substr(0, slash);
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Every folder made here is 0700, whatever the umask.
LONG MakeDirectories(const std::string& path) {
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') {
            continue;
        }
        const std::string prefix = path.substr(0, at);
        if (::mkdir(prefix.c_str(), 0700) == 0) {
            ::chmod(prefix.c_str(), 0700);
        } else if (errno != EEXIST) {
            return FromErrno(errno, ERROR_WRITE_FAULT);
        }
    }
    return ERROR_SUCCESS;
}

LONG FsyncDirectory(const std::string& dir) {
    KFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0 || ::fsync(fd.Get()) != 0) {
        return FromErrno(errno, ERROR_WRITE_FAULT);
    }
    return ERROR_SUCCESS;
}

std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
    return text;
}

// A flock does not tell who holds it; a record lock does. The holder of the
// flock takes one as well, and nobody else ever asks for it, so it always
// names the copy that holds the store.
void MarkHolder(int fd) {
    struct flock record {};
    record.l_type = F_WRLCK;
    record.l_whence = SEEK_SET;
    ::fcntl(fd, F_SETLK, &record); // only a hint for whoever waits
}

void SayHolder(const std::string& lockPath, int fd) {
    struct flock record {};
    record.l_type = F_WRLCK;
    record.l_whence = SEEK_SET;
    const std::string waited =
        std::to_string(KRegistryDisk::kLockWait.count()) + " ms; the change was not made";
    if (::fcntl(fd, F_GETLK, &record) == 0 && record.l_type != F_UNLCK && record.l_pid > 0) {
        Say(lockPath + " is held by process " + std::to_string(record.l_pid) +
            " (stopped or stuck?) for longer than " + waited);
    } else {
        Say(lockPath + " is held by another process for longer than " + waited);
    }
}

// Takes the store's lock, waiting at most kLockWait: a copy stopped (Ctrl-Z,
// a debugger) or stuck while it holds the lock must not stop every other
// copy's changes for good.
LONG Lock(const std::string& dir, KFd& lock) {
    const std::string path = dir + "/registry.lock";
    lock.Reset(::open(path.c_str(),
                      O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0600));
    if (lock.Get() < 0) {
        const int e = errno;
        Say(path + " cannot be opened to lock the settings: " + std::strerror(e));
        return e == ELOOP ? ERROR_ACCESS_DENIED : FromErrno(e, ERROR_WRITE_FAULT);
    }
    struct stat st;
    if (::fstat(lock.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        CheckLeftovers(dir); // says what took the lock file's place meanwhile
        return ERROR_ACCESS_DENIED;
    }
    const auto deadline = std::chrono::steady_clock::now() + KRegistryDisk::kLockWait;
    while (::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            return FromErrno(errno, ERROR_WRITE_FAULT);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            SayHolder(path, lock.Get());
            return ERROR_TIMEOUT;
        }
        std::this_thread::sleep_for(kLockPoll);
    }
    MarkHolder(lock.Get());
    return ERROR_SUCCESS;
}

// What may not be written, and why, in the file system's words.
LONG Unwritable(const std::string& what, int e) {
    Say(what + " cannot be written (" + std::strerror(e) +
        "): Kestro writes no settings until it can");
    return FromErrno(e, ERROR_ACCESS_DENIED);
}

} // namespace

void KRegistryDisk::ForgetReason() {
    t_reason.clear();
}

std::string KRegistryDisk::LastReason() {
    return t_reason;
}

void KRegistryDisk::SetReadOnlyFault(bool on) {
    g_readOnlyFault = on;
}

KRegistryDisk KRegistryDisk::ForCurrentUser() {
    // The base directory rules: only an absolute XDG_CONFIG_HOME counts.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') {
        return KRegistryDisk(std::string(xdg) + "/kestro");
    }
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') {
        return KRegistryDisk(std::string(home) + "/.config/kestro");
    }
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
        return KRegistryDisk(std::string(pw->pw_dir) + "/.config/kestro");
    }
    return KRegistryDisk(std::string());
}

LONG KRegistryDisk::Read(KRegistryFile& file) const {
    file = KRegistryFile();
    if (m_directory.empty()) {
        return ERROR_SUCCESS;
    }
    KEntry folder;
    if (const LONG r = InspectFolder(m_directory, folder); r != ERROR_SUCCESS) {
        return r;
    }
    if (folder != KEntry::Present) {
        return ERROR_SUCCESS;
    }
    std::string bytes;
    KEntry entry;
    if (const LONG r = ReadStore(FilePath(), bytes, entry); r != ERROR_SUCCESS) {
        return r;
    }
    file = KRegistryFile::Parse(bytes);
    return ERROR_SUCCESS;
}

LONG KRegistryDisk::CheckWritable() const {
    if (m_directory.empty()) {
        Say("no home folder is known (HOME and XDG_CONFIG_HOME are unset), so Kestro has "
            "nowhere to write its settings");
        return ERROR_ACCESS_DENIED;
    }
    if (g_readOnlyFault) {
        // As the file system says it of a store on a disk mounted read-only.
        return Unwritable(FilePath(), EROFS);
    }
    KEntry folder;
    if (const LONG r = InspectFolder(m_directory, folder); r != ERROR_SUCCESS) {
        return r;
    }
    if (folder == KEntry::InTheWay) {
        return ERROR_ACCESS_DENIED;
    }
    if (folder == KEntry::Present) {
        // What a change needs: to write the store (when there is one), a
        // lock file and room for the new store beside it.
        const std::string file = FilePath();
        KEntry entry;
        struct stat st;
        if (const LONG r = InspectStore(file, entry, st); r != ERROR_SUCCESS) {
            return r;
        }
        if (entry == KEntry::InTheWay) {
            return ERROR_ACCESS_DENIED;
        }
        if (entry == KEntry::Present &&
            ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) {
            return Unwritable(file, errno);
        }
        if (const LONG r = CheckLeftovers(m_directory); r != ERROR_SUCCESS) {
            return r;
        }
    }
    // New entries go into the folder, or into the nearest folder above it
    // that exists.
    std::string dir = m_directory;
    while (!Exists(dir) && dir != "/") {
        dir = Parent(dir);
    }
    if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return Unwritable("the folder " + dir, errno);
    }
    return ERROR_SUCCESS;
}

LONG KRegistryDisk::Update(const std::function<LONG(KRegistryFile&)>& change) const {
    if (const LONG r = CheckWritable(); r != ERROR_SUCCESS) {
        return r;
    }
    if (const LONG r = MakeDirectories(m_directory); r != ERROR_SUCCESS) {
        return r;
    }
    KFd lock;
    if (const LONG r = Lock(m_directory, lock); r != ERROR_SUCCESS) {
        return r;
    }

    std::string before;
    KEntry entry;
    if (const LONG r = ReadStore(FilePath(), before, entry); r != ERROR_SUCCESS) {
        return r;
    }
    if (entry == KEntry::InTheWay) {
        return ERROR_ACCESS_DENIED;
    }
    KRegistryFile file = KRegistryFile::Parse(before);
    const bool foreign = file.GetForm() == KRegistryFile::Form::Foreign;
    if (const LONG r = change(file); r != ERROR_SUCCESS) {
        return r;
    }
    const std::string after = file.Serialize();
    if (entry == KEntry::Present && !foreign && after == before) {
        return ERROR_SUCCESS;
    }
    // Written, it could not be read back.
    if (after.size() > kMaxStoreBytes) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    return Replace(after, foreign);
}

LONG KRegistryDisk::SetAside(std::string& keptAs) const {
    const std::string base = FilePath() + ".bad-" + UtcStamp();
    for (int n = 0; n < 100; ++n) {
        const std::string name = n == 0 ? base : base + "-" + std::to_string(n);
        // A hard link keeps the very file; where links are not to be had, a copy.
        if (::link(FilePath().c_str(), name.c_str()) != 0) {
            if (errno == EEXIST) {
                continue;
            }
            std::string bytes;
            KEntry entry;
            if (const LONG r = ReadStore(FilePath(), bytes, entry); r != ERROR_SUCCESS) {
                return r;
            }
            KFd copy(
                ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
            if (copy.Get() < 0) {
                if (errno == EEXIST) {
                    continue;
                }
                return FromErrno(errno, ERROR_WRITE_FAULT);
            }
            if (!WriteAll(copy.Get(), bytes) || ::fsync(copy.Get()) != 0) {
                const LONG r = FromErrno(errno, ERROR_WRITE_FAULT);
                ::unlink(name.c_str());
                return r;
            }
        }
        if (const LONG r = FsyncDirectory(m_directory); r != ERROR_SUCCESS) {
            ::unlink(name.c_str());
            return r;
        }
        keptAs = name;
        return ERROR_SUCCESS;
    }
    return ERROR_WRITE_FAULT;
}

LONG KRegistryDisk::Replace(const std::string& bytes, bool setAside) const {
    const std::string temp = FilePath() + ".tmp";
    // A leftover may be a link to another file, or carry a mode or an owner
    // of its own; opened, it would be written through or keep them. So it
    // goes, and the new file is made afresh.
    if (::unlink(temp.c_str()) != 0 && errno != ENOENT) {
        Say(temp + " is in the way and cannot be removed: " + std::strerror(errno));
        return ERROR_ACCESS_DENIED;
    }
    KFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY,
                  0600));
    if (fd.Get() < 0) {
        return FromErrno(errno, ERROR_WRITE_FAULT);
    }
    // The umask may have taken bits away; the store is 0600 after every write.
    if (::fchmod(fd.Get(), 0600) != 0 || !WriteAll(fd.Get(), bytes) || ::fsync(fd.Get()) != 0 ||
        ::close(fd.Release()) != 0) {
        const LONG r = FromErrno(errno, ERROR_WRITE_FAULT);
        ::unlink(temp.c_str());
        return r;
    }
    // Only now that the new store is whole is a foreign one set aside, so a
    // change that cannot be written leaves nothing beside.
    std::string keptAs;
    if (setAside) {
        if (const LONG r = SetAside(keptAs); r != ERROR_SUCCESS) {
            ::unlink(temp.c_str());
            return r;
        }
    }
    if (::rename(temp.c_str(), FilePath().c_str()) != 0) {
        const LONG r = FromErrno(errno, ERROR_WRITE_FAULT);
        ::unlink(temp.c_str());
        if (!keptAs.empty()) {
            ::unlink(keptAs.c_str()); // the store it was kept from is still in place
        }
        return r;
    }
    // The new store is in place and is what every reader now sees; a failed
    // flush of the directory cannot make the change undone, so it is not
    // reported as a failure of the change.
    FsyncDirectory(m_directory);
    if (!keptAs.empty()) {
        Say(FilePath() + " was not a settings store that this version can read; kept it as " +
            keptAs + " and started a new one");
    }
    return ERROR_SUCCESS;
}
