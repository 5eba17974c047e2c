// Items that start a program (RUN) or open a document (OPEN): what the
// desktop is asked to start or open, the box of each way it cannot, and the
// rule that a menu file others can change starts nothing. Nothing real is
// started: the headless desktop records the requests.
#include "tests/program/program_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr UINT kError = MB_OK | MB_ICONERROR;

// Gives each test a home folder of its own below the test's root, so that "~" and the start folder
// have known values and the real home is not touched.
class ItemStartTest : public ProgramTest {
protected:
    void SetUp() override {
        // The base must be set up first, because m_home is built from m_root.
        ProgramTest::SetUp();
        m_home = m_root + "/home";
        std::filesystem::create_directories(m_home);
        // The old value is copied into a string before HOME is changed, as the pointer from getenv
        // may not stay valid after setenv. m_hadHome keeps an unset HOME apart from an empty one,
        // so that TearDown can restore either.
        const char* home = std::getenv("HOME");
        m_oldHome = home ? home : "";
        m_hadHome = home != nullptr;
        ::setenv("HOME", m_home.c_str(), 1);
    }
    // The environment belongs to the whole process, so a HOME left behind would reach the tests
    // that run after this one. The base is torn down last, in the reverse order of SetUp.
    void TearDown() override {
        if (m_hadHome) {
            ::setenv("HOME", m_oldHome.c_str(), 1);
        } else {
            ::unsetenv("HOME");
        }
        ProgramTest::TearDown();
    }

    // Runs the program on a file of one item and chooses it from the popup;
    // the boxes it showed.
    std::vector<std::string> ChooseOnlyItem(const std::string& menu, mode_t mode = 0644) {
        // The mode is set by chmod after the file is written, because the mode of a new file
        // depends on the umask. The default 0644 lets only the owner write, which RUN and OPEN
        // need.
        const std::string path = WriteMenu("item.dat", menu);
        ::chmod(path.c_str(), mode);
        StoreSettings(5, path);
        m_desktop.WhenIdle([this] { RightClick(); });
        m_desktop.ChoosePopupId(ID_DYNAMIC_FIRST);
        ExitWhenIdle();
        EXPECT_EQ(Run(), 0);
        std::vector<std::string> boxes;
        // Each box must have the error style, so this helper suits only items that fail or show no
        // box at all. An empty result means that no box came.
        for (const KShownMessageBox& box : m_desktop.MessageBoxes()) {
            EXPECT_EQ(box.request.caption, "Kestro");
            EXPECT_EQ(box.request.style, kError);
            boxes.push_back(box.request.text);
        }
        return boxes;
    }

    // A file in the test's folder, with its mode.
    std::string MakeFile(const std::string& name, const std::string& text, mode_t mode) {
        const std::string path = m_root + "/" + name;
        // The stream is a temporary, closed at the end of this statement, so the text is written
        // out before the mode changes.
        std::ofstream(path) << text;
        ::chmod(path.c_str(), mode);
        return path;
    }

    // Protected, since the fixtures and tests derived from this class build their expected paths
    // from it.
    std::string m_home;

private:
    std::string m_oldHome;
    bool m_hadHome = false;
};

TEST_F(ItemStartTest, RunStartsTheProgramOfItsCommandLineInTheHomeFolder) {
    // The execute bits matter: a file without them is refused with "Access is denied."
    const std::string tool = MakeFile("tool", "#!/bin/sh\n", 0755);
    // Without the C++ escapes the line holds "two words" ~/notes "a \"quote\"" after the tool's
    // path. It covers a quoted blank, the home sign and a quote escaped inside quotes.
    const std::vector<std::string> boxes =
        ChooseOnlyItem("ITEM Tool\r\nCOMMENT " + tool +
                       " \"two words\" ~/notes \"a \\\"quote\\\"\"\r\n"
                       "FUNCTION run\r\n");
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(m_desktop.StartedProcesses().size(), 1u);
    const KProcessRequest& started = m_desktop.StartedProcesses()[0].request;
    EXPECT_EQ(started.program, tool);
    // The first argument is the program itself, as in argv. The quotes that group words are gone,
    // the escaped ones stay, and ~/notes has become a path in the test's home.
    EXPECT_EQ(started.args,
              (std::vector<std::string>{tool, "two words", m_home + "/notes", "a \"quote\""}));
    EXPECT_EQ(started.directory, m_home);
    EXPECT_TRUE(m_desktop.OpenedDocuments().empty());
}

