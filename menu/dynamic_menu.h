// The dynamic part of the tray menu: the tree of nodes read from the menu
// definition file, and its reader.
//
// The file is line based. A line runs up to LF; one CR in front of the LF (or
// at the end of the file) belongs to the line end and is removed, so CR LF and
// bare LF files read the same. Lines longer than MAX_LINE_LENGTH bytes are cut
// there and the rest of the line is passed over. The reader never reports and
// never stops early: what it cannot use it passes over. Branches nested deeper
// than MAX_BRANCH_DEPTH are flattened into the deepest allowed branch, their
// END_BRANCH lines still balancing. Items are numbered 0, 1, 2, ... in file
// order across all branches. Only a regular file is read, and only as far as
// the size it had when it was opened, at most CMenuLineReader::MAX_FILE_BYTES.
//
// A menu holds at most MAX_ENTRIES entries (items, separators and submenus),
// at most MAX_BRANCHES of them submenus: the reader stops at the first
// element line past either bound, or at the line the byte bound cuts, and
// reads nothing from there on; the submenus still open end there. So no file,
// however large or fast it grows, costs more than a menu at the bounds.
//
// An observer handed to LoadFromFile is told what the reader does with every
// line; it changes nothing of what is read.
#pragma once

#include "menu/menu_branch.h"
#include "menu/menu_line_reader.h"
#include "menu/menu_node.h"
#include "menu/menu_read_observer.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

class CMenu;

class CDynamicMenu {
public:
    static constexpr int MAX_LINE_LENGTH = static_cast<int>(CMenuLineReader::MAX_LINE_LENGTH);
    static constexpr int MAX_BRANCH_DEPTH = 64;
    // Far more than a person can look through, yet room for the largest
    // menus the tray was tried with. A submenu costs the most to show: the
    // popup and the menu bar's copy make a menu of their own for each.
    static constexpr int MAX_ENTRIES = 200000;
    static constexpr int MAX_BRANCHES = 10000;

    CDynamicMenu() = default;
    virtual ~CDynamicMenu();
    CDynamicMenu(const CDynamicMenu&) = delete;
    CDynamicMenu& operator=(const CDynamicMenu&) = delete;

    // Deletes every node; the next load numbers its items from 0 again, and
    // counts its entries afresh.
    void Clear();

    // Depth-first pre-order search of every node below the root (or below
    // pBranch); null when no node carries nIndex. A returned pointer is valid
    // until the next clear or load.
    CMenuNode* FindByIndex(int nIndex);
    CMenuNode* FindInBranch(CMenuBranch* pBranch, int nIndex);

    // Copies of the found node's texts, or "" when no node carries nIndex.
    std::string GetItemName(int nIndex);
    std::string GetItemData(int nIndex);
    std::string GetItemFunction(int nIndex);

    // Clears the tree, then reads the file as bytes. False only when the file
    // cannot be opened (missing, unreadable, or no regular file: a directory,
    // a FIFO, a device); the tree is then empty.
    bool LoadFromFile(const char* pszPath);
    // The same, telling pObserver (which may be null) about every line.
    bool LoadFromFile(const char* pszPath, CMenuReadObserver* pObserver);
    // Clears the tree, then reads the stream to its end (or its first failed read).
    void LoadFromStream(std::istream& in);

    // Reads one element into pParent. 1 when an element or a passed-over line
    // was consumed, 0 at an END_BRANCH line or when no line could be read.
    int ParseElement(CMenuBranch* pParent, std::istream& in);

    // What a line read as the start of an element is, by the keyword table.
    static MenuElement ElementOf(std::string_view line);
    // The same, and nAt where the keyword that decided first stands (for a
    // comment, its first comment mark); npos for None.
    static MenuElement ElementOf(std::string_view line, std::size_t& nAt);

    // Byte-wise upper case: only a to z change.
    static std::string ToUpperCopy(std::string str);

    // Inserts the whole tree at the top of the popup, above the entries it
    // holds: items get ID_DYNAMIC_FIRST + their index and a ball picture
    // chosen by the first letter of their name, branches become submenus
    // owned by the popup. The tree is only read.
    void FillPopup(CMenu*& pPopup);
    void FillPopup(CMenu* pMenu, CMenuBranch* pBranch);
    // Gives the entry at position 0 the ball picture nBitmapId (IDB_RED_BALL,
    // IDB_GREEN_BALL or IDB_YELLOW_BALL) in place of its check mark; any other
    // id does nothing.
    void SetItemBitmap(CMenu*& pMenu, int nBitmapId);
    // Puts a filled copy of the tray popup into the main window's menu bar at
    // nPos, in place of the copy an earlier call put there. False when no copy
    // was added: an empty tree, no main window or menu bar, or no tray menu in
    // the resources; the bar is then left as it was.
    bool AddToMainMenu(int nPos);

    CMenuBranch m_Root;
    // The index last given to an item; -1 when none since the last clear.
    int32_t m_nNextIndex = -1;

private:
    void Load(CMenuLineReader& reader);
    bool ReadLine(CMenuLineReader& reader);
    int ParseElement(CMenuBranch* pParent, CMenuLineReader& reader);
    int ParseBranch(CMenuBranch* pParent, CMenuLineReader& reader);
    int ParseItem(CMenuBranch* pParent, CMenuLineReader& reader);
    int EndOfInput();
    void CloseFlattenedAtEnd();
    // Whether the element just read would make one entry too many; if so,
    // reading stops on its line.
    bool StopsBeforeElement(MenuElement element, int nLine);
    void Stop(int nLine, MenuReadBound bound);

    // Told about every line during a load that was given one; null otherwise.
    CMenuReadObserver* m_pObserver = nullptr;
    // Open branches below the parent that the outermost ParseElement was given.
    int m_nDepth = 0;
    // Branches opened beyond MAX_BRANCH_DEPTH whose END_BRANCH is still to come.
    int m_nFlattened = 0;
    // Entries and submenus made since the last clear.
    int m_nEntries = 0;
    int m_nBranches = 0;
    // A bound was met: no more lines are read.
    bool m_bStopped = false;
    // The handle number of the copy AddToMainMenu last put into the menu bar;
    // 0 when there is none.
    std::uint32_t m_hMainMenuCopy = 0;
};
