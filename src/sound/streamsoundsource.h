// A sound played from its file as it decodes: four OpenAL buffers of 102,400 bytes each, refilled as
// the source consumes them. The file may still be loading when play is asked; playback then starts
// when it arrives.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sound/soundfile.h"
#include "sound/soundsource.h"

class StreamSoundSource;
using StreamSoundSourcePtr = std::shared_ptr<StreamSoundSource>;

// Logic thread, as SoundSource; the file is made on a pool worker but reaches the source only through
// setSoundFile on the logic thread.
class StreamSoundSource : public SoundSource
{
public:
    static constexpr int kStreamBufferCount = 4;
    static constexpr int kStreamChunkSize = 102'400;

    StreamSoundSource();
    ~StreamSoundSource() override;

    void play() override;
    // Also disarms a start that waits for the file.
    void stop() override;
    bool isPlaying() override { return m_playing; }
    // A stream loops by rewinding its file: OpenAL's own looping would repeat the four queued chunks.
    void setLooping(bool looping) override;
    void update() override;

    // The loaded file (empty when the load failed); starts playback if it was asked for meanwhile.
    void setSoundFile(const SoundFilePtr& soundFile);
    const SoundFilePtr& getSoundFile() const { return m_soundFile; }
    bool isWaitingForFile() const { return m_waitingFile; }
    bool isEndOfFile() const { return m_eof; }

    // Decodes the next chunk into the buffer and queues it; true when the file has more to give.
    bool fillBuffer(uint32_t buffer);

private:
    // Rewinds a finished file, fills the free buffers and starts the source.
    void startWithFile();
    // Reads up to one chunk into the shared scratch buffer, rewinding a looping file at its end.
    uint32_t readChunk();
    int queryBuffers(int what) const;
    // Takes the processed buffers off the source's queue.
    void unqueueProcessed();
    // Fills and queues free buffers until the file ends or none is free; true when any was queued.
    bool refillFreeBuffers();

    SoundFilePtr m_soundFile;
    std::array<SoundBufferPtr, kStreamBufferCount> m_buffers;
    // Buffer names not on the source's queue, oldest first.
    std::vector<uint32_t> m_freeBuffers;
    bool m_playing = false;
    bool m_eof = false;
    bool m_waitingFile = false;
    bool m_looping = false;
    // The last fillBuffer queued bytes.
    bool m_lastFillQueued = false;
};
