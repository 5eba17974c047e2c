// The executable as a process, on a private settings folder and runtime
// folder of each case's own and without a session bus. Where no display is
// named it has no desktop to show its icon on: it says so and ends at once,
// before it touches the settings store. Its command line is read, and a
// second copy turned away, before anything is touched: the settings store,
// the display, the notification area. A copy that runs is one started on a
// virtual display with no notification area: it waits there for one, past
// its lock and before the store, and stays.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr const char* kWaiting = "waiting for a notification area";
constexpr const char* kAlreadyRunning = "Kestro is already running";

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every file under `folder` with its bytes and time of change: what a copy
// that touches nothing leaves as it was.
std::string Snapshot(const std::string& folder) {
    std::string shot;
    if (!std::filesystem::exists(folder)) {
        return "(none)";
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        struct stat st = {};
        ::lstat(entry.path().c_str(), &st);
        shot += entry.path().string() + " " + std::to_string(st.st_ino) + " " +
                std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + "\n";
        if (entry.is_regular_file()) {
            shot += ReadText(entry.path().string()) + "\n";
        }
    }
    return shot;
}

class ProcessTest : public testing::Test {
protected:
    struct Copy {
        pid_t pid = 0;
        std::string out;
        std::string err;
    };
    enum class Display { None, Virtual };
    enum class Runtime { Named, Unset };
    // Whose copy it is: the case's own user's, or (for a case run as root)
    // one that the files' modes bind, nobody.
    enum class As { Me, Nobody };
    static constexpr uid_t kNobody = 65534;

    void SetUp() override {
        m_root = testing::TempDir() + "kestro-process-XXXXXX";
        ASSERT_NE(::mkdtemp(m_root.data()), nullptr);
        m_config = m_root + "/config";
        m_runtime = m_root + "/runtime";
        ASSERT_EQ(::mkdir(m_runtime.c_str(), 0700), 0);
    }

    void TearDown() override {
        for (Copy& copy : m_running) {
            ::kill(copy.pid, SIGKILL);
            ::waitpid(copy.pid, nullptr, 0);
        }
        if (m_xvfb > 0) {
            ::kill(m_xvfb, SIGTERM);
            ::waitpid(m_xvfb, nullptr, 0);
        }
        std::filesystem::remove_all(m_root);
    }

