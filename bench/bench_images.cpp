// Decoding speed of a 1024 x 1024 PNG and a 60-frame 256 x 256 APNG written by the test writer, next
// to libpng's own simplified decode (png_image_*) of the same files in the same run.
#include <benchmark/benchmark.h>

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/apngloader.h"
#include "graphics/image.h"
#include "support/pngwriter.h"

namespace {

constexpr uint32_t kStillSize = 1024;
constexpr uint32_t kFrameSize = 256;
constexpr int kFrames = 60;

// Smooth gradients with a little pseudo-random grain: compresses like artwork, not like a flat fill.
std::vector<uint8_t> artwork(uint32_t width, uint32_t height, uint32_t seed)
{
    // Widening the width first makes the whole product size_t arithmetic rather than 32-bit.
    std::vector<uint8_t> pixels(std::size_t{width} * height * 4);
    // Unsigned arithmetic wraps modulo 2^32, so the grain depends on the seed alone and every run
    // gets the same picture. The added 1 makes seed 0 start from 1.
    uint32_t noise = seed * 2654435761u + 1;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            uint8_t* p = pixels.data() + (std::size_t{y} * width + x) * 4;
            // The grain is the top three bits of the noise, 0 to 7. Near the right edge the sum
            // can pass 255 and the cast wraps it: 254 + 7 = 261 is stored as 5.
            p[0] = static_cast<uint8_t>(x * 255 / width + (noise >> 29));
            p[1] = static_cast<uint8_t>(y * 255 / height + seed);
            p[2] = static_cast<uint8_t>((x + y + seed * 3) & 0xFF);
            // Squares of 16 pixels alternate between alpha 255 and 160, and the seed flips which
            // is which: pixel (0, 0) gets 255 with seed 1 and 160 with seed 0. Consecutive
            // animation frames therefore differ in the alpha of every pixel.
            p[3] = static_cast<uint8_t>(((x / 16 + y / 16 + seed) & 1) ? 255 : 160);
        }
    }
    return pixels;
}

const std::string& stillFile()
{
    // Encoded on the first call and kept for the process. The benchmarks take the reference before
    // their timed loop, so encoding is not part of a result.
    static const std::string file = testpng::encodeRgba(kStillSize, kStillSize, artwork(kStillSize, kStillSize, 1));
    return file;
}

// Each call builds all 60 x 256 x 256 x 4 bytes anew. The frame index is the seed, so the frames
// differ from each other, yet two calls give the same pixels; the animated file and the separate
// stills rely on that to hold the same pictures.
std::vector<testpng::ApngFrame> animationFrames()
{
    std::vector<testpng::ApngFrame> frames(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        frames[i].width = frames[i].height = kFrameSize;
        frames[i].delayNum = 1;
        frames[i].delayDen = 30;
        frames[i].rgba = artwork(kFrameSize, kFrameSize, static_cast<uint32_t>(i));
    }
    return frames;
}

const std::string& animationFile()
{
    static const std::string file = testpng::encodeApng(kFrameSize, kFrameSize, animationFrames());
    return file;
}

// The same 60 frames as 60 separate still files, for libpng's per-frame baseline.
const std::vector<std::string>& frameFiles()
{
    static const std::vector<std::string> files = [] {
        std::vector<std::string> out;
        for (const auto& frame : animationFrames())
            out.push_back(testpng::encodeRgba(kFrameSize, kFrameSize, frame.rgba));
        return out;
    }();
    return files;
}

