// The popup builder on the headless desktop: the tree as entries of the tray
// popup, the ball pictures, and the copy kept in the hidden frame's menu bar.
#include "menu/dynamic_menu.h"
#include "menu/popup/dynamic_ids.h"
#include "platform/classlib.h"
#include "platform/desktop/headless/headless_desktop.h"
#include "res/resource.h"
#include "tests/menu/menu_tree_builder.h"
#include "tests/menu/popup/menu_dump.h"
#include "tests/support/source_tree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// The copy's target is not passed in: AddToMainMenu finds the menu bar through this object's
// m_pMainWnd, so the tests steer it by setting that pointer. The object outlives each fixture, so
// a test must not leave the pointer on a destroyed window.
CWinApp theApp;

namespace {

using Lines = std::vector<std::string>;

// The tray popup's own entries, as they follow the dynamic ones.
const Lines kFixedEntries = {"-", "57664 &About...", "32771 &Options...", "-", "32772 &Exit"};

// The first list is taken by value and extended in place, so the shared kFixedEntries, passed
// second, stays as it is.
Lines Concat(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each test gets a fresh desktop, frame and tree. A test builds the tree under m_menu.m_Root, has
// it turned into menus by FillPopup or AddToMainMenu, and compares the outcome as text lines from
// DumpMenu.
class PopupBuilderTest : public ::testing::Test {
protected:
    // The desktop is installed before the frame is created on it, and theApp learns of the frame
    // once its menu has loaded. A failed assertion here skips the test body, but TearDown still
    // runs.
    void SetUp() override {
        m_desktop.Install();
        m_pFrame = new CFrameWnd;
        ASSERT_TRUE(m_pFrame->LoadFrame(IDR_TRAY_MENU));
        theApp.m_pMainWnd = m_pFrame;
    }
    // theApp lets go of the frame before the frame is destroyed, so it never holds a dangling
    // pointer between tests. Clear then releases the nodes the test allocated.
    void TearDown() override {
        theApp.m_pMainWnd = nullptr;
        if (m_pFrame) {
            m_pFrame->DestroyWindow(); // deletes the frame object
        }
        m_menu.Clear();
    }

    // The handle is asked for on each call and goes through m_pFrame, not theApp, so it also works
    // while a test has set theApp.m_pMainWnd to null.
    HMENU Bar() const { return GetMenu(m_pFrame->m_hWnd); }

    // What the tray does on a right click: menu 130 afresh, its popup filled.
    Lines FillTrayPopup() {
        CMenu loaded;
        EXPECT_TRUE(loaded.LoadMenu(IDR_TRAY_MENU));
        CMenu* pPopup = loaded.GetSubMenu(0);
        // A function that returns a value cannot use ASSERT_NE, which returns nothing, hence the
        // expectation followed by a check of its own.
        EXPECT_NE(pPopup, nullptr);
        if (!pPopup) {
            return {};
        }
        m_menu.FillPopup(pPopup);
        // The dump has to be taken here: the loaded menu, and the popup inside it, is destroyed
        // when this function returns.
        return DumpMenu(pPopup->m_hMenu, m_pFrame->m_hWnd, m_desktop);
    }

    Lines Dump(HMENU hMenu) { return DumpMenu(hMenu, m_pFrame->m_hWnd, m_desktop); }

    // Declared first and so destroyed last, which keeps the desktop there while the tree's
    // destructor runs.
    KHeadlessDesktop m_desktop;
    CFrameWnd* m_pFrame = nullptr;
    CDynamicMenu m_menu;
};

// An entry's id is 48000 plus the index given to the node, so Omega with index 3 becomes 48003.
// Separators and branches use up no id, and a branch's items follow directly below its entry.
TEST_F(PopupBuilderTest, MixedRootKeepsFileOrderAboveTheFixedEntries) {
    CMenuBranch& root = m_menu.m_Root;
    AddSeparator(root);
    AddItem(root, "Alpha", 0);
    CMenuBranch& box = AddBranch(root, "Box");
    AddItem(box, "Inner one", 1);
    AddItem(box, "Inner two", 2);
    AddItem(root, "Omega", 3);

    EXPECT_EQ(FillTrayPopup(), Concat(
                                   {
                                       "-",
                                       "48000 Alpha [green]",
                                       "popup Box",
                                       "  48001 Inner one [yellow]",
                                       "  48002 Inner two [yellow]",
                                       "48003 Omega [yellow]",
                                   },
                                   kFixedEntries));
    // The tree is only read.
    ASSERT_EQ(root.m_Children.size(), 4u);
    // Box still holds its two items; filling a popup must not move or release nodes, as the same
    // tree is filled again on the next right click.
    EXPECT_EQ(box.m_Children.size(), 2u);
}

// A branch without children gives a popup line with nothing indented below it. Zed keeps 48000
// although branches come before it, since the id follows its index and not its position. The
// unnamed branch dumps as "popup " with the trailing blank.
TEST_F(PopupBuilderTest, EmptyBranchesBecomeEntriesWithEmptySubmenus) {
    CMenuBranch& root = m_menu.m_Root;
    AddBranch(root, "Nothing");
    CMenuBranch& outer = AddBranch(root, "Outer");
    AddBranch(outer, "Hollow");
    AddItem(outer, "Zed", 0);
    AddBranch(root, ""); // a branch without a name still gets its entry

    EXPECT_EQ(FillTrayPopup(), Concat(
                                   {
                                       "popup Nothing",
                                       "popup Outer",
                                       "  popup Hollow",
                                       "  48000 Zed [red]",
                                       "popup ",
                                   },
                                   kFixedEntries));
}

// The tree's own search and release pass over a null child and do not descend
// into a node that is marked a branch without being one; the builder must not
// read either as a branch.
TEST_F(PopupBuilderTest, NullChildrenAndFalseBranchesAreSafe) {
    CMenuBranch& root = m_menu.m_Root;
    AddItem(root, "Before", 0);
    root.m_Children.push_back(nullptr);
    // The object is a plain CMenuNode whose kind says branch, so the kind alone cannot tell
    // whether there are children to walk. It is expected to show as a popup entry with an empty
    // submenu, while the null children leave no entry.
    auto* pFake = new CMenuNode;
    pFake->m_nKind = NODE_BRANCH;
    pFake->SetName("Fake");
    root.m_Children.push_back(pFake);
    CMenuBranch& real = AddBranch(root, "Real");
    real.m_Children.push_back(nullptr);
    AddItem(real, "Inside", 1);

    EXPECT_EQ(FillTrayPopup(), Concat(
                                   {
                                       "48000 Before [green]",
                                       "popup Fake",
                                       "popup Real",
                                       "  48001 Inside [yellow]",
                                   },
                                   kFixedEntries));
}

TEST_F(PopupBuilderTest, PictureFollowsTheUpperCasedFirstCharacter) {
    struct Row {
        const char* name;
        const char* ball; // nullptr: no picture
    } rows[] = {
        {"Apple", "green"},
        {"Hotel", "green"},
        {"Ink", "yellow"},
        {"Pear", "yellow"},
        {"Quay", "red"},
        {"Zulu", "red"},
        {"apple", "green"},
        {"hotel", "green"},
        {"ink", "yellow"},
        {"pear", "yellow"},
        {"quay", "red"},
        {"zulu", "red"},
        {"Zzz is red", "red"},
        {"A", "green"},
        {"@ sign", nullptr},
        {"[x]", nullptr},
        {"`tick", nullptr},
        {"{brace}", nullptr},
        {"0 zero", nullptr},
        {"9 lives", nullptr},
        {"!bang", nullptr},
        {" blank", nullptr},
        {"\tTab", nullptr},
        {"-dash", nullptr},
        {"\xC3\x89t\xC3\xA9", nullptr}, // a letter beyond A to Z
        {"\xE4ra", nullptr},            // a lone byte above 127
        {"\xFF", nullptr},
        {"", nullptr},
    };
    Lines expected;
    // The row number serves as the item's index, so row 3 expects "48003 Pear [yellow]" and the
    // last row, with its empty name, "48027 " and nothing after the blank.
    for (int i = 0; i < static_cast<int>(std::size(rows)); ++i) {
        AddItem(m_menu.m_Root, rows[i].name, i);
        std::string line = std::to_string(ID_DYNAMIC_FIRST + i) + " " + rows[i].name;
        if (rows[i].ball) {
            line += std::string(" [") + rows[i].ball + "]";
        }
        expected.push_back(line);
    }
    // A bare popup is used instead of the tray's, so the dump holds the rows alone, without the
    // fixed entries.
    CMenu popup;
    ASSERT_TRUE(popup.CreatePopupMenu());
    CMenu* pPopup = &popup;
    m_menu.FillPopup(pPopup);
    EXPECT_EQ(Dump(popup.m_hMenu), expected);
}

// The handles themselves are compared, because two bitmaps that look alike would still be a
// separate copy for each entry or each fill.
TEST_F(PopupBuilderTest, EntriesOfOneColourShareOneBitmapThatOutlivesTheMenus) {
    AddItem(m_menu.m_Root, "Rose", 0);
    AddItem(m_menu.m_Root, "Ruby", 1);
    AddItem(m_menu.m_Root, "Ivy", 2);
    std::vector<HBITMAP> pictures;
    for (int nRound = 0; nRound < 2; ++nRound) {
        CMenu popup;
        ASSERT_TRUE(popup.CreatePopupMenu());
        CMenu* pPopup = &popup;
        m_menu.FillPopup(pPopup);
        // The dismissal is arranged before tracking starts, so that TrackPopupMenu returns without
        // waiting for a user.
        m_desktop.DismissPopup();
        popup.TrackPopupMenu(TPM_RETURNCMD, 0, 0, m_pFrame);
        // The last popup on the desktop's list is the one just tracked; its entries carry the
        // picture handles in menu order.
        for (const KMenuEntryView& entry : m_desktop.Popups().back().request.entries) {
            pictures.push_back(entry.bmpUnchecked);
        }
    } // each popup is destroyed here
    // Two rounds of three entries give six handles, with entry i of the second round at i + 3. The
    // assertion guards the indexing below.
    ASSERT_EQ(pictures.size(), 6u);
    EXPECT_TRUE(pictures[0]);
    EXPECT_EQ(pictures[0], pictures[1]);
    EXPECT_NE(pictures[0], pictures[2]);
    // The next fill uses the same bitmaps, alive after the first popup died.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(pictures[i + 3], pictures[i]) << i;
    }
    // Reading the pixels after both popups are gone shows that the bitmaps themselves are still
    // usable, not just that the handle values match.
    EXPECT_EQ(BallColour(pictures[0]), "red");
    EXPECT_EQ(BallColour(pictures[2]), "yellow");
}

// Ids other than the three balls, zero and a negative one among them, must leave the entry without
// a picture.
TEST_F(PopupBuilderTest, SetItemBitmapTakesOnlyTheThreeBalls) {
    struct Row {
        int nBitmapId;
        const char* expected;
    } rows[] = {
        {IDB_RED_BALL, "1 entry [red]"},
        {IDB_GREEN_BALL, "1 entry [green]"},
        {IDB_YELLOW_BALL, "1 entry [yellow]"},
        {149, "1 entry"},
        {153, "1 entry"},
        {0, "1 entry"},
        {-150, "1 entry"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.nBitmapId);
        // A new popup for each row keeps a picture set by an earlier row from hiding a later id
        // that sets none.
        CMenu popup;
        ASSERT_TRUE(popup.CreatePopupMenu());
        popup.AppendMenu(MF_STRING, 1, "entry");
        CMenu* pPopup = &popup;
        m_menu.SetItemBitmap(pPopup, row.nBitmapId);
        EXPECT_EQ(Dump(popup.m_hMenu), Lines{row.expected});
    }
}

// The last routed index is 100, giving 48100. Larger indexes are neither clamped nor skipped: 5000
// gives 53000.
TEST_F(PopupBuilderTest, ItemsBeyondTheRoutedRangeStillGetTheirIds) {
    AddItem(m_menu.m_Root, "Last routed", MAX_DYNAMIC_INDEX);
    AddItem(m_menu.m_Root, "First beyond", MAX_DYNAMIC_INDEX + 1);
    AddItem(m_menu.m_Root, "Far beyond", 5000);
    EXPECT_EQ(FillTrayPopup(), Concat(
                                   {
                                       "48100 Last routed [yellow]",
                                       "48101 First beyond [green]",
                                       "53000 Far beyond [green]",
                                   },
                                   kFixedEntries));
}

TEST_F(PopupBuilderTest, EmptyTreeAddsNothingAnywhere) {
    EXPECT_EQ(FillTrayPopup(), kFixedEntries);
    // The bar is dumped before and after the call, so a change to text or order shows up as well
    // as a change in the number of entries.
    const Lines barBefore = Dump(Bar());
    EXPECT_FALSE(m_menu.AddToMainMenu(0));
    EXPECT_EQ(Dump(Bar()), barBefore);
    EXPECT_EQ(GetMenuItemCount(Bar()), 1);
}

// The copy is the tray popup with the dynamic entries in front and Exit taken out; the separator
// that stood before Exit stays as the last line. The item named "quit" is kept, and the frame's
// own popup behind the copy still has its Exit.
TEST_F(PopupBuilderTest, AddToMainMenuPutsACopyWithoutExitInFront) {
    AddItem(m_menu.m_Root, "Hello", 0);
    AddSeparator(m_menu.m_Root);
    CMenuBranch& more = AddBranch(m_menu.m_Root, "More");
    AddItem(more, "quit", 1);

    ASSERT_TRUE(m_menu.AddToMainMenu(0));
    EXPECT_EQ(Dump(Bar()), (Lines{
                               "popup POPUP",
                               "  48000 Hello [green]",
                               "  -",
                               "  popup More",
                               "    48001 quit [red]",
                               "  -",
                               "  57664 &About...",
                               "  32771 &Options...",
                               "  -",
                               "popup POPUP",
                               "  -",
                               "  57664 &About...",
                               "  32771 &Options...",
                               "  -",
                               "  32772 &Exit",
                           }));
}

TEST_F(PopupBuilderTest, RepeatedReloadsKeepOneCopyTheNewest) {
    // Counting live menus catches what the bar cannot show: a replaced copy, or a menu loaded to
    // build one, that was detached but never destroyed.
    const std::size_t nMenusAtStart = m_desktop.LiveMenuCount();
    std::size_t nMenusWithCopy = 0;
    for (int nReload = 0; nReload < 40; ++nReload) {
        SCOPED_TRACE(nReload);
        // Clearing the tree does not touch the bar. The previous copy stays there until
        // AddToMainMenu replaces it.
        m_menu.Clear();
        AddItem(m_menu.m_Root, "Reload " + std::to_string(nReload), 0);
        CMenuBranch& branch = AddBranch(m_menu.m_Root, "Branch");
        AddItem(branch, "Inside", 1);
        ASSERT_TRUE(m_menu.AddToMainMenu(0));

        // One copy plus the frame's own popup; a copy left over from the round before would make
        // it three.
        ASSERT_EQ(GetMenuItemCount(Bar()), 2);
        const HMENU hCopy = GetSubMenu(Bar(), 0);
        char szText[64];
        GetMenuStringA(hCopy, 0, szText, sizeof szText, MF_BYPOSITION);
        EXPECT_STREQ(szText, ("Reload " + std::to_string(nReload)).c_str());
        EXPECT_EQ(GetMenuItemCount(GetSubMenu(Bar(), 1)), 5); // the frame's own popup
        if (nReload == 0) {
            nMenusWithCopy = m_desktop.LiveMenuCount();
            EXPECT_EQ(nMenusWithCopy, nMenusAtStart + 2); // the copy and its submenu
        }
        EXPECT_EQ(m_desktop.LiveMenuCount(), nMenusWithCopy);
    }
}

// The bar goes from copy, own to Foreign, copy, own. The second call drops the old copy from
// position 1 and inserts the new one at 2, giving Foreign, own, copy. Had the old position 0 been
// trusted, the foreign entry would have been removed instead.
TEST_F(PopupBuilderTest, TheOldCopyIsFoundByItsHandleWhereverItStands) {
    AddItem(m_menu.m_Root, "First", 0);
    ASSERT_TRUE(m_menu.AddToMainMenu(0));
    const HMENU hOldCopy = GetSubMenu(Bar(), 0);

    // Other code puts an entry of its own in front of the copy.
    const HMENU hForeign = CreatePopupMenu();
    // From here on the bar owns the foreign popup, so the test does not destroy it.
    ASSERT_TRUE(InsertMenuA(Bar(), 0, MF_BYPOSITION | MF_POPUP, (UINT_PTR)hForeign, "Foreign"));
    m_menu.m_Root.m_Children[0]->SetName("Second");
    ASSERT_TRUE(m_menu.AddToMainMenu(2));

    // The old copy must be destroyed, not just taken out of the bar, or its handle would still be
    // valid.
    EXPECT_FALSE(IsMenu(hOldCopy));
    EXPECT_TRUE(IsMenu(hForeign));
    ASSERT_EQ(GetMenuItemCount(Bar()), 3);
    EXPECT_EQ(GetSubMenu(Bar(), 0), hForeign);
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(Bar(), 1)), 5); // the frame's own popup
    EXPECT_EQ(Dump(GetSubMenu(Bar(), 2)),
              (Lines{"48000 Second [red]", "-", "57664 &About...", "32771 &Options...", "-"}));

    // A copy that someone else took out of the bar is theirs: left alone.
    const HMENU hTaken = GetSubMenu(Bar(), 2);
    // RemoveMenu detaches a submenu without destroying it, unlike DeleteMenu, so the handle stays
    // valid outside the bar.
    ASSERT_TRUE(RemoveMenu(Bar(), 2, MF_BYPOSITION));
    ASSERT_TRUE(m_menu.AddToMainMenu(0));
    EXPECT_TRUE(IsMenu(hTaken));
    // The new copy, the foreign entry and the frame's own popup.
    EXPECT_EQ(GetMenuItemCount(Bar()), 3);
    // No bar owns the detached menu any more, so the test has to destroy it.
    DestroyMenu(hTaken);
}

