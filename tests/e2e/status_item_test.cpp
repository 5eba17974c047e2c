// The program's icon as a StatusNotifierItem, against a watcher and a host
// of our own on a private session bus: the host's calls and what comes back,
// exactly (the layout of the menu, its revisions, the replies that wait for
// the popup, the events), the item registering again with a new watcher,
// waiting for a panel that comes after the program, and no bus of its own
// when there is none. The real hosts are tried elsewhere; this is the fast
// and exact half.
#include "menu/dynamic_menu.h"
#include "x_session.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>

namespace {

// Mnemonics ('&', a plain '_', "&&"), pictures (a ball for names that start
// with a letter, none for others), a separator and a submenu.
constexpr const char* kDefinition = "ITEM &Greeting\n"
                                    "COMMENT Have a nice day\n"
                                    "FUNCTION MESSAGE_BOX\n"
                                    "ITEM snake_case && co\n"
                                    "FUNCTION NONE\n"
                                    "SEPARATOR\n"
                                    "BEGIN_BRANCH\n"
                                    "BRANCH_NAME Tools\n"
                                    "ITEM Colours\n"
                                    "FUNCTION PICK_COLOR\n"
                                    "END_BRANCH\n";

// The popup of kDefinition as the host gets it, below its revision line.
constexpr const char* kLayout = "_Greeting\n"
                                "snake__case & co [icon 12x12]\n"
                                "-\n"
                                "Tools [submenu]\n"
                                "  Colours [icon 12x12]\n"
                                "-\n"
                                "_About...\n"
                                "_Options...\n"
                                "-\n"
                                "_Exit\n";

constexpr const char* kAbout = "About Kestro - Quorvane";

// The revision a "revision N" line gives, -1 when there is none.
long Revision(const std::string& line) {
    return line.starts_with("revision ") ? std::atol(line.c_str() + 9) : -1;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Everything after the first line that starts with `prefix`, up to the next
// line that is no entry (a step's own line), joined again.
std::string LayoutAfter(const std::vector<std::string>& lines, std::size_t at) {
    std::string layout;
    for (std::size_t i = at + 1; i < lines.size(); ++i) {
        if (lines[i].starts_with("revision ") || lines[i].starts_with("show ") ||
            lines[i].starts_with("clicked ") || lines[i].starts_with("updated") ||
            lines[i].starts_with("context ") || lines[i] == "quiet") {
            break;
        }
        layout += lines[i] + "\n";
    }
    return layout;
}

// A process named `name` that was started from the session at `root`: its
// environment has the session's configuration folder (the display's number
// may have served an earlier session).
bool StartedFrom(const std::string& root, const std::string& name) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename();
        if (!std::all_of(pid.begin(), pid.end(), ::isdigit)) {
            continue;
        }
        std::ifstream comm(entry.path() / "comm");
        std::string command;
        std::getline(comm, command);
        if (command != name) {
            continue;
        }
        std::ifstream environ(entry.path() / "environ", std::ios::binary);
        std::ostringstream text;
        text << environ.rdbuf();
        if (text.str().find("XDG_CONFIG_HOME=" + root + "/config" + '\0') != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every message on the session bus from its making to its end, as a bus
// monitor records them (dbus-monitor, in the pcap format: a file header,
// then each message after a record header that gives its length).
class BusRecord {
public:
    explicit BusRecord(std::string path) : m_path(std::move(path)) {
        m_pid =
            std::atoi(Shell("dbus-monitor --session --pcap >'" + m_path + "' </dev/null & echo $!")
                          .out.c_str());
        // It records once the bus has told it of its own name.
        WaitUntil([&] { return ReadAll(m_path).size() > kFileHeader; });
    }
    ~BusRecord() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
        }
    }
    BusRecord(const BusRecord&) = delete;
    BusRecord& operator=(const BusRecord&) = delete;

    struct Message {
        std::size_t bytes = 0;
        int type = 0; // 1 a call, 2 a reply, 3 an error, 4 a signal
    };
    // The largest message recorded so far.
    Message Largest() const {
        const std::string pcap = ReadAll(m_path);
        Message largest;
        for (std::size_t at = kFileHeader; at + kRecordHeader <= pcap.size();) {
            std::uint32_t kept = 0, length = 0;
            std::memcpy(&kept, pcap.data() + at + 8, 4);
            std::memcpy(&length, pcap.data() + at + 12, 4);
            if (length > largest.bytes && at + kRecordHeader + 1 < pcap.size()) {
                largest = {length, pcap[at + kRecordHeader + 1]};
            }
            at += kRecordHeader + kept;
        }
        return largest;
    }

private:
    static constexpr std::size_t kFileHeader = 24;
    static constexpr std::size_t kRecordHeader = 16;
    std::string m_path;
    pid_t m_pid = 0;
};

class StatusItemTest : public testing::Test {
protected:
    // A display with no tray on it, and a bus with a watcher: the icon can
    // only be an item.
    bool StartSession(bool watcher = true) {
        const std::string display = m_session.StartDisplay();
        if (!display.empty()) {
            if (!m_session.Display().empty()) {
                ADD_FAILURE() << "the virtual display " << m_session.Display()
                              << " started, but: " << display;
            } else {
                m_skip = "no X server can be started here (" + display + ")";
            }
            return false;
        }
        m_session.KillHost();
        if (watcher) {
            const std::string why = m_session.StartItemWatcher(KESTRO_ITEM_WATCHER);
            if (!why.empty()) {
                ADD_FAILURE() << why;
                return false;
            }
        }
        return true;
    }

