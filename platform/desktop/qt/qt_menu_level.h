// One level of a popup snapshot as the long popup keeps it: the texts of
// all its entries in one block of bytes and a few bytes for each entry's
// command and state; the pictures and submenus of the few entries that have
// them beside. A submenu's level is kept the same way, within its parent's.
// A level may instead read a snapshot that outlives it in place (Borrowing),
// which costs nothing for each entry but its submenus' levels.
#pragma once

#include "platform/desktop/desktop.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class KQtMenuLevel {
public:
    explicit KQtMenuLevel(const std::vector<KMenuEntryView>& entries);
    // Reads `entries` in place until Release(); they must stay as they are
    // until then.
    static std::unique_ptr<KQtMenuLevel> Borrowing(const std::vector<KMenuEntryView>& entries);
    ~KQtMenuLevel();
    KQtMenuLevel(const KQtMenuLevel&) = delete;
    KQtMenuLevel& operator=(const KQtMenuLevel&) = delete;

    int Count() const;
    KMenuEntryView::Kind Kind(int row) const;
    UINT Id(int row) const;
    // The program's bytes: '&' mnemonic marks, a tab before the shortcut text.
    std::string_view Text(int row) const;
    bool Enabled(int row) const { return (State(row) & kEnabled) != 0; }
    bool Checked(int row) const { return (State(row) & kChecked) != 0; }
    bool IsDefault(int row) const { return (State(row) & kDefault) != 0; }
    // A row a person can move to and choose: an enabled string or submenu.
    bool Choosable(int row) const;
    // The picture shown in the check-mark place for the entry's state; a
    // null handle for none.
    HBITMAP Picture(int row) const;
    // The level of a submenu entry; an empty level for any other.
    const KQtMenuLevel& Children(int row) const;
    // The level as the snapshot's entries again, for a QMenu to be made of.
    std::vector<KMenuEntryView> Views() const;
    // A borrowing level and its submenus' levels let go of the snapshot and
    // stand empty from now on; a level of its own keeps its entries.
    void Release();

private:
    enum : std::uint8_t { kEnabled = 1, kChecked = 2, kDefault = 4, kPictured = 8, kSubmenu = 16 };
    struct Row {
        std::size_t text = 0; // where its text begins in m_texts; it ends where the next begins
        UINT id = 0;
        KMenuEntryView::Kind kind = KMenuEntryView::Kind::kString;
        std::uint8_t state = 0;
    };
    struct Pictures {
        int row = 0;
        HBITMAP unchecked;
        HBITMAP checked;
    };
    struct Submenu {
        int row = 0;
        std::unique_ptr<KQtMenuLevel> level;
    };

    KQtMenuLevel() = default;
    const Row& At(int row) const { return m_rows[static_cast<std::size_t>(row)]; }
    const KMenuEntryView& View(int row) const { return (*m_views)[static_cast<std::size_t>(row)]; }
    std::uint8_t State(int row) const;
    const Pictures* PicturesOf(int row) const;

    std::vector<Row> m_rows;
    std::string m_texts;
    std::vector<Pictures> m_pictures; // by row
    std::vector<Submenu> m_submenus;  // by row
    const std::vector<KMenuEntryView>* m_views =
        nullptr; // the snapshot read in place, if borrowing
};
