// Typed little-endian access to one virtual file, straight through PhysicsFS or through a memory cache.
#include "resources/filestream.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

#include <fmt/format.h>
#include <physfs.h>

#include "core/exception.h"
#include "core/logger.h"
#include "resources/physfserror.h"

namespace {

// Bumped when PhysicsFS shuts down, so that streams can tell stale handles from live ones even when
// the file system was initialised again meanwhile.
std::atomic<uint32_t> s_handleGeneration{ 0 };

} // namespace

// Stores the current handle generation beside the handle, so that liveHandle can later tell
// whether the file system has shut down since. Streams start uncached, going straight to PhysicsFS
// until cache is called.
FileStream::FileStream(std::string name, PHYSFS_File* fileHandle, bool writeable)
    : m_name(std::move(name)), m_fileHandle(fileHandle), m_writeable(writeable),
      m_generation(s_handleGeneration.load(std::memory_order_acquire))
{}

FileStream::~FileStream()
{
    // No live handle means there is nothing to give back: cache or close has already dropped it,
    // or PhysicsFS has shut down.
    if (!liveHandle())
        return;
    // close throws when PhysicsFS reports a failure, and an exception leaving a destructor would
    // end the program, so it is only logged.
    try {
        close();
    } catch (const std::exception& e) {
        g_logger.error(e.what());
    }
}

void FileStream::invalidateHandles()
{
    // Streams are not told directly; each notices at its next liveHandle call that its stored
    // number differs. A read stream that was cached holds no handle and goes on working from
    // memory.
    s_handleGeneration.fetch_add(1, std::memory_order_acq_rel);
}

PHYSFS_File* FileStream::liveHandle() const
{
    // PHYSFS_isInit alone is not enough: after a shutdown and a second start it is true again
    // while the old pointer dangles. A stream made at generation 0 is refused once the counter
    // reads 1.
    if (m_fileHandle && PHYSFS_isInit() && m_generation == s_handleGeneration.load(std::memory_order_acquire))
        return m_fileHandle;
    return nullptr;
}

void FileStream::throwError(std::string_view message, bool fileSystemError) const
{
    std::string text = fmt::format("in file '{}': {}", m_name, message);
    if (fileSystemError)
        text += ": " + stdext::lastFileSystemError();
    throw stdext::exception(text);
}

void FileStream::cache()
{
    // Set before the early return, because a write stream only needs the mode switched: it keeps
    // its handle for flush.
    m_caching = true;
    PHYSFS_File* file = liveHandle();
    if (m_writeable || !file)
        return;

    // Taken before the seek to 0, so that caching keeps the caller's place: at byte 10 of a
    // 100-byte file, all 100 bytes are loaded and m_pos becomes 10.
    const PHYSFS_sint64 position = PHYSFS_tell(file);
    const PHYSFS_sint64 length = PHYSFS_fileLength(file);
    // A whole-file read is limited to what a signed 32-bit count can hold.
    if (position < 0 || length < 0 || length > std::numeric_limits<int32_t>::max() || !PHYSFS_seek(file, 0))
        throwError("unable to read file data", true);
    m_cache.resize(static_cast<size_t>(length));
    if (PHYSFS_readBytes(file, m_cache.data(), static_cast<PHYSFS_uint64>(length)) != length)
        throwError("unable to read file data", true);
    m_pos = static_cast<uint32_t>(std::min(position, length));

    PHYSFS_close(file);
    m_fileHandle = nullptr;
}

void FileStream::close()
{
    m_cache.clear();
    m_pos = 0;
    // If PHYSFS_close fails, the throw leaves m_fileHandle set, so a later close, including the
    // destructor's, tries again. A stale handle is forgotten without being passed to PhysicsFS.
    if (PHYSFS_File* file = liveHandle()) {
        if (!PHYSFS_close(file))
            throwError("close failed", true);
    }
    m_fileHandle = nullptr;
}

void FileStream::flush()
{
    if (!m_writeable)
        throwError("filestream is not writeable");
    PHYSFS_File* file = liveHandle();
    if (!file)
        return;

    // The whole cache is rewritten from offset 0 each time, so repeated flushes replace the
    // earlier contents instead of appending to them.
    if (m_caching) {
        if (!PHYSFS_seek(file, 0))
            throwError("flush seek failed", true);
        const auto size = static_cast<PHYSFS_sint64>(m_cache.size());
        if (PHYSFS_writeBytes(file, m_cache.data(), m_cache.size()) != size)
            throwError("flush write failed", true);
    }
    if (!PHYSFS_flush(file))
        throwError("flush failed", true);
}

