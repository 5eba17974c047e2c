// The real spawner: the recorder is started from a test process that holds
// what a program must not pass on (descriptors without close-on-exec, an
// ignored signal, a handled one, a blocked one) and writes down how it was
// started; then how a start that cannot be fails, and that no child is left.
#include "platform/desktop/process_start.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What the recorder wrote, by its keys.
struct Record {
    std::map<std::string, std::string> facts; // cwd, pid, ppid, sid, pgid
    std::vector<std::string> args;
    std::map<int, std::string> fds;
    std::vector<std::string> env;
    std::vector<std::string> signals; // "blocked 10", "ignored 12", "handled 1"

    // A key the recorder did not write makes at() throw, which fails the test.
    int Number(const std::string& key) const { return std::stoi(facts.at(key)); }
};

// The first word of a line is its key. "arg" and "fd" lines carry a number next: "fd 0 /dev/null"
// becomes fds[0] = "/dev/null". An argument's number is dropped, so args keeps the order of the
// lines.
Record Parse(const std::string& text) {
    Record record;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "arg" || key == "fd") {
            const std::size_t second = rest.find(' ');
            // Only the second space splits, so a value with spaces stays whole, and an empty
            // argument gives "".
            const std::string value = second == std::string::npos ? "" : rest.substr(second + 1);
            if (key == "arg") {
                record.args.push_back(value);
            } else {
                record.fds[std::stoi(rest.substr(0, second))] = value;
            }
        } else if (key == "env") {
            record.env.push_back(rest);
        } else if (key == "blocked" || key == "ignored" || key == "handled") {
            // The whole line is kept, since the key tells what was done with the signal.
            record.signals.push_back(line);
        } else {
            record.facts[key] = rest;
        }
    }
    return record;
}

// What a descriptor of this process leads to, in the form the record uses. readlink ends its
// result with no null, so the length comes from its return value.
std::string LinkOf(int fd) {
    char target[PATH_MAX];
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    return n < 0 ? "?" : std::string(target, static_cast<std::size_t>(n));
}

// True when this process has no child left, running or ended.
bool NoChildLeft() {
    errno = 0;
    // With WNOHANG, waitpid gives 0 for a child still running and the pid of an ended one, which
    // it reaps in passing; only having no child at all gives ECHILD.
    return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

// Does nothing: it is there so that SIGUSR2 counts as handled.
void NoHandler(int) {}

// What a program must not get from this process: set up for one test, put
// back after it. Standard input leads elsewhere than /dev/null meanwhile.
class Clutter {
public:
    Clutter() {
        // The copy of standard input is numbered 3 or above and closes on exec, so it adds nothing
        // to what a program could inherit.
        m_stdin = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
        // With /dev/zero as standard input here, a /dev/null in the record can only come from the
        // start itself.
        const int zero = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
        ::dup2(zero, 0);
        ::close(zero);
        // Opened without close-on-exec, as are the pipe's ends below, so these stay open across an
        // exec unless the spawner sees to them.
        m_inherited = ::open("/dev/zero", O_RDONLY);
        m_closeOnExec = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(::pipe(m_pipe), 0);
        // An ignored signal stays ignored across exec, whereas a handled one goes back to its
        // default there.
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGUSR1, &ignore, &m_usr1);
        struct sigaction handle = {};
        handle.sa_handler = &NoHandler;
        ::sigaction(SIGUSR2, &handle, &m_usr2);
        // The mask of blocked signals passes through both fork and exec, so the spawner has to
        // clear it for the program.
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGWINCH);
        sigaddset(&blocked, SIGUSR2);
        ::pthread_sigmask(SIG_BLOCK, &blocked, &m_mask);
    }
    // The mask goes back first, while NoHandler is still in place: a SIGUSR2 held back until now
    // then meets the handler and not the default action, which would end the test process.
    ~Clutter() {
        ::pthread_sigmask(SIG_SETMASK, &m_mask, nullptr);
        ::sigaction(SIGUSR1, &m_usr1, nullptr);
        ::sigaction(SIGUSR2, &m_usr2, nullptr);
        ::dup2(m_stdin, 0);
        for (const int fd : {m_stdin, m_inherited, m_closeOnExec, m_pipe[0], m_pipe[1]}) {
            ::close(fd);
        }
    }
    // A copy would put everything back twice and close descriptors that may by then belong to
    // others.
    Clutter(const Clutter&) = delete;
    Clutter& operator=(const Clutter&) = delete;

private:
    int m_stdin = -1;
    int m_inherited = -1;
    int m_closeOnExec = -1;
    int m_pipe[2] = {-1, -1};
    struct sigaction m_usr1 = {};
    struct sigaction m_usr2 = {};
    sigset_t m_mask = {};
};

class ProcessStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kestro-start-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        m_work = m_root + "/work folder";
        fs::create_directories(m_work);
        // Only the path is set. The file's appearance is the sign that a recorder ran, so nothing
        // here may create it.
        m_recordPath = m_root + "/record";
    }
    void TearDown() override {
        // The check matters: kill with pid 0 would signal the test's own process group.
        if (m_stay > 0) {
            ::kill(m_stay, SIGKILL);
        }
        fs::remove_all(m_root);
    }

    // The recorder, with odd words and an environment of its own. The
    // sanitizers' own signal handlers are kept out of a sanitized
    // recorder's record; the variable means nothing to an unsanitized one.
    KProcessRequest Recorder(const std::vector<std::string>& extra = {}) const {
        KProcessRequest request;
        request.program = KESTRO_LAUNCH_RECORDER;
        // The first word is the program's own name, the second the file it writes its record to.
        request.args = {"recorder", m_recordPath};
        request.args.insert(request.args.end(), extra.begin(), extra.end());
        request.environment = {"ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0",
                               "KESTRO_SPAWN_TEST=a b", "EMPTY="};
        request.directory = m_work;
        return request;
    }

    // Polls for the record, which the recorder puts in place by a rename.
    Record WaitForRecord() const {
        // 2000 steps of 5 ms wait about ten seconds at most. Because of the rename, a record that
        // exists is a complete one.
        const timespec step{0, 5'000'000};
        for (int i = 0; i < 2000 && !fs::exists(m_recordPath); ++i) {
            ::nanosleep(&step, nullptr);
        }
        std::ifstream in(m_recordPath);
        EXPECT_TRUE(in.good()) << "the recorder wrote nothing";
        std::stringstream text;
        text << in.rdbuf();
        return Parse(text.str());
    }

    // Everything a started program gets, whichever way it was started.
    void ExpectStartedApart(const Record& record, int pid, const std::vector<std::string>& extra,
                            const std::string& out, const std::string& err) const {
        // A process whose session and group ids both equal its pid leads a session of its own.
        EXPECT_EQ(record.Number("pid"), pid);
        EXPECT_EQ(record.Number("sid"), pid) << "a session of its own";
        EXPECT_EQ(record.Number("pgid"), pid);
        EXPECT_EQ(record.facts.at("cwd"), m_work);
        std::vector<std::string> args = {"recorder", m_recordPath};
        args.insert(args.end(), extra.begin(), extra.end());
        EXPECT_EQ(record.args, args);
        // The maps are compared whole, so one descriptor beyond the standard three fails the test.
        const std::map<int, std::string> fds = {{0, "/dev/null"}, {1, out}, {2, err}};
        EXPECT_EQ(record.fds, fds);
        EXPECT_EQ(record.env, Recorder().environment);
        EXPECT_EQ(record.signals, std::vector<std::string>{});
    }

    std::string m_root;
    std::string m_work;
    std::string m_recordPath;
    pid_t m_stay = 0; // a recorder told to stay, ended after the test
};

TEST_F(ProcessStartTest, ADetachedProgramRunsApartAndIsNobodysChildHere) {
    // Words that a shell would split, drop or expand; each must arrive as one argument, unchanged.
    const std::vector<std::string> extra = {"two words", "", "tab\there", "~"};
    KStartResult result;
    {
        Clutter clutter;
        result = KStartDetached(Recorder(extra));
    }
    ASSERT_EQ(result.outcome, KStartOutcome::kStarted);
    ASSERT_GT(result.processId, 0);
    // Asked before the record is awaited: whatever the start forked must be reaped by the time it
    // returns, even if the program still runs.
    EXPECT_TRUE(NoChildLeft());
    const Record record = WaitForRecord();
    // The recorder writes a tab as \x09, so the expected word differs from the one passed.
    ExpectStartedApart(record, result.processId, {"two words", "", "tab\\x09here", "~"}, LinkOf(1),
                       LinkOf(2));
    EXPECT_NE(record.Number("ppid"), ::getpid());
    EXPECT_TRUE(NoChildLeft());
}