TEST_F(ItemStartTest, RunFindsAProgramOnPath) {
    EXPECT_TRUE(
        ChooseOnlyItem("ITEM Shell\r\nCOMMENT sh -c \"exit 0\"\r\nFUNCTION RUN\r\n").empty());
    ASSERT_EQ(m_desktop.StartedProcesses().size(), 1u);
    const KProcessRequest& started = m_desktop.StartedProcesses()[0].request;
    // Where sh lies differs between systems, so only an absolute path and the file name are
    // checked. The first argument stays "sh" as written and does not become the path that was
    // found.
    EXPECT_EQ(started.program.front(), '/');
    EXPECT_EQ(std::filesystem::path(started.program).filename(), "sh");
    EXPECT_EQ(started.args, (std::vector<std::string>{"sh", "-c", "exit 0"}));
}

// "~" stands for the test's home folder in a target.
struct OpenCase {
    const char* name;
    const char* data;
    const char* target;
    // True for a file or folder, whose "~" is expanded; false for an address, which is handed on
    // unchanged, even with a blank in it as in "c d".
    bool isPath;
};

// Named by its row, so the test's name is the same in every build.
void PrintTo(const OpenCase& row, std::ostream* os) {
    *os << row.name;
}

class ItemOpenTest : public ItemStartTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(ItemOpenTest, HandsThePathOrAddressToTheDesktop) {
    // The folder has to exist, or the row that opens ~/Documents would get a box instead of a
    // request.
    std::filesystem::create_directories(m_home + "/Documents");
    EXPECT_TRUE(ChooseOnlyItem(std::string("ITEM Open\r\nCOMMENT ") + GetParam().data +
                               "\r\nFUNCTION OPEN\r\n")
                    .empty());
    ASSERT_EQ(m_desktop.OpenedDocuments().size(), 1u);
    const KOpenRequest& opened = m_desktop.OpenedDocuments()[0].request;
    std::string target = GetParam().target;
    // Only a leading "~" is replaced, by the home folder that SetUp made: "~/Documents" becomes
    // m_home + "/Documents", and "~" alone becomes m_home.
    if (!target.empty() && target[0] == '~') {
        target.replace(0, 1, m_home);
    }
    EXPECT_EQ(opened.target, target);
    EXPECT_EQ(opened.isPath, GetParam().isPath);
    EXPECT_EQ(opened.directory, m_home);
    // OPEN must go to the desktop as a document and not as a started program.
    EXPECT_TRUE(m_desktop.StartedProcesses().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ItemOpenTest,
    ::testing::Values(OpenCase{"AFolderInTheHome", "~/Documents", "~/Documents", true},
                      OpenCase{"TheHome", "~", "~", true},
                      OpenCase{"AWebAddress", "https://example.org/a?b=c d",
                               "https://example.org/a?b=c d", false},
                      OpenCase{"AMailAddress", "mailto:someone@example.org",
                               "mailto:someone@example.org", false}),
    [](const ::testing::TestParamInfo<OpenCase>& row) { return row.param.name; });

// Each way an item cannot start or open what it names gives one box, and
// nothing else happens.
struct CannotCase {
    const char* name;
    const char* function;
    // nullptr and "" are different cases: the first leaves the COMMENT line out and the box shows
    // NONE, the second writes the line with nothing after it and the box shows nothing there.
    const char* data; // nullptr: no COMMENT line; "@" stands for the test's folder
    const char* box;  // "@" stands for the data as the item has it
};

void PrintTo(const CannotCase& row, std::ostream* os) {
    *os << row.name;
}

class ItemCannotStartTest : public ItemStartTest,
                            public ::testing::WithParamInterface<CannotCase> {};

std::string Replaced(std::string text, const std::string& by) {
    // The search goes on behind the inserted text. If it started again at the same place, an "@"
    // inside by would be replaced over and over and the loop would not end.
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
        text.replace(at, 1, by);
        at += by.size();
    }
    return text;
}

