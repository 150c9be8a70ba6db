// Fuzzes satellite chunk decoding: any bytes through the LZMA-alone decoder, and whatever BMP comes
// out (or, when the input already starts with "BM", the input itself) through the BMP reader. Every
// failure must be an empty result, never a crash, an overread or an unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "client/world/satellitechunk.h"
#include "core/logger.h"

namespace {

void convert(std::string_view bmp)
{
    if (const auto layout = satellite::readBmpLayout(bmp))
        (void)satellite::convertBmp(bmp, *layout);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        g_logger.setLevel(Fw::LogFatal);
        return true;
    }();
    (void)ready;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.starts_with("BM")) {
        convert(input);
        return 0;
    }
    convert(satellite::decodeChunk(input));
    return 0;
}
