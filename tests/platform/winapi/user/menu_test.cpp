// Menus: positions, submenus that survive removal or die with their menu,
// stale handles, ids and states of entries.
#include "user_fixture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using MenuTest = UserTest;

// One line per menu: "-" a separator, "text=id" an entry, "text>[...]" a popup.
std::string Dump(HMENU menu) {
    // Calls itself for each submenu; this ends because a menu is never allowed inside itself.
    std::string out;
    const int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        if (i) {
            out += ' ';
        }
        char text[64];
        GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        if (state & MF_SEPARATOR) {
            out += "-";
        } else if (HMENU sub = GetSubMenu(menu, i)) {
            out += std::string(text) + ">[" + Dump(sub) + "]";
        } else {
            out += std::string(text) + "=" + std::to_string(GetMenuItemID(menu, i));
        }
    }
    return out;
}

// Ids count up from firstId: {"Open", "Close"} with 10 gives 10 and 11. The menu belongs to no
// other until the caller attaches it.
HMENU PopupOf(std::initializer_list<const char*> texts, UINT firstId) {
    HMENU m = CreatePopupMenu();
    for (const char* t : texts) {
        AppendMenuA(m, MF_STRING, firstId++, t);
    }
    return m;
}

// The order grows as C, then A C, A - C, A - C D and A - B C D. The removals then take the
// separator by position and D by its id, which leaves three entries.
TEST_F(MenuTest, InsertsAndRemovesMoveTheEntriesAfterThem) {
    HMENU m = CreatePopupMenu();
    InsertMenuA(m, 0, MF_BYPOSITION | MF_STRING, 3, "C");
    InsertMenuA(m, 0, MF_BYPOSITION | MF_STRING, 1, "A");
    InsertMenuA(m, 1, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    InsertMenuA(m, 99, MF_BYPOSITION | MF_STRING, 4, "D"); // past the end appends
    InsertMenuA(m, 3, MF_BYCOMMAND | MF_STRING, 2, "B");   // before the entry with id 3
    EXPECT_EQ(Dump(m), "A=1 - B=2 C=3 D=4");
    EXPECT_TRUE(RemoveMenu(m, 1, MF_BYPOSITION));
    EXPECT_TRUE(RemoveMenu(m, 4, MF_BYCOMMAND));
    EXPECT_EQ(Dump(m), "A=1 B=2 C=3");
    SetLastError(0);
    // Position 3 is one past the last of the three entries. A removal there fails, while an insert
    // by position past the end appends. An insert by command has no such fallback: an unknown id
    // fails.
    EXPECT_FALSE(RemoveMenu(m, 3, MF_BYPOSITION));
    EXPECT_FALSE(InsertMenuA(m, 77, MF_BYCOMMAND, 5, "E"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MENU_ITEM_NOT_FOUND));
}

// Inserts and removals at the front, the back and anywhere between, many
// enough that the entries' room is taken again several times, against a
// plain list; texts too long to live inside an entry have to move with it.
TEST_F(MenuTest, EntriesKeepTheirOrderThroughInsertsAndRemovalsAnywhere) {
    HMENU m = CreatePopupMenu();
    std::vector<UINT> model;
    const auto TextOf = [](UINT id) { return "entry number " + std::to_string(id) + " of many"; };
    // The fixed seed makes each run take the same steps, so a failure can be repeated. The shift
    // drops the low bits, which repeat after few steps in a generator of this kind.
    std::uint32_t seed = 12345;
    const auto Next = [&seed](std::size_t n) {
        seed = seed * 1103515245u + 12345u;
        return n == 0 ? 0 : (seed >> 8) % n;
    };
    for (UINT id = 1; id <= 3000; ++id) {
        const std::size_t choice = Next(10);
        // Four of ten choices go to the front, two to the back and the rest to any position. The +
        // 1 lets the last kind also reach the end, where an insert appends.
        std::size_t at = choice < 4 ? 0 : choice < 6 ? model.size() : Next(model.size() + 1);
        ASSERT_TRUE(InsertMenuA(m, static_cast<UINT>(at), MF_BYPOSITION | MF_STRING, id,
                                TextOf(id).c_str()));
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), id);
        // About one round in three removes an entry, a quarter of those at the front, so the menu
        // keeps growing towards some two thousand entries. The list was just added to, so there is
        // always one to remove.
        if (Next(3) == 0) {
            const std::size_t gone = Next(4) == 0 ? 0 : Next(model.size());
            ASSERT_TRUE(RemoveMenu(m, static_cast<UINT>(gone), MF_BYPOSITION));
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(gone));
        }
    }
    ASSERT_EQ(GetMenuItemCount(m), static_cast<int>(model.size()));
    for (std::size_t i = 0; i < model.size(); ++i) {
        ASSERT_EQ(GetMenuItemID(m, static_cast<int>(i)), model[i]) << i;
        char text[64];
        GetMenuStringA(m, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        ASSERT_EQ(text, TextOf(model[i])) << i;
    }
    EXPECT_TRUE(DestroyMenu(m));
}