TEST_P(ItemCannotStartTest, SaysWhyInABox) {
    // Made for each row, though only the row that runs "@/plain" needs it. It exists but has no
    // execute bit, so the refusal is about access and not about a missing file.
    MakeFile("plain", "not a program\n", 0644);
    std::string menu = std::string("ITEM Thing\r\n");
    std::string data;
    if (GetParam().data) {
        // "@" is filled in twice with different values. For "@/plain" the data becomes m_root +
        // "/plain", and that whole text then replaces the "@" of the expected box.
        data = Replaced(GetParam().data, m_root);
        menu += "COMMENT " + data + "\r\n";
    } else {
        // Without a COMMENT line the item's data reads NONE, so this is what the box is expected
        // to show, although the menu has no such line.
        data = "NONE";
    }
    menu += std::string("FUNCTION ") + GetParam().function + "\r\n";
    const std::vector<std::string> boxes = ChooseOnlyItem(menu);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], Replaced(GetParam().box, data));
    // These items are refused before the desktop is asked, so not even a failed request may be
    // recorded.
    EXPECT_TRUE(m_desktop.StartedProcesses().empty());
    EXPECT_TRUE(m_desktop.OpenedDocuments().empty());
}

// "@/missing.txt" lies in a folder that exists, so the file is reported as not found;
// "@/gone/missing.txt" has no such folder, so the path is. A command line of three blanks counts
// as empty, but the box still shows the blanks.
INSTANTIATE_TEST_SUITE_P(
    Ways, ItemCannotStartTest,
    ::testing::Values(
        CannotCase{"RunWithoutCommentLine", "RUN", nullptr,
                   "CANNOT RUN\nItem selected\nItem Name: Thing\nCommand line: @\nReason: There "
                   "is no command line: write the program and its arguments on the item's "
                   "COMMENT line."},
        CannotCase{"RunOfAnEmptyCommandLine", "RUN", "",
                   "CANNOT RUN\nItem selected\nItem Name: Thing\nCommand line: @\nReason: There "
                   "is no command line: write the program and its arguments on the item's "
                   "COMMENT line."},
        CannotCase{"RunOfBlanksOnly", "RUN", "   ",
                   "CANNOT RUN\nItem selected\nItem Name: Thing\nCommand line: @\nReason: There "
                   "is no command line: write the program and its arguments on the item's "
                   "COMMENT line."},
        CannotCase{"RunOfAProgramNotOnPath", "RUN", "kestro-no-such-program --now",
                   "CANNOT RUN\nItem selected\nItem Name: Thing\nCommand line: @\nReason: The "
                   "system cannot find the file specified."},
        CannotCase{"RunOfAMissingPath", "RUN", "@/missing",
                   "CANNOT RUN\nItem selected\nItem Name: Thing\nCommand line: @\nReason: The "
                   "system cannot find the file specified."},
        CannotCase{"RunOfAFileThatIsNoProgram", "RUN", "@/plain",
                   "CANNOT RUN\nItem selected\nItem Name: Thing\nCommand line: @\nReason: Access "
                   "is denied."},
        CannotCase{"RunOfAFolder", "RUN", "@",
                   "CANNOT RUN\nItem selected\nItem Name: Thing\nCommand line: @\nReason: Access "
                   "is denied."},
        CannotCase{"RunWithAQuoteLeftOpen", "RUN", "sh -c \"exit 0",
                   "CANNOT RUN\nItem selected\nItem Name: Thing\nCommand line: @\nReason: The "
                   "command line is not valid: a quote is left open."},
        CannotCase{"OpenWithoutCommentLine", "OPEN", nullptr,
                   "CANNOT OPEN\nItem selected\nItem Name: Thing\nOpen: @\nReason: There is "
                   "nothing to open: write a path or an address on the item's COMMENT line."},
        CannotCase{"OpenOfAMissingFile", "OPEN", "@/missing.txt",
                   "CANNOT OPEN\nItem selected\nItem Name: Thing\nOpen: @\nReason: The system "
                   "cannot find the file specified."},
        CannotCase{"OpenInAMissingFolder", "OPEN", "@/gone/missing.txt",
                   "CANNOT OPEN\nItem selected\nItem Name: Thing\nOpen: @\nReason: The system "
                   "cannot find the path specified."}),
    [](const ::testing::TestParamInfo<CannotCase>& row) { return row.param.name; });

