// Sprite decoding and thing texture composition against their plain-copy peers: spr decode vs a
// memcpy of the sprite's RGBA bytes, a sheet load vs the bare raw LZMA decoder call, four threads on
// four sheets vs one, a sprite cut vs a memcpy of its rows, and composing a 60-cell phase vs a memcpy
// of its 512 x 512 picture.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <lzma.h>

#include "client/client.h"
#include "client/things/spriteappearances.h"
#include "client/things/spritemanager.h"
#include "client/things/thingtype.h"
#include "core/logger.h"
#include "platform/tempdir.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"
#include "support/spritesheetwriter.h"
#include "support/sprwriter.h"

namespace {

// Stands in for a game session with fixed answers: offline, version 1100 for client and protocol,
// and no feature enabled. Assets hands it to g_client before any sprite is loaded.
class BenchGame : public GameService
{
public:
    bool isOnline() const override { return false; }
    void resetSessionState() override {}
    void releaseProtocol() override {}
    uint16_t getClientVersion() const override { return 1100; }
    uint16_t getProtocolVersion() const override { return 1100; }
    bool getFeature(uint16_t) const override { return false; }
};

// A sheet that compresses like real art: cell colours with a gradient and some noise.
const std::string& sheetFile()
{
    static const std::string bytes = [] {
        std::vector<uint8_t> pixels(testsheet::kPixelBytes);
        uint32_t x = 1;
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            // A linear congruential step that relies on unsigned wraparound. The fixed seed gives
            // the same sheet on every run, and the noise comes from bits 20 to 22 because the low
            // bits of such a generator repeat quickly.
            x = x * 1103515245u + 12345u;
            // Pixel index in a sheet 384 pixels wide: p % 384 is the column and p / 384 the row.
            const std::size_t p = i / 4;
            pixels[i] = static_cast<uint8_t>(p % 384 / 3 + ((x >> 20) & 7));
            pixels[i + 1] = static_cast<uint8_t>(p / 384 / 3);
            // Twelve 32-pixel cells to a row, each with its own number times two. The cast wraps
            // large values: row 10, column 8 is cell 128, giving 256, stored as 0.
            pixels[i + 2] = static_cast<uint8_t>(((p % 384) / 32 + (p / 384 / 32) * 12) * 2);
            pixels[i + 3] = 255;
        }
        return testsheet::sheetFile(pixels);
    }();
    return bytes;
}

// One 32 x 32 RGB sprite, every pixel coloured, as its record's pixel data.
const std::string& sprRecord()
{
    static const std::string bytes = [] {
        std::string out;
        testspr::SprWriter::u16(out, 0);
        // 1024 is 32 * 32, the number of pixels whose three colour bytes follow.
        testspr::SprWriter::u16(out, 1024);
        for (int i = 0; i < 1024 * 3; ++i)
            out.push_back(static_cast<char>(i * 13));
        return out;
    }();
    return bytes;
}

