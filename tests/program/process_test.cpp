// The executable as a process. Where no display is named it has no desktop
// to show its icon on: it says so on standard error and ends at once, before
// it touches the settings store, and it never waits for a person who is not
// there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

extern char** environ;

namespace {

struct Ended {
    bool inTime = false;
    int status = 0;
    std::string stderrText;
};

// Runs the program with XDG_CONFIG_HOME at `config` and no display named;
// kills it after `limit`.
Ended RunKestro(const std::string& config, std::chrono::seconds limit) {
    Ended ended;
    int err[2];
    if (::pipe(err) != 0) {
        ADD_FAILURE() << "pipe";
        return ended;
    }
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    for (const char* display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        ::unsetenv(display);
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    ::posix_spawn_file_actions_addclose(&actions, err[0]);
    char exe[] = KESTRO_EXE;
    char* argv[] = {exe, nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, exe, &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(err[1]);
    if (spawned != 0) {
        ::close(err[0]);
        ADD_FAILURE() << "cannot start " << exe;
        return ended;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (::waitpid(pid, &ended.status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &ended.status, 0);
            ::close(err[0]);
            return ended;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ended.inTime = true;
    char buffer[512];
    for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;) {
        ended.stderrText.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(err[0]);
    return ended;
}

TEST(ProcessTest, WithoutADesktopItSaysSoAndEndsBeforeTouchingTheStore) {
    std::string root = ::testing::TempDir() + "kestro-process-XXXXXX";
    ASSERT_NE(::mkdtemp(root.data()), nullptr);
    const std::string config = root + "/config";

    const Ended ended = RunKestro(config, std::chrono::seconds(20));

    ASSERT_TRUE(ended.inTime) << "kestro did not end";
    ASSERT_TRUE(WIFEXITED(ended.status));
    EXPECT_NE(WEXITSTATUS(ended.status), 0);
    EXPECT_NE(ended.stderrText.find("no desktop"), std::string::npos) << ended.stderrText;
    EXPECT_FALSE(std::filesystem::exists(config));
    std::filesystem::remove_all(root);
}

} // namespace
