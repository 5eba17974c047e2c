#include "platform/desktop/process_start.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace {

// What a child tells this process through the report pipe: one record a
// write, far below PIPE_BUF, so a record is never torn. The pipe closes on
// the program's exec; a record before that says why there was none.
struct Report {
    enum Kind : int { kPid, kFork, kSetup, kChdir, kExec };
    Kind kind = kPid;
    int value = 0; // the program's pid for kPid, else the errno of that step
};

// Everything the child needs, made before the fork: between the fork and the
// exec nothing may allocate, nor take a lock another thread may have held.
struct Prepared {
    const char* program = nullptr;
    const char* directory = nullptr;
    std::vector<char*> argv;
    std::vector<char*> envp;
    int devNull = -1;
    int reportRead = -1;
    int reportWrite = -1;
    // Where the closing loop stops on a kernel without close_range.
    int fdLimit = 1024;
};

std::vector<char*> NullEnded(const std::vector<std::string>& texts) {
    std::vector<char*> out;
    out.reserve(texts.size() + 1);
    for (const std::string& text : texts) {
        // The exec takes char* but writes nothing through it.
        out.push_back(const_cast<char*>(text.c_str()));
    }
    out.push_back(nullptr);
    return out;
}

// Where a standard descriptor of this process is closed, the pipe or
// /dev/null would take its number and then be mistaken for it in the child;
// moved above 2, they leave the standard numbers as they were.
int AboveStandard(int fd) {
    if (fd < 0 || fd > 2) {
        return fd;
    }
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
}

void CloseQuietly(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

bool Prepare(const KProcessRequest& request, Prepared& prepared) {
    prepared.program = request.program.c_str();
    prepared.directory = request.directory.c_str();
    prepared.argv = NullEnded(request.args);
    if (request.args.empty()) {
        prepared.argv.insert(prepared.argv.begin(), const_cast<char*>(prepared.program));
    }
    prepared.envp = NullEnded(request.environment);
    rlimit limit = {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        // A limit of a million, as containers set, would make the loop long.
        prepared.fdLimit = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 65536));
    }
    int pipeFds[2] = {-1, -1};
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return false;
    }
    prepared.reportRead = AboveStandard(pipeFds[0]);
    prepared.reportWrite = AboveStandard(pipeFds[1]);
    prepared.devNull = AboveStandard(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    return prepared.reportRead >= 0 && prepared.reportWrite >= 0 && prepared.devNull >= 0;
}

void Release(Prepared& prepared) {
    CloseQuietly(prepared.reportRead);
    CloseQuietly(prepared.reportWrite);
    CloseQuietly(prepared.devNull);
}

// ---- In the child: async-signal-safe calls only ----

void Tell(const Prepared& prepared, Report::Kind kind, int value) {
    const Report report{kind, value};
    while (::write(prepared.reportWrite, &report, sizeof report) < 0 && errno == EINTR) {
    }
}

[[noreturn]] void Fail(const Prepared& prepared, Report::Kind kind, int error) {
    Tell(prepared, kind, error);
    ::_exit(127);
}

// Every disposition back to its default, an ignored one too (an exec keeps
// what is ignored). While the mask still blocks everything, so no handler of
// this process runs in the child on the way.
void DefaultSignals() {
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP) {
            // Only the two the C library keeps for its threads refuse.
            ::sigaction(sig, &byDefault, nullptr);
        }
    }
}

// Standard input from /dev/null; standard output and error this process's,
// or /dev/null where this process has them closed.
bool StandardDescriptors(const Prepared& prepared) {
    if (::dup2(prepared.devNull, 0) < 0) {
        return false;
    }
    for (int fd = 1; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0) {
            if (::dup2(prepared.devNull, fd) < 0) {
                return false;
            }
        } else if (::fcntl(fd, F_SETFD, 0) < 0) {
            return false;
        }
    }
    return true;
}

// Every other descriptor goes with the exec; the report pipe stays open until
// then. One call where the kernel has it (5.11 on); else a loop over every
// number below the limit, as a listing of /proc/self/fd would allocate.
void CloseOnExecFromThree(const Prepared& prepared) {
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) {
        return;
    }
    for (int fd = 3; fd < prepared.fdLimit; ++fd) {
        if (fd != prepared.reportWrite) {
            ::close(fd);
        }
    }
}

