// The real program on real StatusNotifierItem hosts from Debian: waybar on
// headless sway (Wayland) and xfce4-panel's status tray on Xvfb (X11), each
// on a private session bus. The host draws Kestro's menu itself; the cases
// find the icon and the menu's rows on pictures of the screen and click them
// with real input, and read back what Kestro showed as a screen reader reads
// it, through the accessibility bus.
// Each case skips, saying why, where its host cannot be started.
#include "host_input.h"
#include "picture.h"
#include "x_session.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The entries of kSmallDefinition's popup (as MenuEntries gives them).
constexpr const char* kPopup = "Greeting\t-\tTools{\tColours\t}\t-\tAbout...\tOptions...\t-\tExit";
constexpr const char* kAbout = "About Kestro - Quorvane";

// One entry of the menu as the host shows it: its label (mnemonic and
// default mark taken off) and the middle of its row on the screen.
struct Row {
    std::string label;
    int x = 0, y = 0;
};

// The top-level entries of a popup's entries, "-" for a separator.
std::vector<std::string> TopLevel(const std::string& popup) {
    std::vector<std::string> entries;
    int depth = 0;
    std::istringstream all(popup);
    for (std::string entry; std::getline(all, entry, '\t');) {
        if (entry == "}") {
            --depth;
            continue;
        }
        const bool opens = entry.ends_with("{");
        if (depth == 0) {
            entries.push_back(opens ? entry.substr(0, entry.size() - 1) : entry);
        }
        depth += opens ? 1 : 0;
    }
    return entries;
}

// Case names: ...Hosts/HostTest.X/Waybar and .../XfcePanel.
std::string HostName(const testing::TestParamInfo<const char*>& host) {
    return std::string(host.param) == "waybar" ? "Waybar" : "XfcePanel";
}

