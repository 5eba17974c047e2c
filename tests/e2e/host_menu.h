// Kestro's item on a real host that draws the item's menu itself (waybar,
// xfce4-panel's status tray): the icon as the host drew it, the rows of the
// menu found on pictures of the screen, chosen with real input, and Kestro's
// own windows beside them. Failures are the calling case's.
#pragma once

#include "host_input.h"
#include "picture.h"
#include "x_session.h"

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
    HostMenu(const XSession& session, HostInput& input);

    // A picture of the whole screen.
    Picture Shot(const std::string& name = "shot") const;
    // The items registered with the host's watcher ("service/path" or a
    // bus name), or none when no watcher answers.
    std::vector<std::string> Items() const;
    // Waits for the icon the host draws for the item, against `before`, a
    // picture from before the program started; empty once it is there,
    // else why not.
    std::string WaitForIcon(const Picture& before);
    const Box& Icon() const { return m_icon; }
    // The screen once the icon showed.
    const Picture& Docked() const { return m_docked; }

    // Kestro's toplevel windows: on sway its windows in the tree, on X11
    // its visible windows.
    std::vector<std::string> Toplevels() const;

    // A right click on the icon; the rows of the menu the host then shows
    // for `expected` entries, once it is drawn. The click is tried once more
    // when nothing came, unless the menu of the first came late.
    std::vector<Row> OpenMenu(const std::string& expected = kSmallPopup);
    // The rows of the menu on the screen for `popup`'s entries: the white
    // panes between its separators, each split evenly among its entries.
    // None while the panes on the screen do not match the entries.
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
    const XSession& m_session;
    HostInput& m_input;
    Box m_icon;
    Picture m_docked;
    Box m_menu;
};
