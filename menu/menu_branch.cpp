#include "menu/menu_branch.h"

CMenuBranch::~CMenuBranch() {
    Clear();
}

// Works through a list of pending nodes instead of recursing, so that a tree
// of any depth is released without running out of stack.
void CMenuBranch::Clear() {
    std::vector<CMenuNode*> pending(m_Children.rbegin(), m_Children.rend());
    m_Children.clear();
    while (!pending.empty()) {
        CMenuNode* pNode = pending.back();
        pending.pop_back();
        if (auto* pBranch = dynamic_cast<CMenuBranch*>(pNode)) {
            pending.insert(pending.end(), pBranch->m_Children.rbegin(), pBranch->m_Children.rend());
            pBranch->m_Children.clear();
        } else if (pNode) {
            pNode->Clear();
        }
        delete pNode;
    }
}