    // A virtual X display of the case's own, with no notification area on
    // it. Empty on success, else why not.
    std::string StartVirtualDisplay() {
        const std::string numberFile = m_root + "/displayfd";
        const int fd = ::open(numberFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, fd, 3);
        ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (m_root + "/xvfb.log").c_str(),
                                           O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> words = {"Xvfb", "-displayfd", "3",         "-screen",
                                          "0",    "320x240x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        const int spawned =
            ::posix_spawnp(&m_xvfb, "Xvfb", &actions, nullptr, argv.data(), environ);
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(fd);
        if (spawned != 0) {
            m_xvfb = 0;
            return "Xvfb cannot be started (scripts/bootstrap installs it)";
        }
        for (auto deadline = std::chrono::steady_clock::now() + 20s;
             std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
            const std::string number = ReadText(numberFile);
            if (number.find('\n') != std::string::npos) {
                m_display = ":" + number.substr(0, number.find('\n'));
                return {};
            }
            if (::waitpid(m_xvfb, nullptr, WNOHANG) == m_xvfb) {
                m_xvfb = 0;
                return "Xvfb ended: " + ReadText(m_root + "/xvfb.log");
            }
        }
        return "Xvfb named no display";
    }

    // Starts the program with `args`, its output into files of the case's
    // folder, as the user `as` says; the environment names only what the
    // case says, and the end signals come to it at their defaults.
    Copy Start(const std::vector<std::string>& args, Display display,
               Runtime runtime = Runtime::Named, As as = As::Me) {
        Copy copy;
        const std::string stem = m_root + "/copy" + std::to_string(m_started++);
        copy.out = stem + ".out";
        copy.err = stem + ".err";
        std::vector<std::string> env;
        for (char** variable = environ; *variable; ++variable) {
            const std::string entry = *variable;
            const std::string name = entry.substr(0, entry.find('='));
            if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "QT_QPA_PLATFORM" &&
                name.rfind("XDG_", 0) != 0 && name.rfind("DBUS_", 0) != 0 &&
                name.rfind("KESTRO_", 0) != 0) {
                env.push_back(entry);
            }
        }
        env.push_back("XDG_CONFIG_HOME=" + m_config);
        if (runtime == Runtime::Named) {
            env.push_back("XDG_RUNTIME_DIR=" + m_runtime);
        }
        if (display == Display::Virtual) {
            env.push_back("DISPLAY=" + m_display);
        }
        std::vector<std::string> words = {as == As::Nobody ? NobodysCopy() : KESTRO_EXE};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& entry : env) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        copy.pid = ::fork();
        if (copy.pid == 0) {
            // Between fork and exec: calls that allocate nothing.
            const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            const int out =
                ::open(copy.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            const int err =
                ::open(copy.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (in < 0 || out < 0 || err < 0 || ::dup2(in, STDIN_FILENO) < 0 ||
                ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0) {
                ::_exit(127);
            }
            sigset_t none;
            ::sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            for (const int signo : {SIGTERM, SIGINT, SIGHUP}) {
                ::signal(signo, SIG_DFL);
            }
            if (as == As::Nobody && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 ||
                                     ::setuid(kNobody) != 0)) {
                ::_exit(126);
            }
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        if (copy.pid < 0) {
            ADD_FAILURE() << "cannot start " << KESTRO_EXE << ": " << std::strerror(errno);
            copy.pid = 0;
            return copy;
        }
        m_running.push_back(copy);
        return copy;
    }

    // Its exit status (as waitpid gives it) once it ended; nothing if it
    // did not end within `limit` (it is killed then).
    std::optional<int> WaitForEnd(const Copy& copy, std::chrono::milliseconds limit = 20s) {
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (::waitpid(copy.pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                return std::nullopt;
            }
            std::this_thread::sleep_for(10ms);
        }
        Forget(copy);
        return status;
    }

    // Its exit status if it has ended by now.
    std::optional<int> EndedNow(const Copy& copy) {
        int status = 0;
        if (::waitpid(copy.pid, &status, WNOHANG) != copy.pid) {
            return std::nullopt;
        }
        Forget(copy);
        return status;
    }

    // True once the copy is past its lock and waits for a notification area.
    bool WaitUntilWaiting(const Copy& copy) {
        for (auto deadline = std::chrono::steady_clock::now() + 20s;
             std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(10ms)) {
            if (ReadText(copy.err).find(kWaiting) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    void Kill(const Copy& copy) {
        ::kill(copy.pid, SIGKILL);
        ::waitpid(copy.pid, nullptr, 0);
        Forget(copy);
    }

    // The executable where nobody can run it: the build tree may stand in a
    // folder only its owner may enter, as a fresh clone in a private
    // temporary folder does.
    std::string NobodysCopy() {
        const std::string copy = m_root + "/bin/kestro";
        if (!std::filesystem::exists(copy)) {
            EXPECT_EQ(::chmod(m_root.c_str(), 0711), 0);
            std::filesystem::create_directories(m_root + "/bin");
            std::filesystem::copy_file(KESTRO_EXE, copy);
            EXPECT_EQ(::chmod((m_root + "/bin").c_str(), 0755), 0);
            EXPECT_EQ(::chmod(copy.c_str(), 0755), 0);
        }
        return copy;
    }

    // `folder`, made where missing, private to the user `as`; the folders
    // above it are passed through by all.
    void MakeFolderOf(As as, const std::string& folder) {
        ASSERT_EQ(::chmod(m_root.c_str(), 0711), 0);
        std::filesystem::create_directories(folder);
        ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
        if (as == As::Nobody) {
            for (std::string part = folder; part.size() > m_root.size();
                 part = std::filesystem::path(part).parent_path().string()) {
                ASSERT_EQ(::chown(part.c_str(), kNobody, kNobody), 0) << part;
            }
        }
    }

    static std::string Named(const Copy& copy) {
        return std::string(kAlreadyRunning) + " (process " + std::to_string(copy.pid) + ")";
    }

    std::string m_root;
    std::string m_config;
    std::string m_runtime;
    std::string m_display;

private:
    void Forget(const Copy& copy) {
        std::erase_if(m_running, [&](const Copy& c) { return c.pid == copy.pid; });
    }

    pid_t m_xvfb = 0;
    int m_started = 0;
    std::vector<Copy> m_running;
};

TEST_F(ProcessTest, WithoutADesktopItSaysSoAndEndsBeforeTouchingTheStore) {
    const Copy copy = Start({}, Display::None);

    const auto status = WaitForEnd(copy);
    ASSERT_TRUE(status) << "kestro did not end";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_NE(WEXITSTATUS(*status), 0);
    EXPECT_NE(ReadText(copy.err).find("no desktop"), std::string::npos) << ReadText(copy.err);
    EXPECT_FALSE(std::filesystem::exists(m_config));
}

// Each line is read whole before anything is touched: no lock is taken, the
// store's folder is not made, and no desktop is looked for (none is named).
// A mistake anywhere on it wins over --help and --version; the first is told.
TEST_F(ProcessTest, TheCommandLineIsReadBeforeAnythingIsTouched) {
    const std::string help = "Usage: kestro [OPTION]...\n";
    const std::string version = "kestro " KESTRO_VERSION "\n";
    const std::string usage = "Usage: kestro [OPTION]...\nTry 'kestro --help'";
    const auto notSeconds = [&](const std::string& value) {
        return "invalid number of seconds for '--panel-wait': '" + value + "'\n" + usage;
    };
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out; // the start of standard output
        std::string err; // found in standard error
    };
    const Case cases[] = {
        {{"--help"}, 0, help, ""},
        {{"--version"}, 0, version, ""},
        {{"--vers"}, 0, version, ""},
        {{"--version", "--help"}, 0, version, ""},
        {{"--version", "x"}, 2, "", "unexpected argument 'x'\n" + usage},
        {{"--help", "--bogus"}, 2, "", "unrecognized option '--bogus'\n" + usage},
        {{"--help", "--", "menu.dat"}, 2, "", "unexpected argument 'menu.dat'\n" + usage},
        {{"--version", "--"}, 0, version, ""},
        {{"--", "--version"}, 2, "", "unexpected argument '--version'\n" + usage},
        {{"--bogus"}, 2, "", "unrecognized option '--bogus'\n" + usage},
        {{"--bogus", "--help", "-h"}, 2, "", "unrecognized option '--bogus'\n" + usage},
        {{"-h"}, 2, "", "invalid option -- 'h'\n" + usage},
        {{"--help=yes"}, 2, "", "option '--help' doesn't allow an argument\n" + usage},
        {{"menu.dat"}, 2, "", "unexpected argument 'menu.dat'\n" + usage},
        {{""}, 2, "", "unexpected argument ''\n" + usage},
        // The wait's seconds after an '=' or as the next word, however short
        // the option's name; a number alone.
        {{"--panel-wait=4294967295", "--help"}, 0, help, ""},
        {{"--pan", "0", "--vers"}, 0, version, ""},
        {{"--panel-wait", "--help"}, 2, "", notSeconds("--help")},
        {{"--panel-wait"}, 2, "", "option '--panel-wait' requires an argument\n" + usage},
        {{"--panel-wait="}, 2, "", notSeconds("")},
        {{"--panel-wait=-1"}, 2, "", notSeconds("-1")},
        {{"--panel-wait=+5"}, 2, "", notSeconds("+5")},
        {{"--p=2m"}, 2, "", notSeconds("2m")},
        {{"--panel-wait= 5"}, 2, "", notSeconds(" 5")},
        {{"--panel-wait=4294967296"}, 2, "", notSeconds("4294967296")},
        {{"--panel-wait=x", "--help"}, 2, "", notSeconds("x")},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& arg : c.args) {
            line += " '" + arg + "'";
        }
        SCOPED_TRACE("kestro" + line);
        const Copy copy = Start(c.args, Display::None);

        const auto status = WaitForEnd(copy);
        ASSERT_TRUE(status) << "kestro did not end";
        ASSERT_TRUE(WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), c.status);
        const std::string out = ReadText(copy.out);
        const std::string err = ReadText(copy.err);
        EXPECT_EQ(out.substr(0, c.out.size()), c.out);
        EXPECT_EQ(out.empty(), c.out.empty()) << out;
        if (c.err.empty()) {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_NE(err.find(c.err), std::string::npos) << err;
        }
        EXPECT_EQ(err.find("no desktop"), std::string::npos) << err;
        EXPECT_FALSE(std::filesystem::exists(m_config));
        EXPECT_TRUE(std::filesystem::is_empty(m_runtime));
    }
}

// With the lock in the runtime folder, and in the settings folder where no
// runtime folder is named; the second copy with a display and without.
TEST_F(ProcessTest, ASecondCopyNamesTheFirstAndEndsWithZeroTouchingNothing) {
    if (const std::string why = StartVirtualDisplay(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    for (const Runtime runtime : {Runtime::Named, Runtime::Unset}) {
        SCOPED_TRACE(runtime == Runtime::Named ? "in XDG_RUNTIME_DIR" : "no XDG_RUNTIME_DIR");
        const Copy first = Start({}, Display::Virtual, runtime);
        ASSERT_TRUE(WaitUntilWaiting(first)) << ReadText(first.err);
        const std::string before = Snapshot(m_config) + Snapshot(m_runtime);

        for (const Display display : {Display::Virtual, Display::None}) {
            const Copy second = Start({}, display, runtime);
            const auto status = WaitForEnd(second);
            ASSERT_TRUE(status) << "the second copy did not end";
            ASSERT_TRUE(WIFEXITED(*status));
            EXPECT_EQ(WEXITSTATUS(*status), 0);
            EXPECT_EQ(ReadText(second.err), "kestro: " + Named(first) + "\n");
            EXPECT_EQ(ReadText(second.out), "");
        }

        EXPECT_EQ(Snapshot(m_config) + Snapshot(m_runtime), before);
        EXPECT_FALSE(std::filesystem::exists(m_config + "/kestro/registry.txt"));
        EXPECT_FALSE(EndedNow(first)) << "the first copy ended";
        Kill(first);
    }
}

TEST_F(ProcessTest, CopiesStartedAtTheSameInstantLeaveExactlyOne) {
    if (const std::string why = StartVirtualDisplay(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    std::vector<Copy> copies;
    for (int i = 0; i < 8; ++i) {
        copies.push_back(Start({}, Display::Virtual));
    }

    // All but one end; the one that stays waits for a notification area.
    std::vector<Copy> ended;
    std::vector<Copy> staying = copies;
    for (auto deadline = std::chrono::steady_clock::now() + 20s;
         staying.size() > 1 && std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(10ms)) {
        std::erase_if(staying, [&](const Copy& copy) {
            const auto status = EndedNow(copy);
            if (!status) {
                return false;
            }
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << ReadText(copy.err);
            ended.push_back(copy);
            return true;
        });
    }
    ASSERT_EQ(staying.size(), 1u);
    EXPECT_TRUE(WaitUntilWaiting(staying[0])) << ReadText(staying[0].err);
    for (const Copy& copy : ended) {
        EXPECT_EQ(ReadText(copy.err), "kestro: " + Named(staying[0]) + "\n");
    }
}

TEST_F(ProcessTest, ACopyThatWasKilledStopsNoStart) {
    if (const std::string why = StartVirtualDisplay(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const Copy killed = Start({}, Display::Virtual);
    ASSERT_TRUE(WaitUntilWaiting(killed)) << ReadText(killed.err);
    Kill(killed);
    // Its lock file stays, naming it; that stops nothing.
    ASSERT_EQ(ReadText(m_runtime + "/kestro.lock"), std::to_string(killed.pid) + "\n");

    const Copy next = Start({}, Display::Virtual);
    ASSERT_TRUE(WaitUntilWaiting(next)) << ReadText(next.err);
    EXPECT_EQ(ReadText(next.err).find(kAlreadyRunning), std::string::npos);
    EXPECT_EQ(ReadText(m_runtime + "/kestro.lock"), std::to_string(next.pid) + "\n");

    // And it is the one copy now.
    const Copy third = Start({}, Display::None);
    const auto status = WaitForEnd(third);
    ASSERT_TRUE(status);
    EXPECT_EQ(ReadText(third.err), "kestro: " + Named(next) + "\n");
}

// Asked to end while it waits for a notification area, a copy ends at once,
// as it does later: status 0, and the program never started (no store made).
TEST_F(ProcessTest, AnEndSignalWhileItWaitsForAPanelEndsItAtOnceWithZero) {
    if (const std::string why = StartVirtualDisplay(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    for (const auto& [signo, name] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"},
                                      std::pair{SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(name);
        const Copy copy = Start({"--panel-wait=600"}, Display::Virtual);
        ASSERT_TRUE(WaitUntilWaiting(copy)) << ReadText(copy.err);

        ASSERT_EQ(::kill(copy.pid, signo), 0);
        const auto status = WaitForEnd(copy);
        ASSERT_TRUE(status) << "kestro did not end";
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        EXPECT_EQ(WEXITSTATUS(*status), 0) << ReadText(copy.err);
        EXPECT_FALSE(std::filesystem::exists(m_config + "/kestro/registry.txt"));
    }
}

// A lock file left by another user (root's, mode 0644), in the runtime
// folder or in the settings folder, can be read but not written: it is
// locked all the same. What it holds is no copy's process id, and is not
// given out as one.
TEST_F(ProcessTest, ALockFileOfAnotherUserStillLeavesOneCopy) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a copy a lock file of another user's";
    }
    if (const std::string why = StartVirtualDisplay(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    for (const Runtime runtime : {Runtime::Named, Runtime::Unset}) {
        SCOPED_TRACE(runtime == Runtime::Named ? "in XDG_RUNTIME_DIR" : "no XDG_RUNTIME_DIR");
        const std::string folder = runtime == Runtime::Named ? m_runtime : m_config + "/kestro";
        ASSERT_NO_FATAL_FAILURE(MakeFolderOf(As::Nobody, folder));
        const std::string lock = folder + "/kestro.lock";
        std::ofstream(lock) << "1\n";
        ASSERT_EQ(::chmod(lock.c_str(), 0644), 0);

        const Copy first = Start({}, Display::Virtual, runtime, As::Nobody);
        ASSERT_TRUE(WaitUntilWaiting(first)) << ReadText(first.err);
        EXPECT_EQ(ReadText(first.err).find("cannot make sure"), std::string::npos)
            << ReadText(first.err);

        const Copy second = Start({}, Display::None, runtime, As::Nobody);
        const auto status = WaitForEnd(second);
        ASSERT_TRUE(status) << "the second copy did not end: " << ReadText(second.err);
        ASSERT_TRUE(WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 0);
        EXPECT_EQ(ReadText(second.err), "kestro: " + std::string(kAlreadyRunning) + "\n");
        EXPECT_EQ(ReadText(lock), "1\n");
        EXPECT_FALSE(EndedNow(first)) << "the first copy ended";
        Kill(first);
    }
}

// Where the lock file should be stands something else: no lock is had, the
// copy says so and runs, without following a link or waiting on a pipe
// nobody writes to (one it may only read, as another user's would be).
TEST_F(ProcessTest, ALockThatIsNoPlainFileIsRefusedAndSaidSo) {
    if (const std::string why = StartVirtualDisplay(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const As as = ::geteuid() == 0 ? As::Nobody : As::Me;
    ASSERT_NO_FATAL_FAILURE(MakeFolderOf(as, m_runtime));
    const std::string lock = m_runtime + "/kestro.lock";
    const std::string target = m_root + "/target";
    struct Case {
        const char* what;
        std::function<int()> make;
        const char* reason;
    };
    const Case cases[] = {
        {"a link", [&] { return ::symlink(target.c_str(), lock.c_str()); }, "a symbolic link"},
        {"a folder", [&] { return ::mkdir(lock.c_str(), 0700); }, "not a plain file"},
        {"a pipe", [&] { return ::mkfifo(lock.c_str(), 0444); }, "not a plain file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(lock);
        std::ofstream(target) << "1\n";
        ASSERT_EQ(c.make(), 0) << std::strerror(errno);

        const Copy copy = Start({}, Display::Virtual, Runtime::Named, as);
        ASSERT_TRUE(WaitUntilWaiting(copy)) << ReadText(copy.err);
        const std::string err = ReadText(copy.err);
        EXPECT_NE(err.find("kestro: cannot make sure this is the only copy: " + lock),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_EQ(ReadText(target), "1\n");
        Kill(copy);
    }
}

} // namespace