// What the desktop answers when it cannot start or open: the box gives the
// system's reason.
TEST_F(ItemStartTest, ADesktopThatCannotStartItGivesTheReason) {
    // Set before the run, so that the desktop gives this answer when the item's program is to be
    // started.
    m_desktop.SetStartOutcome(KStartOutcome::kNoResources);
    const std::vector<std::string> boxes =
        ChooseOnlyItem("ITEM Shell\r\nCOMMENT sh\r\nFUNCTION RUN\r\n");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "CANNOT RUN\nItem selected\nItem Name: Shell\nCommand line: sh\nReason: "
                        "Insufficient system resources exist to complete the requested service.");
    // The attempt is recorded with its outcome even though it failed, so an entry in
    // StartedProcesses means that the desktop was asked, not that a program runs.
    ASSERT_EQ(m_desktop.StartedProcesses().size(), 1u);
    EXPECT_EQ(m_desktop.StartedProcesses()[0].outcome, KStartOutcome::kNoResources);
}

TEST_F(ItemStartTest, AnAddressNobodyOpensGivesTheReason) {
    // The address itself is accepted and reaches the desktop; the reason in the box comes from the
    // desktop's answer.
    m_desktop.SetOpenOutcome(KOpenOutcome::kNoApplication);
    const std::vector<std::string> boxes =
        ChooseOnlyItem("ITEM Web\r\nCOMMENT gopher://example.org\r\nFUNCTION OPEN\r\n");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "CANNOT OPEN\nItem selected\nItem Name: Web\nOpen: gopher://example.org\n"
                        "Reason: No application is associated with the specified file for this "
                        "operation.");
}

// A menu file that others can change starts nothing, whatever the item
// says; the built-in words still do what they did.
class UntrustedMenuFileTest : public ItemStartTest, public ::testing::WithParamInterface<mode_t> {
protected:
    // The word goes into the menu and into the box's heading, so it has to be given in capitals.
    // /bin/true serves both words, as a command line for RUN and as a path for OPEN. The method
    // returns void because it uses ASSERT.
    void ExpectNothingStarted(const char* function) {
        const std::vector<std::string> boxes = ChooseOnlyItem(
            std::string("ITEM Thing\r\nCOMMENT /bin/true\r\nFUNCTION ") + function + "\r\n",
            GetParam());
        ASSERT_EQ(boxes.size(), 1u);
        const std::string head = std::string("CANNOT ") + function +
                                 "\nItem selected\nItem Name: Thing\nReason: Only a menu file "
                                 "that nobody else can change may start programs: the file ";
        // Only the start of the text is compared, since the rest depends on the test's folder. The
        // next check makes sure that the menu file's path is named in it.
        EXPECT_EQ(boxes[0].compare(0, head.size(), head), 0) << boxes[0];
        EXPECT_NE(boxes[0].find(MenuPath("item.dat")), std::string::npos) << boxes[0];
        EXPECT_TRUE(m_desktop.StartedProcesses().empty());
        EXPECT_TRUE(m_desktop.OpenedDocuments().empty());
    }
};

TEST_P(UntrustedMenuFileTest, RunStartsNothing) {
    ExpectNothingStarted("RUN");
}

TEST_P(UntrustedMenuFileTest, OpenOpensNothing) {
    ExpectNothingStarted("OPEN");
}

TEST_P(UntrustedMenuFileTest, TheBuiltInWordsStillWork) {
    // ChooseOnlyItem cannot be used here: it expects the error style, and the box of MESSAGE_BOX
    // has the information style. The lambda repeats its steps without that check.
    const std::vector<std::string> boxes = [&] {
        const std::string path = WriteMenu("item.dat", "ITEM Hello\r\nCOMMENT data\r\n"
                                                       "FUNCTION MESSAGE_BOX\r\n");
        ::chmod(path.c_str(), GetParam());
        StoreSettings(5, path);
        m_desktop.WhenIdle([this] { RightClick(); });
        m_desktop.ChoosePopupId(ID_DYNAMIC_FIRST);
        ExitWhenIdle();
        EXPECT_EQ(Run(), 0);
        std::vector<std::string> texts;
        for (const KShownMessageBox& box : m_desktop.MessageBoxes()) {
            texts.push_back(box.request.text);
        }
        return texts;
    }();
    EXPECT_EQ(boxes,
              std::vector<std::string>{"Item selected\nItem Name: Hello\nAssociated data: data"});
}

