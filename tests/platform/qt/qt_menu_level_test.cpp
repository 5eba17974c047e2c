/*
 * Reads the same menu entries through two kinds of level, one holding entries of its own and one
 * borrowing the caller's, and expects equal answers at every depth. Releasing the borrowing level
 * must empty it and the levels below it, while references to those levels stay usable. A level
 * with its own entries must come through a release unchanged.
 */
#include "platform/desktop/qt/qt_menu_level.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// State flags, pictures and children stay at their defaults; callers set them on the returned
// entry.
KMenuEntryView Entry(KMenuEntryView::Kind kind, UINT id, std::string text) {
    KMenuEntryView e;
    e.kind = kind;
    e.id = id;
    e.text = std::move(text);
    return e;
}

// Every kind of entry and state, and a submenu with one of its own.
std::vector<KMenuEntryView> Entries() {
    using K = KMenuEntryView::Kind;
    std::vector<KMenuEntryView> entries;
    entries.push_back(Entry(K::kString, 11, "&Open\tCtrl+O"));
    KMenuEntryView pictured = Entry(K::kString, 12, "Ball");
    // Two handle values with no bitmap made for them here: the tests only compare handles, and the
    // difference shows which of the two was picked.
    pictured.bmpUnchecked = HBITMAP::FromValue(0x30001);
    pictured.bmpChecked = HBITMAP::FromValue(0x30002);
    pictured.checked = true;
    entries.push_back(pictured);
    KMenuEntryView grey = Entry(K::kString, 13, "Grey");
    grey.enabled = false;
    grey.isDefault = true;
    entries.push_back(grey);
    entries.push_back(Entry(K::kSeparator, 0, ""));
    KMenuEntryView sub = Entry(K::kPopup, 0, "&More");
    sub.children.push_back(Entry(K::kString, 21, "Inner"));
    KMenuEntryView deeper = Entry(K::kPopup, 0, "Deeper");
    deeper.children.push_back(Entry(K::kString, 31, "Deepest"));
    sub.children.push_back(deeper);
    entries.push_back(sub);
    return entries;
}

// Compares two levels row by row and then their submenus. Children is asked of every row, so a
// string or separator has to answer with a level too; the recursion ends at levels with no rows.
void ExpectSame(const KQtMenuLevel& own, const KQtMenuLevel& borrowed) {
    // The assertion leaves this call when the counts differ, so no row is read past the end of the
    // shorter level.
    ASSERT_EQ(own.Count(), borrowed.Count());
    for (int row = 0; row < own.Count(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(own.Kind(row), borrowed.Kind(row));
        EXPECT_EQ(own.Id(row), borrowed.Id(row));
        EXPECT_EQ(own.Text(row), borrowed.Text(row));
        EXPECT_EQ(own.Enabled(row), borrowed.Enabled(row));
        EXPECT_EQ(own.Checked(row), borrowed.Checked(row));
        EXPECT_EQ(own.IsDefault(row), borrowed.IsDefault(row));
        EXPECT_EQ(own.Choosable(row), borrowed.Choosable(row));
        EXPECT_EQ(own.Picture(row), borrowed.Picture(row));
        ExpectSame(own.Children(row), borrowed.Children(row));
    }
}

} // namespace

TEST(QtMenuLevelTest, ALevelReadInPlaceAnswersAsOneOfItsOwnAndStandsEmptyOnceReleased) {
    const std::vector<KMenuEntryView> entries = Entries();
    const KQtMenuLevel own(entries);
    // Entries are read where they stand, so the vector has to outlive every read until Release.
    const std::unique_ptr<KQtMenuLevel> borrowed = KQtMenuLevel::Borrowing(entries);
    ExpectSame(own, *borrowed);
    EXPECT_EQ(own.Picture(1), HBITMAP::FromValue(0x30002)); // checked: the checked picture
    // Row 4 is More, its row 1 is Deeper, and that level's row 0 is the innermost entry.
    EXPECT_EQ(borrowed->Children(4).Children(1).Text(0), "Deepest");
    EXPECT_EQ(borrowed->Views().size(), entries.size());

    // The submenus' levels stay where they were, for a popup still showing
    // one, but read nothing any more either.
    const KQtMenuLevel& inner = borrowed->Children(4);
    const KQtMenuLevel& deepest = inner.Children(1);
    borrowed->Release();
    EXPECT_EQ(borrowed->Count(), 0);
    EXPECT_EQ(inner.Count(), 0);
    EXPECT_EQ(deepest.Count(), 0);
    EXPECT_TRUE(borrowed->Views().empty());

    // A level of its own keeps its entries.
    KQtMenuLevel kept(entries);
    kept.Release();
    ExpectSame(own, kept);
}
