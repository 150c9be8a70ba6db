// The shared side of the block pools: batches of free blocks traded between threads.
#include "core/blockpool.h"

#include <algorithm>
#include <mutex>

namespace detail {

BlockDepot::BlockDepot(std::size_t blockSize)
    : m_blockSize(blockSize), m_maxBlocks(std::max<std::size_t>(kMaxRetainedBytes / blockSize, kBatchBlocks))
{}

void BlockDepot::refill(BlockCache& cache)
{
    {
        std::lock_guard guard(m_lock);
        if (FreeBlock* batch = m_batches) {
            m_batches = batch->nextBatch;
            m_blocks -= batch->batchCount;
            cache.head = batch;
            cache.count = batch->batchCount;
            return;
        }
    }
    // Nothing to recycle: grow by one batch. Blocks come from the general allocator one by one, so a
    // surplus can be handed back to it block by block.
    FreeBlock* head = nullptr;
    for (std::size_t i = 0; i < kBatchBlocks; ++i) {
        auto* block = static_cast<FreeBlock*>(::operator new(m_blockSize));
        block->next = head;
        head = block;
    }
    cache.head = head;
    cache.count = kBatchBlocks;
}

void BlockDepot::spill(BlockCache& cache)
{
    FreeBlock* batch = cache.head;
    const std::size_t count = cache.count;
    cache.head = nullptr;
    cache.count = 0;
    if (!batch)
        return;
    batch->batchCount = count;
    {
        std::lock_guard guard(m_lock);
        if (m_blocks + count <= m_maxBlocks) {
            batch->nextBatch = m_batches;
            m_batches = batch;
            m_blocks += count;
            return;
        }
    }
    release(batch);
}

void BlockDepot::release(FreeBlock* head)
{
    while (head) {
        FreeBlock* next = head->next;
        ::operator delete(head);
        head = next;
    }
}

BlockCacheFlusher::~BlockCacheFlusher()
{
    m_depot.spill(m_cache);
    m_cache.registered = false;
    m_cache.retired = true;
}

} // namespace detail
