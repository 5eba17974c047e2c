#include "menu/menu_branch.h"

CMenuBranch::~CMenuBranch() {
    if (!m_Children.empty())
        Clear();
}

// Empties the children lists in place, last child first, keeping only a stack
// of the branches being emptied: a tree of any depth is released without
// running out of call stack, and without first gathering every node into one
// list. Only a node of kind NODE_BRANCH is looked at as a branch; any other
// node's own destructor releases what it owns. This branch keeps the room of
// its list for the next load. Releasing the last child first leaves the
// first one on top of the node pool, so that the next tree takes the slots
// in the order of its file.
void CMenuBranch::Clear() {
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
    }
}
