// The blocks of a body buffer: anonymous mappings of a fixed size, unmapped one by one.
#include "http/bodybuffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Stores the received bytes in a row of fixed-size mappings where m_size alone tells how full the
// last block is, so the block count must stay m_size divided by kBlockSize, rounded up.
char* mapBlock()
{
    void* block = ::mmap(nullptr, BodyBuffer::kBlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        throw std::bad_alloc();
    return static_cast<char*>(block);
}

void unmapBlock(char* block)
{
    ::munmap(block, BodyBuffer::kBlockSize);
}

} // namespace

void BodyBuffer::append(const char* data, size_t length)
{
    while (length > 0) {
        const size_t used = m_size % kBlockSize;
        if (used == 0) {
            // Growing the vector first means push_back cannot throw once the block is mapped,
            // which would lose the mapping. used is 0 at size 0 and again at 1048576.
            m_blocks.reserve(m_blocks.size() + 1);
            m_blocks.push_back(mapBlock());
        }
        const size_t n = std::min(length, kBlockSize - used);
        std::memcpy(m_blocks.back() + used, data, n);
        m_size += n;
        data += n;
        length -= n;
    }
}

std::string BodyBuffer::take()
{
    std::string body;
    // Allocated before the first unmap: if this throws, the buffer still holds the whole body.
    body.reserve(m_size);
    size_t left = m_size;
    for (char*& block : m_blocks) {
        const size_t n = std::min(left, kBlockSize);
        body.append(block, n);
        left -= n;
        unmapBlock(block);
        block = nullptr;
    }
    m_blocks.clear();
    m_size = 0;
    return body;
}

void BodyBuffer::clear()
{
    for (char* block : m_blocks)
        if (block)
            unmapBlock(block);
    m_blocks.clear();
    m_size = 0;
}