uint32_t FileStream::read(void* buffer, uint32_t size, uint32_t nmemb)
{
    // Also keeps the division by size below from dividing by zero.
    if (size == 0 || nmemb == 0)
        return 0;

    if (!m_caching) {
        PHYSFS_File* file = liveHandle();
        if (!file)
            throwError("read failed");
        // Widened first, since the product of two 32-bit values can exceed 32 bits.
        const uint64_t total = static_cast<uint64_t>(size) * nmemb;
        const PHYSFS_sint64 got = PHYSFS_readBytes(file, buffer, total);
        if (got < 0)
            throwError("read failed", true);
        // Trailing bytes of an incomplete item are not counted: 10 bytes read with size 4 give 2.
        return static_cast<uint32_t>(static_cast<uint64_t>(got) / size);
    }

    auto* out = static_cast<uint8_t*>(buffer);
    for (uint32_t i = 0; i < nmemb; ++i) {
        // m_pos never exceeds the cache size, so the subtraction cannot wrap. An incomplete last
        // item is neither copied nor consumed, unlike in the direct path.
        if (m_cache.size() - m_pos < size)
            return i;
        std::memcpy(out, m_cache.data() + m_pos, size);
        out += size;
        m_pos += size;
    }
    return nmemb;
}

void FileStream::writeCached(const void* data, uint32_t count)
{
    // Keeps m_pos + count within 32 bits: at position 4294967290 at most 5 more bytes fit.
    if (count > std::numeric_limits<uint32_t>::max() - m_pos)
        throwError("write failed");
    // Grows only when the write passes the end. Writing 4 bytes at position 2 of a 4-byte cache
    // overwrites two and extends it to 6.
    const size_t end = static_cast<size_t>(m_pos) + count;
    if (m_cache.size() < end)
        m_cache.resize(end);
    if (count > 0)
        std::memcpy(m_cache.data() + m_pos, data, count);
    m_pos += count;
}

void FileStream::write(const void* buffer, uint32_t count)
{
    if (m_caching) {
        writeCached(buffer, count);
        return;
    }
    PHYSFS_File* file = liveHandle();
    if (!file)
        throwError("write failed");
    if (PHYSFS_writeBytes(file, buffer, count) != static_cast<PHYSFS_sint64>(count))
        throwError("write failed", true);
}

void FileStream::seek(uint32_t pos)
{
    if (m_caching) {
        // The end itself is a valid position, for appending; going beyond it would break the m_pos
        // bound that the cached reads subtract against.
        if (pos > m_cache.size())
            throwError("seek failed");
        m_pos = pos;
        return;
    }
    PHYSFS_File* file = liveHandle();
    if (!file)
        throwError("seek failed");
    if (!PHYSFS_seek(file, pos))
        throwError("seek failed", true);
}

uint32_t FileStream::tell()
{
    if (m_caching)
        return m_pos;
    PHYSFS_File* file = liveHandle();
    if (!file)
        throwError("tell failed");
    const PHYSFS_sint64 pos = PHYSFS_tell(file);
    if (pos < 0)
        throwError("tell failed", true);
    return static_cast<uint32_t>(pos);
}

uint32_t FileStream::size()
{
    if (m_caching)
        return static_cast<uint32_t>(m_cache.size());
    PHYSFS_File* file = liveHandle();
    if (!file)
        throwError("size failed");
    const PHYSFS_sint64 length = PHYSFS_fileLength(file);
    if (length < 0 || length > std::numeric_limits<uint32_t>::max())
        throwError("size failed", true);
    return static_cast<uint32_t>(length);
}

void FileStream::readExact(void* dest, uint32_t count, std::string_view cachedMessage)
{
    // The mode decides where the bytes come from, as for every other read: a cached stream never
    // takes a length from memory and what follows it from the file.
    if (m_caching) {
        // Checked before copying, so a failed cached read leaves the position where it was.
        if (m_cache.size() - m_pos < count)
            throwError(cachedMessage);
        std::memcpy(dest, m_cache.data() + m_pos, count);
        m_pos += count;
        return;
    }
    PHYSFS_File* file = liveHandle();
    if (!file)
        throwError("read failed");
    if (PHYSFS_readBytes(file, dest, count) != static_cast<PHYSFS_sint64>(count))
        throwError("read failed", true);
}

uint8_t FileStream::getU8()
{
    uint8_t value = 0;
    readExact(&value, sizeof(value), "read failed");
    return value;
}

uint16_t FileStream::getU16()
{
    uint8_t bytes[2];
    readExact(bytes, sizeof(bytes), "read failed");
    // Assembled byte by byte, so the result does not depend on the host's byte order: 0x34, 0x12
    // gives 0x1234.
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

uint32_t FileStream::getU32()
{
    uint8_t bytes[4];
    readExact(bytes, sizeof(bytes), "read failed");
    // Each byte is widened to unsigned before shifting; otherwise a top byte of 0x80 or more would
    // be shifted into the sign bit of an int.
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

std::string FileStream::getString()
{
    const uint16_t length = getU16();
    if (length == 0)
        return {};
    // Checked before allocating: 8191 is accepted, 8192 is not. The two length bytes stay consumed
    // when this throws.
    if (length >= kMaxStringLength)
        throwError("[FileStream::getString] - Read failed because string is too big");

    std::string text(length, '\0');
    readExact(text.data(), length, "[FileStream::getString] - Read failed");
    return text;
}

void FileStream::addU16(uint16_t value)
{
    // Low byte first, mirroring getU16: 0x1234 is stored as 0x34, 0x12.
    const uint8_t bytes[2] = { static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8) };
    write(bytes, sizeof(bytes));
}

void FileStream::addU32(uint32_t value)
{
    const uint8_t bytes[4] = { static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                               static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24) };
    write(bytes, sizeof(bytes));
}