    void SetUp() override {
        if (!StartSession()) {
            if (!m_skip.empty()) {
                GTEST_SKIP() << m_skip;
            }
            return;
        }
        ASSERT_EQ(m_session.StartProgram(kDefinition, 5), "");
        const auto item = m_session.WaitForItem();
        ASSERT_TRUE(item) << "no item registered; the program said:\n" << m_session.ProgramLog();
        m_item = *item;
        ASSERT_TRUE(m_session.WaitForProgramInTree()) << "the program is not in the tree";
    }

    // Runs our host's steps against the item; its lines.
    std::vector<std::string> Host(const std::string& steps) const {
        const ShellResult result =
            Shell(std::string(KESTRO_MENU_CLIENT) + " '" + m_item + "' " + steps);
        EXPECT_EQ(result.code, 0) << steps << ":\n" << result.out << m_session.ProgramLog();
        return Lines(result.out);
    }

    // The revision of the layout a host fetches now. With no popup open,
    // that makes one, so it is one more than the last popup's.
    long FetchedRevision() const {
        const auto lines = Host("layout");
        return lines.empty() ? -1 : Revision(lines[0]);
    }

    // The windows shown after the first `seen` named `name`.
    std::size_t CountShown(const std::string& name, std::size_t seen = 0) const {
        const auto shown = m_session.Shown();
        return static_cast<std::size_t>(std::count_if(
            shown.begin() + static_cast<std::ptrdiff_t>(std::min(seen, shown.size())), shown.end(),
            [&](const AccessibleWindow& w) { return w.front().name == name; }));
    }

    // Closes the box that shows with Return once it has the keyboard, and
    // waits for it to go; Return again while it stays (a key can be lost).
    void CloseBox() {
        ASSERT_TRUE(WaitUntil([&] { return !m_session.OtherWindows().empty(); })) << "no box shows";
        EXPECT_TRUE(m_session.WaitForActive()) << "the box never had the keyboard";
        for (int attempt = 0; attempt < 3; ++attempt) {
            EXPECT_TRUE(m_session.Xdotool("key Return"));
            if (WaitUntil([&] { return m_session.OtherWindows().empty(); }, 2s)) {
                break;
            }
        }
        EXPECT_TRUE(m_session.OtherWindows().empty()) << "the box stayed";
        EXPECT_TRUE(m_session.WaitForNoWindow());
    }

    XSession m_session;
    std::string m_item;
    std::string m_skip;
};

// The icon is the theme's information icon: named, for hosts that draw it
// from the theme at their own size, and as pictures for hosts without it.
TEST_F(StatusItemTest, TheItemNamesTheProgramAndItsMenuAndHasTheIconByNameAndAtTheHostsSizes) {
    const auto props = Host("props");
    EXPECT_EQ(props, (std::vector<std::string>{
                         "Title=Kestro", "Id=kestro", "Category=ApplicationStatus", "Status=Active",
                         "ItemIsMenu=false", "Menu=/MenuBar", "IconName=dialog-information",
                         "IconPixmap=16x16,22x22,24x24,32x32,48x48", "ToolTip=Kestro"}));
}

// AboutToShow makes the popup, which becomes the layout; it tells the host
// to update only when that differs from the layout before, whose revision
// stays then (a host told to update waits for a LayoutUpdated).
TEST_F(StatusItemTest, AboutToShowBuildsThePopupAndSaysToUpdateOnlyWhenTheLayoutChanged) {
    const auto first = Host("show layout");
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(first[0], "show true");
    EXPECT_EQ(LayoutAfter(first, 1), kLayout);

    const auto second = Host("show layout");
    ASSERT_GE(second.size(), 2u);
    EXPECT_EQ(second[0], "show false");
    EXPECT_EQ(Revision(second[1]), Revision(first[1])) << first[1] << " then " << second[1];
    EXPECT_EQ(LayoutAfter(second, 1), kLayout);
}

TEST_F(StatusItemTest, ALayoutAskedForBeforeThePopupExistsIsAnsweredOnceItDoes) {
    // Both calls go out before either is answered: the layout waits for the
    // popup that AboutToShow asked for, rather than giving what was before.
    const auto lines = Host("show+layout");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "show true");
    EXPECT_GT(Revision(lines[1]), 0) << lines[1];
    EXPECT_EQ(LayoutAfter(lines, 1), kLayout);
}