[[noreturn]] void BecomeProgram(const Prepared& prepared) {
    if (::setsid() < 0) {
        Fail(prepared, Report::kSetup, errno);
    }
    DefaultSignals();
    if (!StandardDescriptors(prepared)) {
        Fail(prepared, Report::kSetup, errno);
    }
    CloseOnExecFromThree(prepared);
    if (::chdir(prepared.directory) != 0) {
        Fail(prepared, Report::kChdir, errno);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(prepared.program, prepared.argv.data(), prepared.envp.data());
    Fail(prepared, Report::kExec, errno);
}

// The child in between: it forks the program and ends at once, so that the
// program's parent is no longer this process. _Fork, as the plain fork would
// run the handlers registered for a fork, which may take locks.
[[noreturn]] void StartOrphan(const Prepared& prepared) {
    const pid_t program = ::_Fork();
    if (program == 0) {
        BecomeProgram(prepared);
    }
    if (program < 0) {
        Fail(prepared, Report::kFork, errno);
    }
    Tell(prepared, Report::kPid, program);
    ::_exit(0);
}

// ---- In this process ----

KStartOutcome OutcomeOf(const Report& report) {
    if (report.kind != Report::kExec && report.kind != Report::kChdir) {
        return KStartOutcome::kNoResources;
    }
    switch (report.value) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
        return KStartOutcome::kNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
        return KStartOutcome::kNotExecutable;
    case ENOEXEC:
    case ELIBBAD:
    case EINVAL:
        return KStartOutcome::kBadFormat;
    default:
        return KStartOutcome::kNoResources;
    }
}

// What the children told: read until the pipe closes, which it does once the
// program has been exec'd or every child that could tell has ended.
struct Heard {
    pid_t program = 0; // told by the child in between
    bool failed = false;
    KStartOutcome outcome = KStartOutcome::kNoResources;
};

Heard ReadReports(int fd) {
    Heard heard;
    for (;;) {
        Report report;
        const ssize_t n = ::read(fd, &report, sizeof report);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n != static_cast<ssize_t>(sizeof report)) {
            return heard;
        }
        if (report.kind == Report::kPid) {
            heard.program = report.value;
        } else if (!heard.failed) {
            heard.failed = true;
            heard.outcome = OutcomeOf(report);
        }
    }
}

void Reap(pid_t pid) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

enum class Kind { kDetached, kWatched };

// Forks with every signal blocked, so that no handler of this process runs in
// the child before it has put every disposition back to its default; the
// mask is this thread's again as soon as the fork returns.
pid_t ForkBlocked() {
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    const pid_t pid = ::fork();
    if (pid != 0) {
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    return pid;
}

KStartResult Start(const KProcessRequest& request, Kind kind) {
    Prepared prepared;
    if (!Prepare(request, prepared)) {
        Release(prepared);
        return KStartResult{KStartOutcome::kNoResources, 0};
    }
    const pid_t child = ForkBlocked();
    if (child == 0) {
        if (kind == Kind::kDetached) {
            StartOrphan(prepared);
        }
        BecomeProgram(prepared);
    }
    CloseQuietly(prepared.reportWrite);
    if (child < 0) {
        Release(prepared);
        return KStartResult{KStartOutcome::kNoResources, 0};
    }
    KStartResult result{KStartOutcome::kNoResources, 0};
    if (kind == Kind::kWatched) {
        const Heard heard = ReadReports(prepared.reportRead);
        if (heard.failed) {
            Reap(child);
            result.outcome = heard.outcome;
        } else {
            result = KStartResult{KStartOutcome::kStarted, child};
        }
    } else {
        // The child in between ends at once, having told what it had to.
        Reap(child);
        const Heard heard = ReadReports(prepared.reportRead);
        if (heard.failed) {
            result.outcome = heard.outcome;
        } else if (heard.program > 0) {
            result = KStartResult{KStartOutcome::kStarted, heard.program};
        }
    }
    Release(prepared);
    return result;
}

} // namespace

KStartResult KStartDetached(const KProcessRequest& request) {
    return Start(request, Kind::kDetached);
}

KWatchedProcess KStartWatched(const KProcessRequest& request) {
    KWatchedProcess watched;
    watched.result = Start(request, Kind::kWatched);
    if (watched.result.outcome == KStartOutcome::kStarted) {
        // By the system call: the C library's header of 2.36 declares
        // pidfd_open without C linkage. The pid is this process's unreaped
        // child, so it names no other process meanwhile.
        watched.pidFd = static_cast<int>(::syscall(SYS_pidfd_open, watched.result.processId, 0));
    }
    return watched;
}

int KReapWatched(KWatchedProcess& process) {
    const pid_t pid = process.result.processId;
    if (pid <= 0) {
        return -2;
    }
    int status = 0;
    pid_t ended = 0;
    do {
        ended = ::waitpid(pid, &status, WNOHANG);
    } while (ended < 0 && errno == EINTR);
    if (ended == 0) {
        return -1;
    }
    CloseQuietly(process.pidFd);
    process.result.processId = 0;
    // Gone without a status where this process ignores SIGCHLD: the system
    // reaped it then.
    if (ended < 0 || !WIFEXITED(status)) {
        return -2;
    }
    return WEXITSTATUS(status);
}
