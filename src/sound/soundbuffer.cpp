#include "sound/soundbuffer.h"

#include <AL/al.h>

SoundBuffer::SoundBuffer()
{
    // Without a context OpenAL writes no name: it stays 0.
    ALuint id = 0;
    alGenBuffers(1, &id);
    m_bufferId = id;
}

SoundBuffer::~SoundBuffer()
{
    if (m_bufferId != 0) {
        const ALuint id = m_bufferId;
        alDeleteBuffers(1, &id);
    }
}
