// Kestro's icon on a real desktop's panel, and its menu there: on a host
// that draws the item's menu itself (waybar, xfce4-panel's status tray,
// MATE's and LXQt's panels) the icon is what the host drew when the item
// came and the rows of the menu are found on pictures of the screen; on an
// XEmbed notification area (MATE's panel in that mode) the icon is Kestro's
// docked window, found by its geometry, and the popup is Kestro's own, its
// rows where the accessibility tree says they are. Either way they are
// chosen with real input, and Kestro's own windows are seen beside them.
// Failures are the calling case's.
#pragma once

#include "host_input.h"
#include "picture.h"
#include "x_session.h"

#include <cstdint>
#include <string>
#include <vector>

// The entries of kSmallDefinition's popup (as MenuEntries gives them).
inline constexpr const char* kSmallPopup =
    "Greeting\t-\tTools{\tColours\t}\t-\tAbout...\tOptions...\t-\tExit";

// One entry of the menu as the host shows it: its label (mnemonic and
// default mark taken off) and the middle of its row on the screen.
struct Row {
    std::string label;
    int x = 0, y = 0;
};

class HostMenu {
public:
    // Who draws the menu: the host, from the item's exported menu, or the
    // program, its own popup by the icon docked in the host's tray.
    enum class Drawn { ByHost, ByProgram };
    // `background` is the colour of the host's menus (0xRRGGBB).
    HostMenu(const XSession& session, HostInput& input, Drawn drawn = Drawn::ByHost,
             std::uint32_t background = 0xffffff);
    bool DrawnByProgram() const { return m_drawn == Drawn::ByProgram; }

    // A picture of the whole screen.
    Picture Shot(const std::string& name = "shot") const;
    // A picture of the screen once two in a row agree: a panel that has
    // just come may still be drawing itself.
    Picture SettledShot() const;
    // The items registered with the host's watcher ("service/path" or a
    // bus name), or none when no watcher answers; on a tray, the program's
    // docked icon windows.
    std::vector<std::string> Items() const;
    // Waits for the icon the host draws for the item (or the icon window
    // docked in its tray), against `before`, a picture from before the
    // program started; empty once it is there, else why not.
    std::string WaitForIcon(const Picture& before);
    const Box& Icon() const { return m_icon; }
    // The screen once the icon showed.
    const Picture& Docked() const { return m_docked; }

    // Kestro's toplevel windows: on sway its windows in the tree, on X11
    // its visible windows (but a docked icon).
    std::vector<std::string> Toplevels() const;

    // A right click on the icon; the rows of the menu then shown for
    // `expected` entries, once it is drawn. The click is tried once more
    // when no menu at all came; a menu that shows other entries, or shows
    // them cut short, fails.
    std::vector<Row> OpenMenu(const std::string& expected = kSmallPopup);
    // The rows of the menu on the screen for `popup`'s entries: on a host's
    // menu the white panes between its separators, each split evenly among
    // its entries; on the program's popup its entries in the tree. None
    // while what shows does not match the entries.
    std::vector<Row> MenuRows(const std::string& popup);
    // Clicks the row labelled `label` of the open menu's `rows`.
    void ClickRow(const std::vector<Row>& rows, const std::string& label);
    // Opens the menu of `expected` entries and clicks the row labelled `label`.
    void Choose(const std::string& label, const std::string& expected = kSmallPopup);
    // A click away from the open menu, and the menu gone.
    void CloseMenu();

    // Closes Kestro's box with Return once it shows, and waits for its
    // windows to go.
    void CloseBox();

    // The menu last opened and the icon, as the host shows them, into
    // `path`.
    void KeepPictureOfTheMenu(const std::string& path) const;

private:
    // True while some menu shows, whatever its entries.
    bool AnyMenu() const;
    std::vector<Row> ProgramRows(const std::string& popup);

    const XSession& m_session;
    HostInput& m_input;
    Drawn m_drawn;
    std::uint32_t m_background;
    Box m_icon;
    Picture m_docked;
    Box m_menu;
};
