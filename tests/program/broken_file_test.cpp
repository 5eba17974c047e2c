// A reload of a file whose lines mean something else than they seem to says
// where, once per content: a balloon from the icon naming the file and the
// first finding's line, and a line on standard error.
#include "menu/menu_file_trust.h"
#include "tests/program/program_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using BrokenFileTest = ProgramTest;

constexpr KTime kMinute = 60000;

// Findings on lines 3, 4 and 7; the menu holds Apple and Pear.
const std::string kThreeFindings = "ITEM Apple\r\nFUNCTION NONE\r\nHello\r\nEND_BRANCH\r\n"
                                   "ITEM Pear\r\nFUNCTION NONE\r\nbanana\r\n";
// One finding, on line 4.
const std::string kOneFinding = "ITEM Apple\r\nFUNCTION NONE\r\nITEM Pear\r\nFUNCTON NONE\r\n";
const std::string kClean = "ITEM Apple\r\nFUNCTION NONE\r\n";

TEST_F(BrokenFileTest, OneBalloonPerContentNamingTheFirstFindingsLine) {
    StoreSettings(1, WriteMenu("menu.dat", kThreeFindings));
    std::vector<std::size_t> counts;
    const auto step = [&](std::function<void()> edit) {
        m_desktop.WhenIdle([this, edit] {
            edit();
            m_desktop.AdvanceClock(kMinute);
        });
        m_desktop.WhenIdle([&] { counts.push_back(m_desktop.Balloons().size()); });
    };
    step([] {});                                             // unchanged: none
    step([this] { WriteMenu("menu.dat", kThreeFindings); }); // written again, the same: none
    step([this] { WriteMenu("menu.dat", kOneFinding); });    // changed: a new one
    step([this] { WriteMenu("menu.dat", kClean); });         // clean: none
    step([this] { WriteMenu("menu.dat", kThreeFindings); }); // broken again: one
    LookAtPopupWhenIdle();
    ExitWhenIdle();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(), 0);
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 1, 2, 2, 3}));
    ASSERT_EQ(m_desktop.Balloons().size(), 3u);
    const KBalloonView& first = m_desktop.Balloons()[0];
    EXPECT_EQ(first.hwnd, m_desktop.Icons().front().hwnd);
    EXPECT_EQ(first.title, "menu.dat");
    EXPECT_EQ(first.flags, DWORD{NIIF_WARNING});
    EXPECT_EQ(first.text, "Line 3: this line holds no keyword and is passed over; start a note "
                          "with '//'\nand 2 more");
    EXPECT_EQ(m_desktop.Balloons()[1].text.rfind("Line 4: this line is taken as the attribute "
                                                 "line of the item on line 3",
                                                 0),
              0u);
    EXPECT_EQ(m_desktop.Balloons()[1].text.find("more"), std::string::npos);
    EXPECT_EQ(m_desktop.Balloons()[2].text, first.text);

    // Standard error has one line for each balloon, compiler fashion.
    const std::string path = MenuPath("menu.dat");
    EXPECT_NE(errors.find("kestro: " + path +
                          ":3: warning: this line holds no keyword and is passed over; start a "
                          "note with '//' [no-keyword] (and 2 more; kestro-menu-check " +
                          path + " lists them all)\n"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("kestro: " + path + ":4: warning: "), std::string::npos) << errors;

    // The popup holds what the reader made of the file, findings and all.
    ASSERT_GE(m_desktop.Popups().size(), 1u);
    const std::vector<std::string> entries = EntryLines(m_desktop.Popups().front().request.entries);
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[0], "item 48000 Apple");
    EXPECT_EQ(entries[1], "item 48001 Pear");
}

// Nothing to say about a file that holds no finding, or none that can be read.
struct QuietCase {
    const char* name;
    const char* text; // nullptr: no file at all
};

void PrintTo(const QuietCase& c, std::ostream* os) {
    *os << c.name;
}

class QuietFileTest : public ProgramTest, public ::testing::WithParamInterface<QuietCase> {};

TEST_P(QuietFileTest, NoBalloonAndNoWord) {
    const QuietCase& c = GetParam();
    StoreSettings(1, c.text ? WriteMenu("menu.dat", c.text) : MenuPath("menu.dat"));
    m_desktop.WhenIdle([this] { m_desktop.AdvanceClock(kMinute); });
    ExitWhenIdle();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(m_desktop.Balloons().empty());
}

INSTANTIATE_TEST_SUITE_P(Files, QuietFileTest,
                         ::testing::Values(QuietCase{"Clean", "ITEM Apple\r\nFUNCTION NONE\r\n"},
                                           QuietCase{"Empty", ""},
                                           QuietCase{"CommentsOnly", "// a note\r\n# another\r\n"},
                                           QuietCase{"Missing", nullptr}),
                         [](const auto& row) { return std::string(row.param.name); });