TEST_F(StatusItemTest, ClickedChoosesTheEntryAndTheProgramRunsItsCommand) {
    const std::size_t seen = m_session.Shown().size();
    Host("show layout click _Greeting");
    const auto box = m_session.WaitForShown("alert", seen);
    ASSERT_TRUE(box) << m_session.ProgramLog();
    EXPECT_EQ(box->front().name, "Kestro");
    EXPECT_TRUE(FindIn(*box, "label",
                       "Item selected\nItem Name: &Greeting\nAssociated data: Have a nice day"))
        << Describe(*box);
    CloseBox();

    const std::size_t later = m_session.Shown().size();
    Host("show layout click _About...");
    EXPECT_TRUE(m_session.WaitForShown("dialog", later, 5s, kAbout)) << m_session.ProgramLog();
    CloseBox();
}

// A host sends "closed" as its menu hides, before the "clicked" of the entry
// that hid it: that click still chooses in the popup. "closed" alone ends
// the popup with nothing chosen, so a click that comes later reaches a
// popup made afresh for it.
TEST_F(StatusItemTest, ClosedThenClickedChoosesInThatPopupAndClosedAloneEndsIt) {
    // Each popup the program makes is a layout of its own revision.
    std::size_t seen = m_session.Shown().size();
    // The popups made are all alike: the layout keeps its revision.
    auto lines = Host("show layout closed click _Greeting");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(m_session.WaitForShown("alert", seen)) << m_session.ProgramLog();
    CloseBox();
    EXPECT_EQ(FetchedRevision(), Revision(lines[1]));

    seen = m_session.Shown().size();
    lines = Host("show layout closed sleep 1000 click _Greeting");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(m_session.WaitForShown("alert", seen)) << m_session.ProgramLog();
    CloseBox();
    EXPECT_EQ(FetchedRevision(), Revision(lines[1]));
}

// A host may show a layout it fetched long before, and report a click on it
// with no popup open: the entry is chosen in a popup made then, if it is
// still there.
TEST_F(StatusItemTest, AClickOnALayoutFetchedEarlierChoosesTheEntryIfItIsStillThere) {
    const auto fetched = Host("layout ids");
    std::string greeting;
    for (const std::string& line : fetched) {
        if (line.starts_with("id ") && line.ends_with(" _Greeting")) {
            greeting = line.substr(3, line.find(' ', 3) - 3);
        }
    }
    ASSERT_FALSE(greeting.empty()) << ::testing::PrintToString(fetched);
    std::size_t seen = m_session.Shown().size();
    Host("click '#" + greeting + "'");
    EXPECT_TRUE(m_session.WaitForShown("alert", seen)) << m_session.ProgramLog();
    CloseBox();

    // The same place in the file now holds another item: the same command,
    // another entry. A click on the old one chooses nothing.
    const auto again = Host("layout ids");
    for (const std::string& line : again) {
        if (line.starts_with("id ") && line.ends_with(" _Greeting")) {
            greeting = line.substr(3, line.find(' ', 3) - 3);
        }
    }
    ASSERT_TRUE(m_session.SaveDefinitionAndWaitForRead(
        "ITEM Other\nCOMMENT Not this\nFUNCTION MESSAGE_BOX\n"));
    seen = m_session.Shown().size();
    Host("click '#" + greeting + "'");
    EXPECT_FALSE(m_session.WaitForShown("alert", seen, 1500ms)) << "another entry was chosen";
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(FetchedRevision(), Revision(again[0]) + 1) << "one new layout: the edit's";
}

// A host that fetched the layout early (as hosts do when the item appears)
// and keeps it hears of an edit once it is read, with no call of its own:
// it may show what it holds without asking. Fetching again on that
// LayoutUpdated, as some hosts do on every one, brings the new layout and
// no more LayoutUpdated.
TEST_F(StatusItemTest, AHostThatHoldsTheLayoutHearsOfAnEditOnceAndShowsItsEntries) {
    const std::string fetched = m_session.Root() + "/fetched";
    const std::string saved = m_session.Root() + "/saved";
    auto host = std::async(std::launch::async, [&] {
        return Host("layout touch '" + fetched + "' await '" + saved +
                    "' updated layout quiet 1500 opened quiet 1000");
    });
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(fetched); }, 10s));
    EXPECT_TRUE(m_session.SaveDefinitionAndWaitForRead("ITEM Edited\nFUNCTION NONE\n"))
        << "the file was not read again";
    std::ofstream{saved};
    const auto lines = host.get();
    ASSERT_GE(lines.size(), 2u) << m_session.ProgramLog();
    EXPECT_EQ(LayoutAfter(lines, 0), kLayout);
    const auto updated = std::find(lines.begin(), lines.end(), "updated");
    ASSERT_TRUE(updated != lines.end() && updated + 1 != lines.end())
        << "no LayoutUpdated after the edit: " << ::testing::PrintToString(lines);
    EXPECT_GT(Revision(updated[1]), Revision(lines[0]));
    EXPECT_EQ(LayoutAfter(lines, static_cast<std::size_t>(updated - lines.begin()) + 1),
              "Edited [icon 12x12]\n-\n_About...\n_Options...\n-\n_Exit\n");
    // Neither the fetch nor showing the menu it holds brings another.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "quiet"), 2)
        << ::testing::PrintToString(lines);

    // One that asks before it shows gets the popup made then.
    ASSERT_TRUE(m_session.SaveDefinitionAndWaitForRead("ITEM Again\nFUNCTION NONE\n"));
    const auto shown = Host("show layout");
    EXPECT_EQ(LayoutAfter(shown, 1), "Again [icon 12x12]\n-\n_About...\n_Options...\n-\n_Exit\n");
}