void BM_SprDecode32(benchmark::State& state)
{
    const std::string& record = sprRecord();
    for (auto _ : state) {
        ImagePtr image = SpriteManager::decodeSprPixels(reinterpret_cast<const uint8_t*>(record.data()), record.size(), 32, false);
        benchmark::DoNotOptimize(image);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SprDecode32);

void BM_MemcpySpriteRgba(benchmark::State& state)
{
    std::vector<uint8_t> from(32 * 32 * 4, 7), to(32 * 32 * 4);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        // Makes the compiler treat the copied bytes as observed, so the memcpy cannot be dropped
        // as dead code.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MemcpySpriteRgba);

void BM_SheetDecode(benchmark::State& state)
{
    // Fetched before the loop so that making the sheet is not timed. When several threads arrive
    // first, one builds the static and the others wait; after that they all read the same string.
    const std::string& file = sheetFile();
    for (auto _ : state) {
        auto pixels = SpriteAppearances::decodeSheet(file);
        benchmark::DoNotOptimize(pixels);
    }
    state.SetItemsProcessed(state.iterations());
}
// Threads(4): four threads, each decoding its own sheet; items per second against Threads(1).
BENCHMARK(BM_SheetDecode)->Unit(benchmark::kMillisecond)->Threads(1)->Threads(4)->UseRealTime();

void BM_RawLzmaDecoderCall(benchmark::State& state)
{
    const std::string& file = sheetFile();
    // The framing the writer puts in front: leading zeros, marker, length field, 13-byte header.
    std::size_t pos = 0;
    while (file[pos] == 0)
        ++pos;
    pos += 5;
    // The length is stored in bytes whose top bit means another follows. The loop stops on the
    // last one, which the next increment steps over.
    while (static_cast<uint8_t>(file[pos]) & 0x80)
        ++pos;
    ++pos;
    const auto properties = static_cast<uint8_t>(file[pos]);
    // The LZMA header is one properties byte, four of dictionary size and eight of unpacked size.
    // A raw decoder takes none of it, so pos moves on to the compressed stream itself.
    pos += 13;
    std::vector<uint8_t> out(SpriteAppearances::kDecodeBufferBytes);
    for (auto _ : state) {
        lzma_options_lzma options{};
        options.dict_size = SpriteAppearances::kDecodeBufferBytes;
        // The properties byte packs (pb * 5 + lp) * 9 + lc. A value of 93, for example, unpacks to
        // lc 3, lp 0 and pb 2.
        options.lc = properties % 9;
        options.lp = (properties / 9) % 5;
        options.pb = properties / 45;
        // liblzma reads the filter chain up to the LZMA_VLI_UNKNOWN entry, so that terminator must
        // stay last.
        const lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
        lzma_stream stream = LZMA_STREAM_INIT;
        if (lzma_raw_decoder(&stream, filters) != LZMA_OK) {
            state.SkipWithError("the raw decoder did not start");
            break;
        }
        stream.next_in = reinterpret_cast<const uint8_t*>(file.data() + pos);
        stream.avail_in = file.size() - pos;
        stream.next_out = out.data();
        stream.avail_out = out.size();
        // All input and the whole output buffer are offered in a single call. Starting and ending
        // the decoder are inside the timed turn too, while the output buffer is reused.
        benchmark::DoNotOptimize(lzma_code(&stream, LZMA_RUN));
        lzma_end(&stream);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawLzmaDecoderCall)->Unit(benchmark::kMillisecond);

struct Assets
{
    Assets()
    {
        g_logger.setLevel(Fw::LogError);
        g_lua.init();
        g_resources.init("bench_sprites");
        g_resources.addSearchPath(dir.path().generic_string());
        g_client.setGame(std::make_shared<BenchGame>());
        dir.write("assets/sheet.lzma", sheetFile());
        g_spriteAppearances.setPath("/assets/");
        // The sheet covers ids 1 to 144, twelve rows of twelve cells; BM_SpriteCut asks for 77,
        // which lies in that range.
        g_spriteAppearances.addSpriteSheet(std::make_shared<SpriteSheet>(1, 144, 0, "sheet.lzma"));
        testspr::SprWriter writer;
        // The two counts always add up to 1024, the pixels of a 32 x 32 sprite: sprite 0 has 0 and
        // 1024, sprite 95 has 95 and 929. The changing third argument gives each sprite a
        // different colour.
        for (int i = 0; i < 96; ++i)
            writer.addSolid(static_cast<uint16_t>(i), static_cast<uint16_t>(1024 - i), static_cast<uint8_t>(i), 40, 90);
        dir.write("things.spr", writer.bytes());
        g_sprites.loadSpr("/things");
    }
    TempDir dir;
};

Assets& assets()
{
    static Assets instance;
    return instance;
}

void BM_SpriteCut(benchmark::State& state)
{
    // Sets up the files and managers outside the timed loop; only the first benchmark to call it
    // pays for that.
    assets();
    bool loading = false;
    for (auto _ : state) {
        ImagePtr image = g_spriteAppearances.getSpriteImage(77, loading);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_SpriteCut);

void BM_MemcpySpriteRows(benchmark::State& state)
{
    std::vector<uint8_t> sheet(testsheet::kPixelBytes, 3), sprite(32 * 32 * 4);
    for (auto _ : state) {
        // Copies 32 rows of 128 bytes (32 pixels of 4 bytes) from a sheet whose rows are 1536
        // bytes apart. Row 0 starts at 192 * 1536 + 640 = 295,552. The strided reads make it a
        // fairer floor for a cut than one block of 4096 bytes.
        for (int y = 0; y < 32; ++y)
            std::memcpy(sprite.data() + y * 128, sheet.data() + (6 * 32 + y) * 1536 + 5 * 128, 128);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpySpriteRows);

void BM_ComposeSixtyCellPhase(benchmark::State& state)
{
    assets();
    auto type = std::make_shared<ThingType>();
    type->setIdentity(1, ThingCategoryCreature);
    type->setSize(Size(2, 2));
    // The grid multiplies to 2 * 4 * 3 * 1 * 1 = 24, and with 2 x 2 cells for each that makes the
    // 96 ids filled in below.
    type->setGrid(2, 4, 3, 1, 1);
    std::vector<uint32_t> ids(96);
    for (uint32_t i = 0; i < 96; ++i)
        ids[i] = i + 1;
    type->setSprites(ids);
    for (auto _ : state) {
        type->buildTexture(0);
        // Unloading is kept off the clock, and it has to happen every turn so that the next
        // buildTexture starts from an unloaded type.
        state.PauseTiming();
        type->unload();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ComposeSixtyCellPhase)->Unit(benchmark::kMillisecond);

void BM_MemcpyPicture512(benchmark::State& state)
{
    // A 512 x 512 picture at 4 bytes a pixel is 1,048,576 bytes. Both buffers are allocated once,
    // so only the copy is timed.
    std::vector<uint8_t> from(512 * 512 * 4, 9), to(512 * 512 * 4);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyPicture512)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
