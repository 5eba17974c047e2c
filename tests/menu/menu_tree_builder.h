// Menu trees built by hand for tests: each node goes to the end of a branch's
// children, and the branch owns it from then on.
#pragma once

#include "menu/menu_branch.h"

#include <string>
#include <utility>

inline CMenuNode* AddItem(CMenuBranch& branch, std::string name, int index) {
    auto* pNode = new CMenuNode;
    pNode->SetName(std::move(name));
    pNode->m_nIndex = index;
    branch.m_Children.push_back(pNode);
    return pNode;
}

inline void AddSeparator(CMenuBranch& branch) {
    auto* pNode = new CMenuNode;
    pNode->m_nKind = NODE_SEPARATOR;
    branch.m_Children.push_back(pNode);
}

inline CMenuBranch& AddBranch(CMenuBranch& branch, std::string name) {
    auto* pBranch = new CMenuBranch;
    pBranch->SetName(std::move(name));
    branch.m_Children.push_back(pBranch);
    return *pBranch;
}
