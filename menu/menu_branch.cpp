#include "menu/menu_branch.h"

CMenuBranch::~CMenuBranch() {
    if (!m_Children.empty())
        Clear();
}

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
