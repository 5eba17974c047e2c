/*
 * Opens, reads and clicks the tray icon's menu by one of two routes. Where the program draws it,
 * window ids and the accessibility tree give places and entries; where the host draws it, they are
 * worked out from screenshots. WaitForIcon has to succeed first, since it finds the icon box that
 * OpenMenu clicks. OpenMenu then turns the expected entries into rows with click points and
 * records the menu's box, which ClickRow and KeepPictureOfTheMenu build on. Both routes leave
 * their latest picture in menu.png under the session's root.
 */
#include "host_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>

namespace {

// The top-level entries of a popup's entries, "-" for a separator.
std::vector<std::string> TopLevel(const std::string& popup) {
    // A closing brace lowers the depth and is no entry itself. An opener is tested before it
    // raises the depth, so a submenu's name is kept while its contents are dropped: "Tools{",
    // "Colours", "}", "Exit" gives Tools and Exit.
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

// A window's place on the screen, as xdotool gives it; empty when it has none.
Box WindowBox(const std::string& window) {
    const std::string shape = Shell("xdotool getwindowgeometry --shell " + window).out;
    // Reads the number after "name=" in the NAME=value lines; a name that isn't there gives -1.
    const auto value = [&](const std::string& name) {
        const auto at = shape.find(name + "=");
        return at == std::string::npos ? -1 : std::atoi(shape.c_str() + at + name.size() + 1);
    };
    return {value("X"), value("Y"), value("WIDTH"), value("HEIGHT")};
}

} // namespace

HostMenu::HostMenu(const XSession& session, HostInput& input, Drawn drawn, std::uint32_t background)
    : m_session(session), m_input(input), m_drawn(drawn), m_background(background) {}

Picture HostMenu::Shot(const std::string& name) const {
    // The same name overwrites the earlier picture. A failed screenshot gives an empty Picture,
    // which callers have to tell from an unchanged screen.
    const std::string path = m_session.Root() + "/" + name + ".png";
    return m_session.Screenshot(path) ? Picture::FromPng(path) : Picture();
}

Picture HostMenu::SettledShot() const {
    Picture last = Shot();
    WaitUntil([&] {
        Picture now = Shot();
        // Two failed shots would also look alike, so both pictures must hold something. If the
        // screen never comes to rest within the wait, the last picture is returned all the same.
        const bool same = !now.Empty() && !last.Empty() && now.ChangedFrom(last).Empty();
        last = std::move(now);
        return same;
    });
    return last;
}

std::vector<std::string> HostMenu::Items() const {
    if (DrawnByProgram()) {
        return m_session.DockedIcons();
    }
    const ShellResult result = m_session.SessionShell(
        "gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path "
        "/StatusNotifierWatcher --method org.freedesktop.DBus.Properties.Get "
        "org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems");
    std::vector<std::string> items;
    // The reply is a printed array of quoted strings; what stands between each pair of single
    // quotes is one item.
    const std::regex quoted("'([^']+)'");
    for (std::sregex_iterator at(result.out.begin(), result.out.end(), quoted), end; at != end;
         ++at) {
        items.push_back((*at)[1]);
    }
    return items;
}

std::string HostMenu::WaitForIcon(const Picture& before) {
    if (DrawnByProgram()) {
        // The icon is the program's own window, where the tray put it.
        if (!WaitUntil([&] {
                // The box is taken anew at each poll, so an icon that is listed but has no usable
                // place yet keeps the wait going.
                const std::vector<std::string> icons = m_session.DockedIcons();
                return !icons.empty() && !(m_icon = WindowBox(icons.front())).Empty();
            })) {
            return "no icon docked";
        }
    }
    // The icon is what the host drew when the item came; a host may draw it
    // in steps (waybar does), so it is there once two pictures in a row agree.
    if (!WaitUntil([&] {
            Picture now = Shot();
            // Three things must hold: the screen differs from the one before the item came, an
            // earlier picture exists, and the two agree. The new picture is moved into m_docked
            // only after these comparisons.
            const bool settled = !now.ChangedFrom(before).Empty() && !m_docked.Empty() &&
                                 now.ChangedFrom(m_docked).Empty();
            m_docked = std::move(now);
            return settled;
        })) {
        return "the host drew no icon";
    }
    if (DrawnByProgram()) {
        return {};
    }
    m_icon = m_docked.ChangedFrom(before);
    // The changed area serves as the icon's box, so a change elsewhere on the screen would stretch
    // it; more than 48 pixels either way is refused rather than clicked in the middle.
    if (m_icon.width > 48 || m_icon.height > 48) {
        return "what changed when the item came is no icon: " + std::to_string(m_icon.width) + "x" +
               std::to_string(m_icon.height);
    }
    return {};
}

std::vector<std::string> HostMenu::Toplevels() const {
    std::vector<std::string> found;
    if (m_session.IsWayland()) {
        const std::string tree = m_session.SessionShell("swaymsg -t get_tree").out;
        // No brace may stand between the name and the app_id, which keeps a match from pairing one
        // node's name with another's app_id. This route gives titles, the other two give window
        // ids.
        const std::regex window("\"name\": \"([^\"]*)\",[^{}]*\"app_id\": \"kestro\"");
        for (std::sregex_iterator at(tree.begin(), tree.end(), window), end; at != end; ++at) {
            found.push_back((*at)[1]);
        }
    } else if (DrawnByProgram()) {
        found = m_session.OtherWindows();
    } else {
        std::istringstream ids(
            m_session.SessionShell("xdotool search --onlyvisible --classname kestro").out);
        for (std::string id; ids >> id;) {
            found.push_back(id);
        }
    }
    return found;
}

std::vector<Row> HostMenu::OpenMenu(const std::string& expected) {
    std::vector<Row> rows;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The second round looks before it clicks, so a menu that was merely slow is used instead
        // of being clicked again.
        if (attempt > 0 && !(rows = MenuRows(expected)).empty()) {
            return rows; // it came late
        }
        if (attempt > 0 && AnyMenu()) {
            break; // a menu came, but not this one
        }
        EXPECT_TRUE(m_input.Move(m_icon.CentreX(), m_icon.CentreY()));
        EXPECT_TRUE(m_input.Click(HostInput::Button::Right));
        if (WaitUntil([&] { return !(rows = MenuRows(expected)).empty(); })) {
            return rows;
        }
    }
    ADD_FAILURE() << "no menu of " << expected << " shown; the program said:\n"
                  << m_session.ProgramLog();
    return {};
}

