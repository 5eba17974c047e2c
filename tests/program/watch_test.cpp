// The definition file is watched: a change reaches the next popup within a
// second, however it was made, while the reload timer runs on as before.
// The changes are real ones on disk, seen by the system's watch; the period
// is an hour, so that no tick falls into a case.
#include "app/options_dlg.h"
#include "platform/desktop/desktop_input.h"
#include "platform/winapi/testing/testing_hooks.h"
#include "tests/program/program_fixture.h"
#include "tests/support/descriptor_shortage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

namespace {

constexpr KTime kSecond = 1000;
constexpr KTime kHour = 60 * 60000;

void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Saved as most editors save: a new file beside it, renamed over it.
void SaveByRename(const std::string& path, const std::string& text) {
    Write(path + ".new", text);
    std::filesystem::rename(path + ".new", path);
}

// Points `link` at `target` in one step, as a dotfile manager does.
void Repoint(const std::string& link, const std::string& target) {
    std::filesystem::create_symlink(target, link + ".new");
    std::filesystem::rename(link + ".new", link);
}

class WatchTest : public ProgramTest {
protected:
    // Counts the reads of menu.dat, makes the change, lets a second pass,
    // counts again and looks at the popup.
    void ChangeAndLook(std::function<void()> change) {
        m_desktop.WhenIdle([this, change] {
            m_before = Reloads("menu.dat");
            change();
        });
        m_desktop.WhenIdle([this] { m_desktop.AdvanceClock(kSecond); });
        m_desktop.WhenIdle([this] {
            m_after = Reloads("menu.dat");
            RightClick();
        });
        m_desktop.DismissPopup();
    }
    int ReadsOfChange() const { return m_after - m_before; }

    std::vector<std::string> Popup(std::size_t i) const {
        return EntryLines(m_desktop.Popups().at(i).request.entries);
    }

    int m_before = 0;
    int m_after = 0;
};

struct ChangeCase {
    const char* name;
    bool fileAtStart;
    void (*change)(const std::string& path);
    const char* firstLine; // of the popup after; nullptr: the fixed entries alone
    int reads = 1;         // a file that is not there cannot be counted as read
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

class WatchChangeTest : public WatchTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(WatchChangeTest, TheChangeIsReadOnceWithinASecond) {
    const ChangeCase& row = GetParam();
    const std::string path = MenuPath("menu.dat");
    if (row.fileAtStart) {
        Write(path, "ITEM Old\r\n\r\n");
    }
    StoreSettings(60, path);
    ChangeAndLook([&] { row.change(path); });
    ExitWhenIdle();
    EXPECT_EQ(Run(), 0);

