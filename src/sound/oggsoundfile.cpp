#include "sound/oggsoundfile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <limits>

#include "core/exception.h"
#include "core/logger.h"
#include "resources/resourcemanager.h"

namespace {

constexpr std::array<char, 4> kOggMagic{'O', 'g', 'g', 'S'};
// ov_read asks for 16-bit signed little-endian words.
constexpr int kLittleEndian = 0;
constexpr int kWordSize = 2;
constexpr int kSigned = 1;
constexpr int kBitsPerSample = 16;
// Holes are gaps the decoder steps over; a file made of nothing else must still end a read.
constexpr int kMaxHolesPerRead = 64;

// libvorbisfile is C: nothing may be thrown through it, so every stream fault becomes its error value.
size_t readCallback(void* destination, size_t size, size_t count, void* source)
{
    try {
        auto* file = static_cast<FileStream*>(source);
        if (size == 0 || size > std::numeric_limits<uint32_t>::max())
            return 0;
        // The whole members that remain, copied at once: the decoder asks for bytes (members of size
        // 1), which the stream would copy one by one.
        const uint32_t position = file->tell();
        const uint32_t length = file->size();
        const uint64_t left = position < length ? length - position : 0;
        const uint64_t members = std::min<uint64_t>(count, left / size);
        if (members == 0)
            return 0;
        return file->read(destination, static_cast<uint32_t>(members * size), 1) == 1 ? members : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

int seekCallback(void* source, ogg_int64_t offset, int whence)
{
    try {
        auto* file = static_cast<FileStream*>(source);
        int64_t position;
        switch (whence) {
        case SEEK_SET:
            position = offset;
            break;
        case SEEK_CUR:
            position = offset + file->tell();
            break;
        case SEEK_END:
            position = offset + file->size();
            break;
        default:
            return -1;
        }
        if (position < 0 || position > file->size())
            return -1;
        file->seek(static_cast<uint32_t>(position));
        return 0;
    } catch (const std::exception&) {
        return -1;
    }
}

int closeCallback(void* source)
{
    try {
        static_cast<FileStream*>(source)->close();
    } catch (const std::exception&) {
    }
    return 0;
}

long tellCallback(void* source)
{
    try {
        return static_cast<long>(static_cast<FileStream*>(source)->tell());
    } catch (const std::exception&) {
        return -1;
    }
}

} // namespace

SoundFilePtr OggSoundFile::open(const std::string& fileName)
{
    const FileStreamPtr file = g_resources.openFile(fileName);
    if (!file)
        throw stdext::exception(fmt::format("unable to open {}", fileName));
    file->cache();

    std::array<char, 4> magic{};
    if (file->size() >= magic.size())
        file->read(magic.data(), 1, magic.size());
    file->seek(0);
    if (magic != kOggMagic)
        throw stdext::exception(fmt::format("unknown sound file format {}", fileName));

    const auto sound = std::make_shared<OggSoundFile>(file);
    if (!sound->prepare()) {
        g_logger.error("Ogg file not supported: {}", sound->getName());
        return nullptr;
    }
    return sound;
}

OggSoundFile::OggSoundFile(FileStreamPtr file) : SoundFile(std::move(file)) {}

OggSoundFile::~OggSoundFile()
{
    if (m_decoderOpen)
        ov_clear(&m_vorbisFile);
}

bool OggSoundFile::prepare()
{
    const ov_callbacks callbacks{readCallback, seekCallback, closeCallback, tellCallback};
    // On failure the decoder clears itself without closing the stream; the stream closes with us.
    if (ov_open_callbacks(m_file.get(), &m_vorbisFile, nullptr, 0, callbacks) != 0)
        return false;
    m_decoderOpen = true;

    const vorbis_info* info = ov_info(&m_vorbisFile, -1);
    if (!info || info->channels <= 0 || info->rate <= 0 || info->rate > std::numeric_limits<int>::max())
        return false;
    m_channels = info->channels;
    m_rate = static_cast<int>(info->rate);
    m_bps = kBitsPerSample;

    // Taken in 64 bits: a negative total is an error code, and a huge one must not wrap into a size
    // that a caller would allocate.
    const int64_t samples = ov_pcm_total(&m_vorbisFile, -1);
    const int64_t bytes = samples < 0 ? -1 : samples * (m_bps / 8) * m_channels;
    m_size = bytes < 0 || bytes > std::numeric_limits<int32_t>::max() ? -1 : static_cast<int>(bytes);
    return true;
}

uint32_t OggSoundFile::read(void* buffer, int bufferSize)
{
    if (bufferSize <= 0 || !m_decoderOpen)
        return 0;
    auto* out = static_cast<char*>(buffer);
    int remaining = bufferSize;
    uint32_t total = 0;
    int holes = 0;
    while (remaining > 0) {
        int bitstream = 0;
        const long got = ov_read(&m_vorbisFile, out, remaining, kLittleEndian, kWordSize, kSigned, &bitstream);
        if (got == 0)
            break;
        if (got < 0) {
            // A hole is a gap in the data the decoder has stepped over; anything else ends the read.
            if (got == OV_HOLE && ++holes <= kMaxHolesPerRead)
                continue;
            break;
        }
        out += got;
        remaining -= static_cast<int>(got);
        total += static_cast<uint32_t>(got);
    }
    return total;
}

void OggSoundFile::reset()
{
    if (m_decoderOpen)
        ov_pcm_seek(&m_vorbisFile, 0);
}