// 0664 lets the group write, 0646 lets others write, and 0666 lets both, so each of the two bits
// is shown to be enough by itself.
INSTANTIATE_TEST_SUITE_P(Modes, UntrustedMenuFileTest, ::testing::Values(0664, 0646, 0666),
                         [](const ::testing::TestParamInfo<mode_t>& row) {
                             // Writes the mode in octal, one digit for each three bits: 0664 gives
                             // 6, 6 and 4, so the name is "Mode0664". to_string on the whole value
                             // would give the decimal 436.
                             return "Mode0" + std::to_string(row.param >> 6) +
                                    std::to_string((row.param >> 3) & 7) +
                                    std::to_string(row.param & 7);
                         });

TEST_F(ItemStartTest, AFolderOthersCanWriteMakesTheFileUntrusted) {
    // Whoever can write to the folder can put another file in the menu's place, so the folder's
    // mode counts as well as the file's. The mode is set back right after the run, ahead of the
    // ASSERT, which could leave the test early.
    const std::string path = WriteMenu("item.dat", "ITEM Shell\r\nCOMMENT sh\r\nFUNCTION RUN\r\n");
    ::chmod(m_menuDir.c_str(), 0777);
    StoreSettings(5, path);
    m_desktop.WhenIdle([this] { RightClick(); });
    m_desktop.ChoosePopupId(ID_DYNAMIC_FIRST);
    ExitWhenIdle();
    EXPECT_EQ(Run(), 0);
    ::chmod(m_menuDir.c_str(), 0755);
    ASSERT_EQ(m_desktop.MessageBoxes().size(), 1u);
    // The box names the folder, so that the person can tell where the mode has to change.
    EXPECT_NE(m_desktop.MessageBoxes()[0].request.text.find(m_menuDir), std::string::npos);
    EXPECT_TRUE(m_desktop.StartedProcesses().empty());
}

// Judged when the item is chosen: a file made safe after it was read runs.
TEST_F(ItemStartTest, TheFileIsJudgedWhenTheItemIsChosen) {
    const std::string path = WriteMenu("item.dat", "ITEM Shell\r\nCOMMENT sh\r\nFUNCTION RUN\r\n");
    ::chmod(path.c_str(), 0666);
    StoreSettings(5, path);
    m_desktop.WhenIdle([this] { RightClick(); });
    // This runs while the popup is open, after the menu was read with mode 0666 and before the
    // choice takes effect. If the verdict were made at reading time and kept, the item would be
    // refused. The path is captured by value, so the step does not depend on the local variable.
    m_desktop.WhileModal([path] { ::chmod(path.c_str(), 0600); });
    m_desktop.ChoosePopupId(ID_DYNAMIC_FIRST, 1000);
    ExitWhenIdle();
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(m_desktop.MessageBoxes().empty());
    EXPECT_EQ(m_desktop.StartedProcesses().size(), 1u);
}

// As root, a file that belongs to someone else starts nothing either.
TEST_F(ItemStartTest, AFileOfAnotherUserIsUntrusted) {
    // An ordinary user may not give files away, so chown would fail there and the test would prove
    // nothing.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    const std::string path = WriteMenu("item.dat", "ITEM Shell\r\nCOMMENT sh\r\nFUNCTION RUN\r\n");
    // The owner changes but the mode does not, so the refusal has to come from the ownership.
    // ASSERT stops the test if the file system does not allow the change.
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    StoreSettings(5, path);
    m_desktop.WhenIdle([this] { RightClick(); });
    m_desktop.ChoosePopupId(ID_DYNAMIC_FIRST);
    ExitWhenIdle();
    EXPECT_EQ(Run(), 0);
    ASSERT_EQ(m_desktop.MessageBoxes().size(), 1u);
    // One box and no start: running as root does not let the program accept another user's menu
    // file.
    EXPECT_TRUE(m_desktop.StartedProcesses().empty());
}

} // namespace