    EXPECT_EQ(ReadsOfChange(), row.reads);
    ASSERT_EQ(m_desktop.Popups().size(), 2u);
    if (row.firstLine) {
        EXPECT_EQ(Popup(0).at(0), row.firstLine);
    } else {
        EXPECT_EQ(Popup(0), FixedEntries());
    }
    EXPECT_TRUE(m_desktop.MessageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Changes, WatchChangeTest,
    ::testing::Values(
        ChangeCase{"WrittenInPlace", true,
                   [](const std::string& p) { Write(p, "ITEM New\r\n\r\n"); }, "item 48000 New"},
        ChangeCase{"SavedByRename", true,
                   [](const std::string& p) { SaveByRename(p, "ITEM New\r\n\r\n"); },
                   "item 48000 New"},
        ChangeCase{"DeletedAndCreatedAgain", true,
                   [](const std::string& p) {
                       std::filesystem::remove(p);
                       Write(p, "ITEM New\r\n\r\n");
                   },
                   "item 48000 New"},
        ChangeCase{"Deleted", true, [](const std::string& p) { std::filesystem::remove(p); },
                   nullptr, 0},
        ChangeCase{"AppearsWhereItWasMissing", false,
                   [](const std::string& p) { Write(p, "ITEM New\r\n\r\n"); }, "item 48000 New"},
        ChangeCase{"MovedAway", true,
                   [](const std::string& p) { std::filesystem::rename(p, p + ".old"); }, nullptr,
                   0}),
    [](const ::testing::TestParamInfo<ChangeCase>& row) { return row.param.name; });

// Other files in the folder are none of its business.
TEST_F(WatchTest, ChangesToOtherFilesInTheFolderAreNotRead) {
    StoreSettings(60, WriteMenu("menu.dat", "ITEM Old\r\n\r\n"));
    ChangeAndLook([this] {
        WriteMenu("other.dat", "ITEM Other\r\n\r\n");
        SaveByRename(MenuPath("notes.txt"), "x");
    });
    ExitWhenIdle();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(ReadsOfChange(), 0);
}

// Many writes close together are read once, after the last of them: in one
// go, and spread over a while, each before the last one settled.
TEST_F(WatchTest, ABurstOfWritesIsReadOnce) {
    StoreSettings(60, WriteMenu("menu.dat", "ITEM Old\r\n\r\n"));
    ChangeAndLook([this] {
        std::ofstream out(MenuPath("menu.dat"), std::ios::binary | std::ios::trunc);
        for (int i = 0; i < 100; ++i) {
            out << "ITEM Item" << i << "\r\n\r\n";
            out.flush();
        }
    });
    int nFirst = 0;
    m_desktop.WhenIdle([&] { nFirst = ReadsOfChange(); });
    int nBefore = 0;
    m_desktop.WhenIdle([&] {
        nBefore = Reloads("menu.dat");
        WriteMenu("menu.dat", "ITEM One\r\n\r\n");
        m_desktop.AdvanceClock(150);
    });
    for (const char* text : {"ITEM Two\r\n\r\n", "ITEM Three\r\n\r\n"}) {
        m_desktop.WhenIdle([this, text] {
            WriteMenu("menu.dat", text);
            m_desktop.AdvanceClock(150);
        });
    }
    ChangeAndLook([] {});
    ExitWhenIdle();
    EXPECT_EQ(Run(), 0);

    EXPECT_EQ(nFirst, 1);
    ASSERT_EQ(m_desktop.Popups().size(), 3u);
    EXPECT_EQ(Popup(0).size(), 100u + FixedEntries().size());
    EXPECT_EQ(Popup(0).at(99), "item 48099 Item99");
    EXPECT_EQ(m_after - nBefore, 1);
    EXPECT_EQ(Popup(1).at(0), "item 48000 Three");
}

// The timer runs on as before: the watch neither restarts nor stops it.
TEST_F(WatchTest, TheTimerStillTicksOnItsPeriod) {
    StoreSettings(60, WriteMenu("menu.dat", "ITEM Old\r\n\r\n"));
    ChangeAndLook([this] { WriteMenu("menu.dat", "ITEM New\r\n\r\n"); });
    int nTick = 0;
    m_desktop.WhenIdle([&] {
        nTick = Reloads("menu.dat");
        m_desktop.AdvanceClock(kHour - kSecond); // an hour after the start
    });
    m_desktop.WhenIdle([&] { nTick = Reloads("menu.dat") - nTick; });
    ExitWhenIdle();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(ReadsOfChange(), 1);
    EXPECT_EQ(nTick, 1);
}

// The popup that is open stays as it was shown; the next one has the edit,
// read while the first was open.
TEST_F(WatchTest, AnOpenPopupStaysAndTheNextHasTheEdit) {
    StoreSettings(60, WriteMenu("menu.dat", "ITEM Old\r\n\r\n"));
    int nBefore = 0;
    int nClosed = 0;
    m_desktop.WhenIdle([&] {
        nBefore = Reloads("menu.dat");
        RightClick();
    });
    m_desktop.DismissPopup(2 * kSecond);
    m_desktop.WhileModal([this] { SaveByRename(MenuPath("menu.dat"), "ITEM New\r\n\r\n"); });
    m_desktop.WhenIdle([&] {
        nClosed = Reloads("menu.dat");
        RightClick();
    });
    m_desktop.DismissPopup();
    ExitWhenIdle();
    EXPECT_EQ(Run(), 0);

    EXPECT_EQ(nClosed - nBefore, 1);
    ASSERT_EQ(m_desktop.Popups().size(), 3u);
    EXPECT_EQ(Popup(0).at(0), "item 48000 Old");
    EXPECT_EQ(Popup(1).at(0), "item 48000 New");
}

// A scripted change, as a desktop that watches by other means tells it.
TEST_F(WatchTest, AChangeTheDesktopTellsOfIsRead) {
    StoreSettings(60, WriteMenu("menu.dat", "ITEM Old\r\n\r\n"));
    ChangeAndLook([this] { m_desktop.FileChanged(MenuPath("menu.dat")); });
    ExitWhenIdle();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(ReadsOfChange(), 1);
}

// When Options names another file, that one is watched, and the old one no more.
TEST_F(WatchTest, TheWatchFollowsThePathSetInOptions) {
    const std::string a = WriteMenu("menu.dat", "ITEM A\r\n\r\n");
    const std::string b = WriteMenu("b.dat", "ITEM B\r\n\r\n");
    StoreSettings(60, a);
    m_desktop.WhenIdle([this] { RightClick(); });
    m_desktop.ChoosePopupEntry("Options...");
    m_desktop.ScriptDialog({KDialogStep::Replace(IDC_FILE_PATH, b), KDialogStep::Enter()});
    int nBefore = 0;
    ChangeAndLook([&] {
        nBefore = Reloads("b.dat");
        Write(a, "ITEM A2\r\n\r\n");
        SaveByRename(b, "ITEM B2\r\n\r\n");
    });
    ExitWhenIdle();
    EXPECT_EQ(Run(), 0);

    EXPECT_EQ(ReadsOfChange(), 0); // menu.dat
    EXPECT_EQ(Reloads("b.dat") - nBefore, 1);
    EXPECT_EQ(Popup(1).at(0), "item 48000 B2");
}

// Where the file cannot be watched the timer alone brings the edit, without
// a word: the system's watch limit reached, or the folder not there yet (its
// watch starts with the first tick that finds it).
TEST_F(WatchTest, AFileThatCannotBeWatchedIsReadOnTheTimerAlone) {
    m_desktop.SetFileWatchAvailable(false);
    StoreSettings(60, WriteMenu("menu.dat", "ITEM Old\r\n\r\n"));
    ChangeAndLook([this] { WriteMenu("menu.dat", "ITEM New\r\n\r\n"); });
    m_desktop.WhenIdle([this] { m_desktop.AdvanceClock(kHour); });
    LookAtPopupWhenIdle();
    ExitWhenIdle();
    EXPECT_EQ(Run(), 0);

    EXPECT_EQ(ReadsOfChange(), 0);
    EXPECT_TRUE(m_desktop.MessageBoxes().empty());
    EXPECT_EQ(Popup(0).at(0), "item 48000 Old");
    EXPECT_EQ(Popup(1).at(0), "item 48000 New");
}

// A file reached through a symbolic link (as dotfile managers keep them) is
// watched where the link leads too, and the watch follows the link when it
// is pointed elsewhere.
TEST_F(WatchTest, AFileBehindASymbolicLinkIsWatchedWhereTheLinkLeads) {
    const std::string dotfiles = m_root + "/dotfiles";
    std::filesystem::create_directory(dotfiles);
    Write(dotfiles + "/one.dat", "ITEM One\r\n\r\n");
    Write(dotfiles + "/two.dat", "ITEM Two\r\n\r\n");
    const std::string link = MenuPath("menu.dat");
    std::filesystem::create_symlink(dotfiles + "/one.dat", link);
    StoreSettings(60, link);
    const std::vector<std::function<void()>> changes = {
        [&] { Write(dotfiles + "/one.dat", "ITEM One edited\r\n\r\n"); },
        [&] {
            std::filesystem::create_symlink(dotfiles + "/two.dat", link + ".new");
            std::filesystem::rename(link + ".new", link);
        },
        [&] { SaveByRename(dotfiles + "/two.dat", "ITEM Two edited\r\n\r\n"); },
    };
    for (const auto& change : changes) {
        m_desktop.WhenIdle(change);
        m_desktop.WhenIdle([this] { m_desktop.AdvanceClock(kSecond); });
        LookAtPopupWhenIdle();
    }
    ExitWhenIdle();
    EXPECT_EQ(Run(), 0);

    ASSERT_EQ(m_desktop.Popups().size(), 4u);
    EXPECT_EQ(Popup(0).at(0), "item 48000 One edited");
    EXPECT_EQ(Popup(1).at(0), "item 48000 Two");
    EXPECT_EQ(Popup(2).at(0), "item 48000 Two edited");
}

// A folder that is not there (yet, or any more) cannot be watched: its file
// is read on the timer, and watched again from the first tick that finds it.
TEST_F(WatchTest, AFolderIsWatchedFromTheFirstTickThatFindsIt) {
    const std::string folder = m_menuDir + "/later";
    const std::string path = folder + "/menu.dat";
    StoreSettings(60, path);
    struct Step {
        std::function<void()> change;
        KTime wait;
        const char* firstLine; // nullptr: the fixed entries alone
    };
    const auto make = [&](const char* text) {
        return [&, text] {
            std::filesystem::create_directory(folder);
            Write(path, text);
        };
    };
    const std::vector<Step> steps = {
        {make("ITEM First\r\n\r\n"), kSecond, nullptr},
        {[] {}, kHour, "item 48000 First"},
        {make("ITEM Second\r\n\r\n"), kSecond, "item 48000 Second"},
        {[&] { std::filesystem::remove_all(folder); }, kSecond, nullptr},
        {make("ITEM Third\r\n\r\n"), kSecond, nullptr},
        {[] {}, kHour, "item 48000 Third"},
        {make("ITEM Fourth\r\n\r\n"), kSecond, "item 48000 Fourth"},
    };
    for (const Step& step : steps) {
        m_desktop.WhenIdle(step.change);
        m_desktop.WhenIdle([this, wait = step.wait] { m_desktop.AdvanceClock(wait); });
        LookAtPopupWhenIdle();
    }
    ExitWhenIdle();
    EXPECT_EQ(Run(), 0);

    EXPECT_TRUE(m_desktop.MessageBoxes().empty());
    ASSERT_EQ(m_desktop.Popups().size(), steps.size() + 1);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].firstLine) {
            EXPECT_EQ(Popup(i).at(0), steps[i].firstLine) << "step " << i;
        } else {
            EXPECT_EQ(Popup(i), FixedEntries()) << "step " << i;
        }
    }
}

