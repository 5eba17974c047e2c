// The real program on a private virtual X display, docked in a real
// notification-area host and driven by real input (xdotool). What it shows
// is read back through the Qt desktop's test report (KESTRO_TEST_REPORT).
// Each step waits for what it should bring about, within a bound, and a
// click that brought nothing about is tried once more.
#include "x_session.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include "res/resource.h"

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

namespace {

class EndToEndTest : public testing::Test {
protected:
    // The reload period the program is started with, in minutes.
    virtual unsigned Period() const { return 5; }

    void SetUp() override {
        const std::string display = m_session.StartDisplay();
        if (!m_session.Display().empty() && !display.empty()) {
            FAIL() << "the virtual display " << m_session.Display()
                   << " started, its notification-area host did not: " << display;
        }
        if (!display.empty()) {
            GTEST_SKIP() << "no X server can be started here (" << display
                         << "); scripts/bootstrap installs Xvfb, trayer and xdotool";
        }
        ASSERT_EQ(m_session.StartProgram(kSmallDefinition, Period()), "");
        const auto icon = m_session.WaitForIcon();
        ASSERT_TRUE(icon) << "the icon did not dock; the program said:\n" << m_session.ProgramLog();
        m_icon = *icon;
    }

    // Does `act`, then waits for a report line starting with `prefix`;
    // tries once more when none came (a click can be lost).
    std::string ActAndWait(const std::string& act, const std::string& prefix) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            const std::size_t seen = m_session.Report().size();
            EXPECT_TRUE(m_session.Xdotool(act)) << act;
            if (const auto line = m_session.WaitForReport(prefix, seen)) {
                // Shown on screen too, not only asked for: keys go to it then.
                EXPECT_TRUE(WaitUntil([&] { return !m_session.OtherWindows().empty(); }))
                    << prefix << " reported but no window of it shows";
                return *line;
            }
        }
        ADD_FAILURE() << "nothing reported as " << prefix << " after " << act
                      << "; the program said:\n"
                      << m_session.ProgramLog();
        return {};
    }

    std::string RightClick() {
        return ActAndWait("mousemove --window " + m_icon + " 11 15 click 3", "popup\t");
    }

    // Keys to whatever has the keyboard (a popup grabs it, a dialog has focus).
    void Keys(const std::string& keys) { EXPECT_TRUE(m_session.Xdotool("key " + keys)) << keys; }

    bool OnlyTheIconShows() {
        return WaitUntil([&] { return m_session.OtherWindows().empty(); });
    }

    XSession m_session;
    std::string m_icon;
};

TEST_F(EndToEndTest, TheIconDocksWithItsTip) {
    const auto icon = m_session.WaitForReport("icon\t", 0);
    ASSERT_TRUE(icon);
    EXPECT_EQ(*icon, "icon\tKestro");
}

TEST_F(EndToEndTest, ARightClickShowsThePopupWithTheFilesItemsAndTheProgramsOwn) {
    const std::string popup = RightClick();
    EXPECT_EQ(popup,
              "popup\tGreeting\t-\tTools{\tColours\t}\t-\t*&About...\t&Options...\t-\t&Exit");
    EXPECT_TRUE(m_session.Screenshot(std::string(KESTRO_E2E_ARTEFACTS) + "/popup.png"));
    Keys("Escape");
    EXPECT_TRUE(OnlyTheIconShows()) << "Escape left the popup open";
}

TEST_F(EndToEndTest, ChoosingAMessageBoxItemShowsItsText) {
    RightClick();
    const std::size_t seen = m_session.Report().size();
    Keys("Down Return");
    const auto box = m_session.WaitForReport("box\t", seen);
    ASSERT_TRUE(box) << m_session.ProgramLog();
    EXPECT_EQ(*box, "box\tKestro\tItem selected\\nItem Name: Greeting\\nAssociated data: Have a "
                    "nice day");
    Keys("Return");
    EXPECT_TRUE(OnlyTheIconShows()) << "the box stayed";
}

TEST_F(EndToEndTest, ExitRemovesTheIconAndTheProgramEndsWithNothingLeft) {
    RightClick();
    const std::size_t seen = m_session.Report().size();
    Keys("Up Return"); // the last entry is Exit
    EXPECT_TRUE(m_session.WaitForReport("icon-removed", seen));
    const auto status = m_session.WaitForExit(10s);
    ASSERT_TRUE(status) << "the program did not end after Exit";
    ASSERT_TRUE(WIFEXITED(*status)) << "status " << *status << "\n" << m_session.ProgramLog();
    EXPECT_EQ(WEXITSTATUS(*status), 0) << m_session.ProgramLog();
    EXPECT_TRUE(m_session.NothingLeftOfTheProgram());
    // Nor anything it started that left its group (with no session bus,
    // a bus it had the message-bus library start would).
    EXPECT_EQ(m_session.StartedByTheProgram(), std::vector<std::string>());
    EXPECT_TRUE(WaitUntil([&] { return !m_session.WaitForIcon(0ms); })) << "the icon stayed";
}