bool HostMenu::AnyMenu() const {
    if (DrawnByProgram()) {
        const std::vector<AccessibleWindow> windows = m_session.Windows();
        return std::any_of(windows.begin(), windows.end(), [](const AccessibleWindow& w) {
            return w.front().role == "popup-menu";
        });
    }
    const Picture shot = Shot("menu");
    return !shot.MenuPanes({0, 0, shot.Width(), shot.Height()}, m_background).empty();
}

std::vector<Row> HostMenu::ProgramRows(const std::string& popup) {
    std::vector<Row> rows;
    for (const AccessibleWindow& window : m_session.Windows()) {
        if (window.front().role != "popup-menu" || MenuEntries(window) != popup) {
            continue;
        }
        for (const Accessible& entry : window) {
            // Only direct children count, so a submenu's own entries give no rows; separators fail
            // the role test.
            if (entry.depth == window.front().depth + 1 &&
                (entry.role == "menu-item" || entry.role == "menu")) {
                rows.push_back({entry.name, entry.x + entry.width / 2, entry.y + entry.height / 2});
            }
        }
        const Accessible& menu = window.front();
        m_menu = {menu.x, menu.y, menu.width, menu.height};
        Shot("menu"); // for KeepPictureOfTheMenu
    }
    return rows;
}

