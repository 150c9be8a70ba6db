// Fuzzes the Ogg Vorbis file layer: any bytes as a sound file, opened, decoded in stream-sized
// chunks, rewound and decoded again. It must throw, log one line or decode, never crash or hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "core/logger.h"
#include "platform/tempdir.h"
#include "resources/resourcemanager.h"
#include "sound/oggsoundfile.h"
#include "sound/streamsoundsource.h"

namespace {

// What one input may decode to: a tiny file of a huge layout must not spend the run.
constexpr std::size_t kMaxDecodedBytes = 64u << 20;

std::string& fileDir()
{
    // Removed when the fuzzer exits.
    static const TempFolderOwner folder(makeTempFolder("fuzzogg-"));
    static std::string dir = folder.path().string();
    return dir;
}

std::size_t decodeAll(const SoundFilePtr& file, std::vector<char>& chunk)
{
    std::size_t total = 0;
    while (total < kMaxDecodedBytes) {
        const uint32_t got = file->read(chunk.data(), static_cast<int>(chunk.size()));
        if (got == 0)
            break;
        if (got > chunk.size())
            std::abort();
        total += got;
    }
    return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        g_logger.setLevel(Fw::LogFatal);
        g_resources.init(nullptr);
        return g_resources.addSearchPath(fileDir());
    }();
    if (!ready)
        std::abort();
    {
        std::ofstream out(fileDir() + "/input.ogg", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::vector<char> chunk(StreamSoundSource::kStreamChunkSize);
    try {
        const SoundFilePtr file = OggSoundFile::open("/input.ogg");
        if (!file)
            return 0;
        (void)file->getSampleFormat();
        const std::size_t first = decodeAll(file, chunk);
        file->reset();
        const std::size_t second = decodeAll(file, chunk);
        (void)first;
        (void)second;
    } catch (const std::exception&) {
    }
    return 0;
}
