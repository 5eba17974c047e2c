// A change the settings store refuses, each way a store can refuse one: the
// person who pressed OK in Options is told, in the store's own words, and the
// program does not go on with a setting that the next start would not have.
#include "tests/program/program_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>

namespace {

constexpr const char* kPrompt =
    "The new settings could not be saved, so Kestro goes on with the ones it had:";

class OptionsRefusedTest;

struct RefusalCase {
    const char* name;
    // Makes the store refuse changes. It runs while the program runs: a store
    // that refuses from the start stops the program before it shows anything.
    std::function<void(OptionsRefusedTest&)> refuse;
    // The reason the box gives after the prompt.
    std::function<std::string(const OptionsRefusedTest&)> reason;
    // Only mode bits refuse, which root passes: as root the session runs as
    // another user.
    bool modeBits = false;
};

void PrintTo(const RefusalCase& row, std::ostream* os) {
    *os << row.name;
}

class OptionsRefusedTest : public ProgramTest, public ::testing::WithParamInterface<RefusalCase> {
public:
    using ProgramTest::m_desktop;
    using ProgramTest::StoreDir;
    using ProgramTest::StorePath;

    void HoldLock() {
        m_lock = ::open((StoreDir() + "/registry.lock").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(m_lock, 0);
        ASSERT_EQ(::flock(m_lock, LOCK_EX), 0);
    }

    // The store's own file taken away and something else put in its place.
    void ReplaceStore(const std::function<int(const char*)>& make) {
        ASSERT_EQ(::unlink(StorePath().c_str()), 0);
        ASSERT_EQ(make(StorePath().c_str()), 0);
    }

protected:
    void SetUp() override {
        ProgramTest::SetUp();
        m_pathA = WriteMenu("a.dat", "ITEM A\r\n\r\n");
        m_pathB = WriteMenu("b.dat", "ITEM B\r\n\r\n");
        StoreSettings(5, m_pathA);
    }

    void TearDown() override {
        if (m_lock >= 0) {
            ::close(m_lock);
        }
        ProgramTest::TearDown();
    }

    // The person changes both settings and presses OK, reads the box and
    // closes it, and later chooses Exit. Returns what went wrong, if anything.
    std::string Session(const RefusalCase& row) {
        m_desktop.WhenIdle([&] {
            row.refuse(*this);
            m_stampRefused = StoreStamp();
            RightClick();
        });
        m_desktop.ChoosePopupEntry("Options...");
        m_desktop.ScriptDialog({KDialogStep::Replace(IDC_MINUTES, "9"),
                                KDialogStep::Replace(IDC_FILE_PATH, m_pathB),
                                KDialogStep::Enter()});
        m_desktop.AnswerMessageBox(IDOK);
        m_desktop.WhenIdle([this] {
            m_minutesInUse = Frame()->m_nCheckMinutes;
            m_pathInUse = static_cast<LPCTSTR>(Frame()->m_strCheckPath);
        });
        ExitWhenIdle();
        const int code = Run();

        std::ostringstream failures;
        if (code != 0) {
            failures << "exit code " << code << "; ";
        }
        const std::string expected = std::string(kPrompt) + "\n\n" + row.reason(*this);
        if (m_desktop.MessageBoxes().size() != 1) {
            failures << m_desktop.MessageBoxes().size() << " boxes; ";
        } else if (m_desktop.MessageBoxes()[0].request.text != expected) {
            failures << "box [" << m_desktop.MessageBoxes()[0].request.text << "], expected ["
                     << expected << "]; ";
        } else if (m_desktop.MessageBoxes()[0].request.style !=
                   static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION)) {
            failures << "box style " << m_desktop.MessageBoxes()[0].request.style << "; ";
        }
        if (m_minutesInUse != 5 || m_pathInUse != m_pathA) {
            failures << "in use: " << m_minutesInUse << " minutes, " << m_pathInUse << "; ";
        }
        if (Reloads("b.dat") != 0) {
            failures << "the unsaved path was read; ";
        }
        if (StoreStamp() != m_stampRefused) {
            failures << "the store was written; ";
        }
        return failures.str();
    }

