#include "menu/menu_node_pool.h"

#include <array>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define KESTRO_NODE_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define KESTRO_NODE_POOL_OFF 1
#endif
#endif

#if defined(KESTRO_NODE_POOL_OFF)

void* CMenuNodePool::Allocate(std::size_t nBytes) {
    return ::operator new(nBytes);
}

// The size goes unused: not every compiler offers the sized delete by default.
void CMenuNodePool::Release(void* p, std::size_t) noexcept {
    ::operator delete(p);
}

#else

namespace {

// Every slot is aligned as operator new aligns.
constexpr std::size_t kGrain = alignof(std::max_align_t);
constexpr std::size_t kClasses = CMenuNodePool::MAX_POOLED_BYTES / kGrain;
// Large enough that taking a block is rare, small enough that a small menu
// costs little more than it did.
constexpr std::size_t kBlockBytes = 256 * 1024;

static_assert(kGrain % alignof(void*) == 0 && kBlockBytes % kGrain == 0);

std::size_t ClassOf(std::size_t nBytes) {
    return (nBytes + kGrain - 1) / kGrain - 1;
}

struct KFreeSlot {
    KFreeSlot* pNext;
};

// Blocks outlive every thread, so that a slot released on another thread
// than the one that carved it stays valid; they are kept here so that a leak
// checker sees them as reachable.
class KBlocks {
public:
    char* Take() {
        char* pBlock = static_cast<char*>(::operator new(kBlockBytes));
        std::lock_guard<std::mutex> lock(m_mutex);
        try {
            m_blocks.push_back(pBlock);
        } catch (...) {
            ::operator delete(pBlock);
            throw;
        }
        return pBlock;
    }

private:
    std::mutex m_mutex;
    std::vector<char*> m_blocks;
};

KBlocks& Blocks() {
    // Never destroyed: nodes of static trees may be released after it would be.
    static KBlocks* pBlocks = new KBlocks;
    return *pBlocks;
}

struct KThreadPool {
    std::array<KFreeSlot*, kClasses> free{};
    char* pNext = nullptr; // the unused rest of the newest block
    char* pEnd = nullptr;
};

thread_local KThreadPool t_pool;

} // namespace

void* CMenuNodePool::Allocate(std::size_t nBytes) {
    if (nBytes == 0 || nBytes > MAX_POOLED_BYTES)
        return ::operator new(nBytes);
    KThreadPool& pool = t_pool;
    const std::size_t nClass = ClassOf(nBytes);
    if (KFreeSlot* pSlot = pool.free[nClass]) {
        pool.free[nClass] = pSlot->pNext;
        return pSlot;
    }
    const std::size_t nSlot = (nClass + 1) * kGrain;
    if (static_cast<std::size_t>(pool.pEnd - pool.pNext) < nSlot) {
        // What is left of the old block, less than a slot, stays unused.
        pool.pNext = Blocks().Take();
        pool.pEnd = pool.pNext + kBlockBytes;
    }
    void* p = pool.pNext;
    pool.pNext += nSlot;
    return p;
}

void CMenuNodePool::Release(void* p, std::size_t nBytes) noexcept {
    if (!p)
        return;
    if (nBytes == 0 || nBytes > MAX_POOLED_BYTES) {
        ::operator delete(p);
        return;
    }
    KThreadPool& pool = t_pool;
    const std::size_t nClass = ClassOf(nBytes);
    auto* pSlot = static_cast<KFreeSlot*>(p);
    pSlot->pNext = pool.free[nClass];
    pool.free[nClass] = pSlot;
}

#endif
