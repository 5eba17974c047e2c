#include "platform/classlib/entry/instance_lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

bool Absolute(const char* path) {
    return path && path[0] == '/';
}

// The settings folder, by the same rules the settings store follows.
std::string ConfigFolder() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); Absolute(xdg)) {
        return std::string(xdg) + "/kestro";
    }
    if (const char* home = std::getenv("HOME"); Absolute(home)) {
        return std::string(home) + "/.config/kestro";
    }
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && Absolute(pw->pw_dir)) {
        return std::string(pw->pw_dir) + "/.config/kestro";
    }
    return {};
}

// Makes `folder` and the folders above it that are missing, private to the
// user as the base directory rules ask.
bool MakeFolders(const std::string& folder) {
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at == folder.size() || folder[at] == '/') {
            const std::string part = folder.substr(0, at);
            if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

KInstanceLock::~KInstanceLock() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

std::string KInstanceLock::PathForCurrentUser() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); Absolute(runtime)) {
        return std::string(runtime) + "/kestro.lock";
    }
    const std::string folder = ConfigFolder();
    return folder.empty() ? folder : folder + "/kestro.lock";
}

KInstanceLock::Result KInstanceLock::Take() {
    const std::string path = PathForCurrentUser();
    if (path.empty()) {
        m_reason = "no folder is known for it (XDG_RUNTIME_DIR, XDG_CONFIG_HOME and HOME are "
                   "unset)";
        return Result::Unavailable;
    }
    return TakeAt(path);
}

KInstanceLock::Result KInstanceLock::TakeAt(const std::string& path) {
    m_path = path;
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash))) {
        return Fail("cannot make the folder of " + path, errno);
    }
    if (!Open(path)) {
        return Result::Unavailable;
    }
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno == EWOULDBLOCK) {
            // The holder could not write such a file either: what it
            // holds is no copy's id.
            m_otherId = m_readOnly ? 0 : ReadOtherId();
            ::close(m_fd);
            m_fd = -1;
            return Result::Taken;
        }
        return Fail("cannot lock " + path, errno);
    }
    if (!m_readOnly) {
        WriteOwnId();
    }
    return Result::Held;
}

bool KInstanceLock::Open(const std::string& path) {
    // Never waits on what stands there (a pipe with no writer) and follows
    // no link; the file is not truncated, as it may be another copy's,
    // whose id must stay readable.
    constexpr int kHow = O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | kHow, 0600);
    if (m_fd < 0 && (errno == EACCES || errno == EROFS)) {
        // A file that may only be read (another user's, or on a read-only
        // mount) locks as well as any: flock asks for no write access.
        const int refusal = errno;
        m_fd = ::open(path.c_str(), O_RDONLY | kHow);
        m_readOnly = m_fd >= 0;
        errno = refusal;
    }
    if (m_fd < 0) {
        if (errno == ELOOP) {
            Fail(path + " is a symbolic link, which is not followed");
        } else if (errno == EISDIR) {
            Fail(path + " is not a plain file");
        } else {
            Fail("cannot open " + path, errno);
        }
        return false;
    }
    struct stat status {};
    if (::fstat(m_fd, &status) != 0) {
        Fail("cannot look at " + path, errno);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        Fail(path + " is not a plain file");
        return false;
    }
    return true;
}

KInstanceLock::Result KInstanceLock::Fail(const std::string& what, int error) {
    return Fail(what + ": " + std::strerror(error));
}

KInstanceLock::Result KInstanceLock::Fail(const std::string& reason) {
    m_reason = reason;
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    return Result::Unavailable;
}

pid_t KInstanceLock::ReadOtherId() const {
    // The holder writes its id just after it took the lock; one that came
    // this instant may not have yet, so it is given a moment.
    for (int attempt = 0; attempt < 50; ++attempt) {
        char text[32] = {};
        const ssize_t n = ::pread(m_fd, text, sizeof text - 1, 0);
        if (n > 0 && std::memchr(text, '\n', static_cast<std::size_t>(n))) {
            const long id = std::strtol(text, nullptr, 10);
            return id > 0 ? static_cast<pid_t>(id) : 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

void KInstanceLock::WriteOwnId() const {
    // Written over what a killed copy left, then cut to length: the id ends
    // in a newline, so a reader knows when it has all of it. Should either
    // fail, the lock holds all the same; a second copy then names no id.
    const std::string text = std::to_string(::getpid()) + "\n";
    [[maybe_unused]] const bool written =
        ::pwrite(m_fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
        ::ftruncate(m_fd, static_cast<off_t>(text.size())) == 0;
}