// Whatever the path goes through for a while, each state read by the
// program (a second apart), the next file there is read within a second.
struct PassCase {
    const char* name;
    std::vector<void (*)(const std::string& root, const std::string& path)> steps;
};

void PrintTo(const PassCase& c, std::ostream* os) {
    *os << c.name;
}

class WatchPassTest : public WatchTest, public ::testing::WithParamInterface<PassCase> {};

TEST_P(WatchPassTest, TheNextFileThereIsReadWithinASecond) {
    const std::string path = MenuPath("menu.dat");
    StoreSettings(60, WriteMenu("menu.dat", "ITEM Old\r\n\r\n"));
    for (const auto& step : GetParam().steps) {
        m_desktop.WhenIdle([this, step, path] { step(m_root, path); });
        m_desktop.WhenIdle([this] { m_desktop.AdvanceClock(kSecond); });
    }
    m_desktop.WhenIdle([path] { Write(path, "ITEM New\r\n\r\n"); });
    m_desktop.WhenIdle([this] { m_desktop.AdvanceClock(kSecond); });
    LookAtPopupWhenIdle();
    ExitWhenIdle();
    EXPECT_EQ(Run(), 0);

    ASSERT_EQ(m_desktop.Popups().size(), 2u);
    EXPECT_EQ(Popup(0).at(0), "item 48000 New");
    EXPECT_TRUE(m_desktop.MessageBoxes().empty());
}

