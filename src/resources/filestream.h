// One open file of the virtual file system, read or written with typed little-endian values,
// either straight through PhysicsFS or through an in-memory cache.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct PHYSFS_File;

class FileStream;
using FileStreamPtr = std::shared_ptr<FileStream>;

// Used by one thread at a time, its owner; PhysicsFS serialises its own state, so streams on
// different threads are independent. Always owned through shared pointers.
class FileStream : public std::enable_shared_from_this<FileStream>
{
public:
    // The longest text getString accepts is kMaxStringLength - 1 bytes.
    static constexpr uint32_t kMaxStringLength = 8192;

    FileStream(std::string name, PHYSFS_File* fileHandle, bool writeable);
    ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // A read stream loads the whole file and drops its handle; a write stream collects its writes in
    // memory until flush.
    void cache();
    // Unflushed cached writes are discarded.
    void close();
    void flush();

    // Number of whole items read.
    uint32_t read(void* buffer, uint32_t size, uint32_t nmemb = 1);
    void write(const void* buffer, uint32_t count);
    void seek(uint32_t pos);
    uint32_t tell();
    uint32_t size();

    uint8_t getU8();
    uint16_t getU16();
    uint32_t getU32();
    // A 16-bit length followed by that many bytes.
    std::string getString();

    void addU16(uint16_t value);
    void addU32(uint32_t value);

    const std::string& name() const { return m_name; }
    bool isWriteable() const { return m_writeable; }
    bool isCaching() const { return m_caching; }
    FileStreamPtr asFileStream() { return shared_from_this(); }

    // Throws stdext::exception "in file '<name>': <message>", with ": <PhysicsFS error>" appended
    // when fileSystemError is set.
    [[noreturn]] void throwError(std::string_view message, bool fileSystemError = false) const;

    // Called when the virtual file system shuts down: handles opened before become invalid, and
    // streams used or destroyed afterwards leave them alone.
    static void invalidateHandles();

private:
    // The handle while it is still valid; none once closed or after the file system shut down.
    PHYSFS_File* liveHandle() const;
    // Exactly count bytes or an error: cachedMessage when the cache holds fewer, "read failed" (with
    // the file system's error) when the file does.
    void readExact(void* dest, uint32_t count, std::string_view cachedMessage);
    void writeCached(const void* data, uint32_t count);

    std::vector<uint8_t> m_cache;
    std::string m_name;
    PHYSFS_File* m_fileHandle = nullptr;
    uint32_t m_pos = 0;
    bool m_writeable = false;
    bool m_caching = false;
    uint32_t m_generation = 0;
};
