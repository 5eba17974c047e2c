/*
 * Gives one way to read a menu level, whether its entries are packed into tables of its own or
 * read in place from a snapshot. Whether m_views is set decides between the two, and the accessors
 * branch on it. Submenu levels are kept in m_submenus in both cases, sorted by row, so a binary
 * search finds them. Apart from Choosable(), the accessors that take a row do not check it: it
 * must lie between 0 and Count() - 1.
 */
#include "platform/desktop/qt/qt_menu_level.h"

#include <algorithm>

// The first pass only counts, so that each table is reserved at its final size; the second fills
// them.
KQtMenuLevel::KQtMenuLevel(const std::vector<KMenuEntryView>& entries) {
    std::size_t bytes = 0;
    std::size_t pictured = 0;
    std::size_t submenus = 0;
    for (const KMenuEntryView& entry : entries) {
        bytes += entry.text.size();
        pictured += entry.bmpUnchecked || entry.bmpChecked ? 1 : 0;
        submenus += entry.kind == KMenuEntryView::Kind::kPopup ? 1 : 0;
    }
    // Grown one by one, a long level's tables would be held twice as they move.
    m_texts.reserve(bytes);
    m_rows.reserve(entries.size());
    m_pictures.reserve(pictured);
    m_submenus.reserve(submenus);
    for (const KMenuEntryView& entry : entries) {
        const int row = static_cast<int>(m_rows.size());
        Row r;
        // Taken before the text is added, so it is where this text begins: after "Open" (4 bytes)
        // the next row begins at 4.
        r.text = m_texts.size();
        r.id = entry.id;
        r.kind = entry.kind;
        r.state = static_cast<std::uint8_t>((entry.enabled ? kEnabled : 0) |
                                            (entry.checked ? kChecked : 0) |
                                            (entry.isDefault ? kDefault : 0));
        if (entry.bmpUnchecked || entry.bmpChecked) {
            r.state |= kPictured;
            // Rows are added in rising order here and for the submenus, which the binary searches
            // rely on.
            m_pictures.push_back({row, entry.bmpUnchecked, entry.bmpChecked});
        }
        if (entry.kind == KMenuEntryView::Kind::kPopup) {
            r.state |= kSubmenu;
            m_submenus.push_back({row, std::make_unique<KQtMenuLevel>(entry.children)});
        }
        m_texts += entry.text;
        m_rows.push_back(r);
    }
}

std::unique_ptr<KQtMenuLevel> KQtMenuLevel::Borrowing(const std::vector<KMenuEntryView>& entries) {
    // The default constructor is private, out of reach of make_unique.
    std::unique_ptr<KQtMenuLevel> level(new KQtMenuLevel);
    // The address of the vector itself is kept, and each submenu's level keeps that of its entry's
    // children, so neither may be moved or changed before Release().
    level->m_views = &entries;
    for (std::size_t row = 0; row < entries.size(); ++row) {
        if (entries[row].kind == KMenuEntryView::Kind::kPopup) {
            level->m_submenus.push_back({static_cast<int>(row), Borrowing(entries[row].children)});
        }
    }
    return level;
}

KQtMenuLevel::~KQtMenuLevel() = default;

// Does nothing to a level with its own tables.
void KQtMenuLevel::Release() {
    if (!m_views) {
        return;
    }
    static const std::vector<KMenuEntryView> none;
    // Pointing to an empty vector rather than to null keeps the level in its borrowing mode, with
    // a count of 0. The submenu levels are emptied but not destroyed, so references got from
    // Children() stay valid.
    m_views = &none;
    for (Submenu& submenu : m_submenus) {
        submenu.level->Release();
    }
}

int KQtMenuLevel::Count() const {
    return static_cast<int>(m_views ? m_views->size() : m_rows.size());
}

KMenuEntryView::Kind KQtMenuLevel::Kind(int row) const {
    return m_views ? View(row).kind : At(row).kind;
}

