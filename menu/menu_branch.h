// A submenu of the dynamic menu tree: a node that owns its children.
#pragma once

#include "menu/menu_node.h"

#include <vector>

class CMenuBranch : public CMenuNode {
public:
    CMenuBranch() { m_nKind = NODE_BRANCH; }
    ~CMenuBranch() override;

    // Deletes every descendant and leaves m_Children empty.
    void Clear() override;

    // In file order; the branch owns every node listed here.
    std::vector<CMenuNode*> m_Children;
};
