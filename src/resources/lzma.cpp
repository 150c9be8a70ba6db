// xz and LZMA-alone decoding through liblzma's automatic format decoder.
#include "resources/lzma.h"

#include <array>

#include <lzma.h>

#include "core/logger.h"

namespace {

constexpr size_t kOutputChunk = 8192;
// The dictionary size comes from the data: without a cap a hostile header could make the decoder
// reserve gigabytes. The largest preset needs 65 MiB.
constexpr uint64_t kDecoderMemoryLimit = 512ull * 1024 * 1024;

} // namespace

namespace stdext {

bool decompressLzma(std::string_view input, std::string& output, size_t limit)
{
    lzma_stream stream = LZMA_STREAM_INIT;
    const lzma_ret started = lzma_auto_decoder(&stream, kDecoderMemoryLimit, 0);
    if (started != LZMA_OK) {
        g_logger.error("Unable to initialize LZMA decoder: {}", static_cast<int>(started));
        return false;
    }

    output.clear();
    stream.next_in = reinterpret_cast<const uint8_t*>(input.data());
    stream.avail_in = input.size();
    std::array<uint8_t, kOutputChunk> chunk;
    bool ok = true;
    for (;;) {
        stream.next_out = chunk.data();
        stream.avail_out = chunk.size();
        const lzma_ret result = lzma_code(&stream, LZMA_FINISH);
        if (result != LZMA_OK && result != LZMA_STREAM_END) {
            g_logger.error("LZMA decompression failed: {}", static_cast<int>(result));
            ok = false;
            break;
        }
        const size_t produced = chunk.size() - stream.avail_out;
        if (produced > limit - output.size()) {
            g_logger.error("LZMA decompression output exceeded limit ({} bytes)", limit);
            ok = false;
            break;
        }
        output.append(reinterpret_cast<const char*>(chunk.data()), produced);
        if (result == LZMA_STREAM_END)
            break;
    }
    lzma_end(&stream);
    if (!ok)
        output.clear();
    return ok;
}

} // namespace stdext