TEST_F(StatusItemTest, TheActivatesOfOneDoubleClickOpenOneAboutBox) {
    Host("activate activate activate");
    ASSERT_TRUE(m_session.WaitForShown("dialog", 0, 5s, kAbout)) << m_session.ProgramLog();
    // Within long enough for a second box to have been asked for and shown,
    // none was.
    EXPECT_FALSE(WaitUntil([&] { return CountShown(kAbout) > 1; }, 1s));
    EXPECT_EQ(CountShown(kAbout), 1u);
    CloseBox();
    // A click after the interval is a click of its own.
    const std::size_t seen = m_session.Shown().size();
    Host("activate");
    EXPECT_TRUE(m_session.WaitForShown("dialog", seen, 5s, kAbout))
        << "a later click was swallowed";
    CloseBox();
}

TEST_F(StatusItemTest, ContextMenuOnX11ShowsTheProgramsOwnPopupWhereTheHostSays) {
    const std::size_t seen = m_session.Shown().size();
    EXPECT_EQ(Host("context 300 200"), std::vector<std::string>{"context ok"});
    const auto popup = m_session.WaitForShown("popup-menu", seen);
    ASSERT_TRUE(popup) << m_session.ProgramLog();
    EXPECT_EQ(popup->front().x, 300) << Describe(*popup);
    EXPECT_EQ(popup->front().y, 200) << Describe(*popup);
    // Named as the entries show, the mnemonic marks taken off.
    EXPECT_EQ(MenuEntries(*popup), "Greeting\tsnake_case & co\t-\tTools{\tColours\t}\t-\tAbout...\t"
                                   "Options...\t-\tExit");
    EXPECT_TRUE(WaitUntil([&] { return !m_session.OtherWindows().empty(); }))
        << "no popup window shows";
    EXPECT_TRUE(m_session.WaitForActive("popup-menu"));
    EXPECT_TRUE(m_session.Xdotool("key Escape"));
    EXPECT_TRUE(WaitUntil([&] { return m_session.OtherWindows().empty(); }));
}

// The properties of one entry, asked for a hundred thousand times in one
// call (each copy of an entry with a picture would make a reply of 35 MB,
// more than the bus takes): they come once.
TEST_F(StatusItemTest, GroupPropertiesAnswerEachEntryOnceHoweverOftenItIsAskedFor) {
    const auto lines = Host("layout group 'snake__case & co' 100000 props");
    const auto group = std::find(lines.begin(), lines.end(), "group 1");
    ASSERT_NE(group, lines.end()) << ::testing::PrintToString(lines) << m_session.ProgramLog();
    ASSERT_NE(group + 1, lines.end());
    EXPECT_EQ(group[1], "snake__case & co");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Title=Kestro"), lines.end())
        << "the item is gone";
}

