// Where the tree's nodes live: every node keeps its own room whatever its
// class and size, however nodes come and go, and on whichever thread.
#include "menu/menu_branch.h"
#include "menu/menu_node.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A node larger than any the pool keeps, and one just above a node's size.
struct CBigNode : CMenuNode {
    char m_szExtra[CMenuNodePool::MAX_POOLED_BYTES] = {};
};
struct CSlightlyBiggerNode : CMenuNode {
    std::int64_t m_nExtra = 0;
};

std::unique_ptr<CMenuNode> Make(int i) {
    std::unique_ptr<CMenuNode> pNode;
    switch (i % 4) {
    case 0:
        pNode.reset(new CMenuNode);
        break;
    case 1:
        pNode.reset(new CMenuBranch);
        break;
    case 2:
        pNode.reset(new CBigNode);
        break;
    default:
        pNode.reset(new CSlightlyBiggerNode);
        break;
    }
    // Too long to live inside the string, so that a slot given twice shows.
    pNode->SetName("node number " + std::to_string(i) + " with a name of some length");
    pNode->m_nIndex = i;
    return pNode;
}

void ExpectIntact(const std::vector<std::unique_ptr<CMenuNode>>& nodes) {
    for (const auto& pNode : nodes) {
        if (!pNode)
            continue;
        const int i = pNode->m_nIndex;
        EXPECT_EQ(pNode->GetName(),
                  "node number " + std::to_string(i) + " with a name of some length");
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pNode.get()) % alignof(std::max_align_t), 0u);
    }
}

TEST(MenuNodePool, NodesOfEverySizeKeepTheirOwnRoomAsOthersComeAndGo) {
    std::vector<std::unique_ptr<CMenuNode>> nodes;
    for (int i = 0; i < 4000; ++i)
        nodes.push_back(Make(i));
    for (std::size_t i = 0; i < nodes.size(); i += 3)
        nodes[i].reset();
    for (int i = 4000; i < 6000; ++i)
        nodes.push_back(Make(i));
    ExpectIntact(nodes);
    auto* pBranch = static_cast<CMenuBranch*>(nodes[1].get());
    pBranch->m_Children.push_back(Make(6000).release());
    pBranch->m_Children.push_back(Make(6001).release());
    pBranch->Clear();
    EXPECT_TRUE(pBranch->m_Children.empty());
    ExpectIntact(nodes);
}

// A reload may be read on a worker and the tree dropped on the main thread,
// or the other way round.
TEST(MenuNodePool, ANodeMayDieOnAnotherThreadThanTheOneThatMadeIt) {
    std::vector<std::unique_ptr<CMenuNode>> made;
    std::thread maker([&made] {
        for (int i = 0; i < 3000; ++i)
            made.push_back(Make(i));
    });
    maker.join();
    std::vector<std::unique_ptr<CMenuNode>> mine;
    std::thread other([&made, &mine] {
        for (std::size_t i = 0; i < made.size(); i += 2)
            made[i].reset();
        for (int i = 3000; i < 4500; ++i)
            mine.push_back(Make(i));
    });
    other.join();
    for (int i = 4500; i < 6000; ++i)
        mine.push_back(Make(i));
    ExpectIntact(made);
    ExpectIntact(mine);
}

} // namespace
