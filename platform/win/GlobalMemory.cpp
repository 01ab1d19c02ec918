#include "platform/win/GlobalMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <unordered_set>

namespace orbenta {

struct GlobalBlock {
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };

    std::mutex mutex;
    std::unique_ptr<uint8_t, Free> data;  // never null: at least one byte is reserved
    size_t size = 0;
    size_t capacity = 0;
    uint32_t lockCount = 0;
    bool moveable = false;
};

namespace {

// Live handles. Every call looks its handle up here, so a stale or foreign handle fails instead
// of touching freed memory. Calls hold the lock shared; only alloc and free take it alone, so a
// block is never freed while another call works on it.
struct Registry {
    std::shared_mutex mutex;
    std::unordered_set<GlobalBlock*> live;
};

Registry& Blocks()
{
    // Deliberately never destroyed: blocks may still be freed by other static destructors. It lives
    // in static storage, not on the heap, so that a library unloaded with no live block keeps no
    // memory (see TEmptyTableRelease).
    alignas(Registry) static unsigned char storage[sizeof(Registry)];
    static Registry* const registry = new (storage) Registry;
    return *registry;
}

// At the end of the program or of a module library carrying its own copy, an empty table gives
// its memory back; the registry stays usable for blocks allocated after that.
struct TEmptyTableRelease {
    TEmptyTableRelease() = default;
    ~TEmptyTableRelease()
    {
        Registry& registry = Blocks();
        const std::unique_lock lock(registry.mutex);
        if (registry.live.empty()) std::unordered_set<GlobalBlock*>().swap(registry.live);
    }
    TEmptyTableRelease(const TEmptyTableRelease&) = delete;
    TEmptyTableRelease& operator=(const TEmptyTableRelease&) = delete;
};
const TEmptyTableRelease g_emptyTableRelease;

// Allocations larger than any address space could hold fail before reaching the allocator.
constexpr size_t MaxBlockBytes = PTRDIFF_MAX;

uint8_t* Allocate(size_t bytes, bool zero)
{
    const size_t n = bytes == 0 ? 1 : bytes;
    return static_cast<uint8_t*>(zero ? std::calloc(n, 1) : std::malloc(n));
}

// Runs use on a live block, with the registry held shared and the block's own lock taken;
// invalid for a null, stale or foreign handle.
template <class R, class Use>
R WithLiveBlock(HGLOBAL block, R invalid, Use&& use)
{
    Registry& registry = Blocks();
    std::shared_lock lock(registry.mutex);
    if (block == nullptr || !registry.live.contains(block)) {
        return invalid;
    }
    std::lock_guard guard(block->mutex);
    return use(*block);
}

}  // namespace

HGLOBAL GlobalAlloc(uint32_t flags, size_t bytes)
{
    if (bytes > MaxBlockBytes) {
        return nullptr;
    }
    std::unique_ptr<GlobalBlock> block(new (std::nothrow) GlobalBlock);
    if (!block) {
        return nullptr;
    }
    block->data.reset(Allocate(bytes, (flags & GMEM_ZEROINIT) != 0));
    if (!block->data) {
        return nullptr;
    }
    block->size = bytes;
    block->capacity = bytes == 0 ? 1 : bytes;
    block->moveable = (flags & GMEM_MOVEABLE) != 0;
    Registry& registry = Blocks();
    std::unique_lock lock(registry.mutex);
    try {
        registry.live.insert(block.get());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return block.release();
}

void* GlobalLock(HGLOBAL block)
{
    return WithLiveBlock(block, static_cast<void*>(nullptr), [](GlobalBlock& live) -> void* {
        if (live.moveable) {
            ++live.lockCount;
        }
        return live.data.get();
    });
}

bool GlobalUnlock(HGLOBAL block)
{
    return WithLiveBlock(block, false, [](GlobalBlock& live) {
        if (live.lockCount == 0) {
            return false;
        }
        return --live.lockCount > 0;
    });
}

size_t GlobalSize(HGLOBAL block)
{
    return WithLiveBlock(block, size_t(0), [](GlobalBlock& live) { return live.size; });
}

HGLOBAL GlobalReAlloc(HGLOBAL block, size_t bytes, uint32_t flags)
{
    if (bytes > MaxBlockBytes) {
        return nullptr;
    }
    return WithLiveBlock(block, HGLOBAL(nullptr), [&](GlobalBlock& live) -> HGLOBAL {
        // A locked block has addresses in use, and a fixed one is its address: neither may move.
        const bool mayMove = live.lockCount == 0 && (live.moveable || (flags & GMEM_MOVEABLE));
        if (bytes > live.capacity || (mayMove && bytes != live.capacity)) {
            if (!mayMove) {
                return nullptr;
            }
            const size_t n = bytes == 0 ? 1 : bytes;
            auto* moved = static_cast<uint8_t*>(std::realloc(live.data.get(), n));
            if (moved == nullptr) {
                return nullptr;  // the old memory is untouched
            }
            static_cast<void>(live.data.release());
            live.data.reset(moved);
            live.capacity = n;
        }
        if ((flags & GMEM_ZEROINIT) != 0 && bytes > live.size) {
            std::memset(live.data.get() + live.size, 0, bytes - live.size);
        }
        live.size = bytes;
        return &live;
    });
}

HGLOBAL GlobalFree(HGLOBAL block)
{
    if (block == nullptr) {
        return nullptr;
    }
    Registry& registry = Blocks();
    {
        std::unique_lock lock(registry.mutex);
        if (registry.live.erase(block) == 0) {
            return block;
        }
    }
    // No other call can reach the block any more: it left the registry under the exclusive lock.
    delete block;
    return nullptr;
}

uint32_t GlobalFlags(HGLOBAL block)
{
    return WithLiveBlock(block, GMEM_INVALID_HANDLE, [](GlobalBlock& live) {
        return live.lockCount > GMEM_LOCKCOUNT ? GMEM_LOCKCOUNT : live.lockCount;
    });
}

}  // namespace orbenta