// ContextMenu shows the program's own popup; while it is open, the program
// makes no other, and a host that asks for the menu gets that popup at
// once, not the one before it, and a click there chooses in it.
TEST_F(StatusItemTest, WhileItsOwnPopupIsOpenTheMenuIsThatPopupAtOnce) {
    EXPECT_EQ(LayoutAfter(Host("layout"), 0), kLayout);
    ASSERT_TRUE(m_session.SaveDefinitionAndWaitForRead(
        "ITEM Edited\nCOMMENT Seen\nFUNCTION MESSAGE_BOX\n"));
    const std::size_t seen = m_session.Shown().size();
    EXPECT_EQ(Host("context"), std::vector<std::string>{"context ok"});
    ASSERT_TRUE(m_session.WaitForShown("popup-menu", seen)) << m_session.ProgramLog();

    // Each call has ten seconds before the host gives up.
    const auto lines = Host("layout show layout click Edited");
    ASSERT_GE(lines.size(), 2u) << m_session.ProgramLog();
    constexpr const char* kEdited = "Edited [icon 12x12]\n-\n_About...\n_Options...\n-\n_Exit\n";
    EXPECT_EQ(LayoutAfter(lines, 0), kEdited);
    // The host has just fetched that popup: nothing to update.
    const auto show = std::find(lines.begin(), lines.end(), "show false");
    ASSERT_TRUE(show != lines.end() && show + 1 != lines.end()) << ::testing::PrintToString(lines);
    EXPECT_EQ(LayoutAfter(lines, static_cast<std::size_t>(show - lines.begin()) + 1), kEdited);
    EXPECT_EQ(Revision(lines[0]), Revision(*(show + 1))) << "another popup was made";

    const auto box = m_session.WaitForShown("alert", seen);
    ASSERT_TRUE(box) << m_session.ProgramLog();
    EXPECT_TRUE(FindIn(*box, "label", "Item selected\nItem Name: Edited\nAssociated data: Seen"))
        << Describe(*box);
    const auto windows = m_session.Windows();
    EXPECT_TRUE(std::none_of(windows.begin(), windows.end(), [](const AccessibleWindow& w) {
        return w.front().role == "popup-menu";
    })) << "the popup stayed";
    CloseBox();
}

// The bus daemon killed under the program: its item is gone with the bus,
// and the program ends, saying so, rather than stay where no one sees it
// and keep the next start from running.
TEST_F(StatusItemTest, WhenTheSessionBusGoesTheProgramEndsWithStatusOneAndSaysWhy) {
    const ShellResult daemon =
        Shell("gdbus call --session --dest org.freedesktop.DBus --object-path "
              "/org/freedesktop/DBus --method org.freedesktop.DBus.GetConnectionUnixProcessID "
              "org.freedesktop.DBus");
    const pid_t bus = std::atoi(daemon.out.c_str() + daemon.out.find(' ') + 1);
    ASSERT_GT(bus, 1) << daemon.out;
    ASSERT_EQ(::kill(bus, SIGKILL), 0);
    const auto status = m_session.WaitForExit(10s);
    ASSERT_TRUE(status) << "the program stayed after its bus went";
    ASSERT_TRUE(WIFEXITED(*status)) << m_session.ProgramLog();
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    EXPECT_NE(m_session.ProgramLog().find("kestro: the session bus is gone"), std::string::npos)
        << m_session.ProgramLog();
}

// The watcher says a host registered as soon as it has its name (a panel
// whose watcher and host are one): the item, whose registration it has not
// answered yet, registers once all the same.
TEST_F(StatusItemTest, ANewWatcherIsTheTaskbarMadeAnewAndTheIconRegistersAgainOnce) {
    m_session.KillItemWatcher();
    ASSERT_EQ(m_session.RestartItemWatcher(KESTRO_ITEM_WATCHER), "");
    ASSERT_TRUE(WaitUntil([&] { return m_session.ItemRegistrations().size() >= 2; }))
        << "the icon did not come back; the program said:\n"
        << m_session.ProgramLog();
    // Within long enough for another registration to have come, none did.
    EXPECT_FALSE(WaitUntil([&] { return m_session.ItemRegistrations().size() > 2; }, 1500ms))
        << ::testing::PrintToString(m_session.ItemRegistrations());
    m_item = m_session.ItemRegistrations().back();
    // The tray added its icon again, and the new item works.
    EXPECT_EQ(LayoutAfter(Host("show layout"), 1), kLayout);
}

// The program's own popup, open for a host whose panel then goes, goes too:
// across a restart of the shell it would have lost the input it holds.
TEST_F(StatusItemTest, ThePopupOpenForAHostClosesWhenItsWatcherGoes) {
    const std::size_t seen = m_session.Shown().size();
    EXPECT_EQ(Host("context 300 200"), std::vector<std::string>{"context ok"});
    ASSERT_TRUE(m_session.WaitForShown("popup-menu", seen)) << m_session.ProgramLog();
    ASSERT_TRUE(WaitUntil([&] { return !m_session.OtherWindows().empty(); }));
    m_session.KillItemWatcher();
    EXPECT_TRUE(WaitUntil([&] { return m_session.OtherWindows().empty(); })) << "the popup stayed";
    ASSERT_EQ(m_session.RestartItemWatcher(KESTRO_ITEM_WATCHER), "");
    ASSERT_TRUE(WaitUntil([&] { return m_session.ItemRegistrations().size() >= 2; }))
        << m_session.ProgramLog();
    m_item = m_session.ItemRegistrations().back();
    EXPECT_EQ(LayoutAfter(Host("show layout"), 1), kLayout) << "and the menu shows again";
}

