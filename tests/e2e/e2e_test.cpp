// The real program on a private virtual X display, docked in a real
// notification-area host and driven by real input (xdotool). What it shows
// is read back as a screen reader reads it, through the accessibility bus.
// Each step waits for what it should bring about, within a bound, and a
// click that brought nothing about is tried once more.
#include "window_hints.h"
#include "x_session.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace {

// The popup of kSmallDefinition, as the tree names its entries.
constexpr const char* kPopup = "Greeting\t-\tTools{\tColours\t}\t-\tAbout...\tOptions...\t-\tExit";
constexpr const char* kAbout = "About Kestro - Quorvane";
constexpr const char* kMinutesLabel = "Check for modifications every";
constexpr const char* kFileLabel = "File to check";

// A balloon by the docked icon: a window that holds the file's name.
bool IsBalloon(const AccessibleWindow& window) {
    return window.front().role != "popup-menu" && FindIn(window, "label", "menu.dat");
}

class EndToEndTest : public testing::Test {
protected:
    // The reload period the program is started with, in minutes.
    virtual unsigned Period() const { return 5; }

    void SetUp() override {
        const std::string display = m_session.StartDisplay();
        if (!m_session.Display().empty() && !display.empty()) {
            FAIL() << "the virtual display " << m_session.Display()
                   << " started, its notification-area host or its accessibility bus did not: "
                   << display;
        }
        if (!display.empty()) {
            GTEST_SKIP() << "no X server can be started here (" << display
                         << "); scripts/bootstrap installs Xvfb, trayer and xdotool";
        }
        ASSERT_EQ(m_session.StartProgram(kSmallDefinition, Period()), "");
        const auto icon = m_session.WaitForIcon();
        ASSERT_TRUE(icon) << "the icon did not dock; the program said:\n" << m_session.ProgramLog();
        m_icon = *icon;
        ASSERT_TRUE(m_session.WaitForProgramInTree()) << "the program is not in the tree";
    }

    // Does `act`, then waits for a window with `role` to show, in the tree
    // and on the screen. When none came, it is tried once more, unless a
    // window of the program shows by then (the first came late).
    AccessibleWindow ActAndWait(const std::string& act, const std::string& role) {
        const std::size_t seen = m_session.Shown().size();
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (attempt > 0 && !m_session.OtherWindows().empty()) {
                break;
            }
            EXPECT_TRUE(m_session.Xdotool(act)) << act;
            if (const auto window = m_session.WaitForShown(role, seen)) {
                // Shown on screen too, not only in the tree: keys go to it then.
                EXPECT_TRUE(WaitUntil([&] { return !m_session.OtherWindows().empty(); }))
                    << role << " in the tree but no window of it shows";
                EXPECT_TRUE(m_session.WaitForActive(role)) << role << " never had the keyboard";
                return *window;
            }
        }
        if (const auto late = m_session.WaitForShown(role, seen, 0ms)) {
            return *late;
        }
        ADD_FAILURE() << "no " << role << " showed after " << act << "; the program said:\n"
                      << m_session.ProgramLog();
        return {{}};
    }

    AccessibleWindow RightClick() {
        return ActAndWait("mousemove --window " + m_icon + " 11 15 click 3", "popup-menu");
    }

    // Opens the popup and chooses Options; the dialog as it showed.
    AccessibleWindow OpenOptions() {
        RightClick();
        const std::size_t seen = m_session.Shown().size();
        Keys("Up Up Return"); // Options, above the separator before Exit
        const auto options = m_session.WaitForShown("dialog", seen, 5s, "Options");
        if (!options) {
            ADD_FAILURE() << "Options did not show; the program said:\n" << m_session.ProgramLog();
            return {{}};
        }
        EXPECT_TRUE(m_session.WaitForActive("dialog")) << "Options never had the keyboard";
        return *options;
    }

    // Keys to whatever has the keyboard (a popup grabs it, a dialog has focus).
    void Keys(const std::string& keys) { EXPECT_TRUE(m_session.Xdotool("key " + keys)) << keys; }

    // Nothing of the program shows, on the screen or in the tree.
    bool OnlyTheIconShows() {
        return WaitUntil([&] { return m_session.OtherWindows().empty(); }) &&
               m_session.WaitForNoWindow();
    }

    // The object named `name` with `role` in the window of `role` shown now
    // has the focus.
    bool FocusIsOn(const std::string& windowRole, const std::string& role,
                   const std::string& name) {
        return m_session
            .WaitForWindow([&](const AccessibleWindow& w) {
                const Accessible* a = FindIn(w, role, name);
                return w.front().role == windowRole && a && a->Has("focused");
            })
            .has_value();
    }

    XSession m_session;
    std::string m_icon;
};

