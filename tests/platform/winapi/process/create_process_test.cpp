// CreateProcessA on the headless desktop: what it asks the desktop to start,
// and each way it fails, before the desktop is asked and after.
#include "platform/desktop/headless/headless_desktop.h"
#include "platform/winapi.h"
#include "platform/winapi/internal/start_environment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// Gives each test a temporary tree with an executable bin/tool, a bin/plain without execute
// permission, a folder bin/folder, and empty home and work folders. HOME points at the tree's
// home; the current folder is left alone, but saved because some tests change it.
class CreateProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_desktop.Install();
        std::string pattern = (fs::temp_directory_path() / "kestro-create-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so pattern holds the real folder name
        // afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        fs::create_directories(m_root + "/home");
        fs::create_directories(m_root + "/work");
        fs::create_directories(m_root + "/bin/folder");
        File("bin/tool", 0755);
        File("bin/plain", 0644);
        const char* home = std::getenv("HOME");
        m_home = home ? std::optional<std::string>(home) : std::nullopt;
        ::setenv("HOME", (m_root + "/home").c_str(), 1);
        ASSERT_NE(::getcwd(m_cwd, sizeof m_cwd), nullptr);
    }
    void TearDown() override {
        if (m_home) {
            ::setenv("HOME", m_home->c_str(), 1);
        } else {
            ::unsetenv("HOME");
        }
        // Done before the removal, since a test may have left the process inside the tree.
        EXPECT_EQ(::chdir(m_cwd), 0);
        fs::remove_all(m_root);
    }

    // The stream is closed before the mode is set. chmod applies the mode exactly, whereas the
    // mode of a newly created file is narrowed by the umask.
    void File(const std::string& relative, mode_t mode) const {
        const std::string path = m_root + "/" + relative;
        std::ofstream(path) << "#!/bin/sh\n";
        ::chmod(path.c_str(), mode);
    }

    // CreateProcessA as the program calls it, with its environment and folder.
    BOOL Create(const char* commandLine, const char* directory, void* environment = nullptr,
                const char* application = nullptr) {
        // CreateProcessA takes a writable command line, so it gets a copy. A null commandLine is
        // still passed on as null, which keeps it distinct from an empty one.
        std::string line = commandLine ? commandLine : "";
        STARTUPINFOA startup;
        startup.cb = sizeof startup;
        // A made-up id, so that a test can tell whether the call replaced it on success or zeroed
        // it on failure.
        m_info.dwProcessId = 12345;
        return CreateProcessA(application, commandLine ? line.data() : nullptr, nullptr, nullptr,
                              FALSE, 0, environment, directory, &startup, &m_info);
    }

    // For tests that start a single process; those that start several read the last entry of
    // StartedProcesses themselves.
    const KProcessRequest& Started() const {
        EXPECT_EQ(m_desktop.StartedProcesses().size(), 1u);
        return m_desktop.StartedProcesses().back().request;
    }

    KHeadlessDesktop m_desktop;
    std::string m_root;
    PROCESS_INFORMATION m_info;

private:
    std::optional<std::string> m_home;
    char m_cwd[4096] = {};
};

TEST_F(CreateProcessTest, ARunningProgramIsRequestedWithItsWordsTheStartEnvironmentAndItsFolder) {
    ::setenv("KESTRO_SET_LATER", "1", 1);
    // Only an unquoted tilde that stands alone or comes before a slash is expanded. The quoted "~"
    // and the one inside a~b stay as written, and the quotes around "two words" make one argument
    // and are dropped.
    const std::string line = m_root + "/bin/tool -x \"two words\" ~ ~/notes \"~\" a~b";
    ASSERT_TRUE(Create(line.c_str(), (m_root + "/work").c_str()));
    ::unsetenv("KESTRO_SET_LATER");

    const KProcessRequest& request = Started();
    EXPECT_EQ(request.program, m_root + "/bin/tool");
    const std::vector<std::string> args = {
        m_root + "/bin/tool",   "-x", "two words", m_root + "/home",
        m_root + "/home/notes", "~",  "a~b"};
    EXPECT_EQ(request.args, args);
    EXPECT_EQ(request.directory, m_root + "/work");
    EXPECT_EQ(request.environment, KStartEnvironment());
    // The variable was set after the process started and was still set during the call, so its
    // absence shows that the current environment is not what gets passed.
    EXPECT_EQ(
        std::count(request.environment.begin(), request.environment.end(), "KESTRO_SET_LATER=1"),
        0);

    EXPECT_EQ(m_info.dwProcessId, 1000001u) << "the headless desktop's first id";
    EXPECT_FALSE(m_info.hProcess);
    EXPECT_FALSE(m_info.hThread);
}