// A host that tries a method of its own first, and another on UnknownMethod
// (GNOME's middle click tries XAyatanaSecondaryActivate, then
// SecondaryActivate), gets that answer; the first is taken as the second.
TEST_F(StatusItemTest, AnUnknownMethodIsUnknownAndTheAyatanaMiddleClickIsTheSecondaryActivate) {
    for (const char* object : {"/StatusNotifierItem", "/MenuBar"}) {
        const ShellResult unknown = m_session.SessionShell(
            "gdbus call --session --dest '" + m_item + "' --object-path " + object +
            " --method org.kde.StatusNotifierItem.NoSuchMethod 2>&1");
        EXPECT_NE(unknown.out.find("org.freedesktop.DBus.Error.UnknownMethod"), std::string::npos)
            << object << ": " << unknown.out;
    }
    const ShellResult ayatana = m_session.CallItem(
        m_item, "--method org.kde.StatusNotifierItem.XAyatanaSecondaryActivate 0 2>&1");
    EXPECT_EQ(ayatana.code, 0) << ayatana.out;
    EXPECT_EQ(Host("props").front(), "Title=Kestro") << "the item is gone";
}

TEST_F(StatusItemTest, ExitEndsTheProgramAndTheItemLeavesTheBus) {
    Host("show layout click _Exit");
    const auto status = m_session.WaitForExit(10s);
    ASSERT_TRUE(status) << "the program did not end after Exit";
    ASSERT_TRUE(WIFEXITED(*status)) << m_session.ProgramLog();
    EXPECT_EQ(WEXITSTATUS(*status), 0) << m_session.ProgramLog();
    EXPECT_TRUE(m_session.NothingLeftOfTheProgram());
    EXPECT_EQ(Shell("gdbus call --session --dest org.freedesktop.DBus --object-path "
                    "/org/freedesktop/DBus --method org.freedesktop.DBus.NameHasOwner '" +
                    m_item + "'")
                  .out,
              "(false,)\n");
}

// A menu file as large as a menu may be, 200,000 entries: items, then
// submenus nested 60 deep around one more. A host asking for the whole menu
// (as hosts and our own client do) would get a reply far over what the bus
// takes, or nested deeper than it takes, and the bus would drop the
// program's connection, its item with it.
class HugeMenuTest : public StatusItemTest {
protected:
    static constexpr int kNested = 60;
    static constexpr int kItems = CDynamicMenu::MAX_ENTRIES - kNested - 1;

    void SetUp() override {
        if (!StartSession()) {
            if (!m_skip.empty()) {
                GTEST_SKIP() << m_skip;
            }
            return;
        }
        std::string definition;
        definition.reserve(static_cast<std::size_t>(kItems) * 32);
        for (int i = 0; i < kItems; ++i) {
            definition += "ITEM Item " + std::to_string(i) + "\nFUNCTION NONE\n";
        }
        for (int i = 0; i < kNested; ++i) {
            definition += "BEGIN_BRANCH\nBRANCH_NAME Level " + std::to_string(i) + "\n";
        }
        definition += "ITEM Deep\nFUNCTION NONE\n";
        ASSERT_EQ(m_session.StartProgram(definition, 5), "");
        const auto item = m_session.WaitForItem();
        ASSERT_TRUE(item) << m_session.ProgramLog();
        m_item = *item;
    }
};

TEST_F(HugeMenuTest, AHostAskingForAllOfItGetsAMenuItCanShowWithinTheBusLimit) {
    const BusRecord record(m_session.Root() + "/bus.pcap");
    const auto lines = Host("layout");
    // What a bus daemon takes by default is 32 MiB; the item keeps to a
    // quarter of it.
    ASSERT_TRUE(WaitUntil([&] { return record.Largest().bytes > (64u << 10); }))
        << "the layout's reply was not seen on the bus";
    EXPECT_EQ(record.Largest().type, 2) << "the largest message is no reply";
    EXPECT_LE(record.Largest().bytes, 8u << 20);

    // Its first items, one entry for the rest, its last items, then the
    // program's own entries: no more than a host can show.
    std::vector<std::string> top;
    std::vector<std::string> nested;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        (lines[i].starts_with(" ") ? nested : top).push_back(lines[i]);
    }
    ASSERT_GE(top.size(), 7u) << m_session.ProgramLog();
    EXPECT_LE(top.size(), 1000u);
    EXPECT_EQ(top[0], "Item 0 [icon 12x12]");
    EXPECT_EQ(std::vector<std::string>(top.end() - 6, top.end()),
              (std::vector<std::string>{"Level 0 [submenu]", "-", "_About...", "_Options...", "-",
                                        "_Exit"}));
    int next = 0;
    long leftOut = -1;
    for (std::size_t i = 0; i + 6 < top.size(); ++i) {
        if (top[i].starts_with("\xE2\x80\xA6 and ")) {
            EXPECT_EQ(leftOut, -1) << "twice: " << top[i];
            EXPECT_TRUE(top[i].ends_with(" more [disabled]")) << top[i];
            leftOut = std::atol(top[i].c_str() + 8);
            next += static_cast<int>(leftOut);
            continue;
        }
        EXPECT_EQ(top[i], "Item " + std::to_string(next) + " [icon 12x12]");
        ++next;
    }
    EXPECT_GT(leftOut, 0);
    EXPECT_EQ(next, kItems) << "items missing, or counted wrong";

    // The submenus, each in the one before, down to an entry for the rest,
    // fewer than the 20 levels the bus takes.
    ASSERT_FALSE(nested.empty());
    for (std::size_t i = 0; i + 1 < nested.size(); ++i) {
        EXPECT_EQ(nested[i],
                  std::string(2 * (i + 1), ' ') + "Level " + std::to_string(i + 1) + " [submenu]");
    }
    EXPECT_EQ(nested.back(),
              std::string(2 * nested.size(), ' ') + "\xE2\x80\xA6 and 1 more [disabled]");
    EXPECT_LT(nested.size(), 19u);

    // The item is still on the bus, registered, and answers.
    const auto props = Host("props");
    EXPECT_EQ(props.empty() ? "" : props[0], "Title=Kestro");
    EXPECT_EQ(m_session.ItemRegistrations(), std::vector<std::string>{m_item});
    EXPECT_FALSE(m_session.WaitForExit(0ms)) << m_session.ProgramLog();
}

