// The menu tree on its own: defaults, the pre-order search, clearing.
#include "menu/dynamic_menu.h"
#include "tests/menu/menu_tree_builder.h"

#include <gtest/gtest.h>

#include <memory>

// Checks the menu tree without the reader, on nodes that are made by hand and linked in through
// the builder's helpers. The fixture numbers its five items 0 to 4 in pre-order, and the searches
// are checked against that layout. The helpers do not touch m_nNextIndex, so tests that need the
// counter set it themselves. The last test repeats search and release on a chain of 200000
// branches.
TEST(MenuTree, NewNodesCarryTheDefaults) {
    CMenuNode node;
    EXPECT_EQ(node.m_nKind, NODE_ITEM);
    EXPECT_EQ(node.m_nIndex, -1);
    EXPECT_EQ(node.GetName(), "NONE");
    EXPECT_EQ(node.GetData(), "NONE");
    EXPECT_EQ(node.GetFunction(), "NONE");

    CMenuBranch branch;
    EXPECT_EQ(branch.m_nKind, NODE_BRANCH);
    EXPECT_EQ(branch.m_nIndex, -1);
    EXPECT_EQ(branch.GetName(), "NONE");
    EXPECT_TRUE(branch.m_Children.empty());
}

TEST(MenuTree, EmptyTreeFindsNothing) {
    CDynamicMenu menu;
    EXPECT_EQ(menu.m_nNextIndex, -1);
    EXPECT_EQ(menu.FindByIndex(0), nullptr);
    EXPECT_EQ(menu.GetItemName(0), "");
    EXPECT_EQ(menu.GetItemData(0), "");
    EXPECT_EQ(menu.GetItemFunction(0), "");

    // A counter set on an empty tree shows that Clear resets the numbering even when there is no
    // node to release.
    menu.m_nNextIndex = 7;
    menu.Clear();
    EXPECT_EQ(menu.m_nNextIndex, -1);
    EXPECT_TRUE(menu.m_Root.m_Children.empty());
}

// root: separator, branch{branch{item 0}, separator}, item 1, branch{item 2, item 3}, item 4
class MenuTreeSearch : public testing::Test {
protected:
    void SetUp() override {
        CMenuBranch& root = m_Menu.m_Root;
        AddSeparator(root);
        m_pOuter = &AddBranch(root, "outer");
        AddItem(AddBranch(*m_pOuter, "inner"), "deep", 0);
        AddSeparator(*m_pOuter);
        AddItem(root, "top", 1);
        m_pSecond = &AddBranch(root, "second");
        AddItem(*m_pSecond, "second a", 2);
        AddItem(*m_pSecond, "second b", 3);
        AddItem(root, "last", 4);
        // The counter holds the last number given, so it is 4 for five items.
        m_Menu.m_nNextIndex = 4;
    }

    CDynamicMenu m_Menu;
    // Both pointers refer to nodes the root owns and are no longer valid after Clear.
    CMenuBranch* m_pOuter = nullptr;
    CMenuBranch* m_pSecond = nullptr;
};

TEST_F(MenuTreeSearch, FindsEveryItemWhateverItsDepth) {
    const char* names[] = {"deep", "top", "second a", "second b", "last"};
    for (int i = 0; i < 5; ++i) {
        CMenuNode* pNode = m_Menu.FindByIndex(i);
        ASSERT_NE(pNode, nullptr) << i;
        EXPECT_EQ(pNode->GetName(), names[i]);
        EXPECT_EQ(m_Menu.GetItemName(i), names[i]);
    }
    EXPECT_EQ(m_Menu.FindByIndex(5), nullptr);
    EXPECT_EQ(m_Menu.GetItemName(5), "");
}

TEST_F(MenuTreeSearch, FindInBranchLooksOnlyBelowTheBranch) {
    // Item 0 comes before this branch in the tree and item 4 after it. A search that ran past the
    // end of the branch would find 4.
    EXPECT_EQ(m_Menu.FindInBranch(m_pSecond, 2)->GetName(), "second a");
    EXPECT_EQ(m_Menu.FindInBranch(m_pSecond, 0), nullptr);
    EXPECT_EQ(m_Menu.FindInBranch(m_pSecond, 4), nullptr);
    EXPECT_EQ(m_Menu.FindInBranch(m_pOuter, 0)->GetName(), "deep");
    EXPECT_EQ(m_Menu.FindInBranch(nullptr, 0), nullptr);
}

TEST_F(MenuTreeSearch, ClearReleasesEverythingAndNumberingRestarts) {
    m_Menu.Clear();
    EXPECT_TRUE(m_Menu.m_Root.m_Children.empty());
    EXPECT_EQ(m_Menu.m_nNextIndex, -1);
    EXPECT_EQ(m_Menu.FindByIndex(0), nullptr);
    // Leaks of the released nodes would be reported by the address sanitizer.
}

// A node that claims to be a branch without being one is not descended into.
TEST_F(MenuTreeSearch, NodeMarkedBranchButPlainIsNotDescended) {
    auto* pFake = new CMenuNode;
    pFake->m_nKind = NODE_BRANCH;
    // The node goes first, so the search for item 3 has to pass it. Reading children from a plain
    // CMenuNode would touch memory that is not there.
    m_Menu.m_Root.m_Children.insert(m_Menu.m_Root.m_Children.begin(), pFake);
    EXPECT_EQ(m_Menu.GetItemName(3), "second b");
}

// The tree itself sets no depth limit: searching, clearing and destroying a
// chain far deeper than any call stack must work.
TEST(MenuTree, VeryDeepTreeIsSearchedAndReleased) {
    constexpr int kDepth = 200000;
    // Held by a pointer so that the test can destroy the menu at a moment of its choosing.
    auto menu = std::make_unique<CDynamicMenu>();
    CMenuBranch* pBranch = &menu->m_Root;
    for (int i = 0; i < kDepth; ++i)
        pBranch = &AddBranch(*pBranch, "");
    AddItem(*pBranch, "bottom", 0);
    EXPECT_EQ(menu->GetItemName(0), "bottom");
    menu->Clear();
    EXPECT_EQ(menu->FindByIndex(0), nullptr);

    // Clear has emptied the first chain, so a second one is built for the destructor to release.
    // The walk must restart at the root, because pBranch still points to a released branch.
    pBranch = &menu->m_Root;
    for (int i = 0; i < kDepth; ++i)
        pBranch = &AddBranch(*pBranch, "");
    menu.reset();
}