// Started again in the same session, Kestro says which copy runs and ends
// with 0; the tray keeps one icon, the store is as it was, and the running
// copy goes on answering.
TEST_F(EndToEndTest, ASecondCopyEndsWithZeroAndTheTrayHoldsOneIcon) {
    const std::string storeBefore = m_session.StoreText();
    const std::size_t seen = m_session.Report().size();

    // Bounded, for a copy that would stay; the tray is watched meanwhile.
    auto running = std::async(std::launch::async, [&] {
        return m_session.SessionShell(std::string("timeout -s KILL 20 '") + KESTRO_EXE +
                                      "' 2>&1; echo \"status $?\"");
    });
    bool twoIcons = false;
    while (running.wait_for(50ms) != std::future_status::ready) {
        twoIcons = twoIcons || m_session.DockedIcons().size() > 1;
    }
    const ShellResult second = running.get();

    EXPECT_EQ(second.out, "kestro: Kestro is already running (process " +
                              std::to_string(m_session.ProgramId()) + ")\nstatus 0\n");
    // A second icon would have docked while it ran, or within this time.
    EXPECT_FALSE(twoIcons);
    EXPECT_FALSE(WaitUntil([&] { return m_session.DockedIcons().size() > 1; }, 2s));
    EXPECT_EQ(m_session.DockedIcons().size(), 1u);
    EXPECT_FALSE(m_session.WaitForReport("icon", seen, 0ms)) << "the second copy showed an icon";
    EXPECT_EQ(m_session.StoreText(), storeBefore);
    EXPECT_EQ(RightClick().substr(0, 6), "popup\t");
}

// At logout the session sends SIGTERM: the open Options dialog ends as
// cancelled, so what was typed into it is not written, the icon goes through
// the program's own end, and the status is that of an Exit.
TEST_F(EndToEndTest, SigtermWithOptionsOpenEndsAsExitDoesAndWritesNothing) {
    const std::string storeBefore = m_session.StoreText();
    RightClick();
    std::size_t seen = m_session.Report().size();
    Keys("Up Up Return"); // Options
    ASSERT_TRUE(m_session.WaitForReport("dialog\tOptions\t", seen)) << m_session.ProgramLog();
    Keys("End 7"); // typed, never confirmed
    const pid_t program = m_session.ProgramId();
    ASSERT_GT(program, 0);

    seen = m_session.Report().size();
    ASSERT_EQ(::kill(program, SIGTERM), 0);
    EXPECT_TRUE(m_session.WaitForReport("icon-removed", seen)) << m_session.ProgramLog();
    const auto status = m_session.WaitForExit(10s);
    ASSERT_TRUE(status) << "the program did not end on SIGTERM";
    ASSERT_TRUE(WIFEXITED(*status)) << "status " << *status << "\n" << m_session.ProgramLog();
    EXPECT_EQ(WEXITSTATUS(*status), 0) << m_session.ProgramLog();
    EXPECT_EQ(m_session.StoreText(), storeBefore);
    EXPECT_TRUE(WaitUntil([&] { return !m_session.WaitForIcon(0ms); })) << "the icon stayed";
}

TEST_F(EndToEndTest, ADoubleClickOpensAbout) {
    const std::string about = ActAndWait(
        "mousemove --window " + m_icon + " 11 15 click --repeat 2 --delay 80 1", "dialog\t");
    EXPECT_TRUE(about.starts_with("dialog\tAbout Kestro - Quorvane\t")) << about;
    Keys("Return");
    EXPECT_TRUE(OnlyTheIconShows()) << "About stayed";
}

