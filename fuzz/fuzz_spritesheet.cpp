// Fuzzes the sprite-sheet decoder: a whole sheet file (framing, LZMA header and stream, the decoded
// picture's offset). Bad files must fail with an exception, and no dictionary size may make the
// decoder allocate gigabytes.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "client/things/spriteappearances.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        SpriteAppearances::decodeSheet(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const std::exception&) {
    }
    return 0;
}
