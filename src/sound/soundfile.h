// A decoded view of one audio file of the virtual file system: its layout (channels, rate, decoded
// size) and its 16-bit samples, read in chunks of any size and rewound at will.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "resources/filestream.h"

class SoundFile;
using SoundFilePtr = std::shared_ptr<SoundFile>;

// Opened on whichever thread asks (a pool worker for streams, the logic thread for preloads), then
// used by one thread at a time: the one it was handed to.
class SoundFile : public std::enable_shared_from_this<SoundFile>
{
public:
    // OpenAL's buffer format constants, so that the file layer needs no OpenAL header.
    static constexpr int kFormatMono8 = 0x1100;
    static constexpr int kFormatMono16 = 0x1101;
    static constexpr int kFormatStereo8 = 0x1102;
    static constexpr int kFormatStereo16 = 0x1103;
    // AL_UNDETERMINED: a layout OpenAL cannot play.
    static constexpr int kFormatUndetermined = 0x1030;

    explicit SoundFile(FileStreamPtr file) : m_file(std::move(file)) {}
    virtual ~SoundFile() = default;
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    // Bytes of decoded PCM written; short of the request only at the end of the stream.
    virtual uint32_t read(void* buffer, int bufferSize) = 0;
    virtual void reset() = 0;

    int getSampleFormat() const;
    std::string getName() const { return m_file ? m_file->name() : std::string(); }
    int getChannels() const { return m_channels; }
    int getRate() const { return m_rate; }
    // Total decoded bytes; -1 when the decoder cannot tell it or it does not fit 31 bits.
    int getSize() const { return m_size; }

protected:
    FileStreamPtr m_file;
    int m_channels = 0;
    int m_rate = 0;
    int m_bps = 0;
    int m_size = 0;
};