class HostTest : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        const std::string why = m_session.StartDesktop(GetParam());
        if (!why.empty()) {
            GTEST_SKIP() << GetParam() << " cannot be started here: " << why;
        }
        m_input = std::make_unique<HostInput>(m_session);
        if (!m_input->Error().empty()) {
            GTEST_SKIP() << "no input for " << GetParam() << ": " << m_input->Error();
        }
        // Out of the way: nothing is hovered, and the pointer's picture
        // stays where it is while the icon comes.
        ASSERT_TRUE(m_input->Move(512, 500));
        const Picture before = Shot();
        ASSERT_EQ(m_session.StartProgram(kSmallDefinition, 5), "");
        ASSERT_TRUE(WaitUntil([&] { return !Items().empty(); }, 15s))
            << "the item did not register; the program said:\n"
            << m_session.ProgramLog();
        m_item = Items().front();
        ASSERT_TRUE(m_session.WaitForProgramInTree()) << "the program is not in the tree";
        // The icon is what the host drew when the item came; a host may
        // draw it in steps (waybar does), so it is there once two pictures
        // in a row agree.
        ASSERT_TRUE(WaitUntil([&] {
            Picture now = Shot();
            const bool settled = !now.ChangedFrom(before).Empty() && !m_docked.Empty() &&
                                 now.ChangedFrom(m_docked).Empty();
            m_docked = std::move(now);
            return settled;
        })) << "the host drew no icon";
        m_icon = m_docked.ChangedFrom(before);
        ASSERT_LE(m_icon.width, 48);
        ASSERT_LE(m_icon.height, 48);
    }

    // A picture of the whole screen.
    Picture Shot(const std::string& name = "shot") const {
        const std::string path = m_session.Root() + "/" + name + ".png";
        return m_session.Screenshot(path) ? Picture::FromPng(path) : Picture();
    }

    // The items registered with the host's watcher ("service/path" or a
    // bus name), or none when no watcher answers.
    std::vector<std::string> Items() const {
        const ShellResult result = m_session.SessionShell(
            "gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path "
            "/StatusNotifierWatcher --method org.freedesktop.DBus.Properties.Get "
            "org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems");
        std::vector<std::string> items;
        const std::regex quoted("'([^']+)'");
        for (std::sregex_iterator at(result.out.begin(), result.out.end(), quoted), end; at != end;
             ++at) {
            items.push_back((*at)[1]);
        }
        return items;
    }

    // A property of the item, as gdbus prints it.
    std::string ItemProperty(const std::string& name) const {
        const auto slash = m_item.find('/');
        const std::string service = m_item.substr(0, slash);
        const std::string path =
            slash == std::string::npos ? "/StatusNotifierItem" : m_item.substr(slash);
        return m_session
            .SessionShell("gdbus call --session --dest '" + service + "' --object-path '" + path +
                          "' --method org.freedesktop.DBus.Properties.Get "
                          "org.kde.StatusNotifierItem " +
                          name)
            .out;
    }

    // Kestro's toplevel windows: on sway its windows in the tree, on X11
    // its visible windows.
    std::vector<std::string> Toplevels() const {
        std::vector<std::string> found;
        if (m_session.IsWayland()) {
            const std::string tree = m_session.SessionShell("swaymsg -t get_tree").out;
            const std::regex window("\"name\": \"([^\"]*)\",[^{}]*\"app_id\": \"kestro\"");
            for (std::sregex_iterator at(tree.begin(), tree.end(), window), end; at != end; ++at) {
                found.push_back((*at)[1]);
            }
        } else {
            std::istringstream ids(
                m_session.SessionShell("xdotool search --onlyvisible --classname kestro").out);
            for (std::string id; ids >> id;) {
                found.push_back(id);
            }
        }
        return found;
    }

    // A right click on the icon; the rows of the menu the host then shows
    // for `expected` entries, once it is drawn. The click is tried once more
    // when nothing came, unless the menu of the first came late.
    std::vector<Row> OpenMenu(const std::string& expected = kPopup) {
        std::vector<Row> rows;
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (attempt > 0 && !(rows = MenuRows(expected)).empty()) {
                return rows;
            }
            EXPECT_TRUE(m_input->Move(m_icon.CentreX(), m_icon.CentreY()));
            EXPECT_TRUE(m_input->Click(HostInput::Button::Right));
            if (WaitUntil([&] { return !(rows = MenuRows(expected)).empty(); })) {
                return rows;
            }
        }
        ADD_FAILURE() << "no menu of " << expected << " shown; the program said:\n"
                      << m_session.ProgramLog();
        return {};
    }

    // The rows of the menu on the screen for `popup`'s entries: the white
    // panes between its separators, each split evenly among its entries.
    // None while the panes on the screen do not match the entries.
    std::vector<Row> MenuRows(const std::string& popup) {
        const Picture shot = Shot("menu");
        std::vector<std::vector<std::string>> groups(1);
        for (const std::string& entry : TopLevel(popup)) {
            if (entry == "-") {
                groups.emplace_back();
            } else {
                groups.back().push_back(entry);
            }
        }
        const std::vector<Box> panes = shot.MenuPanes({0, 0, shot.Width(), shot.Height()});
        if (panes.size() != groups.size()) {
            return {};
        }
        std::vector<Row> rows;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const int n = static_cast<int>(groups[g].size());
            for (int i = 0; i < n; ++i) {
                rows.push_back({groups[g][i], panes[g].CentreX(),
                                panes[g].y + panes[g].height * (2 * i + 1) / (2 * n)});
            }
        }
        m_menu = panes.front();
        for (const Box& pane : panes) {
            m_menu.height = pane.y + pane.height - m_menu.y;
        }
        return rows;
    }

    // Opens the menu and clicks the row labelled `label`.
    void Choose(const std::string& label) {
        const std::vector<Row> rows = OpenMenu();
        for (const Row& row : rows) {
            if (row.label == label) {
                const Picture before = Shot();
                ASSERT_TRUE(m_input->Move(row.x, row.y));
                // The host's menus ignore a click that comes before they
                // have taken the pointer in: the row lights up once they have.
                WaitUntil([&] { return !Shot().ChangedFrom(before).Empty(); }, 2s);
                ASSERT_TRUE(m_input->Click(HostInput::Button::Left));
                return;
            }
        }
        FAIL() << "no row " << label << " in the menu";
    }

    // Closes Kestro's box with Return once it shows, and waits for its
    // windows to go. A box only just shown may not have the keyboard yet
    // (on sway it is focused a moment after it maps): Return is pressed
    // again while the box stays.
    void CloseBox() {
        ASSERT_TRUE(WaitUntil([&] { return !Toplevels().empty(); })) << "no box showed";
        for (int attempt = 0; attempt < 3; ++attempt) {
            EXPECT_TRUE(m_input->Key("Return"));
            if (WaitUntil([&] { return Toplevels().empty(); }, 2s)) {
                return;
            }
        }
        ADD_FAILURE() << "the box stayed: " << testing::PrintToString(Toplevels());
    }

    // The menu and the icon, as the host shows them, into the artefacts.
    void KeepPictureOfTheMenu() {
        const std::string whole = m_session.Root() + "/menu.png";
        const int left = std::max(0, std::min(m_menu.x, m_icon.x) - 8);
        const int top = std::max(0, std::min(m_menu.y, m_icon.y) - 8);
        const int right = std::max(m_menu.x + m_menu.width, m_icon.x + m_icon.width) + 8;
        const int bottom = std::max(m_menu.y + m_menu.height, m_icon.y + m_icon.height) + 8;
        std::filesystem::create_directories(KESTRO_E2E_ARTEFACTS);
        const std::string kept = std::string(KESTRO_E2E_ARTEFACTS) + "/" + GetParam() + "-menu.png";
        EXPECT_EQ(Shell("convert '" + whole + "' -crop " + std::to_string(right - left) + "x" +
                        std::to_string(bottom - top) + "+" + std::to_string(left) + "+" +
                        std::to_string(top) + " +repage '" + kept + "'")
                      .code,
                  0);
    }

    void CloseMenu() {
        // A click away from it closes a host's menu.
        EXPECT_TRUE(m_input->Move(512, 500));
        EXPECT_TRUE(m_input->Click(HostInput::Button::Left));
        EXPECT_TRUE(WaitUntil([&] {
            const Picture shot = Shot();
            return shot.MenuPanes({0, 0, shot.Width(), shot.Height()}).empty();
        })) << "the menu stayed";
    }

    XSession m_session;
    std::unique_ptr<HostInput> m_input;
    std::string m_item;
    Box m_icon;
    Picture m_docked; // the screen once the icon showed
    Box m_menu;
};

