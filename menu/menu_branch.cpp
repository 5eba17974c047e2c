#include "menu/menu_branch.h"

#include <cstddef>
#include <new>

CMenuBranch::~CMenuBranch() {
    if (!m_Children.empty())
        Clear();
}

// Empties the children lists in place, last child first, keeping only a stack
// of the branches being emptied: a tree of any depth is released without
// running out of call stack, and without first gathering every node into one
// list, whose release after that of many small nodes costs the allocator more
// than the nodes themselves. Only a node of kind NODE_BRANCH is looked at as a
// branch; any other node's own destructor releases what it owns. This branch
// keeps the room of its list for the next load.
//
// Every so many nodes the allocator is handed one request larger than any
// node. The usual allocator keeps small released pieces aside unmerged and
// merges them all when such a request comes; left to the next load, that
// walks a whole large tree again long after it left the cache, and not
// merging at all scatters the next tree's nodes over the heap. Merging in
// small runs, while the pieces are still in the cache, makes reloading a
// ten-megabyte file about a sixth faster; elsewhere it costs one small
// allocation per run.
void CMenuBranch::Clear() {
    constexpr int kNodesPerRun = 256;
    constexpr size_t kMergingRequest = 2048;
    int nReleased = 0;
    std::vector<CMenuBranch*> open{this};
    while (!open.empty()) {
        CMenuBranch* pBranch = open.back();
        if (pBranch->m_Children.empty()) {
            open.pop_back();
            if (pBranch != this)
                delete pBranch;
            continue;
        }
        CMenuNode* pNode = pBranch->m_Children.back();
        pBranch->m_Children.pop_back();
        if (pNode && pNode->m_nKind == NODE_BRANCH) {
            if (auto* pSub = dynamic_cast<CMenuBranch*>(pNode)) {
                open.push_back(pSub);
                continue;
            }
        }
        if (pNode)
            pNode->Clear();
        delete pNode;
        if (++nReleased % kNodesPerRun == 0)
            ::operator delete(::operator new(kMergingRequest));
    }
}