// An editor that saves by replacing the file may leave it missing for a
// moment; the same content back again is no news.
TEST_F(BrokenFileTest, AFileMissingForAWhileAndBackTheSameIsNotToldAgain) {
    // The timer's reads alone, which the count below holds: the edits' own
    // reads through the watch would add to it.
    m_desktop.SetFileWatchAvailable(false);
    StoreSettings(1, WriteMenu("menu.dat", kOneFinding));
    m_desktop.WhenIdle([this] {
        std::filesystem::remove(MenuPath("menu.dat"));
        m_desktop.AdvanceClock(kMinute);
    });
    m_desktop.WhenIdle([this] {
        WriteMenu("menu.dat", kOneFinding);
        m_desktop.AdvanceClock(kMinute);
    });
    m_desktop.WhenIdle([this] {
        // The same lines with other line ends read the same menu.
        WriteMenu("menu.dat", "ITEM Apple\nFUNCTION NONE\nITEM Pear\nFUNCTON NONE\n");
        m_desktop.AdvanceClock(kMinute);
    });
    ExitWhenIdle();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Reloads("menu.dat"), 3);
    EXPECT_EQ(m_desktop.Balloons().size(), 1u);
}

// Items that start something are told about as the others are, the file
// that others can change included: a balloon naming the first finding's line
// and the line on standard error.
TEST_F(BrokenFileTest, FindingsOfItemsThatStartSomethingAreToldAsTheOthersAre) {
    const CMenuFileTrust folder = CMenuFileTrust::Judge(m_menuDir.c_str());
    if (!folder.IsTrusted()) {
        GTEST_SKIP() << "the test's folder is not trusted: " << folder.Describe();
    }
    const std::string path =
        WriteMenu("menu.dat", "ITEM Apple\r\nFUNCTION NONE\r\nITEM Term\r\nFUNCTION RUN\r\n");
    StoreSettings(1, path);
    m_desktop.WhenIdle([this, path] {
        WriteMenu(
            "menu.dat",
            "ITEM Apple\r\nFUNCTION NONE\r\nITEM Term\r\nCOMMENT /bin/sh\r\nFUNCTION RUN\r\n");
        ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
        m_desktop.AdvanceClock(kMinute);
    });
    ExitWhenIdle();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(), 0);
    const std::string errors = testing::internal::GetCapturedStderr();

    ASSERT_EQ(m_desktop.Balloons().size(), 2u);
    EXPECT_EQ(m_desktop.Balloons()[0].text.rfind("Line 3: the RUN item has no COMMENT line", 0), 0u)
        << m_desktop.Balloons()[0].text;
    const std::string unsafe = "RUN and OPEN items start nothing from this file, as others can "
                               "change it: the file " +
                               path + " can be written by its group and others (mode 0666)";
    EXPECT_EQ(m_desktop.Balloons()[1].text.rfind("Line 3: " + unsafe, 0), 0u)
        << m_desktop.Balloons()[1].text;
    EXPECT_NE(errors.find("kestro: " + path + ":3: warning: " + unsafe), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("[unsafe-file]\n"), std::string::npos) << errors;
}

// A file without end: the menu holds what is read up to the bound, and the
// balloon and standard error say where reading stopped. The file is 2 GiB,
// nearly all a hole, and grows on to 3 GiB: what is read of it stays the
// same, and is not told again.
TEST_F(BrokenFileTest, AFileFarOverTheBoundSaysWhereReadingStopped) {
    const std::string path = WriteMenu("menu.dat", "ITEM Apple\r\nFUNCTION NONE\r\nHello\r\n");
    ASSERT_EQ(::truncate(path.c_str(), off_t{2} << 30), 0);
    StoreSettings(1, path);
    m_desktop.WhenIdle([this, path] {
        ASSERT_EQ(::truncate(path.c_str(), off_t{3} << 30), 0);
        m_desktop.AdvanceClock(kMinute);
    });
    LookAtPopupWhenIdle();
    ExitWhenIdle();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(), 0);
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_GE(Reloads("menu.dat"), 2);
    const std::string stopped =
        "reading stopped here: the file is larger than 16 MiB, as much as is read of a menu file, "
        "so this line and everything after it are left out of the menu; keep the file smaller";
    ASSERT_EQ(m_desktop.Balloons().size(), 1u);
    EXPECT_EQ(m_desktop.Balloons()[0].title, "menu.dat");
    EXPECT_EQ(m_desktop.Balloons()[0].text, "Line 4: " + stopped + "\nand 1 more");
    EXPECT_NE(errors.find("kestro: " + path + ":4: warning: " + stopped +
                          " [too-large] (and 1 more; kestro-menu-check " + path +
                          " lists them all)\n"),
              std::string::npos)
        << errors;

    ASSERT_GE(m_desktop.Popups().size(), 1u);
    std::vector<std::string> expected = {"item 48000 Apple"};
    for (const std::string& entry : FixedEntries()) {
        expected.push_back(entry);
    }
    EXPECT_EQ(EntryLines(m_desktop.Popups().front().request.entries), expected);
}

} // namespace