TEST_F(ProcessStartTest, AWatchedProgramIsThisProcesssChildAndIsReapedOnce) {
    KWatchedProcess watched;
    {
        Clutter clutter;
        watched = KStartWatched(Recorder());
    }
    ASSERT_EQ(watched.result.outcome, KStartOutcome::kStarted);
    const int pid = watched.result.processId;
    ASSERT_GE(watched.pidFd, 0);
    const Record record = WaitForRecord();
    ExpectStartedApart(record, pid, {}, LinkOf(1), LinkOf(2));
    EXPECT_EQ(record.Number("ppid"), ::getpid());

    // A process descriptor becomes readable when its process ends, so poll waits here for up to
    // ten seconds without reaping.
    pollfd ended{watched.pidFd, POLLIN, 0};
    ASSERT_EQ(::poll(&ended, 1, 10'000), 1);
    // The first reap gives the exit status and sets pidFd to -1; after that the answer is -2.
    EXPECT_EQ(KReapWatched(watched), 0);
    EXPECT_EQ(watched.pidFd, -1);
    EXPECT_EQ(KReapWatched(watched), -2) << "nothing is left to reap";
    EXPECT_TRUE(NoChildLeft());
}

TEST_F(ProcessStartTest, AWatchedProgramIsNotReapedWhileItRunsAndASignalEndingIsTold) {
    KWatchedProcess watched = KStartWatched(Recorder({"--stay"}));
    ASSERT_EQ(watched.result.outcome, KStartOutcome::kStarted);
    // Noted before any further check, so that TearDown ends the recorder even if one of them
    // fails.
    m_stay = watched.result.processId;
    WaitForRecord();
    // -1 means still running, and leaves the descriptor in place for a later reap.
    EXPECT_EQ(KReapWatched(watched), -1);
    EXPECT_GE(watched.pidFd, 0);

    ASSERT_EQ(::kill(m_stay, SIGTERM), 0);
    pollfd ended{watched.pidFd, POLLIN, 0};
    ASSERT_EQ(::poll(&ended, 1, 10'000), 1);
    // An ending by signal has no exit status and is told as -2.
    EXPECT_EQ(KReapWatched(watched), -2);
    // Once reaped, the pid may be given to another process, which TearDown must not kill.
    m_stay = 0;
    EXPECT_TRUE(NoChildLeft());
}

TEST_F(ProcessStartTest, ClosedStandardDescriptorsBecomeDevNullInTheProgram) {
    int saved[3];
    for (int fd = 0; fd < 3; ++fd) {
        // Copies from 10 up stay clear of the three numbers about to be closed, and close-on-exec
        // keeps them out of the program.
        saved[fd] = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    }
    ::close(0);
    ::close(1);
    ::close(2);
    // With 0 to 2 free, the next descriptors opened in this process take those very numbers. The
    // result is checked only after the three are back, since a failure is printed through them.
    const KStartResult result = KStartDetached(Recorder());
    for (int fd = 0; fd < 3; ++fd) {
        ::dup2(saved[fd], fd);
        ::close(saved[fd]);
    }
    ASSERT_EQ(result.outcome, KStartOutcome::kStarted);
    ExpectStartedApart(WaitForRecord(), result.processId, {}, "/dev/null", "/dev/null");
}

TEST_F(ProcessStartTest, WhatCannotStartIsToldAndLeavesNoChild) {
    const std::string missing = m_root + "/missing";
    const std::string plain = m_root + "/plain";
    const std::string garbage = m_root + "/garbage";
    const std::string noInterpreter = m_root + "/no-interpreter";
    std::ofstream(plain) << "#!/bin/sh\n";
    // It may be run but has no "#!" line, so exec itself turns it down for its format.
    std::ofstream(garbage) << "not a program\n";
    // The script exists and may be run, yet exec reports a missing file for its interpreter, hence
    // kNotFound.
    std::ofstream(noInterpreter) << "#!" << m_root << "/no-shell\n";
    ::chmod(plain.c_str(), 0644);
    ::chmod(garbage.c_str(), 0755);
    ::chmod(noInterpreter.c_str(), 0755);

    struct Case {
        const char* name;
        std::string program;
        std::string directory;
        KStartOutcome outcome;
    };
    const Case cases[] = {
        {"no such file", missing, m_work, KStartOutcome::kNotFound},
        {"a file nobody may run", plain, m_work, KStartOutcome::kNotExecutable},
        {"a folder", m_work, m_work, KStartOutcome::kNotExecutable},
        {"neither a program nor a script", garbage, m_work, KStartOutcome::kBadFormat},
        {"a script whose interpreter is missing", noInterpreter, m_work, KStartOutcome::kNotFound},
        {"a working folder that is not there", KESTRO_LAUNCH_RECORDER, m_root + "/gone",
         KStartOutcome::kNotFound},
    };
    for (const Case& c : cases) {
        // All but the program and the folder stays valid, so the outcome comes from those two.
        KProcessRequest request = Recorder();
        request.program = c.program;
        request.directory = c.directory;
        const KStartResult detached = KStartDetached(request);
        EXPECT_EQ(detached.outcome, c.outcome) << c.name << ", detached";
        EXPECT_EQ(detached.processId, 0) << c.name;
        KWatchedProcess watched = KStartWatched(request);
        EXPECT_EQ(watched.result.outcome, c.outcome) << c.name << ", watched";
        EXPECT_EQ(watched.result.processId, 0) << c.name;
        EXPECT_EQ(watched.pidFd, -1) << c.name;
        // Checked within the loop, so that a child left behind is laid to the case that left it.
        EXPECT_TRUE(NoChildLeft()) << c.name;
    }
    // The last case names the real recorder, so this also shows that a missing working folder
    // stops the program from running elsewhere.
    EXPECT_FALSE(fs::exists(m_recordPath));
}

} // namespace