// The tip is Qt's tooltip over the docked icon: a window of the program's
// that shows while the pointer rests there (Qt gives it no accessible of its
// own, so its text is read on the item's path, as its ToolTip property).
TEST_F(EndToEndTest, TheIconDocksAndShowsItsTipUnderThePointer) {
    EXPECT_EQ(m_session.DockedIcons().size(), 1u);
    EXPECT_TRUE(m_session.Xdotool("mousemove --window " + m_icon + " 10 14"));
    EXPECT_TRUE(m_session.Xdotool("mousemove --window " + m_icon + " 11 15"));
    EXPECT_TRUE(WaitUntil([&] { return !m_session.OtherWindows().empty(); }))
        << "no tip showed over the icon";
    EXPECT_TRUE(m_session.Xdotool("mousemove 5 5"));
}

TEST_F(EndToEndTest, ARightClickShowsThePopupWithTheFilesItemsAndTheProgramsOwn) {
    const AccessibleWindow popup = RightClick();
    EXPECT_EQ(MenuEntries(popup), kPopup) << Describe(popup);
    EXPECT_TRUE(popup.front().Has("showing")) << Describe(popup);
    EXPECT_TRUE(m_session.Screenshot(std::string(KESTRO_E2E_ARTEFACTS) + "/popup.png"));
    // The keyboard moves the focus over the entries, as a reader hears it.
    Keys("Down");
    EXPECT_TRUE(FocusIsOn("popup-menu", "menu-item", "Greeting"));
    Keys("Up");
    EXPECT_TRUE(FocusIsOn("popup-menu", "menu-item", "Exit"));
    Keys("Escape");
    EXPECT_TRUE(OnlyTheIconShows()) << "Escape left the popup open";
}

TEST_F(EndToEndTest, ChoosingAMessageBoxItemShowsItsCaptionTextAndButton) {
    RightClick();
    const std::size_t seen = m_session.Shown().size();
    Keys("Down Return");
    const auto box = m_session.WaitForShown("alert", seen);
    ASSERT_TRUE(box) << m_session.ProgramLog();
    EXPECT_EQ(box->front().name, "Kestro");
    EXPECT_TRUE(FindIn(*box, "label",
                       "Item selected\nItem Name: Greeting\nAssociated data: Have a nice day"))
        << Describe(*box);
    const Accessible* ok = FindIn(*box, "push-button", "OK");
    ASSERT_TRUE(ok) << Describe(*box);
    EXPECT_TRUE(ok->Has("focused") && ok->Has("is-default")) << Describe(*box);
    ASSERT_TRUE(m_session.WaitForActive("alert")) << "the box never had the keyboard";
    Keys("Return");
    EXPECT_TRUE(OnlyTheIconShows()) << "the box stayed";
}

