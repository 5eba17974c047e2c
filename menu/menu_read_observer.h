// What the definition-file reader does with each line, told as it goes to
// whoever asked to watch: the checker words these reports, so that it can
// never read a file differently from the tray menu. Lines are numbered from 1;
// a line's text is only valid during the call that hands it over.
#pragma once

#include <cstddef>
#include <string_view>

class CMenuBranch;
class CMenuNode;

// What a line tested as the start of an element is taken for, decided by the
// keyword table in its order.
enum class MenuElement {
    Comment,
    Separator,
    BeginBranch,
    EndBranch,
    Item,
    None,
};

// A line an element consumed after its first line.
enum class MenuLineUse {
    BranchName, // the line after BEGIN_BRANCH
    Attribute,  // the line after ITEM
    Function,   // the line after an item's COMMENT line
};

// What was taken from a consumed line; Nothing when it was dropped.
enum class MenuLineValue {
    Nothing,
    BranchName,
    Data,
    Function,
};

// Why a file gives the empty menu of a file that cannot be opened.
enum class MenuOpenFailure {
    Missing,
    NoPermission,
    Directory,
    NotRegularFile,
    Other,
};

// Which bound of what a menu may hold made the reader stop.
enum class MenuReadBound {
    Entries,  // CDynamicMenu::MAX_ENTRIES items, separators and submenus
    Submenus, // CDynamicMenu::MAX_BRANCHES submenus
    Bytes,    // CMenuLineReader::MAX_FILE_BYTES of a file
};

class CMenuReadObserver {
public:
    virtual ~CMenuReadObserver() = default;

    // Every line as read: what is kept of it, and whether it was longer than
    // the reader keeps.
    virtual void OnLine(int /*nLine*/, std::string_view /*line*/, bool /*bCut*/) {}
    // A line tested as the start of an element; Comment and None are passed
    // over. nAt is where the keyword that decided first stands in the line
    // (for a comment, its first comment mark), npos for None: what the
    // reader found is not looked for again.
    virtual void OnElementLine(int /*nLine*/, std::string_view /*line*/, MenuElement /*element*/,
                               std::size_t /*nAt*/) {}
    // A line consumed by the element being read, whatever it holds; nAt is
    // where the keyword of the value taken first stands, npos for Nothing.
    virtual void OnConsumedLine(int /*nLine*/, std::string_view /*line*/, MenuLineUse /*use*/,
                                MenuLineValue /*value*/, std::size_t /*nAt*/) {}
    // The BEGIN_BRANCH on nLine opened a submenu once its name line was read;
    // pBranch is null when it is too deep to get a submenu of its own.
    virtual void OnBranchOpened(int /*nLine*/, const CMenuBranch* /*pBranch*/) {}
    // The innermost open submenu ended at the END_BRANCH on nLine, or at the
    // end of the file when nLine is 0.
    virtual void OnBranchClosed(int /*nLine*/) {}
    // An END_BRANCH outside any submenu, passed over.
    virtual void OnStrayEndBranch(int /*nLine*/) {}
    // The item whose ITEM line is nLine, once all its lines are read.
    virtual void OnItem(int /*nLine*/, const CMenuNode& /*item*/) {}
    // The file gives an empty menu: it cannot be opened, or is no regular file.
    virtual void OnOpenFailed(MenuOpenFailure /*failure*/, int /*nErrno*/) {}
    // Reading stopped early after nLine lines; the line it cut short is not used.
    virtual void OnReadFailed(int /*nLine*/, int /*nErrno*/) {}
    // The file gives more than a menu may hold: reading stopped at nLine,
    // which and every line after it are not read. Told once, before the
    // submenus still open end there as at the end of the file.
    virtual void OnReadStopped(int /*nLine*/, MenuReadBound /*bound*/) {}
};
