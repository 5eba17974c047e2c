// One node of the dynamic menu tree: a command item or a separator line, and
// the base of branches.
#pragma once

#include "menu/menu_node_pool.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Values of CMenuNode::m_nKind.
enum : int32_t {
    NODE_ITEM = 0,
    NODE_BRANCH = 1,
    NODE_SEPARATOR = 2,
};

class CMenuNode {
public:
    CMenuNode() = default;
    virtual void Clear();
    virtual ~CMenuNode() = default;

    // A node is owned by exactly one branch; copying one would duplicate ownership.
    CMenuNode(const CMenuNode&) = delete;
    CMenuNode& operator=(const CMenuNode&) = delete;

    // Nodes, of this class and of every class derived from it, come from the
    // node pool, whoever makes them.
    static void* operator new(std::size_t nBytes) { return CMenuNodePool::Allocate(nBytes); }
    static void operator delete(void* p, std::size_t nBytes) noexcept {
        CMenuNodePool::Release(p, nBytes);
    }

    const std::string& GetName() const { return m_strName; }
    const std::string& GetData() const { return m_strData; }
    const std::string& GetFunction() const { return m_strFunction; }
    void SetName(std::string strName) { m_strName = std::move(strName); }
    void SetData(std::string strData) { m_strData = std::move(strData); }
    void SetFunction(std::string strFunction) { m_strFunction = std::move(strFunction); }

    // The two numbers side by side, so that they share one eight-byte word.
    int32_t m_nKind = NODE_ITEM;
    // Item number in file order; -1 for separators, branches and the root.
    int32_t m_nIndex = -1;

protected:
    // The reader writes a node's texts in place, straight from their lines.
    friend class CDynamicMenu;

    std::string m_strName = "NONE";
    std::string m_strData = "NONE";
    std::string m_strFunction = "NONE";
};