    // The session in a child that is another user, who owns the store; its
    // failures, or nothing when no other user can be become here.
    std::optional<std::string> SessionAsOtherUser(const RefusalCase& row) {
        constexpr uid_t kNobody = 65534;
        for (const std::string& dir : {m_root, m_root + "/config"}) {
            ::chmod(dir.c_str(), 0755);
        }
        for (const auto& entry : std::filesystem::directory_iterator(StoreDir())) {
            EXPECT_EQ(::chown(entry.path().c_str(), kNobody, kNobody), 0);
        }
        EXPECT_EQ(::chown(StoreDir().c_str(), kNobody, kNobody), 0);
        int report[2];
        EXPECT_EQ(::pipe(report), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(report[0]);
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
                ::_exit(2);
            }
            m_desktop.Install(); // a signal pipe of its own
            const std::string failures = Session(row);
            [[maybe_unused]] const ssize_t n = ::write(report[1], failures.data(), failures.size());
            ::_exit(0);
        }
        ::close(report[1]);
        std::string failures;
        char buffer[512];
        for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) {
            failures.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(report[0]);
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 2) {
            return std::nullopt;
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            failures += "the session ended with status " + std::to_string(status);
        }
        return failures;
    }

    std::string m_pathA;
    std::string m_pathB;
    std::string m_stampRefused;
    int m_minutesInUse = 0;
    std::string m_pathInUse;
    int m_lock = -1;
};

TEST_P(OptionsRefusedTest, TheBoxSaysWhyAndNothingUnsavedIsUsed) {
    const RefusalCase& row = GetParam();
    if (row.modeBits && ::geteuid() == 0) {
        const std::optional<std::string> failures = SessionAsOtherUser(row);
        if (!failures) {
            GTEST_SKIP() << "root passes mode bits, and no other user can be become here";
        }
        EXPECT_EQ(*failures, "");
        return;
    }
    EXPECT_EQ(Session(row), "");
}

std::string CannotBeWritten(const std::string& what, const char* why) {
    return what + " cannot be written (" + why + "): Kestro writes no settings until it can.";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, OptionsRefusedTest,
    ::testing::Values(
        RefusalCase{"ReadOnlyStore",
                    [](OptionsRefusedTest& test) { ::chmod(test.StorePath().c_str(), 0400); },
                    [](const OptionsRefusedTest& test) {
                        return CannotBeWritten(test.StorePath(), "Permission denied");
                    },
                    true},
        RefusalCase{"UnreadableStore",
                    [](OptionsRefusedTest& test) { ::chmod(test.StorePath().c_str(), 0000); },
                    [](const OptionsRefusedTest& test) {
                        return test.StorePath() + " cannot be read (Permission denied): Kestro "
                                                  "reads no settings and writes none until it can.";
                    },
                    true},
        RefusalCase{"ReadOnlyFolder",
                    [](OptionsRefusedTest& test) { ::chmod(test.StoreDir().c_str(), 0500); },
                    [](const OptionsRefusedTest& test) {
                        return CannotBeWritten("the folder " + test.StoreDir(),
                                               "Permission denied");
                    },
                    true},
        // The bench's switch: a store on a disk mounted read-only.
        RefusalCase{"ReadOnlyDisk",
                    [](OptionsRefusedTest& test) { test.m_desktop.SetStoreReadOnly(true); },
                    [](const OptionsRefusedTest& test) {
                        return CannotBeWritten(test.StorePath(), "Read-only file system");
                    }},
        // Another copy holds the store's lock and does not let go.
        RefusalCase{"HeldLock", [](OptionsRefusedTest& test) { test.HoldLock(); },
                    [](const OptionsRefusedTest& test) {
                        return test.StoreDir() +
                               "/registry.lock is held by another process for longer than 3000 "
                               "ms; the change was not made.";
                    }},
        RefusalCase{"NamedPipe",
                    [](OptionsRefusedTest& test) {
                        test.ReplaceStore([](const char* path) { return ::mkfifo(path, 0600); });
                    },
                    [](const OptionsRefusedTest& test) {
                        return test.StorePath() +
                               " is a named pipe, not a settings store: Kestro reads it as empty "
                               "and writes no settings until it is moved away.";
                    }},
        RefusalCase{"Directory",
                    [](OptionsRefusedTest& test) {
                        test.ReplaceStore([](const char* path) { return ::mkdir(path, 0700); });
                    },
                    [](const OptionsRefusedTest& test) {
                        return test.StorePath() +
                               " is a directory, not a settings store: Kestro reads it as empty "
                               "and writes no settings until it is moved away.";
                    }}),
    [](const ::testing::TestParamInfo<RefusalCase>& row) { return row.param.name; });

} // namespace