TEST_F(EndToEndTest, OptionsChangesThePeriodAndThePathAndTheStoreHoldsThem) {
    RightClick();
    const std::size_t seen = m_session.Report().size();
    Keys("Up Up Return"); // Options, above the separator before Exit
    const auto options = m_session.WaitForReport("dialog\tOptions\t", seen);
    ASSERT_TRUE(options) << m_session.ProgramLog();
    const std::string dialog = Shell("xdotool search --onlyvisible --name '^Options$'").out;
    ASSERT_FALSE(dialog.empty());
    const std::string window = dialog.substr(0, dialog.find('\n'));
    // Clicks into the middle of a control, where the report says it sits in
    // the dialog's window.
    const auto clickInto = [&](int id) {
        const std::string tag = "\t" + std::to_string(id) + "@";
        const auto at = options->find(tag);
        ASSERT_NE(at, std::string::npos) << *options;
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_EQ(std::sscanf(options->c_str() + at + tag.size(), "%d,%d,%d,%d", &x, &y, &w, &h),
                  4);
        EXPECT_TRUE(m_session.Xdotool("mousemove --window " + window + " " +
                                      std::to_string(x + w / 2) + " " + std::to_string(y + h / 2) +
                                      " click 1"));
    };
    const std::string path = m_session.Root() + "/other.dat";
    clickInto(IDC_MINUTES);
    Keys("ctrl+a 3");
    clickInto(IDC_FILE_PATH);
    Keys("ctrl+a");
    EXPECT_TRUE(m_session.Xdotool("type --delay 5 '" + path + "'"));
    Keys("Return");
    EXPECT_TRUE(WaitUntil([&] {
        const std::string store = m_session.StoreText();
        return store.find("\"ChkTime\"=dword:00000003") != std::string::npos &&
               store.find("\"ChkPath\"=sz:\"" + path + "\"") != std::string::npos;
    })) << m_session.StoreText();
    EXPECT_TRUE(OnlyTheIconShows()) << "Options stayed";
}

TEST_F(EndToEndTest, AFileEditedWhileOptionsIsOpenReachesTheNextPopupAfterATick) {
    RightClick();
    const std::size_t seen = m_session.Report().size();
    Keys("Up Up Return"); // Options
    ASSERT_TRUE(m_session.WaitForReport("dialog\tOptions\t", seen)) << m_session.ProgramLog();
    m_session.WriteDefinition("ITEM Edited\nFUNCTION NONE\n");
    // One tick of the clock hook is one reload period; the timer reloads
    // under the open dialog. The next popup shows what it read.
    ASSERT_TRUE(m_session.AdvanceClockAndWaitForRead()) << "no reload under the open dialog";
    ASSERT_FALSE(m_session.OtherWindows().empty());
    Keys("Escape");
    ASSERT_TRUE(OnlyTheIconShows()) << "Options stayed";
    const std::string popup = RightClick();
    EXPECT_TRUE(popup.starts_with("popup\tEdited\t-\t*&About...")) << popup;
    Keys("Escape");
}