std::vector<Row> HostMenu::MenuRows(const std::string& popup) {
    if (DrawnByProgram()) {
        return ProgramRows(popup);
    }
    const Picture shot = Shot("menu");
    std::vector<std::vector<std::string>> groups(1);
    for (const std::string& entry : TopLevel(popup)) {
        if (entry == "-") {
            groups.emplace_back();
        } else {
            groups.back().push_back(entry);
        }
    }
    const std::vector<Box> panes =
        shot.MenuPanes({0, 0, shot.Width(), shot.Height()}, m_background);
    // Each run of entries between separators should be one pane. Another count means this menu
    // isn't fully shown, and the empty result makes OpenMenu go on waiting.
    if (panes.size() != groups.size()) {
        return {};
    }
    std::vector<Row> rows;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const int n = static_cast<int>(groups[g].size());
        for (int i = 0; i < n; ++i) {
            // Rows are taken as equally high, and the click goes to the middle of each: two
            // entries in a pane at y 100 with height 40 give 100 + 40*1/4 = 110 and 100 + 40*3/4 =
            // 130.
            rows.push_back({groups[g][i], panes[g].CentreX(),
                            panes[g].y + panes[g].height * (2 * i + 1) / (2 * n)});
        }
    }
    m_menu = panes.front();
    for (const Box& pane : panes) {
        // The last pane decides the height, from the first pane's top to its own bottom: panes at
        // y 100 (height 20) and 126 (height 40) give 66.
        m_menu.height = pane.y + pane.height - m_menu.y;
    }
    return rows;
}

void HostMenu::ClickRow(const std::vector<Row>& rows, const std::string& label) {
    for (const Row& row : rows) {
        if (row.label == label) {
            // Taken before the pointer moves, so that the row lighting up counts as a change. If
            // nothing changes in two seconds, the click is made anyway.
            const Picture before = Shot();
            ASSERT_TRUE(m_input.Move(row.x, row.y));
            // The host's menus ignore a click that comes before they have
            // taken the pointer in: the row lights up once they have.
            WaitUntil([&] { return !Shot().ChangedFrom(before).Empty(); }, 2s);
            ASSERT_TRUE(m_input.Click(HostInput::Button::Left));
            return;
        }
    }
    FAIL() << "no row " << label << " in the menu";
}

void HostMenu::Choose(const std::string& label, const std::string& expected) {
    ClickRow(OpenMenu(expected), label);
}

void HostMenu::CloseMenu() {
    // A click away from it closes a host's menu.
    EXPECT_TRUE(m_input.Move(512, 500));
    EXPECT_TRUE(m_input.Click(HostInput::Button::Left));
    // On a host-drawn menu each AnyMenu poll overwrites menu.png, so a picture of the menu has to
    // be kept before it is closed.
    EXPECT_TRUE(WaitUntil([&] { return !AnyMenu(); })) << "the menu stayed";
}

void HostMenu::CloseBox() {
    // A box only just shown may not have the keyboard yet (on sway it is
    // focused a moment after it maps): Return is pressed again while the
    // box stays.
    ASSERT_TRUE(WaitUntil([&] { return !Toplevels().empty(); })) << "no box showed";
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_TRUE(m_input.Key("Return"));
        if (WaitUntil([&] { return Toplevels().empty(); }, 2s)) {
            return;
        }
    }
    ADD_FAILURE() << "the box stayed: " << testing::PrintToString(Toplevels());
}

void HostMenu::KeepPictureOfTheMenu(const std::string& path) const {
    const std::string whole = m_session.Root() + "/menu.png";
    // The crop spans menu and icon with 8 pixels around them, cut off at the screen's left and top
    // edges: a leftmost x of 5 gives 0, not -3.
    const int left = std::max(0, std::min(m_menu.x, m_icon.x) - 8);
    const int top = std::max(0, std::min(m_menu.y, m_icon.y) - 8);
    const int right = std::max(m_menu.x + m_menu.width, m_icon.x + m_icon.width) + 8;
    const int bottom = std::max(m_menu.y + m_menu.height, m_icon.y + m_icon.height) + 8;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    EXPECT_EQ(Shell("convert '" + whole + "' -crop " + std::to_string(right - left) + "x" +
                    std::to_string(bottom - top) + "+" + std::to_string(left) + "+" +
                    std::to_string(top) + " +repage '" + path + "'")
                  .code,
              0);
}