TEST_P(HostTest, TheItemRegistersWithItsTitle) {
    EXPECT_NE(ItemProperty("Title").find("'Kestro'"), std::string::npos) << ItemProperty("Title");
    EXPECT_NE(ItemProperty("Menu").find("/MenuBar"), std::string::npos)
        << "no menu exported: " << ItemProperty("Menu");
}

TEST_P(HostTest, ARightClickShowsTheFilesEntriesAboveTheProgramsOwnAndNoWindowOfKestros) {
    const std::vector<Row> rows = OpenMenu();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].label, "Greeting");
    EXPECT_EQ(rows[1].label, "Tools");
    EXPECT_EQ(rows[2].label, "About...");
    EXPECT_EQ(rows[3].label, "Options...");
    EXPECT_EQ(rows[4].label, "Exit");
    EXPECT_TRUE(Toplevels().empty())
        << "a window of Kestro's showed: " << testing::PrintToString(Toplevels());
    KeepPictureOfTheMenu();
    CloseMenu();
}

TEST_P(HostTest, ChoosingAboutOpensTheAboutBox) {
    const std::size_t seen = m_session.Shown().size();
    Choose("About...");
    const auto about = m_session.WaitForShown("dialog", seen, 5s, kAbout);
    ASSERT_TRUE(about) << m_session.ProgramLog();
    const Accessible* ok = FindIn(*about, "push-button", "OK");
    ASSERT_TRUE(ok) << Describe(*about);
    EXPECT_TRUE(ok->Has("is-default")) << Describe(*about);
    EXPECT_TRUE(WaitUntil([&] { return Toplevels().size() == 1; }));
    CloseBox();
}

TEST_P(HostTest, AMessageBoxEntryShowsItsBox) {
    const std::size_t seen = m_session.Shown().size();
    Choose("Greeting");
    const auto box = m_session.WaitForShown("alert", seen);
    ASSERT_TRUE(box) << m_session.ProgramLog();
    EXPECT_EQ(box->front().name, "Kestro");
    EXPECT_TRUE(FindIn(*box, "label",
                       "Item selected\nItem Name: Greeting\nAssociated data: Have a nice day"))
        << Describe(*box);
    EXPECT_TRUE(FindIn(*box, "push-button", "OK")) << Describe(*box);
    CloseBox();
}