namespace fs = std::filesystem;

void FolderInItsPlace(const std::string&, const std::string& p) {
    fs::remove(p);
    fs::create_directory(p);
}
void LinkToAFolderInItsPlace(const std::string& root, const std::string& p) {
    fs::remove(p);
    fs::create_directory(root + "/elsewhere");
    fs::create_symlink(root + "/elsewhere", p);
}
void FolderGoes(const std::string&, const std::string& p) {
    fs::remove(p);
}
void LinkedFolderGoes(const std::string& root, const std::string&) {
    fs::remove(root + "/elsewhere");
}

INSTANTIATE_TEST_SUITE_P(Passes, WatchPassTest,
                         ::testing::Values(PassCase{"AFolder", {FolderInItsPlace, FolderGoes}},
                                           // the file then comes where the link leads
                                           PassCase{"ALinkToAFolderThatGoes",
                                                    {LinkToAFolderInItsPlace, LinkedFolderGoes}},
                                           PassCase{"AFolderALinkAndNothing",
                                                    {FolderInItsPlace, LinkToAFolderInItsPlace,
                                                     LinkedFolderGoes, FolderGoes}}),
                         [](const ::testing::TestParamInfo<PassCase>& row) {
                             return row.param.name;
                         });

// menu.dat -> links/mid -> dotfiles/one.dat, and mid pointed at two.dat: the
// next popup has two.dat, and an edit of two.dat is read within a second.
TEST_F(WatchTest, ALinkInTheMiddleOfAChainIsWatched) {
    const std::string dotfiles = m_root + "/dotfiles";
    const std::string links = m_root + "/links";
    std::filesystem::create_directory(dotfiles);
    std::filesystem::create_directory(links);
    Write(dotfiles + "/one.dat", "ITEM One\r\n\r\n");
    Write(dotfiles + "/two.dat", "ITEM Two\r\n\r\n");
    std::filesystem::create_symlink("../dotfiles/one.dat", links + "/mid");
    std::filesystem::create_symlink(links + "/mid", MenuPath("menu.dat"));
    StoreSettings(60, MenuPath("menu.dat"));
    const std::vector<std::function<void()>> changes = {
        [&] { Repoint(links + "/mid", "../dotfiles/two.dat"); },
        [&] { SaveByRename(dotfiles + "/two.dat", "ITEM Two edited\r\n\r\n"); },
    };
    for (const auto& change : changes) {
        m_desktop.WhenIdle(change);
        m_desktop.WhenIdle([this] { m_desktop.AdvanceClock(kSecond); });
        LookAtPopupWhenIdle();
    }
    ExitWhenIdle();
    EXPECT_EQ(Run(), 0);

    ASSERT_EQ(m_desktop.Popups().size(), 3u);
    EXPECT_EQ(Popup(0).at(0), "item 48000 Two");
    EXPECT_EQ(Popup(1).at(0), "item 48000 Two edited");
}