// A real notification daemon (dunst) beside our watcher: the balloon of a
// broken file reaches it as a desktop notification, once per content.
class ItemNotificationTest : public StatusItemTest {
protected:
    void SetUp() override {
        if (!StartSession()) {
            if (!m_skip.empty()) {
                GTEST_SKIP() << m_skip;
            }
            return;
        }
        ASSERT_EQ(m_session.StartHost("dunst"), "") << "scripts/bootstrap installs dunst";
        ASSERT_EQ(m_session.StartProgram(kDefinition, 5), "");
        ASSERT_TRUE(m_session.WaitForItem()) << m_session.ProgramLog();
    }

    // What the daemon holds: shown and closed, as `dunstctl count` says them.
    std::string Counts() const { return m_session.SessionShell("dunstctl count").out; }
    bool Holds(int nShown) const {
        return Counts().find("Currently displayed: " + std::to_string(nShown)) != std::string::npos;
    }
    // Closes what is shown; the daemon's history then has every notification
    // as it stood last (one that replaced another in its place).
    std::string History() const {
        m_session.SessionShell("dunstctl close-all");
        return m_session.SessionShell("dunstctl history").out;
    }
};

TEST_F(ItemNotificationTest, ABrokenFileGivesOneNotificationNamingItsLine) {
    // Read at start, and clean: the daemon has nothing.
    EXPECT_TRUE(Holds(0)) << Counts();

    ASSERT_TRUE(m_session.SaveDefinitionAndWaitForRead(
        "ITEM Greeting\nFUNCTION NONE\nHello\nEND_BRANCH\n"));
    ASSERT_TRUE(WaitUntil([&] { return Holds(1); })) << Counts() << m_session.ProgramLog();

    // Unchanged, then edited: the edit's notification takes the place of
    // the first.
    ASSERT_TRUE(m_session.SaveDefinitionAndWaitForRead(
        "ITEM Greeting\nFUNCTION NONE\nHello\nEND_BRANCH\n"));
    ASSERT_TRUE(
        m_session.SaveDefinitionAndWaitForRead("ITEM Greeting\nFUNCTION NONE\nEND_BRANCH\n"));
    ASSERT_TRUE(WaitUntil([&] {
        return History().find("END_BRANCH is outside") != std::string::npos;
    })) << History();
    const std::string history = History();
    EXPECT_NE(history.find("\"data\" : \"Kestro\""), std::string::npos) << history;
    EXPECT_NE(history.find("\"data\" : \"menu.dat\""), std::string::npos) << history;
    EXPECT_NE(history.find("\"data\" : \"Line 3: this END_BRANCH is outside any submenu"),
              std::string::npos)
        << history;
    EXPECT_EQ(history.find("holds no keyword"), std::string::npos)
        << "the first notification stayed beside the second:\n"
        << history;
    EXPECT_EQ(m_session.ProgramLog().find("no notification could be shown"), std::string::npos)
        << m_session.ProgramLog();
}

// Started before the panel, as at login: it says it waits, touches nothing,
// and docks once a notification area comes.
class WaitingForThePanelTest : public StatusItemTest {
protected:
    void SetUp() override {}

    void StartBeforeTheArea() {
        ASSERT_EQ(m_session.StartProgram(kDefinition, 5), "");
        // Gone, so that any first-run writing would make it again.
        std::filesystem::remove(m_session.Root() + "/config/kestro/registry.txt");
        EXPECT_FALSE(m_session.WaitForExit(5s)) << m_session.ProgramLog();
        const std::string log = m_session.ProgramLog();
        EXPECT_NE(log.find("kestro: waiting for a notification area"), std::string::npos) << log;
        EXPECT_EQ(log.find("waiting"), log.rfind("waiting")) << "said more than once:\n" << log;
        EXPECT_FALSE(std::filesystem::exists(m_session.Root() + "/config/kestro/registry.txt"))
            << "the store was touched while waiting";
    }
};