TEST_P(HostTest, ADoubleClickOpensOneAboutBox) {
    const std::size_t seen = m_session.Shown().size();
    ASSERT_TRUE(m_input->Move(m_icon.CentreX(), m_icon.CentreY()));
    ASSERT_TRUE(m_input->DoubleClick(HostInput::Button::Left));
    ASSERT_TRUE(m_session.WaitForShown("dialog", seen, 5s, kAbout)) << m_session.ProgramLog();
    ASSERT_TRUE(WaitUntil([&] { return !Toplevels().empty(); }));
    const auto abouts = [&] {
        const std::vector<AccessibleWindow> shown = m_session.Shown();
        return std::count_if(shown.begin() + static_cast<long>(std::min(seen, shown.size())),
                             shown.end(),
                             [](const AccessibleWindow& w) { return w.front().name == kAbout; });
    };
    // Within long enough for a second box to have come, none did.
    EXPECT_FALSE(WaitUntil([&] { return abouts() > 1; }, 1s));
    EXPECT_EQ(abouts(), 1);
    EXPECT_EQ(Toplevels().size(), 1u) << testing::PrintToString(Toplevels());
    CloseBox();
}

TEST_P(HostTest, AnEditedFileReachesTheNextMenu) {
    // Shown once first: a host that keeps the layout it fetched must still
    // show the new one.
    ASSERT_EQ(OpenMenu().size(), 5u);
    CloseMenu();
    ASSERT_TRUE(m_session.SaveDefinitionAndWaitForRead("ITEM Edited\nFUNCTION NONE\n"));
    const std::vector<Row> rows = OpenMenu("Edited\t-\tAbout...\tOptions...\t-\tExit");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].label, "Edited");
    CloseMenu();
}

TEST_P(HostTest, TheHostRestartedTheItemIsBack) {
    m_session.KillHost();
    ASSERT_TRUE(WaitUntil([&] { return Items().empty(); }));
    ASSERT_EQ(m_session.StartHost(), "");
    ASSERT_TRUE(WaitUntil([&] { return !Items().empty(); }, 10s))
        << "the item did not come back; the program said:\n"
        << m_session.ProgramLog();
    // Registered is not drawn yet: the screen is as it was once it is.
    Box changed;
    ASSERT_TRUE(WaitUntil([&] { return (changed = Shot().ChangedFrom(m_docked)).Empty(); }))
        << "the screen differs from before at " << changed.x << "," << changed.y << " "
        << changed.width << "x" << changed.height;
    EXPECT_EQ(OpenMenu().size(), 5u) << "and its menu shows";
    CloseMenu();
}

TEST_P(HostTest, ExitEndsWithZeroTheItemLeavesAndNothingIsLeft) {
    Choose("Exit");
    const auto status = m_session.WaitForExit(10s);
    ASSERT_TRUE(status) << "the program did not end after Exit";
    ASSERT_TRUE(WIFEXITED(*status)) << "status " << *status << "\n" << m_session.ProgramLog();
    EXPECT_EQ(WEXITSTATUS(*status), 0) << m_session.ProgramLog();
    EXPECT_TRUE(WaitUntil([&] { return Items().empty(); })) << "the item stayed with the watcher";
    EXPECT_TRUE(m_session.NothingLeftOfTheProgram());
    EXPECT_EQ(m_session.StartedByTheProgram(), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostTest, testing::Values("waybar", "xfce4-panel"), HostName);

// Autostarted with the session, Kestro can come before the panel: it waits,
// and docks when the panel comes.
class HostLaterTest : public testing::TestWithParam<const char*> {};

TEST_P(HostLaterTest, StartedFiveSecondsBeforeTheHostItDocksWhenItComes) {
    XSession session;
    const bool wayland = std::string(GetParam()) == "waybar";
    const std::string why = session.StartDesktop(wayland ? "wayland" : "none");
    if (!why.empty()) {
        GTEST_SKIP() << "no session for " << GetParam() << " here: " << why;
    }
    ASSERT_EQ(session.StartProgram(kSmallDefinition, 5), "");
    ASSERT_FALSE(session.WaitForExit(5s)) << "it ended:\n" << session.ProgramLog();
    EXPECT_NE(session.ProgramLog().find("waiting for a notification area"), std::string::npos)
        << session.ProgramLog();
    const std::string host = session.StartHost(GetParam());
    if (!host.empty()) {
        GTEST_SKIP() << GetParam() << " cannot be started here: " << host;
    }
    ShellResult items;
    EXPECT_TRUE(WaitUntil(
        [&] {
            items = session.SessionShell(
                "gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path "
                "/StatusNotifierWatcher --method org.freedesktop.DBus.Properties.Get "
                "org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems");
            return items.out.find("StatusNotifierItem") != std::string::npos;
        },
        10s))
        << items.out << session.ProgramLog();
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostLaterTest, testing::Values("waybar", "xfce4-panel"), HostName);

} // namespace