// An empty tree adds nothing and leaves the bar as it was, the earlier copy
// included; the next reload that has entries replaces that copy.
TEST_F(PopupBuilderTest, AnEmptyReloadLeavesTheBarAsItWas) {
    AddItem(m_menu.m_Root, "Stays", 0);
    ASSERT_TRUE(m_menu.AddToMainMenu(0));
    const HMENU hCopy = GetSubMenu(Bar(), 0);
    const Lines barWithCopy = Dump(Bar());
    const std::size_t nMenusWithCopy = m_desktop.LiveMenuCount();

    m_menu.Clear();
    EXPECT_FALSE(m_menu.AddToMainMenu(0));
    // The second empty call checks that the first one did not forget the copy's handle, which the
    // later replacement depends on.
    EXPECT_FALSE(m_menu.AddToMainMenu(0));
    EXPECT_EQ(Dump(Bar()), barWithCopy);
    EXPECT_EQ(GetSubMenu(Bar(), 0), hCopy);

    AddItem(m_menu.m_Root, "Next", 0);
    ASSERT_TRUE(m_menu.AddToMainMenu(0));
    EXPECT_FALSE(IsMenu(hCopy));
    EXPECT_EQ(GetMenuItemCount(Bar()), 2);
    // One copy without submenus has taken the place of another, so the count of live menus is
    // unchanged.
    EXPECT_EQ(m_desktop.LiveMenuCount(), nMenusWithCopy);
}