bool libpngDecode(const std::string& file, std::vector<uint8_t>& out)
{
    // libpng expects the structure zeroed and its version set before the first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return false;
    // Reading the header stores the file's own format here, so RGBA has to be asked for after it,
    // and before PNG_IMAGE_SIZE, which computes from this field: 1024 x 1024 x 4 = 4,194,304 bytes
    // for the still.
    image.format = PNG_FORMAT_RGBA;
    out.resize(PNG_IMAGE_SIZE(image));
    // Stride 0 means tightly packed rows, which is the layout the buffer was sized for. RGBA keeps
    // the alpha and is not indexed, so neither a background nor a colour map is passed.
    const bool ok = png_image_finish_read(&image, nullptr, out.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

void BM_StillReadApng(benchmark::State& state)
{
    const std::string& file = stillFile();
    for (auto _ : state) {
        // Constructed inside the loop, so allocating and releasing the result counts towards the
        // time.
        ApngData data;
        if (readApng(reinterpret_cast<const uint8_t*>(file.data()), file.size(), data) != 0)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(data.pixels.data());
    }
    // The rate counts decoded RGBA bytes, not the size of the compressed file, so it compares
    // directly with the other decoders.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kStillSize * kStillSize * 4);
}
BENCHMARK(BM_StillReadApng)->Unit(benchmark::kMillisecond);

void BM_StillImageLoadPng(benchmark::State& state)
{
    const std::string& file = stillFile();
    for (auto _ : state) {
        ImagePtr image = Image::loadPNG(reinterpret_cast<const uint8_t*>(file.data()), file.size());
        if (!image)
            state.SkipWithError("decode failed");
        // The loop is not left after a failure, so this line must also cope with a null image;
        // get() then just yields a null pointer.
        benchmark::DoNotOptimize(image.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kStillSize * kStillSize * 4);
}
BENCHMARK(BM_StillImageLoadPng)->Unit(benchmark::kMillisecond);

void BM_StillLibpngSimplified(benchmark::State& state)
{
    const std::string& file = stillFile();
    // Kept across iterations: after the first decode, resize finds the size already right and
    // allocates nothing.
    std::vector<uint8_t> pixels;
    for (auto _ : state) {
        if (!libpngDecode(file, pixels))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kStillSize * kStillSize * 4);
}
BENCHMARK(BM_StillLibpngSimplified)->Unit(benchmark::kMillisecond);

void BM_AnimationReadApng(benchmark::State& state)
{
    const std::string& file = animationFile();
    for (auto _ : state) {
        ApngData data;
        // The frame count is checked too, since a reader that returned only the first picture
        // would look about 60 times faster.
        if (readApng(reinterpret_cast<const uint8_t*>(file.data()), file.size(), data) != 0 ||
            data.frameCount != kFrames)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(data.pixels.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrames * kFrameSize * kFrameSize * 4);
}
BENCHMARK(BM_AnimationReadApng)->Unit(benchmark::kMillisecond);

void BM_AnimationImageLoadPng(benchmark::State& state)
{
    const std::string& file = animationFile();
    for (auto _ : state) {
        ImagePtr image = Image::loadPNG(reinterpret_cast<const uint8_t*>(file.data()), file.size());
        if (!image || image->getFrames().size() != kFrames)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrames * kFrameSize * kFrameSize * 4);
}
BENCHMARK(BM_AnimationImageLoadPng)->Unit(benchmark::kMillisecond);

// libpng without APNG support sees only the default image of the animated file.
void BM_AnimationLibpngSimplifiedDefaultImage(benchmark::State& state)
{
    const std::string& file = animationFile();
    std::vector<uint8_t> pixels;
    for (auto _ : state) {
        if (!libpngDecode(file, pixels))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(pixels.data());
    }
    // No kFrames factor here: one 256 x 256 picture is decoded per iteration, so compare the rate
    // with the other animation benchmarks, not the time.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrameSize * kFrameSize * 4);
}
BENCHMARK(BM_AnimationLibpngSimplifiedDefaultImage)->Unit(benchmark::kMillisecond);

// The same 60 frames decoded by libpng as 60 still files: the baseline for the whole animation.
void BM_AnimationLibpngSimplifiedSixtyStills(benchmark::State& state)
{
    const auto& files = frameFiles();
    std::vector<uint8_t> pixels;
    for (auto _ : state) {
        for (const std::string& file : files) {
            if (!libpngDecode(file, pixels))
                state.SkipWithError("decode failed");
            benchmark::DoNotOptimize(pixels.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrames * kFrameSize * kFrameSize * 4);
}
BENCHMARK(BM_AnimationLibpngSimplifiedSixtyStills)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
