// The definition file is read again on the reload timer, with dialogs open
// or not, and whatever state the file is in.
#include "tests/program/program_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

using ReloadTest = ProgramTest;

constexpr KTime kMinute = 60000;

// The reloads counted at each step of a session on the virtual clock.
class ReloadPeriodTest : public ProgramTest,
                         public ::testing::WithParamInterface<std::pair<int, KTime>> {};

TEST_P(ReloadPeriodTest, ReloadsOncePerPeriod) {
    const auto [nStoredMinutes, period] = GetParam();
    StoreSettings(nStoredMinutes, WriteMenu("menu.dat", "ITEM A\r\n\r\n"));
    std::vector<int> counts;
    const auto count = [&] { counts.push_back(Reloads("menu.dat")); };
    m_desktop.WhenIdle(count);
    m_desktop.WhenIdle([&] { m_desktop.AdvanceClock(period - 1); });
    m_desktop.WhenIdle(count);
    m_desktop.WhenIdle([&] { m_desktop.AdvanceClock(1); });
    m_desktop.WhenIdle(count);
    m_desktop.WhenIdle([&] { m_desktop.AdvanceClock(period); });
    m_desktop.WhenIdle(count);
    ExitWhenIdle();
    EXPECT_EQ(Run(), 0);
    // Once at start, then at each full period.
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 2, 3}));
}

// A period of 0 or less reaches the timer as one minute: the file is not
// read as fast as the timer can tick.
INSTANTIATE_TEST_SUITE_P(Periods, ReloadPeriodTest,
                         ::testing::Values(std::pair<int, KTime>{1, kMinute},
                                           std::pair<int, KTime>{12, 12 * kMinute},
                                           std::pair<int, KTime>{0, kMinute},
                                           std::pair<int, KTime>{-1, kMinute}));

TEST_F(ReloadTest, AnEditReachesThePopupAfterTheNextReload) {
    StoreSettings(1, WriteMenu("menu.dat", "ITEM Old\r\n\r\n"));
    m_desktop.WhenIdle([this] { RightClick(); });
    m_desktop.WhenIdle([this] {
        WriteMenu("menu.dat", "ITEM New\r\n\r\nITEM Newer\r\n\r\n");
        RightClick();
    });
    m_desktop.WhenIdle([this] { m_desktop.AdvanceClock(kMinute); });
    LookAtPopupWhenIdle();
    m_desktop.DismissPopup();
    m_desktop.DismissPopup();
    ExitWhenIdle();
    EXPECT_EQ(Run(), 0);

    ASSERT_EQ(m_desktop.Popups().size(), 4u);
    EXPECT_EQ(EntryLines(m_desktop.Popups()[0].request.entries)[0], "item 48000 Old");
    EXPECT_EQ(EntryLines(m_desktop.Popups()[1].request.entries)[0], "item 48000 Old");
    const std::vector<std::string> after = EntryLines(m_desktop.Popups()[2].request.entries);
    EXPECT_EQ(after[0], "item 48000 New");
    EXPECT_EQ(after[1], "item 48001 Newer");
}

// The timer keeps running while a dialog is open; what it reads shows once
// the dialog is closed.
struct OpenDialogCase {
    const char* name;
    bool viaDoubleClick; // the About box; otherwise Options from the popup
};

void PrintTo(const OpenDialogCase& c, std::ostream* os) {
    *os << c.name;
}

class ReloadUnderDialogTest : public ProgramTest,
                              public ::testing::WithParamInterface<OpenDialogCase> {};

TEST_P(ReloadUnderDialogTest, TheTreeIsReloadedWhileTheDialogIsOpen) {
    // The timer's reloads alone are counted: the watch would add the edit's own.
    m_desktop.SetFileWatchAvailable(false);
    StoreSettings(1, WriteMenu("menu.dat", "ITEM Old\r\n\r\n"));
    int nBefore = 0;
    int nAfter = 0;
    m_desktop.WhenIdle([&] {
        nBefore = Reloads("menu.dat");
        if (GetParam().viaDoubleClick) {
            DoubleClick();
        } else {
            RightClick();
        }
    });
    if (!GetParam().viaDoubleClick) {
        m_desktop.ChoosePopupEntry("Options...");
    }
    m_desktop.ScriptDialog({KDialogStep::Pause(2 * kMinute), KDialogStep::Escape()});
    m_desktop.WhileModal([this] { WriteMenu("menu.dat", "ITEM New\r\n\r\n"); });
    m_desktop.WhenIdle([&] {
        nAfter = Reloads("menu.dat");
        RightClick();
    });
    m_desktop.DismissPopup();
    ExitWhenIdle();
    EXPECT_EQ(Run(), 0);

    EXPECT_EQ(nAfter - nBefore, 2);
    ASSERT_EQ(m_desktop.Dialogs().size(), 1u);
    EXPECT_FALSE(m_desktop.Dialogs()[0].open);
    const std::size_t nPopups = GetParam().viaDoubleClick ? 2 : 3;
    ASSERT_EQ(m_desktop.Popups().size(), nPopups);
    EXPECT_EQ(EntryLines(m_desktop.Popups()[nPopups - 2].request.entries)[0], "item 48000 New");
}

INSTANTIATE_TEST_SUITE_P(Dialogs, ReloadUnderDialogTest,
                         ::testing::Values(OpenDialogCase{"About", true},
                                           OpenDialogCase{"Options", false}),
                         [](const ::testing::TestParamInfo<OpenDialogCase>& row) {
                             return row.param.name;
                         });

// A file that cannot be read gives the empty tree, without a word; the next
// readable version shows again.
TEST_F(ReloadTest, AFileThatCannotBeReadShowsNoMessageAndAnEmptyTree) {
    const std::string path = WriteMenu("menu.dat", "ITEM Here\r\n\r\n");
    StoreSettings(1, path);
    // Each change of the file, then a minute for the timer, then a look.
    const std::vector<std::function<void()>> changes = {
        [&] { std::filesystem::remove(path); },
        [&] { std::filesystem::create_directory(path); },
        [&] {
            std::filesystem::remove(path);
            WriteMenu("menu.dat", "ITEM Back\r\n\r\n");
        },
    };
    for (const auto& change : changes) {
        m_desktop.WhenIdle([&] {
            change();
            m_desktop.AdvanceClock(kMinute);
        });
        m_desktop.WhenIdle([this] { RightClick(); });
        m_desktop.DismissPopup();
    }
    ExitWhenIdle();
    EXPECT_EQ(Run(), 0);

    EXPECT_TRUE(m_desktop.MessageBoxes().empty());
    ASSERT_EQ(m_desktop.Popups().size(), 4u);
    EXPECT_EQ(EntryLines(m_desktop.Popups()[0].request.entries), FixedEntries());
    EXPECT_EQ(EntryLines(m_desktop.Popups()[1].request.entries), FixedEntries());
    EXPECT_EQ(EntryLines(m_desktop.Popups()[2].request.entries)[0], "item 48000 Back");
}

} // namespace
