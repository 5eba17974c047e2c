// Where the nodes of the menu trees live: slots of a few sizes carved from
// large blocks, reused as nodes are deleted. A reload deletes one tree of
// up to a million nodes and builds the next one at once; the general heap
// spends more on that than on reading the file, and scatters the new tree
// over what the old one left.
//
// Released slots go back to the pool of the thread that releases them, and
// blocks are never handed back, so a node may die on any thread. The memory
// of the largest tree stays with the pool for the trees that follow. Built
// with a sanitizer, every node comes from the general heap, so that the
// sanitizer sees each one.
#pragma once

#include <cstddef>

class CMenuNodePool {
public:
    // Room for an object of nBytes; throws std::bad_alloc as operator new does.
    static void* Allocate(std::size_t nBytes);
    // Takes back what Allocate gave for the same nBytes.
    static void Release(void* p, std::size_t nBytes) noexcept;

    // Nodes above this size come from the general heap.
    static constexpr std::size_t MAX_POOLED_BYTES = 256;
};
