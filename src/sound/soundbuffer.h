// One OpenAL buffer, generated with the object and deleted with it.
#pragma once

#include <cstdint>
#include <memory>

class SoundBuffer;
using SoundBufferPtr = std::shared_ptr<SoundBuffer>;

// Logic thread, with the sound manager's context current (the last ones go on the main thread at
// shut-down).
class SoundBuffer : public std::enable_shared_from_this<SoundBuffer>
{
public:
    SoundBuffer();
    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    // 0 when no buffer could be generated (no context).
    uint32_t getBufferId() const { return m_bufferId; }

private:
    uint32_t m_bufferId = 0;
};
