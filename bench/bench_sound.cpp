// Decoding a 10 s 44.1 kHz stereo Ogg Vorbis file in stream-sized reads: through OggSoundFile and its
// FileStream callbacks, against libvorbisfile over the same bytes with plain memory callbacks. The
// file layer may cost at most a tenth over the bare decoder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <vorbis/vorbisfile.h>

#include "platform/tempdir.h"
#include "ratioreporter.h"
#include "resources/resourcemanager.h"
#include "sound/oggsoundfile.h"
#include "sound/streamsoundsource.h"
#include "support/oggwriter.h"

namespace {

constexpr int kChunk = StreamSoundSource::kStreamChunkSize;

struct Stage
{
    // Encodes 2 channels at 44,100 Hz for 10 * 44,100 = 441,000 frames, which is the 10 s both
    // benchmarks decode.
    Stage()
    {
        bytes = testogg::encode({2, 44'100, 10 * 44'100, 440.0, 0.5});
        dir.write("music.ogg", bytes);
        g_resources.init(nullptr);
        g_resources.addSearchPath(dir.path().string());
    }
    // Held as a member so the directory object lives as long as the stage: both benchmarks open
    // the file again on every turn.
    TempDir dir;
    std::string bytes;
};

Stage& stage()
{
    // Built on the first call, which each benchmark makes before its timed loop, so encoding the
    // file is not measured.
    static Stage s;
    return s;
}

struct Memory
{
    const std::string* bytes;
    size_t pos = 0;
};

// fread-style callback: copies whole items only and returns their number, not bytes. With size 4,
// count 8 and 10 bytes left, n is 8 and the result 2. At the end it returns 0, which vorbisfile
// takes as end of data. The size must not be zero, as it is a divisor.
size_t memoryRead(void* dest, size_t size, size_t count, void* source)
{
    auto* m = static_cast<Memory*>(source);
    const size_t want = size * count;
    const size_t left = m->bytes->size() - m->pos;
    const size_t n = (want < left ? want : left) / size * size;
    std::memcpy(dest, m->bytes->data() + m->pos, n);
    m->pos += n;
    return n / size;
}

int memorySeek(void* source, ogg_int64_t offset, int whence)
{
    auto* m = static_cast<Memory*>(source);
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(m->pos) : static_cast<int64_t>(m->bytes->size());
    const int64_t pos = base + offset;
    // A position equal to the size is allowed, since vorbisfile seeks to the end to learn the
    // length. A refused seek leaves pos as it was.
    if (pos < 0 || pos > static_cast<int64_t>(m->bytes->size()))
        return -1;
    m->pos = static_cast<size_t>(pos);
    return 0;
}

long memoryTell(void* source) { return static_cast<long>(static_cast<Memory*>(source)->pos); }

void BM_OggSoundFile(benchmark::State& state)
{
    Stage& s = stage();
    std::vector<char> chunk(kChunk);
    for (auto _ : state) {
        const SoundFilePtr file = OggSoundFile::open("/music.ogg");
        size_t total = 0;
        while (const uint32_t got = file->read(chunk.data(), kChunk))
            total += got;
        benchmark::DoNotOptimize(total);
    }
    (void)s;
}
BENCHMARK(BM_OggSoundFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VorbisfileFromMemory(benchmark::State& state)
{
    Stage& s = stage();
    std::vector<char> chunk(kChunk);
    for (auto _ : state) {
        // The bare decoder reads the file too, so both sides include the file system read.
        const std::string bytes = g_resources.readFileContents("/music.ogg");
        Memory memory{&bytes};
        OggVorbis_File vf;
        // The close callback is null because the bytes belong to this scope. The decoder keeps a
        // pointer to memory, so ov_clear has to run before memory and bytes go out of scope.
        ov_open_callbacks(&memory, &vf, nullptr, 0, ov_callbacks{memoryRead, memorySeek, nullptr, memoryTell});
        size_t total = 0;
        for (;;) {
            int remaining = kChunk;
            char* out = chunk.data();
            while (remaining > 0) {
                int bitstream = 0;
                // ov_read may return less than asked, so the inner loop repeats until the chunk is
                // full. The arguments ask for little-endian, 2-byte, signed samples.
                const long got = ov_read(&vf, out, remaining, 0, 2, 1, &bitstream);
                if (got <= 0)
                    break;
                out += got;
                remaining -= static_cast<int>(got);
            }
            const int got = kChunk - remaining;
            // A last, partly filled chunk is still counted; the turn after it gets nothing and
            // ends the loop.
            if (got == 0)
                break;
            total += static_cast<size_t>(got);
        }
        ov_clear(&vf);
        benchmark::DoNotOptimize(total);
    }
    (void)s;
}
BENCHMARK(BM_VorbisfileFromMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // UseRealTime appends "/real_time" to the reported names, so the pair has to carry that suffix
    // to match.
    return runWithRatios(argc, argv, {{"BM_OggSoundFile/real_time", "BM_VorbisfileFromMemory/real_time"}});
}