// A broken file gives one balloon from the docked icon, naming the first
// finding's line; the same file read again gives none, an edit a new one.
TEST_F(EndToEndTest, ABrokenFileGivesOneBalloonNamingItsLine) {
    const auto balloons = [&] {
        std::vector<std::string> lines;
        for (const std::string& line : m_session.Report()) {
            if (line.rfind("balloon\t", 0) == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    };
    EXPECT_TRUE(balloons().empty()) << "a clean file gave a balloon";
    m_session.WriteDefinition("ITEM Greeting\nFUNCTION NONE\nHello\nEND_BRANCH\n");
    std::size_t seen = m_session.Report().size();
    ASSERT_TRUE(m_session.AdvanceClock());
    const auto first = m_session.WaitForReport("balloon\t", seen);
    ASSERT_TRUE(first) << m_session.ProgramLog();
    EXPECT_EQ(*first, "balloon\tmenu.dat\tLine 3: this line holds no keyword and is passed "
                      "over; start a note with '//'\\nand 1 more");
    EXPECT_TRUE(WaitUntil([&] { return !m_session.OtherWindows().empty(); }))
        << "the balloon was asked for but does not show";
    EXPECT_TRUE(m_session.Screenshot(std::string(KESTRO_E2E_ARTEFACTS) + "/balloon.png"));
    EXPECT_NE(m_session.ProgramLog().find("menu.dat:3: warning: "), std::string::npos)
        << m_session.ProgramLog();

    // Read again unchanged, then edited: the ticks come in order, so the
    // balloon of the edit is the second of all.
    ASSERT_TRUE(m_session.AdvanceClock());
    m_session.WriteDefinition("ITEM Greeting\nFUNCTION NONE\nEND_BRANCH\n");
    seen = m_session.Report().size();
    ASSERT_TRUE(m_session.AdvanceClock());
    const auto second = m_session.WaitForReport("balloon\t", seen);
    ASSERT_TRUE(second) << m_session.ProgramLog();
    EXPECT_NE(second->find("Line 3: this END_BRANCH"), std::string::npos) << *second;
    EXPECT_EQ(balloons().size(), 2u);
}

// With an hour's period, the file is watched: saved by rename, as editors
// save it, it is read within a second, under the popup that is open, and
// the next popup has it.
class WatchedFileTest : public EndToEndTest {
protected:
    unsigned Period() const override { return 60; }
};

TEST_F(WatchedFileTest, AFileSavedByRenameReachesTheNextPopupWithinASecond) {
    const std::string path = m_session.Root() + "/menu.dat";
    // The program's reads of the file: each ends in a close without writing.
    const int reads = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(reads, 0);
    ASSERT_GE(::inotify_add_watch(reads, m_session.Root().c_str(), IN_CLOSE_NOWRITE), 0);
    const auto readSeen = [&] {
        alignas(inotify_event) char buffer[4096];
        bool seen = false;
        for (ssize_t n; (n = ::read(reads, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                seen = seen || (e->len > 0 && std::string(e->name) == "menu.dat");
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return seen;
    };
    const std::string before = RightClick();
    readSeen(); // whatever came before the save

    std::ofstream(path + ".new") << "ITEM Saved\nFUNCTION NONE\n";
    std::filesystem::rename(path + ".new", path);
    EXPECT_TRUE(WaitUntil(readSeen, 1s)) << "not read within a second of the save";
    ::close(reads);
    ASSERT_FALSE(m_session.OtherWindows().empty()) << "the open popup closed";
    Keys("Escape");
    ASSERT_TRUE(OnlyTheIconShows());
    EXPECT_TRUE(before.starts_with("popup\tGreeting\t")) << before;
    const std::string after = RightClick();
    EXPECT_TRUE(after.starts_with("popup\tSaved\t-\t*&About...")) << after;
    Keys("Escape");
}

TEST_F(EndToEndTest, TheIconDocksAgainWhenTheHostComesBack) {
    m_session.KillHost();
    ASSERT_TRUE(WaitUntil([&] { return !m_session.WaitForIcon(0ms); }))
        << "the icon outlived its host";
    ASSERT_EQ(m_session.StartHost(), "");
    const auto icon = m_session.WaitForIcon();
    ASSERT_TRUE(icon) << "the icon did not dock again; the program said:\n"
                      << m_session.ProgramLog();
    m_icon = *icon;
    RightClick(); // and it answers there
    Keys("Escape");
    EXPECT_TRUE(OnlyTheIconShows());
}

#ifdef KESTRO_ITEM_WATCHER
// On a host that takes StatusNotifierItems (a watcher on the session bus) the
// icon registers as one; its ContextMenu opens the popup, and Activate (a
// left click there, which never comes double) opens About.
TEST(StatusNotifierItemTest, RegistersWithItsTipAndAnswersContextMenuAndActivate) {
    XSession session;
    const std::string display = session.StartDisplay();
    ASSERT_TRUE(display.empty() || session.Display().empty())
        << "the virtual display " << session.Display() << " started, but: " << display;
    if (!display.empty()) {
        GTEST_SKIP() << "no X server can be started here (" << display << ")";
    }
    ASSERT_EQ(session.StartItemWatcher(KESTRO_ITEM_WATCHER), "");
    ASSERT_EQ(session.StartProgram(kSmallDefinition, 5), "");
    const auto item = session.WaitForItem();
    ASSERT_TRUE(item) << "no item registered; the program said:\n" << session.ProgramLog();
    const ShellResult tip = session.CallItem(
        *item, "--method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem ToolTip");
    EXPECT_NE(tip.out.find("'Kestro'"), std::string::npos) << tip.out;

    const auto call = [&](const std::string& method, const std::string& prefix) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            const std::size_t seen = session.Report().size();
            session.CallItem(*item, "--method org.kde.StatusNotifierItem." + method + " 10 10");
            if (const auto line = session.WaitForReport(prefix, seen)) {
                return *line;
            }
        }
        return std::string();
    };
    const std::string popup = call("ContextMenu", "popup\t");
    EXPECT_TRUE(popup.starts_with("popup\tGreeting\t")) << popup << session.ProgramLog();
    EXPECT_TRUE(session.Xdotool("key Escape"));
    ASSERT_TRUE(WaitUntil([&] { return session.OtherWindows().empty(); }));
    const std::string about = call("Activate", "dialog\t");
    EXPECT_TRUE(about.starts_with("dialog\tAbout Kestro - Quorvane\t")) << about;
    EXPECT_TRUE(session.Xdotool("key Return"));
}
#endif

} // namespace
