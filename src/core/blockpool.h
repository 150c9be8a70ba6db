// Recycling of fixed-size memory blocks for objects that are made and dropped at a high rate on many
// threads (the shared dispatcher events), so that a post costs no trip through the general allocator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "core/spinlock.h"

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

namespace detail {

struct FreeBlock
{
    FreeBlock* next;
    // Only in the first block of a batch held by a depot.
    FreeBlock* nextBatch;
    std::size_t batchCount;
};

// A thread's own free blocks of one size. Trivially destructible so that it can still be used by
// destructors that run after the thread's clean-up.
struct BlockCache
{
    FreeBlock* head = nullptr;
    std::size_t count = 0;
    bool registered = false; // the thread-exit flush is armed
    bool retired = false;    // the thread has flushed; from now on blocks go straight to the allocator
};

// The free blocks of one size shared between threads, as whole batches moved under a spin lock.
class BlockDepot
{
public:
    // Batches a cache hands over at once; locks are taken once per batch, not per block.
    static constexpr std::size_t kBatchBlocks = 256;
    // Free memory kept per block size; beyond it, freed blocks go back to the allocator.
    static constexpr std::size_t kMaxRetainedBytes = std::size_t{64} << 20;

    explicit BlockDepot(std::size_t blockSize);

    // Gives the (empty) cache a batch, taken from the depot or newly allocated.
    void refill(BlockCache& cache);
    // Takes the whole cache over.
    void spill(BlockCache& cache);

private:
    void release(FreeBlock* head);

    SpinLock m_lock;
    FreeBlock* m_batches = nullptr;
    std::size_t m_blocks = 0;
    const std::size_t m_blockSize;
    const std::size_t m_maxBlocks;
};

// Flushes the thread's cache into the depot when the thread ends.
class BlockCacheFlusher
{
public:
    BlockCacheFlusher(BlockDepot& depot, BlockCache& cache) : m_depot(depot), m_cache(cache) {}
    ~BlockCacheFlusher();

private:
    BlockDepot& m_depot;
    BlockCache& m_cache;
};

} // namespace detail

// Blocks of Size bytes, aligned for any ordinary object. Any thread may allocate and any thread may
// free; each thread keeps a cache of its own and trades whole batches with the shared depot.
template<std::size_t Size>
class BlockPool
{
public:
    static_assert(Size >= sizeof(detail::FreeBlock));
    static constexpr std::size_t kSpillBlocks = 2 * detail::BlockDepot::kBatchBlocks;

    static void* allocate()
    {
        detail::BlockCache& cache = t_cache;
        if (!cache.head) [[unlikely]] {
            if (cache.retired)
                return ::operator new(Size);
            arm(cache);
            depot().refill(cache);
        }
        detail::FreeBlock* block = cache.head;
        cache.head = block->next;
        --cache.count;
        prefetchBlock(cache.head);
        return block;
    }

    static void deallocate(void* pointer) noexcept
    {
        detail::BlockCache& cache = t_cache;
        if (!cache.registered) [[unlikely]] {
            if (cache.retired) {
                ::operator delete(pointer);
                return;
            }
            arm(cache);
        }
        auto* block = static_cast<detail::FreeBlock*>(pointer);
        block->next = cache.head;
        cache.head = block;
        if (++cache.count >= kSpillBlocks) [[unlikely]]
            depot().spill(cache);
    }

private:
    static constexpr std::size_t kCacheLine = 64;

    // Free blocks are rarely in the cache; fetching every line of the next one now keeps the next
    // allocation, which writes the whole block, from waiting on memory.
    static void prefetchBlock(const void* block)
    {
        if (!block)
            return;
        const auto* bytes = static_cast<const char*>(block);
        for (std::size_t offset = 0; offset < Size; offset += kCacheLine)
            __builtin_prefetch(bytes + offset, 1);
        __builtin_prefetch(bytes + Size - 1, 1);
    }

    static detail::BlockDepot& depot()
    {
        // Never destroyed: blocks may be freed by destructors of static objects at exit.
        static detail::BlockDepot* const instance = new detail::BlockDepot(Size);
        return *instance;
    }

    static void arm(detail::BlockCache& cache)
    {
        cache.registered = true;
        thread_local detail::BlockCacheFlusher flusher(depot(), t_cache);
    }

    static constinit thread_local detail::BlockCache t_cache;
};

template<std::size_t Size>
constinit thread_local detail::BlockCache BlockPool<Size>::t_cache{};

// Standard allocator drawing single objects from the block pool of their size (rounded up to 16
// bytes); arrays go to the general allocator. For std::allocate_shared.
template<typename T>
class PoolAllocator
{
public:
    using value_type = T;

    PoolAllocator() noexcept = default;
    template<typename U>
    PoolAllocator(const PoolAllocator<U>&) noexcept
    {}

    T* allocate(std::size_t n)
    {
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        if (!kPooling || n != 1)
            return static_cast<T*>(::operator new(n * sizeof(T)));
        return static_cast<T*>(BlockPool<kBlockSize>::allocate());
    }

    void deallocate(T* pointer, std::size_t n) noexcept
    {
        if (!kPooling || n != 1) {
            ::operator delete(pointer);
            return;
        }
        BlockPool<kBlockSize>::deallocate(pointer);
    }

    template<typename U>
    bool operator==(const PoolAllocator<U>&) const noexcept
    {
        return true;
    }

private:
    static constexpr std::size_t kBlockSize = (sizeof(T) + 15) / 16 * 16;
    // Under AddressSanitizer every object gets memory of its own, so a use after free of a pooled
    // object is still caught.
    static constexpr bool kPooling = !kAddressSanitizer;
};