TEST_F(WaitingForThePanelTest, AWatcherThatComesFiveSecondsLaterTakesTheItem) {
    if (!StartSession(false)) {
        if (!m_skip.empty()) {
            GTEST_SKIP() << m_skip;
        }
        return;
    }
    // The bus is there, its watcher not yet.
    ASSERT_EQ(m_session.StartItemWatcher(KESTRO_ITEM_WATCHER), "");
    m_session.KillItemWatcher();
    StartBeforeTheArea();
    ASSERT_EQ(m_session.RestartItemWatcher(KESTRO_ITEM_WATCHER), "");
    const auto item = m_session.WaitForItem();
    ASSERT_TRUE(item) << m_session.ProgramLog();
    m_item = *item;
    // Only now did the program start: its first run made the store afresh
    // (pointing at the default file, so only its own entries show).
    EXPECT_TRUE(std::filesystem::exists(m_session.Root() + "/config/kestro/registry.txt"));
    EXPECT_EQ(LayoutAfter(Host("show layout"), 1), "-\n_About...\n_Options...\n-\n_Exit\n");
}

TEST_F(WaitingForThePanelTest, ATrayThatComesFiveSecondsLaterDocksTheIcon) {
    if (!StartSession(false)) {
        if (!m_skip.empty()) {
            GTEST_SKIP() << m_skip;
        }
        return;
    }
    StartBeforeTheArea();
    ASSERT_EQ(m_session.StartHost(), "");
    EXPECT_TRUE(m_session.WaitForIcon()) << m_session.ProgramLog();
}

// With none in time the program starts anyway, finds none, and ends as it
// always did. How long it waits is the person's to say (--panel-wait): a few
// seconds here, where a login's default is two minutes; told not to wait,
// it does not.
TEST_F(WaitingForThePanelTest, WithNoneInTimeItEndsAsBeforeWithStatusOne) {
    if (!StartSession(false)) {
        if (!m_skip.empty()) {
            GTEST_SKIP() << m_skip;
        }
        return;
    }
    struct Row {
        const char* option;
        bool waits;
    };
    for (const Row& row : {Row{"--panel-wait=3", true}, Row{"--panel-wait=0", false}}) {
        SCOPED_TRACE(row.option);
        // One copy after the other, into one log.
        const std::size_t before = m_session.ProgramLog().size();
        ASSERT_EQ(m_session.StartProgram(kDefinition, 5, {row.option}), "");
        const auto status = m_session.WaitForExit(20s);
        ASSERT_TRUE(status) << m_session.ProgramLog();
        ASSERT_TRUE(WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 1);
        const std::string log = m_session.ProgramLog().substr(before);
        EXPECT_EQ(log.find("waiting for a notification area") != std::string::npos, row.waits)
            << log;
        EXPECT_NE(log.find("the desktop has no notification area to put the icon in"),
                  std::string::npos)
            << log;
    }
}

// With no session bus the icon docks over XEmbed, and no bus is started for
// it (the message-bus library would start one on its own).
TEST_F(WaitingForThePanelTest, WithNoSessionBusNoBusIsStartedAndNoneIsLeft) {
    const std::string display = m_session.StartDesktop("trayer", XSession::Bus::None);
    if (!display.empty()) {
        if (m_session.Display().empty()) {
            GTEST_SKIP() << "no X server can be started here (" << display << ")";
        }
        FAIL() << display;
    }
    ASSERT_EQ(m_session.StartProgram(kDefinition, 5), "");
    const auto icon = m_session.WaitForIcon();
    ASSERT_TRUE(icon) << m_session.ProgramLog();
    for (const char* name : {"dbus-launch", "dbus-daemon"}) {
        EXPECT_FALSE(StartedFrom(m_session.Root(), name)) << name << " runs for the program";
    }
    // Exit, the last entry.
    EXPECT_TRUE(m_session.Xdotool("mousemove --window " + *icon + " 11 15 click 3"));
    // No bus, so no tree to read: the popup is its window on the screen.
    ASSERT_TRUE(WaitUntil([&] { return !m_session.OtherWindows().empty(); }));
    EXPECT_TRUE(m_session.Xdotool("key Up Return"));
    const auto status = m_session.WaitForExit(10s);
    ASSERT_TRUE(status) << m_session.ProgramLog();
    EXPECT_TRUE(m_session.NothingLeftOfTheProgram());
    for (const char* name : {"dbus-launch", "dbus-daemon"}) {
        EXPECT_FALSE(StartedFrom(m_session.Root(), name)) << name << " was left running";
    }
}

} // namespace
