// A response body received in blocks of memory mapped from the system: growing never copies what
// has arrived, and handing the body over returns each block the moment it has been copied out, so a
// body of any size costs about its own size once, not the twice or three times a growing string does.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Owned by the one thread that receives the body.
class BodyBuffer
{
public:
    static constexpr size_t kBlockSize = 1024 * 1024;

    BodyBuffer() = default;
    BodyBuffer(const BodyBuffer&) = delete;
    BodyBuffer& operator=(const BodyBuffer&) = delete;
    ~BodyBuffer() { clear(); }

    // Throws std::bad_alloc when the system has no memory for another block.
    void append(const char* data, size_t length);
    size_t size() const { return m_size; }
    // The whole body; the buffer is empty afterwards.
    std::string take();
    void clear();

private:
    std::vector<char*> m_blocks;
    size_t m_size = 0;
};
