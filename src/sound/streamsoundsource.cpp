#include "sound/streamsoundsource.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <AL/al.h>

#include "core/logger.h"
#include "sound/alerrors.h"

namespace {

// One chunk's scratch space for every stream of the process, made on the first refill (logic thread).
uint8_t* scratchBuffer()
{
    struct AlignedFree
    {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    static const std::unique_ptr<uint8_t, AlignedFree> buffer([] {
        auto* p = static_cast<uint8_t*>(std::aligned_alloc(32, StreamSoundSource::kStreamChunkSize));
        std::fill_n(p, StreamSoundSource::kStreamChunkSize, uint8_t{0});
        return p;
    }());
    return buffer.get();
}

} // namespace

StreamSoundSource::StreamSoundSource()
{
    for (SoundBufferPtr& buffer : m_buffers) {
        buffer = std::make_shared<SoundBuffer>();
        if (buffer->getBufferId() != 0)
            m_freeBuffers.push_back(buffer->getBufferId());
    }
}

StreamSoundSource::~StreamSoundSource()
{
    stop();
    for (SoundBufferPtr& buffer : m_buffers)
        buffer.reset();
    m_soundFile.reset();
}

int StreamSoundSource::queryBuffers(int what) const
{
    ALint count = 0;
    alGetSourcei(m_sourceId, what, &count);
    return count;
}

void StreamSoundSource::play()
{
    m_playing = true;
    if (!m_soundFile) {
        m_waitingFile = true;
        return;
    }
    startWithFile();
}

void StreamSoundSource::setSoundFile(const SoundFilePtr& soundFile)
{
    m_soundFile = soundFile;
    if (!m_waitingFile)
        return;
    m_waitingFile = false;
    m_playing = true;
    if (!m_soundFile) {
        m_waitingFile = true;
        return;
    }
    startWithFile();
}

void StreamSoundSource::startWithFile()
{
    // Without a format every refill would fail again; the stream ends here, said once.
    if (m_soundFile->getSampleFormat() == SoundFile::kFormatUndetermined) {
        g_logger.error("Unable to determine sample format for '{}'", m_soundFile->getName());
        m_playing = false;
        return;
    }
    if (m_eof) {
        m_soundFile->reset();
        m_eof = false;
    }
    // What a stopped source still holds has been played; it must not come first again.
    unqueueProcessed();
    refillFreeBuffers();
    alSourcePlay(m_sourceId);
}

void StreamSoundSource::stop()
{
    m_playing = false;
    if (m_waitingFile) {
        // The file may still arrive: it must not start what was stopped.
        m_waitingFile = false;
        return;
    }
    stopSource();
    unqueueProcessed();
}

void StreamSoundSource::unqueueProcessed()
{
    // A stopped source counts every queued buffer processed.
    const int processed = queryBuffers(AL_BUFFERS_PROCESSED);
    for (int i = 0; i < processed; ++i) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(m_sourceId, 1, &buffer);
        if (buffer != 0 && std::find(m_freeBuffers.begin(), m_freeBuffers.end(), buffer) == m_freeBuffers.end())
            m_freeBuffers.push_back(buffer);
    }
}

bool StreamSoundSource::refillFreeBuffers()
{
    bool queuedAny = false;
    // Oldest free buffer first; fillBuffer takes a queued one off the list.
    while (!m_freeBuffers.empty()) {
        const bool more = fillBuffer(m_freeBuffers.front());
        queuedAny = queuedAny || m_lastFillQueued;
        if (!m_lastFillQueued || !more)
            break;
    }
    return queuedAny;
}

void StreamSoundSource::setLooping(bool looping) { m_looping = looping; }

uint32_t StreamSoundSource::readChunk()
{
    uint8_t* scratch = scratchBuffer();
    uint32_t bytes = 0;
    bool justRewound = false;
    while (bytes < kStreamChunkSize) {
        const uint32_t got = m_soundFile->read(scratch + bytes, static_cast<int>(kStreamChunkSize - bytes));
        bytes += got;
        if (bytes >= kStreamChunkSize)
            break;
        // The file's end. A looping stream goes on from its start, unless nothing comes even from
        // there: an empty file would spin.
        if (!m_looping || (justRewound && got == 0)) {
            m_eof = true;
            break;
        }
        m_soundFile->reset();
        justRewound = true;
    }
    return bytes;
}

bool StreamSoundSource::fillBuffer(uint32_t buffer)
{
    m_lastFillQueued = false;
    if (m_waitingFile || !m_soundFile)
        return false;
    const int format = m_soundFile->getSampleFormat();
    if (format == SoundFile::kFormatUndetermined)
        return false;

    const uint32_t bytes = readChunk();
    if (bytes > 0) {
        const std::string name = m_soundFile->getName();
        al::clearError();
        alBufferData(buffer, format, scratchBuffer(), static_cast<ALsizei>(bytes), m_soundFile->getRate());
        if (const ALenum error = alGetError(); error != AL_NO_ERROR)
            g_logger.error("Unable to refill audio buffer for '{}': {}", name, al::errorText(error));
        ALuint id = buffer;
        alSourceQueueBuffers(m_sourceId, 1, &id);
        if (const ALenum error = alGetError(); error != AL_NO_ERROR)
            g_logger.error("Unable to queue audio buffer for '{}': {}", name, al::errorText(error));
        else {
            m_lastFillQueued = true;
            m_freeBuffers.erase(std::remove(m_freeBuffers.begin(), m_freeBuffers.end(), buffer), m_freeBuffers.end());
        }
    }
    return bytes >= kStreamChunkSize && !m_eof;
}

void StreamSoundSource::update()
{
    if (m_waitingFile)
        return;
    updateFade();
    if (!m_playing || !m_soundFile)
        return;

    // A stopped source reports every queued buffer processed, fresh ones too: the state before the
    // refill says whether it ran dry.
    const bool stoppedBefore = sourceState() == AL_STOPPED;
    if (stoppedBefore && m_eof) {
        stop();
        return;
    }

    // Every processed buffer leaves the queue, also those the end of the file leaves unfilled: a
    // restarted source would play again whatever is still queued.
    unqueueProcessed();
    const bool queuedFresh = refillFreeBuffers();

    // It may also have run dry between the check and the refill: what was just queued must play.
    if (stoppedBefore || (queuedFresh && sourceState() == AL_STOPPED)) {
        if (!queuedFresh) {
            // Nothing left to play and nothing came: the end was reached inside this refill.
            stop();
            return;
        }
        g_logger.traceError("audio buffer underrun");
        alSourcePlay(m_sourceId);
    }
}