TEST_F(CreateProcessTest, AGivenEnvironmentBlockIsPassedAsItIs) {
    // Each entry ends with a NUL and an empty entry ends the block. The written \0 closes the PATH
    // entry, and the literal's own terminator closes the block.
    char block[] = "A=1\0EMPTY=\0PATH=/nowhere\0";
    ASSERT_TRUE(Create((m_root + "/bin/tool").c_str(), m_root.c_str(), block));
    const std::vector<std::string> environment = {"A=1", "EMPTY=", "PATH=/nowhere"};
    EXPECT_EQ(Started().environment, environment);

    // Two NULs make a block without entries. It must give an empty environment, unlike a null
    // pointer, which stands for the start environment.
    char none[] = "\0";
    ASSERT_TRUE(Create((m_root + "/bin/tool").c_str(), m_root.c_str(), none));
    EXPECT_EQ(m_desktop.StartedProcesses().back().request.environment, std::vector<std::string>{});
}

TEST_F(CreateProcessTest, RelativeFoldersAndPathsAreTakenFromWhereTheyBelong) {
    ASSERT_EQ(::chdir(m_root.c_str()), 0);
    const std::string root = fs::current_path().string(); // the same, as getcwd spells it

    ASSERT_TRUE(Create("bin/tool", nullptr));
    EXPECT_EQ(m_desktop.StartedProcesses().back().request.directory, root);
    EXPECT_EQ(m_desktop.StartedProcesses().back().request.program, root + "/bin/tool");

    // A relative program is taken from the folder it runs in.
    ASSERT_TRUE(Create("../bin/tool", "work"));
    EXPECT_EQ(m_desktop.StartedProcesses().back().request.directory, root + "/work");
    EXPECT_EQ(m_desktop.StartedProcesses().back().request.program, root + "/work/../bin/tool");
    // Only the program path is made absolute; the first argument stays the word from the command
    // line.
    EXPECT_EQ(m_desktop.StartedProcesses().back().request.args,
              std::vector<std::string>{"../bin/tool"});

    // A named application is from the current folder, and gets the words as written.
    ASSERT_EQ(::chdir((m_root + "/bin").c_str()), 0);
    // The folder to run in is m_root, which holds no "tool" of its own, so the name can only have
    // been found in the current folder, bin.
    ASSERT_TRUE(Create("name \"an arg\"", m_root.c_str(), nullptr, "tool"));
    EXPECT_EQ(m_desktop.StartedProcesses().back().request.program, root + "/bin/./tool");
    EXPECT_EQ(m_desktop.StartedProcesses().back().request.args,
              (std::vector<std::string>{"name", "an arg"}));
    // Without a command line, the application's name becomes the only argument.
    ASSERT_TRUE(Create(nullptr, m_root.c_str(), nullptr, "tool"));
    EXPECT_EQ(m_desktop.StartedProcesses().back().request.args, std::vector<std::string>{"tool"});
    // The file is there but has no execute permission, so it is refused for access and not as
    // missing.
    EXPECT_FALSE(Create(nullptr, m_root.c_str(), nullptr, "plain"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(CreateProcessTest, WhatCannotStartFailsWithItsReasonAndAsksTheDesktopNothing) {
    const std::string tool = m_root + "/bin/tool";
    const std::string work = m_root + "/work";
    struct Case {
        const char* name;
        std::optional<std::string> line;
        std::string directory;
        DWORD error;
    };
    // No line at all, an empty one and one of blanks are the same error, while an unclosed quote
    // has its own. A file that exists but cannot be run, or a folder in its place, gives
    // ERROR_ACCESS_DENIED. The last two rows use a good program, so only the working folder can be
    // at fault.
    const Case cases[] = {
        {"no command line", std::nullopt, work, ERROR_INVALID_PARAMETER},
        {"an empty one", "", work, ERROR_INVALID_PARAMETER},
        {"blanks only", " \t \n", work, ERROR_INVALID_PARAMETER},
        {"a quote left open", tool + " \"open", work, ERROR_INVALID_COMMAND_LINE},
        {"no such program at its path", m_root + "/bin/missing", work, ERROR_FILE_NOT_FOUND},
        {"no such program on PATH", "kestro-no-such-program-7f3a", work, ERROR_FILE_NOT_FOUND},
        {"a file nobody may run", m_root + "/bin/plain", work, ERROR_ACCESS_DENIED},
        {"a folder", m_root + "/bin/folder", work, ERROR_ACCESS_DENIED},
        {"a working folder that is not there", tool, m_root + "/gone", ERROR_DIRECTORY},
        {"a working folder that is a file", tool, tool, ERROR_DIRECTORY},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_FALSE(Create(c.line ? c.line->c_str() : nullptr, c.directory.c_str())) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
        // Create puts 12345 here before each call, so zero shows that a failing call clears the
        // structure.
        EXPECT_EQ(m_info.dwProcessId, 0u) << c.name;
    }
    // Checked once after the loop: one request from any row would show here.
    EXPECT_TRUE(m_desktop.StartedProcesses().empty());
}

TEST_F(CreateProcessTest, TheDesktopsRefusalBecomesTheLastError) {
    struct Case {
        KStartOutcome outcome;
        DWORD error;
    };
    const Case cases[] = {
        {KStartOutcome::kNotFound, ERROR_FILE_NOT_FOUND},
        {KStartOutcome::kNotExecutable, ERROR_ACCESS_DENIED},
        {KStartOutcome::kBadFormat, ERROR_BAD_EXE_FORMAT},
        {KStartOutcome::kNoResources, ERROR_NO_SYSTEM_RESOURCES},
        {KStartOutcome::kNoDesktop, ERROR_NOT_SUPPORTED},
    };
    const std::string tool = m_root + "/bin/tool";
    for (const Case& c : cases) {
        // The outcome applies to the start that follows; the tool and folder are valid, so the
        // request passes the earlier checks and reaches the desktop.
        m_desktop.SetStartOutcome(c.outcome);
        SetLastError(0);
        EXPECT_FALSE(Create(tool.c_str(), m_root.c_str())) << static_cast<int>(c.outcome);
        EXPECT_EQ(GetLastError(), c.error) << static_cast<int>(c.outcome);
        EXPECT_EQ(m_info.dwProcessId, 0u);
    }
    // Unlike the refusals before the desktop is asked, each of these requests was made and
    // recorded, although none started.
    EXPECT_EQ(m_desktop.StartedProcesses().size(), std::size(cases));
}

// A desktop on which the working folder goes while the program is started.
class VanishingFolderDesktop : public KHeadlessDesktop {
public:
    KStartResult StartProcess(const KProcessRequest& request) override {
        // Runs after CreateProcessA has accepted the folder and before the result goes back.
        // fs::remove deletes only an empty folder, which work is.
        fs::remove(request.directory);
        return KHeadlessDesktop::StartProcess(request);
    }
};

TEST_F(CreateProcessTest, AFolderThatWentWhileStartingIsToBlameNotTheProgram) {
    VanishingFolderDesktop desktop;
    // Takes the place of the fixture's desktop, so the request reaches the override above.
    desktop.Install();
    // With the folder still there, this outcome gives ERROR_FILE_NOT_FOUND, as in the table of the
    // test before. Here the lost folder must change it to ERROR_DIRECTORY.
    desktop.SetStartOutcome(KStartOutcome::kNotFound);
    EXPECT_FALSE(Create((m_root + "/bin/tool").c_str(), (m_root + "/work").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

} // namespace