// The system had no inotify instance to give when it was first asked; once
// it has, the first registration makes one, and an edit is read within a
// second again, without waiting for a tick.
TEST_F(WatchTest, AnInstanceShortAtTheLoopsStartIsMadeAtTheFirstRegistration) {
    StoreSettings(60, WriteMenu("menu.dat", "ITEM Old\r\n\r\n"));
    KTestingForgetFileWatch();
    {
        KDescriptorShortage shortage;
        ASSERT_TRUE(shortage.Holds());
        EXPECT_LT(KFileChangeFd(), 0); // as the desktop's loop asks when it starts
    }
    ChangeAndLook([this] { WriteMenu("menu.dat", "ITEM New\r\n\r\n"); });
    ExitWhenIdle();
    EXPECT_EQ(Run(), 0);

    EXPECT_EQ(ReadsOfChange(), 1);
    EXPECT_EQ(Popup(0).at(0), "item 48000 New");
}

// Short at a tick, and back before the next: that tick watches the file
// again, and from then on edits are read within a second.
TEST_F(WatchTest, AnInstanceShortAtATickIsMadeAtTheNextTick) {
    StoreSettings(60, WriteMenu("menu.dat", "ITEM Old\r\n\r\n"));
    std::optional<KDescriptorShortage> shortage;
    m_desktop.WhenIdle([&] {
        KTestingForgetFileWatch();
        shortage.emplace();
        ASSERT_TRUE(shortage->Holds());
        m_desktop.AdvanceClock(kHour);
    });
    m_desktop.WhenIdle([&] {
        shortage.reset();
        m_desktop.AdvanceClock(kHour);
    });
    ChangeAndLook([this] { WriteMenu("menu.dat", "ITEM New\r\n\r\n"); });
    ExitWhenIdle();
    EXPECT_EQ(Run(), 0);

    EXPECT_EQ(ReadsOfChange(), 1);
    EXPECT_EQ(Popup(0).at(0), "item 48000 New");
}

} // namespace