UINT KQtMenuLevel::Id(int row) const {
    return m_views ? View(row).id : At(row).id;
}

// For a borrowed row the bits are worked out at each call, by the same rules the constructor
// stores them with.
std::uint8_t KQtMenuLevel::State(int row) const {
    if (!m_views) {
        return At(row).state;
    }
    const KMenuEntryView& view = View(row);
    return static_cast<std::uint8_t>((view.enabled ? kEnabled : 0) | (view.checked ? kChecked : 0) |
                                     (view.isDefault ? kDefault : 0) |
                                     (view.bmpUnchecked || view.bmpChecked ? kPictured : 0) |
                                     (view.kind == KMenuEntryView::Kind::kPopup ? kSubmenu : 0));
}

std::string_view KQtMenuLevel::Text(int row) const {
    if (m_views) {
        return View(row).text;
    }
    const std::size_t begin = At(row).text;
    // The last row has no next one and ends with the block. With "Open" and "Save\tCtrl+S", row 1
    // runs from 4 to 15. The view points into the block and is good only while the level lives.
    const std::size_t end = row + 1 < Count() ? At(row + 1).text : m_texts.size();
    return std::string_view(m_texts).substr(begin, end - begin);
}

bool KQtMenuLevel::Choosable(int row) const {
    // The range is tested first, so a row of -1 or one past the end gives false and is never
    // looked up.
    return row >= 0 && row < Count() && Enabled(row) &&
           Kind(row) != KMenuEntryView::Kind::kSeparator;
}

// Only for a level with its own tables, as it reads m_rows. The state bit spares rows without
// pictures the search.
const KQtMenuLevel::Pictures* KQtMenuLevel::PicturesOf(int row) const {
    if (!(At(row).state & kPictured)) {
        return nullptr;
    }
    auto at = std::lower_bound(m_pictures.begin(), m_pictures.end(), row,
                               [](const Pictures& p, int r) { return p.row < r; });
    return at != m_pictures.end() && at->row == row ? &*at : nullptr;
}

HBITMAP KQtMenuLevel::Picture(int row) const {
    if (m_views) {
        const KMenuEntryView& view = View(row);
        return view.checked ? view.bmpChecked : view.bmpUnchecked;
    }
    const Pictures* pictures = PicturesOf(row);
    if (!pictures) {
        return HBITMAP();
    }
    // May still be a null handle: the bit is set when either state has a picture, not both.
    return Checked(row) ? pictures->checked : pictures->unchecked;
}

const KQtMenuLevel& KQtMenuLevel::Children(int row) const {
    // Shared by all levels and never destroyed before the program ends, so the reference returned
    // for a row without a submenu stays valid.
    static const KQtMenuLevel empty;
    if (!(State(row) & kSubmenu)) {
        return empty;
    }
    auto at = std::lower_bound(m_submenus.begin(), m_submenus.end(), row,
                               [](const Submenu& s, int r) { return s.row < r; });
    return at != m_submenus.end() && at->row == row ? *at->level : empty;
}

// A borrowing level returns a copy of the snapshot's entries, which is empty after Release();
// otherwise they are put together again from the tables, submenus included.
std::vector<KMenuEntryView> KQtMenuLevel::Views() const {
    if (m_views) {
        return *m_views;
    }
    std::vector<KMenuEntryView> views(m_rows.size());
    for (int row = 0; row < Count(); ++row) {
        KMenuEntryView& view = views[static_cast<std::size_t>(row)];
        view.kind = Kind(row);
        view.id = Id(row);
        view.text = std::string(Text(row));
        view.enabled = Enabled(row);
        view.checked = Checked(row);
        view.isDefault = IsDefault(row);
        if (const Pictures* pictures = PicturesOf(row)) {
            view.bmpUnchecked = pictures->unchecked;
            view.bmpChecked = pictures->checked;
        }
        if (view.kind == KMenuEntryView::Kind::kPopup) {
            view.children = Children(row).Views();
        }
    }
    return views;
}