TEST_F(PopupBuilderTest, WithoutAMainWindowOrItsMenuBarNothingIsAdded) {
    AddItem(m_menu.m_Root, "Item", 0);
    const std::size_t nMenusAtStart = m_desktop.LiveMenuCount();

    theApp.m_pMainWnd = nullptr;
    EXPECT_FALSE(m_menu.AddToMainMenu(0));

    CFrameWnd* pBare = new CFrameWnd;
    ASSERT_TRUE(pBare->Create(NULL, "No menu bar"));
    // Checks the precondition: the window exists but has no menu bar, which is a different case
    // from having no main window.
    ASSERT_FALSE(GetMenu(pBare->m_hWnd));
    theApp.m_pMainWnd = pBare;
    EXPECT_FALSE(m_menu.AddToMainMenu(0));
    // Cleared before the bare window is destroyed, so theApp is not left pointing at it.
    theApp.m_pMainWnd = nullptr;
    pBare->DestroyWindow();

    EXPECT_EQ(GetMenuItemCount(Bar()), 1);
    // A call that fails must not leave a half-built copy behind.
    EXPECT_EQ(m_desktop.LiveMenuCount(), nMenusAtStart);
}

TEST_F(PopupBuilderTest, ACopyIsRememberedWhileTheMainWindowIsAway) {
    AddItem(m_menu.m_Root, "Kept", 0);
    ASSERT_TRUE(m_menu.AddToMainMenu(0));
    const HMENU hCopy = GetSubMenu(Bar(), 0);

    theApp.m_pMainWnd = nullptr;
    EXPECT_FALSE(m_menu.AddToMainMenu(0));
    EXPECT_TRUE(IsMenu(hCopy)); // out of reach, so left where it is

    theApp.m_pMainWnd = m_pFrame;
    AddItem(m_menu.m_Root, "Back", 1);
    ASSERT_TRUE(m_menu.AddToMainMenu(0));
    // Had the failed call dropped the remembered handle, the old copy would still be in the bar
    // and the count below would be three.
    EXPECT_FALSE(IsMenu(hCopy));
    EXPECT_EQ(GetMenuItemCount(Bar()), 2);
}

// Indexes come from the loader here and run through the branches in file order: Fonts is 0,
// Colours and Printer inside Dialogs are 1 and 2, and Hello after the branch goes on with 3.
TEST_F(PopupBuilderTest, TheWorkedExampleFillsTheTrayPopup) {
    ASSERT_TRUE(m_menu.LoadFromFile(SourcePath("examples/menu.dat").c_str()));

    EXPECT_EQ(FillTrayPopup(), (Lines{
                                   "48000 Fonts [green]",
                                   "-",
                                   "popup Dialogs",
                                   "  48001 Colours [green]",
                                   "  48002 Printer [yellow]",
                                   "48003 Hello [green]",
                                   "popup Start",
                                   "  48004 Terminal [red]",
                                   "  48005 Home folder [green]",
                                   "  48006 Project page [yellow]",
                                   "-",
                                   "57664 &About...",
                                   "32771 &Options...",
                                   "-",
                                   "32772 &Exit",
                               }));
}

} // namespace
