// The environment the process was started with, and the PATH programs are
// looked up on. Only a process of its own can be started with a chosen
// environment: the first case starts this test program again with one, to
// run the cases of the second suite there (which have nothing to look at in
// a process started otherwise, and pass over).
#include "platform/desktop/headless/headless_desktop.h"
#include "platform/winapi.h"
#include "platform/winapi/internal/start_environment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr char kTreeVariable[] = "KESTRO_START_TREE";

// What the started copy of this program is given, for a tree at `root`.
std::vector<std::string> ChosenEnvironment(const std::string& root) {
    return {
        "PATH=" + root + "/first::relative:" + root + "/second",
        "DESKTOP_STARTUP_ID=kestro-test_TIME1234",
        "HOME=" + root + "/home",
        "XDG_ACTIVATION_TOKEN=token-of-this-process",
        "EMPTY=",
        std::string(kTreeVariable) + "=" + root,
    };
}

TEST(StartEnvironmentTest, ACopyStartedWithAnEnvironmentOfItsOwnPassesItsCases) {
    std::string pattern = (fs::temp_directory_path() / "kestro-startenv-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string root = pattern;
    fs::create_directories(root + "/home");
    fs::create_directories(root + "/first");
    fs::create_directories(root + "/second");
    for (const auto& [path, mode] :
         {std::pair{root + "/first/prog", 0644}, std::pair{root + "/second/prog", 0755}}) {
        std::ofstream(path) << "#!/bin/sh\n";
        ::chmod(path.c_str(), static_cast<mode_t>(mode));
    }

    std::vector<std::string> environment = ChosenEnvironment(root);
    // A sanitized copy keeps the options this one was given.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) {
            environment.push_back(std::string(name) + "=" + value);
        }
    }
    std::vector<char*> envp;
    for (std::string& variable : environment) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=InAProcessStartedWithAnEnvironment.*";
    char self[] = "/proc/self/exe";
    char* argv[] = {self, filter.data(), nullptr};

    const pid_t child = ::fork();
    if (child == 0) {
        ::execve(self, argv, envp.data());
        ::_exit(127);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "its cases failed: see above";
    // Each case there leaves its mark, so that none passes by passing over.
    std::ifstream marks(root + "/ran");
    std::string mark;
    int ran = 0;
    while (std::getline(marks, mark)) {
        ++ran;
    }
    EXPECT_EQ(ran, 3);
    fs::remove_all(root);
}

class InAProcessStartedWithAnEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        const char* root = KStartEnvironmentValue(kTreeVariable);
        if (!root) {
            GTEST_SKIP() << "runs in a copy of this program that the case above starts";
        }
        m_root = root;
        m_desktop.Install();
    }
    void TearDown() override {
        if (!m_root.empty() && !HasFailure()) {
            std::ofstream(m_root + "/ran", std::ios::app)
                << ::testing::UnitTest::GetInstance()->current_test_info()->name() << "\n";
        }
    }

    KHeadlessDesktop m_desktop;
    std::string m_root;
};

TEST_F(InAProcessStartedWithAnEnvironment, ItIsKeptLessTheStartupIdAndToken) {
    std::vector<std::string> expected;
    for (const std::string& variable : ChosenEnvironment(m_root)) {
        if (variable.rfind("DESKTOP_STARTUP_ID=", 0) != 0 &&
            variable.rfind("XDG_ACTIVATION_TOKEN=", 0) != 0) {
            expected.push_back(variable);
        }
    }
    std::vector<std::string> taken = KStartEnvironment();
    taken.resize(std::min(taken.size(), expected.size())); // less the sanitizers' options
    EXPECT_EQ(taken, expected);
    EXPECT_STREQ(KStartEnvironmentValue("HOME"), (m_root + "/home").c_str());
    EXPECT_STREQ(KStartEnvironmentValue("EMPTY"), "");
    EXPECT_EQ(KStartEnvironmentValue("DESKTOP_STARTUP_ID"), nullptr);
    EXPECT_EQ(KStartEnvironmentValue("XDG_ACTIVATION_TOKEN"), nullptr);
    EXPECT_EQ(KStartEnvironmentValue("HOM"), nullptr);
    EXPECT_EQ(KStartEnvironmentValue("EMPTY="), nullptr);
}

TEST_F(InAProcessStartedWithAnEnvironment, AProgramIsLookedUpOnThePathItWasStartedWith) {
    ::setenv("PATH", (m_root + "/first").c_str(), 1);
    ::setenv("DESKTOP_STARTUP_ID", "set-later", 1);
    char line[] = "prog ~/a";
    PROCESS_INFORMATION info;
    ASSERT_TRUE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, m_root.c_str(),
                               nullptr, &info));
    ASSERT_EQ(m_desktop.StartedProcesses().size(), 1u);
    const KProcessRequest& request = m_desktop.StartedProcesses().front().request;
    EXPECT_EQ(request.program, m_root + "/second/prog");
    EXPECT_EQ(request.args, (std::vector<std::string>{"prog", m_root + "/home/a"}));
    EXPECT_EQ(request.environment, KStartEnvironment());
}

TEST_F(InAProcessStartedWithAnEnvironment, ANameOnlyInAnEmptyOrRelativeEntryIsNotFound) {
    // The current folder, which an empty entry means, and "relative" in it.
    const std::string here = m_root + "/elsewhere";
    fs::create_directories(here + "/relative");
    for (const std::string& path : {here + "/here", here + "/relative/there"}) {
        std::ofstream(path) << "#!/bin/sh\n";
        ::chmod(path.c_str(), 0755);
    }
    ASSERT_EQ(::chdir(here.c_str()), 0);
    for (const char* name : {"here", "there"}) {
        std::string line = name;
        PROCESS_INFORMATION info;
        EXPECT_FALSE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                    nullptr, nullptr, &info))
            << name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << name;
    }
}

} // namespace