// A box and a dialog, which the program's hidden frame owns, stand over no
// window (the window manager would be told of one that never shows), and
// say they are Kestro's: the program's class and its icon.
TEST_F(EndToEndTest, ABoxAndADialogStandOverNoWindowAndSayTheyAreKestros) {
    struct Row {
        const char* what;
        std::function<void()> open;
        const char* close;
    };
    const Row rows[] = {
        {"an item's box",
         [&] {
             RightClick();
             const std::size_t seen = m_session.Shown().size();
             Keys("Down Return");
             EXPECT_TRUE(m_session.WaitForShown("alert", seen)) << m_session.ProgramLog();
         },
         "Return"},
        {"Options", [&] { OpenOptions(); }, "Escape"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.open();
        std::vector<std::string> windows;
        ASSERT_TRUE(WaitUntil([&] { return (windows = m_session.OtherWindows()).size() == 1; }))
            << windows.size() << " windows";
        EXPECT_EQ(NotAKestroDialog(m_session, windows.front()), "");
        ASSERT_TRUE(m_session.WaitForActive());
        Keys(row.close);
        EXPECT_TRUE(OnlyTheIconShows()) << row.what << " stayed";
    }
}

TEST_F(EndToEndTest, ExitRemovesTheIconAndTheProgramEndsWithNothingLeft) {
    RightClick();
    Keys("Up Return"); // the last entry is Exit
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
    EXPECT_EQ(m_session.StoreText(), storeBefore);
    EXPECT_EQ(MenuEntries(RightClick()), kPopup);
    Keys("Escape");
}

// At logout the session sends SIGTERM: the open Options dialog ends as
// cancelled, so what was typed into it is not written, the icon goes through
// the program's own end, and the status is that of an Exit.
TEST_F(EndToEndTest, SigtermWithOptionsOpenEndsAsExitDoesAndWritesNothing) {
    const std::string storeBefore = m_session.StoreText();
    OpenOptions();
    Keys("End 7"); // typed, never confirmed
    const pid_t program = m_session.ProgramId();
    ASSERT_GT(program, 0);

    ASSERT_EQ(::kill(program, SIGTERM), 0);
    const auto status = m_session.WaitForExit(10s);
    ASSERT_TRUE(status) << "the program did not end on SIGTERM";
    ASSERT_TRUE(WIFEXITED(*status)) << "status " << *status << "\n" << m_session.ProgramLog();
    EXPECT_EQ(WEXITSTATUS(*status), 0) << m_session.ProgramLog();
    EXPECT_EQ(m_session.StoreText(), storeBefore);
    EXPECT_TRUE(WaitUntil([&] { return !m_session.WaitForIcon(0ms); })) << "the icon stayed";
}

TEST_F(EndToEndTest, ADoubleClickOpensAboutWithItsTextsAndTheFocusOnOk) {
    const AccessibleWindow about = ActAndWait(
        "mousemove --window " + m_icon + " 11 15 click --repeat 2 --delay 80 1", "dialog");
    EXPECT_EQ(about.front().name, kAbout) << Describe(about);
    EXPECT_TRUE(FindIn(about, "label", "Quorvane - version 1.1")) << Describe(about);
    EXPECT_TRUE(FindIn(about, "label", "Copyright (C) 2026 Orlan Dornhaven\nAll rights reserved."))
        << Describe(about);
    EXPECT_TRUE(FocusIsOn("dialog", "push-button", "OK")) << Describe(about);
    Keys("Return");
    EXPECT_TRUE(OnlyTheIconShows()) << "About stayed";
}

// The Options dialog as a screen reader gives it: its edit boxes named by
// their labels and holding the stored values, its buttons by their texts,
// the focus where the person puts it; what is typed is what the store gets.
TEST_F(EndToEndTest, OptionsNamesItsControlsAndTheStoreHoldsWhatIsTypedIntoThem) {
    const AccessibleWindow options = OpenOptions();
    const Accessible* minutes = FindIn(options, "text", kMinutesLabel);
    const Accessible* file = FindIn(options, "text", kFileLabel);
    ASSERT_TRUE(minutes && file) << "edit boxes not named by their labels:\n" << Describe(options);
    EXPECT_EQ(minutes->text, "5");
    EXPECT_EQ(file->text, m_session.Root() + "/menu.dat");
    for (const char* button : {"OK", "Cancel", "Select File"}) {
        EXPECT_TRUE(FindIn(options, "push-button", button)) << button << "\n" << Describe(options);
    }
    EXPECT_TRUE(FindIn(options, "panel", "Notification")) << Describe(options);
    EXPECT_TRUE(FocusIsOn("dialog", "push-button", "OK")) << "the first control has no focus";

    // Clicks into the middle of a control, where the tree says it is.
    const auto clickInto = [&](const Accessible& control) {
        EXPECT_TRUE(m_session.Xdotool("mousemove " + std::to_string(control.x + control.width / 2) +
                                      " " + std::to_string(control.y + control.height / 2) +
                                      " click 1"));
        EXPECT_TRUE(FocusIsOn("dialog", "text", control.name)) << control.name;
    };
    const std::string path = m_session.Root() + "/other.dat";
    clickInto(*minutes);
    Keys("ctrl+a 3");
    clickInto(*file);
    Keys("ctrl+a");
    EXPECT_TRUE(m_session.Xdotool("type --delay 5 '" + path + "'"));
    EXPECT_TRUE(m_session.WaitForWindow([&](const AccessibleWindow& w) {
        const Accessible* typed = FindIn(w, "text", kFileLabel);
        const Accessible* period = FindIn(w, "text", kMinutesLabel);
        return typed && period && typed->text == path && period->text == "3";
    })) << "the boxes do not hold what was typed";
    Keys("Return");
    EXPECT_TRUE(WaitUntil([&] {
        const std::string store = m_session.StoreText();
        return store.find("\"ChkTime\"=dword:00000003") != std::string::npos &&
               store.find("\"ChkPath\"=sz:\"" + path + "\"") != std::string::npos;
    })) << m_session.StoreText();
    EXPECT_TRUE(OnlyTheIconShows()) << "Options stayed";
}

// A file saved while Options is open is read under the dialog (the watch's
// reload runs in the dialog's loop), and the next popup shows what it read.
TEST_F(EndToEndTest, AFileSavedWhileOptionsIsOpenIsReadUnderItAndReachesTheNextPopup) {
    OpenOptions();
    const std::size_t seen = m_session.Shown().size();
    ASSERT_TRUE(m_session.SaveDefinitionAndWaitForRead("ITEM Edited\nFUNCTION NONE\n"))
        << "no reload under the open dialog";
    // Read while the dialog was open: it is still the one that showed.
    ASSERT_TRUE(m_session.WaitForWindow([](const AccessibleWindow& w) {
        return w.front().name == "Options";
    })) << "Options closed";
    EXPECT_EQ(m_session.Shown().size(), seen) << "something else showed";
    Keys("Escape");
    ASSERT_TRUE(OnlyTheIconShows()) << "Options stayed";
    EXPECT_EQ(MenuEntries(RightClick()), "Edited\t-\tAbout...\tOptions...\t-\tExit");
    Keys("Escape");
}

// A broken file gives one balloon from the docked icon, naming the first
// finding's line; the same file read again gives none, an edit a new one.
TEST_F(EndToEndTest, ABrokenFileGivesOneBalloonNamingItsLine) {
    const auto balloons = [&] {
        std::vector<AccessibleWindow> shown = m_session.Shown();
        std::erase_if(shown, [](const AccessibleWindow& w) { return !IsBalloon(w); });
        return shown;
    };
    EXPECT_TRUE(balloons().empty()) << "a clean file gave a balloon";
    ASSERT_TRUE(
        m_session.SaveDefinitionAndWaitForRead("ITEM Greeting\nFUNCTION NONE\nHello\nEND_BRANCH\n"))
        << "the file was not read again";
    ASSERT_TRUE(WaitUntil([&] { return balloons().size() == 1; })) << m_session.ProgramLog();
    const AccessibleWindow first = balloons().front();
    EXPECT_TRUE(FindIn(first, "label",
                       "Line 3: this line holds no keyword and is passed over; start a note "
                       "with '//'\nand 1 more"))
        << Describe(first);
    EXPECT_TRUE(WaitUntil([&] { return !m_session.OtherWindows().empty(); }))
        << "the balloon is in the tree but does not show";
    EXPECT_TRUE(m_session.Screenshot(std::string(KESTRO_E2E_ARTEFACTS) + "/balloon.png"));
    EXPECT_NE(m_session.ProgramLog().find("menu.dat:3: warning: "), std::string::npos)
        << m_session.ProgramLog();

    // Read again unchanged, then edited: the reads come in order, so the
    // balloon of the edit is the second of all.
    ASSERT_TRUE(m_session.SaveDefinitionAndWaitForRead(
        "ITEM Greeting\nFUNCTION NONE\nHello\nEND_BRANCH\n"));
    ASSERT_TRUE(
        m_session.SaveDefinitionAndWaitForRead("ITEM Greeting\nFUNCTION NONE\nEND_BRANCH\n"));
    ASSERT_TRUE(WaitUntil([&] { return balloons().size() >= 2; })) << m_session.ProgramLog();
    const std::vector<AccessibleWindow> both = balloons();
    ASSERT_EQ(both.size(), 2u) << Describe(both.back());
    EXPECT_TRUE(std::any_of(both[1].begin(), both[1].end(), [](const Accessible& a) {
        return a.name.find("Line 3: this END_BRANCH") != std::string::npos;
    })) << Describe(both[1]);
}

// With an hour's period, the file is watched: saved by rename, as editors
// save it, it is read within a second, under the popup that is open, and
// the next popup has it.
class WatchedFileTest : public EndToEndTest {
protected:
    unsigned Period() const override { return 60; }
};

TEST_F(WatchedFileTest, AFileSavedByRenameReachesTheNextPopupWithinASecond) {
    const AccessibleWindow before = RightClick();
    EXPECT_EQ(MenuEntries(before), kPopup);
    EXPECT_TRUE(m_session.SaveDefinitionAndWaitForRead("ITEM Saved\nFUNCTION NONE\n", 1s))
        << "not read within a second of the save";
    ASSERT_TRUE(m_session.WaitForWindow([](const AccessibleWindow& w) {
        return w.front().role == "popup-menu";
    })) << "the open popup closed";
    Keys("Escape");
    ASSERT_TRUE(OnlyTheIconShows());
    EXPECT_EQ(MenuEntries(RightClick()), "Saved\t-\tAbout...\tOptions...\t-\tExit");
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
    EXPECT_EQ(MenuEntries(RightClick()), kPopup); // and it answers there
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
    ASSERT_TRUE(session.WaitForProgramInTree()) << "the program is not in the tree";
    const ShellResult tip = session.CallItem(
        *item, "--method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem ToolTip");
    EXPECT_NE(tip.out.find("'Kestro'"), std::string::npos) << tip.out;

    const auto call = [&](const std::string& method, const std::string& role) {
        const std::size_t seen = session.Shown().size();
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (attempt > 0 && !session.OtherWindows().empty()) {
                break; // the first came late
            }
            session.CallItem(*item, "--method org.kde.StatusNotifierItem." + method + " 10 10");
            if (const auto window = session.WaitForShown(role, seen)) {
                return *window;
            }
        }
        return session.WaitForShown(role, seen, 0ms).value_or(AccessibleWindow{{}});
    };
    const AccessibleWindow popup = call("ContextMenu", "popup-menu");
    EXPECT_EQ(MenuEntries(popup), kPopup) << session.ProgramLog();
    EXPECT_TRUE(session.WaitForActive("popup-menu"));
    EXPECT_TRUE(session.Xdotool("key Escape"));
    ASSERT_TRUE(WaitUntil([&] { return session.OtherWindows().empty(); }));
    const AccessibleWindow about = call("Activate", "dialog");
    EXPECT_EQ(about.front().name, kAbout);
    EXPECT_TRUE(session.WaitForActive("dialog"));
    EXPECT_TRUE(session.Xdotool("key Return"));
}
#endif

} // namespace