// The bar itself holds only "File". Id 11 is found in the submenu, so "Save" lands there before
// "Close" and not in the bar. EnableMenuItem returns the state from before the call, which is why
// MF_ENABLED is expected on greying.
TEST_F(MenuTest, ByCommandReachesIntoSubmenus) {
    HMENU bar = CreateMenu();
    HMENU sub = PopupOf({"Open", "Close"}, 10);
    AppendMenuA(bar, MF_POPUP, static_cast<UINT_PTR>(sub), "File");
    EXPECT_TRUE(InsertMenuA(bar, 11, MF_BYCOMMAND, 12, "Save"));
    EXPECT_TRUE(EnableMenuItem(bar, 10, MF_BYCOMMAND | MF_GRAYED) == MF_ENABLED);
    EXPECT_EQ(Dump(bar), "File>[Open=10 Save=12 Close=11]");
    EXPECT_EQ(GetMenuState(sub, 0, MF_BYPOSITION) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
}

TEST_F(MenuTest, RemoveDetachesASubmenuDeleteDestroysIt) {
    HMENU m = CreatePopupMenu();
    HMENU kept = PopupOf({"x"}, 1);
    HMENU gone = PopupOf({"y"}, 2);
    AppendMenuA(m, MF_POPUP, static_cast<UINT_PTR>(kept), "Kept");
    AppendMenuA(m, MF_POPUP, static_cast<UINT_PTR>(gone), "Gone");
    // Both calls use position 0: once "Kept" is out, "Gone" has moved up into its place.
    // RemoveMenu leaves the submenu alive with its entries, while DeleteMenu destroys it.
    EXPECT_TRUE(RemoveMenu(m, 0, MF_BYPOSITION));
    EXPECT_TRUE(DeleteMenu(m, 0, MF_BYPOSITION));
    EXPECT_EQ(GetMenuItemCount(m), 0);
    EXPECT_TRUE(IsMenu(kept));
    EXPECT_EQ(Dump(kept), "x=1");
    EXPECT_FALSE(IsMenu(gone));
}

// Destroying the root must reach two levels down, to leaf inside mid. Each call type has its own
// failure value for a dead handle: -1 for the count and for enabling, 0xFFFFFFFF for an id, and
// FALSE for the rest.
TEST_F(MenuTest, DestroyingAMenuDestroysItsSubmenusAndTheirHandlesFail) {
    HMENU root = CreatePopupMenu();
    HMENU mid = CreatePopupMenu();
    HMENU leaf = PopupOf({"leaf"}, 5);
    AppendMenuA(mid, MF_POPUP, static_cast<UINT_PTR>(leaf), "Leaf");
    AppendMenuA(root, MF_POPUP, static_cast<UINT_PTR>(mid), "Mid");
    ASSERT_TRUE(DestroyMenu(root));
    HMENU fresh = CreatePopupMenu(); // may reuse a slot; the old handles stay dead
    EXPECT_TRUE(IsMenu(fresh));
    for (HMENU dead : {root, mid, leaf}) {
        EXPECT_NE(dead, fresh);
        EXPECT_FALSE(IsMenu(dead));
        SetLastError(0);
        EXPECT_EQ(GetMenuItemCount(dead), -1);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
        EXPECT_FALSE(AppendMenuA(dead, MF_STRING, 1, "x"));
        // A dead handle is refused as a submenu too, and the refused insert must leave no entry
        // behind; the count of fresh after the loop checks that.
        EXPECT_FALSE(
            InsertMenuA(fresh, 0, MF_BYPOSITION | MF_POPUP, static_cast<UINT_PTR>(dead), "x"));
        EXPECT_EQ(GetMenuItemID(dead, 0), 0xFFFFFFFFu);
        EXPECT_EQ(EnableMenuItem(dead, 0, MF_BYPOSITION), -1);
        EXPECT_FALSE(SetMenuItemBitmaps(dead, 0, MF_BYPOSITION, HBITMAP(), HBITMAP()));
        EXPECT_FALSE(DestroyMenu(dead));
    }
    EXPECT_EQ(GetMenuItemCount(fresh), 0);
}

// Every right click makes and destroys menus in the same few slots; a handle
// kept from the first click must not name a menu of a later one.
TEST_F(MenuTest, AHandleStaysDeadHoweverOftenItsSlotIsUsedAgain) {
    const std::size_t live = desk.LiveMenuCount();
    const HMENU first = CreatePopupMenu();
    ASSERT_TRUE(DestroyMenu(first));
    // 600 rounds exceed the 256 values of one byte. If the same slot is taken each time, a reuse
    // count that narrow would come round to the first handle within the loop and be caught.
    for (int i = 0; i < 600; ++i) {
        const HMENU again = CreatePopupMenu();
        ASSERT_TRUE(again);
        EXPECT_NE(again, first);
        EXPECT_FALSE(IsMenu(first)) << "after " << i + 1 << " reuses";
        DestroyMenu(again);
    }
    EXPECT_EQ(desk.LiveMenuCount(), live);
}

// A popup entry has no command id and gives 0xFFFFFFFF, the same value as a position outside the
// menu, be it past the end or negative. A separator gives the 0 it was added with.
TEST_F(MenuTest, IdsOfEntries) {
    HMENU m = CreatePopupMenu();
    AppendMenuA(m, MF_POPUP, static_cast<UINT_PTR>(CreatePopupMenu()), "Popup");
    AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(m, MF_STRING, 48000, "Item");
    EXPECT_EQ(GetMenuItemID(m, 0), 0xFFFFFFFFu);
    EXPECT_EQ(GetMenuItemID(m, 1), 0u);
    EXPECT_EQ(GetMenuItemID(m, 2), 48000u);
    EXPECT_EQ(GetMenuItemID(m, 3), 0xFFFFFFFFu);
    EXPECT_EQ(GetMenuItemID(m, -1), 0xFFFFFFFFu);
}

// A loop of menus would have no end for code that walks or destroys submenus. The check must look
// at all levels, as c is two below a, and at the menu the entry really lands in: id 7 is found in
// c, which already lies inside b. Dump shows that the refused calls changed nothing.
TEST_F(MenuTest, AMenuCannotGoInsideItself) {
    HMENU a = CreatePopupMenu();
    HMENU b = CreatePopupMenu();
    HMENU c = PopupOf({"in c"}, 7);
    EXPECT_FALSE(AppendMenuA(a, MF_POPUP, static_cast<UINT_PTR>(a), "self"));
    ASSERT_TRUE(AppendMenuA(a, MF_POPUP, static_cast<UINT_PTR>(b), "b"));
    ASSERT_TRUE(AppendMenuA(b, MF_POPUP, static_cast<UINT_PTR>(c), "c"));
    EXPECT_FALSE(AppendMenuA(c, MF_POPUP, static_cast<UINT_PTR>(a), "a into its grandchild"));
    // By command the entry lands in c, so c is what must not be inside a.
    EXPECT_FALSE(InsertMenuA(a, 7, MF_BYCOMMAND | MF_POPUP, static_cast<UINT_PTR>(b), "b"));
    EXPECT_EQ(Dump(a), "b>[c>[in c=7]]");
    EXPECT_TRUE(DestroyMenu(a));
}

// EnableMenuItem and CheckMenuItem return the state before the call, so each expected value is
// what the previous line set. A missing entry gives -1 on enabling and 0xFFFFFFFF on reading the
// state.
TEST_F(MenuTest, StatesOfEntries) {
    HMENU m = PopupOf({"One", "Two"}, 1);
    HMENU sub = PopupOf({"a", "b", "c"}, 10);
    AppendMenuA(m, MF_POPUP | MF_GRAYED, static_cast<UINT_PTR>(sub), "Sub");
    EXPECT_EQ(EnableMenuItem(m, 1, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(EnableMenuItem(m, 1, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(m, 99, MF_BYCOMMAND), -1);
    EXPECT_EQ(CheckMenuItem(m, 2, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    EXPECT_EQ(CheckMenuItem(m, 2, MF_BYCOMMAND | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
    // A popup's state carries its entry count in the high byte.
    EXPECT_EQ(GetMenuState(m, 2, MF_BYPOSITION), (3u << 8) | MF_POPUP | MF_GRAYED);
    EXPECT_EQ(GetMenuState(m, 9, MF_BYPOSITION), 0xFFFFFFFFu);
    // Room for two characters and the terminator, so "Sub" is cut to "Su" and 2 is returned. With
    // no buffer the call returns the full length, 3, without the terminator.
    char text[3];
    EXPECT_EQ(GetMenuStringA(m, 2, text, sizeof text, MF_BYPOSITION), 2);
    EXPECT_STREQ(text, "Su");
    EXPECT_EQ(GetMenuStringA(m, 2, nullptr, 0, MF_BYPOSITION), 3);
}

// The BOOL argument chooses between position and command id, both when setting and when asking.
// With no default set the answer is 0xFFFFFFFF either way.
TEST_F(MenuTest, OneDefaultEntryByPositionOrCommand) {
    HMENU m = CreatePopupMenu();
    AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(m, MF_STRING, 57664, "&About...");
    AppendMenuA(m, MF_STRING, 32771, "&Options...");
    EXPECT_EQ(GetMenuDefaultItem(m, TRUE, 0), 0xFFFFFFFFu);
    EXPECT_TRUE(SetMenuDefaultItem(m, 1, TRUE));
    // Inserting above moves the default with its entry.
    InsertMenuA(m, 0, MF_BYPOSITION | MF_STRING, 48000, "Dynamic");
    EXPECT_EQ(GetMenuDefaultItem(m, TRUE, 0), 2u);
    EXPECT_EQ(GetMenuDefaultItem(m, FALSE, 0), 57664u);
    // Setting a new default takes the mark from the old one: "&About..." is at position 2 after
    // the insert, and its MF_DEFAULT must be gone.
    EXPECT_TRUE(SetMenuDefaultItem(m, 32771, FALSE));
    EXPECT_EQ(GetMenuDefaultItem(m, FALSE, 0), 32771u);
    EXPECT_EQ(GetMenuState(m, 2, MF_BYPOSITION) & MF_DEFAULT, 0u);
    // A greyed default is hidden from a plain query but still set, as GMDI_USEDISABLED shows.
    // Giving 0xFFFFFFFF as the position clears the default altogether.
    EnableMenuItem(m, 32771, MF_GRAYED);
    EXPECT_EQ(GetMenuDefaultItem(m, FALSE, 0), 0xFFFFFFFFu);
    EXPECT_EQ(GetMenuDefaultItem(m, FALSE, GMDI_USEDISABLED), 32771u);
    EXPECT_FALSE(SetMenuDefaultItem(m, 12345, FALSE));
    EXPECT_TRUE(SetMenuDefaultItem(m, 0xFFFFFFFF, TRUE));
    EXPECT_EQ(GetMenuDefaultItem(m, TRUE, GMDI_USEDISABLED), 0xFFFFFFFFu);
}

// The bar is handed over when the window is created. From then on it goes with the window, and its
// submenu goes with it.
TEST_F(MenuTest, AWindowsMenuBarDiesWithTheWindow) {
    HMENU bar = CreateMenu();
    HMENU popup = PopupOf({"x"}, 1);
    AppendMenuA(bar, MF_POPUP, static_cast<UINT_PTR>(popup), "POPUP");
    HWND frame = CreateWindowExA(0, "KestroTestWindow", "", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, HWND(),
                                 bar, HINSTANCE(), nullptr);
    ASSERT_TRUE(frame);
    EXPECT_EQ(GetMenu(frame), bar);
    EXPECT_TRUE(DrawMenuBar(frame));
    DestroyWindow(frame);
    EXPECT_FALSE(IsMenu(bar));
    EXPECT_FALSE(IsMenu(popup));
}

} // namespace

TEST_F(MenuTest, TextsOfEveryLengthSurviveEntriesMovingAroundThem) {
    // Short texts are kept inside an entry and long ones beside it: the
    // lengths about that boundary, moved by inserts and removals before them.
    const std::vector<std::string> texts = {"",
                                            "a",
                                            std::string(14, 'b'),
                                            std::string(15, 'c'),
                                            std::string(16, 'd'),
                                            std::string(300, 'e') + "&Long\tCtrl+L"};
    HMENU m = CreatePopupMenu();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        ASSERT_TRUE(AppendMenuA(m, MF_STRING, 100 + i, texts[i].c_str()));
    }
    // Each round ends as it began. With entries 0 1 2, the inserts give 0 x 1 y 2; deleting
    // position 1 leaves 0 1 y 2, and deleting position 2 then takes y. The texts move each time,
    // but their order does not change.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(
            InsertMenuA(m, 1, MF_BYPOSITION | MF_STRING, 900, std::string(40, 'x').c_str()));
        ASSERT_TRUE(InsertMenuA(m, 3, MF_BYPOSITION | MF_STRING, 901, "y"));
        ASSERT_TRUE(DeleteMenu(m, 1, MF_BYPOSITION));
        ASSERT_TRUE(DeleteMenu(m, 2, MF_BYPOSITION));
    }
    ASSERT_EQ(GetMenuItemCount(m), static_cast<int>(texts.size()));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        // The longest text has 312 bytes, so 400 holds it uncut. The text is fetched by command id
        // and the id by position, so a text that drifted to another entry would show.
        std::string got(400, '\0');
        const int n = GetMenuStringA(m, static_cast<UINT>(100 + i), got.data(),
                                     static_cast<int>(got.size()), MF_BYCOMMAND);
        // The returned length decides how much is compared; a negative result counts as 0 so that
        // substr gets no huge count.
        EXPECT_EQ(got.substr(0, static_cast<std::size_t>(std::max(n, 0))), texts[i]);
        EXPECT_EQ(GetMenuItemID(m, static_cast<int>(i)), 100 + i);
    }
    DestroyMenu(m);
}
