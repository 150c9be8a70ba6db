// Fuzzes the ZRV directory reader: any bytes after the version byte. Lying entry counts, names and
// lengths must fail with an exception, never allocate past what the file can hold.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

#include "client/things/spritemanager.h"
#include "resources/filestream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A cached stream without a file handle serves its memory, written once and read back.
    auto stream = std::make_shared<FileStream>("fuzz.zrv", nullptr, true);
    stream->cache();
    stream->write(data, static_cast<uint32_t>(size));
    stream->seek(0);
    SpriteManager::SpriteFile set;
    try {
        SpriteManager::readZrvDirectory(*stream, set);
    } catch (const std::exception&) {
    }
    return 0;
}
