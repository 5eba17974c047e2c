// A real shortage for a test to meet: while one lives, this process can make
// no new descriptor, as where its limit of open files is reached, so open()
// and inotify_init1() fail with EMFILE. Only the process's soft limit moves,
// never the machine's, and it is put back as it was.
#pragma once

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

class KDescriptorShortage {
public:
    KDescriptorShortage() {
        if (::getrlimit(RLIMIT_NOFILE, &m_saved) != 0) {
            return;
        }
        // The next descriptor would take the lowest free number: a limit of
        // that number leaves none.
        const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (lowest < 0) {
            return;
        }
        ::close(lowest);
        rlimit lowered = m_saved;
        lowered.rlim_cur = static_cast<rlim_t>(lowest);
        m_lowered = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~KDescriptorShortage() {
        if (m_lowered) {
            ::setrlimit(RLIMIT_NOFILE, &m_saved);
        }
    }
    KDescriptorShortage(const KDescriptorShortage&) = delete;
    KDescriptorShortage& operator=(const KDescriptorShortage&) = delete;

    // The limit is down and an inotify instance is indeed refused.
    bool Holds() const {
        if (!m_lowered) {
            return false;
        }
        const int fd = ::inotify_init1(IN_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return false;
        }
        return errno == EMFILE;
    }

private:
    rlimit m_saved{};
    bool m_lowered = false;
};
