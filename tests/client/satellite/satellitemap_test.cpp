// The satellite chunk index over a real folder of chunk files, and the decoding of chunks written by
// liblzma's own LZMA-alone encoder around our BMP writer.
#include <gtest/gtest.h>

#include <cstring>

#include "client/bindings/clientbindings.h"
#include "client/world/satellitechunk.h"
#include "client/world/satellitemap.h"
#include "core/logger.h"
#include "platform/tempdir.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"
#include "support/logmark.h"
#include "support/satellitewriter.h"
#include "testpaths.h"

namespace {

using testsatellite::Bmp;
using testsatellite::Rgba;

// Each test runs against its own temporary folder, mounted as a resource search path: a file
// written to sat/ in m_tmp is found under the resource path /sat. The index is a global object, so
// it is cleared before and after each test to keep chunks from leaking into the next one.
class SatelliteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_resources.init("satellite_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_tmp.path().generic_string()));
        g_satelliteMap.clear();
    }
    void TearDown() override
    {
        g_satelliteMap.clear();
        g_resources.terminate();
    }

    // The default Bmp is a picture the loader accepts, 512x512 as the texture test shows. Tests
    // that need a refused chunk pass another size.
    void writeChunk(const std::string& name, const Bmp& bmp = Bmp{})
    {
        m_tmp.write("sat/" + name, testsatellite::writeChunk(testsatellite::writeBmp(bmp)));
    }
    // One byte is enough where only the index is tested, because indexing goes by the file name.
    // Such a file holds no picture, so tests that fetch textures use writeChunk instead.
    void touch(const std::string& name) { m_tmp.write("sat/" + name, "x"); }

    TempDir m_tmp;
};

TEST(SatelliteNames, ScannedAsTheFormatReadsThem)
{
    struct Case
    {
        const char* name;
        bool accepted;
        // The defaults let a refused row give just its name and false; the loop moves on before it
        // would read these fields.
        bool satellite = false;
        int lod = 0, x = 0, y = 0, floor = 0;
    };
    // A name reads as kind, lod, x, y and floor with "-" between them. In the third row the first
    // "-" after 32 is the separator and the second is a sign, so x is -4, and "+5" gives 5. The
    // refused rows each break one rule, such as a lod of 48, a floor of 16 or -1, a capital letter
    // or a missing floor.
    const Case cases[] = {
        {"satellite-16-8-8-7-.bmp.lzma", true, true, 16, 8, 8, 7},
        {"minimap-64-1000-1001-0-.bmp.lzma", true, false, 64, 1000, 1001, 0},
        {"satellite-32--4-+5-15.bmp.lzma", true, true, 32, -4, 5, 15}, // signs, no trailing "-"
        {"satellite-32- 4-5-15-x.bmp.lzma", true, true, 32, 4, 5, 15},  // %d skips white space
        {"minimap-48-0-0-7-.bmp.lzma", false},
        {"satellite-16-0-0-16-.bmp.lzma", false},
        {"satellite-16-0-0--1-.bmp.lzma", false},
        {"Satellite-16-0-0-7-.bmp.lzma", false},
        {"satellite-16-0-0-7-.bmp", false},
        {"other-16-0-0-7-.bmp.lzma", false},
        {"abcdefghijklmnop-16-0-0-7-.bmp.lzma", false}, // 16 letters
        {"satellite-16-99999999999-0-7-.bmp.lzma", false}, // out of range, not undefined
        {"satellite-16-0-0.bmp.lzma", false},
        {".bmp.lzma", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = SatelliteMap::parseChunkFileName(c.name);
        // A mismatch ends the test here, so the accesses below run only on a name that was parsed
        // and was meant to be.
        ASSERT_EQ(file.has_value(), c.accepted);
        if (!file)
            continue;
        EXPECT_EQ(file->satellite, c.satellite);
        EXPECT_EQ(file->key, (SatelliteMap::ChunkKey{c.lod, c.x, c.y, c.floor}));
    }
}

TEST(SatelliteNames, PickLod)
{
    // The steps lie at 1.0 and 2.0, and a scale exactly on a step takes the smaller lod: 0.99
    // still gives 64, 1.0 and 1.5 give 32, and 2.0 gives 16.
    EXPECT_EQ(SatelliteMap::pickLod(0.5f), 64);
    EXPECT_EQ(SatelliteMap::pickLod(1.0f), 32);
    EXPECT_EQ(SatelliteMap::pickLod(2.0f), 16);
    EXPECT_EQ(SatelliteMap::pickLod(0.99f), 64);
    EXPECT_EQ(SatelliteMap::pickLod(1.5f), 32);
}

TEST_F(SatelliteTest, IndexesByFloorAndLod)
{
    // Six files, of which three count: the lod of 48, the capital S and the text file are passed
    // over without failing the load.
    touch("satellite-16-8-8-7-.bmp.lzma");
    touch("satellite-32-0-0-9-.bmp.lzma");
    touch("minimap-64-0-0-3-.bmp.lzma");
    touch("minimap-48-0-0-7-.bmp.lzma");
    touch("Satellite-16-0-0-7-.bmp.lzma");
    touch("readme.txt");

    EXPECT_EQ(g_satelliteMap.loadDirectory("/sat"), 3);
    EXPECT_EQ(g_satelliteMap.getFiles().size(), 3u);
    EXPECT_EQ(g_satelliteMap.getDirectory(), "/sat");

    const auto& index = g_satelliteMap.getSatelliteIndex();
    // The index key is the floor times 100 plus the lod: 716 is floor 7 at lod 16, and 364 below
    // is floor 3 at lod 64.
    ASSERT_TRUE(index.contains(716));
    EXPECT_EQ(index.at(716), (std::vector<SatelliteMap::ChunkKey>{{16, 8, 8, 7}}));
    // The stored path includes the directory given to loadDirectory, so a chunk can be opened
    // later from its own record.
    EXPECT_EQ(g_satelliteMap.getSatelliteChunks().at({16, 8, 8, 7}).path, "/sat/satellite-16-8-8-7-.bmp.lzma");
    EXPECT_TRUE(g_satelliteMap.getMinimapIndex().contains(364));

    // Satellite and minimap chunks are indexed apart. Floor 3 has only a minimap chunk and floor 7
    // only a satellite one, since the minimap file of floor 7 was refused for its lod.
    EXPECT_TRUE(g_satelliteMap.hasChunksForFloor(7));
    EXPECT_TRUE(g_satelliteMap.hasChunksForFloor(9));
    EXPECT_FALSE(g_satelliteMap.hasChunksForFloor(3));
    EXPECT_TRUE(g_satelliteMap.hasMinimapChunksForFloor(3));
    EXPECT_FALSE(g_satelliteMap.hasMinimapChunksForFloor(7));
    // Floors just outside 0 to 15, and the extremes, for which floor times 100 would not fit in an
    // int. The query has to answer false for them.
    for (int floor : {-1, 16, INT32_MIN, INT32_MAX}) {
        EXPECT_FALSE(g_satelliteMap.hasChunksForFloor(floor));
        EXPECT_FALSE(g_satelliteMap.hasMinimapChunksForFloor(floor));
    }
}

TEST_F(SatelliteTest, ViewLooksDownToTheSurfaceOnly)
{
    touch("satellite-16-0-0-7-.bmp.lzma");
    touch("satellite-64-0-0-8-.bmp.lzma");
    ASSERT_EQ(g_satelliteMap.loadDirectory("/sat"), 2);
    // Floor 6 has no chunk of its own, but a view from there looks down to the one on floor 7. A
    // view from floor 8 is below the surface and gets nothing, even from its own floor.
    EXPECT_TRUE(g_satelliteMap.hasChunksForView(6));
    EXPECT_TRUE(g_satelliteMap.hasChunksForView(7));
    EXPECT_FALSE(g_satelliteMap.hasChunksForView(8)); // chunks of floor 8 exist
    // A view floor below 0 counts as above everything, so the chunk on floor 7 is still in reach.
    EXPECT_TRUE(g_satelliteMap.hasChunksForView(INT32_MIN));
    EXPECT_TRUE(g_satelliteMap.hasChunksForView(-5));
    // Clearing forgets the directory as well as the chunks, so a later loadFloors starts from
    // nothing.
    g_satelliteMap.clear();
    EXPECT_FALSE(g_satelliteMap.hasChunksForView(0));
    EXPECT_TRUE(g_satelliteMap.getDirectory().empty());
}

TEST_F(SatelliteTest, FloorsStepByStepWithoutListingAgain)
{
    touch("satellite-16-0-0-3-.bmp.lzma");
    touch("satellite-16-0-0-12-.bmp.lzma");
    // The floor range includes both ends, and the result counts the chunks added by this call:
    // floor 3 is in 0 to 7, floor 12 is not.
    EXPECT_EQ(g_satelliteMap.loadFloors("/sat", 0, 7), 1);
    // A file added now is not seen: the directory is not listed again.
    touch("satellite-16-1-1-12-.bmp.lzma");
    // The result is 1 although two files of floor 12 are now on disk, because the listing from the
    // first call is used again.
    EXPECT_EQ(g_satelliteMap.loadFloors("/sat", 8, 15), 1);
    EXPECT_EQ(g_satelliteMap.getFiles().size(), 2u);
    // Asking for the same floors again adds nothing, so the result is 0 while the chunks stay
    // indexed.
    EXPECT_EQ(g_satelliteMap.loadFloors("/sat", 8, 15), 0);
    EXPECT_EQ(g_satelliteMap.getSatelliteChunks().size(), 2u);
    // Another directory replaces everything.
    m_tmp.mkdir("empty");
    // The old chunks go even though the new directory has none to put in their place.
    EXPECT_EQ(g_satelliteMap.loadFloors("/empty", 0, 15), 0);
    EXPECT_TRUE(g_satelliteMap.getSatelliteChunks().empty());
}

TEST_F(SatelliteTest, ScriptTable)
{
    LuaInterface::designateLuaThread(-1);
    g_lua.init();
    clientbindings::registerSatelliteMap();
    touch("satellite-16-0-0-7-.bmp.lzma");
    // The values are joined in call order. One chunk is loaded, floor 5 sees the surface, floor 7
    // has a satellite chunk but no minimap chunk, loadFloors adds 0 because the chunk is already
    // indexed, and after the clear floor 7 is empty.
    const std::string code = R"(
        result = g_satelliteMap.loadDirectory('/sat') .. ' ' .. tostring(g_satelliteMap.hasChunksForView(5)) .. ' '
            .. tostring(g_satelliteMap.hasChunksForFloor(7)) .. ' ' .. tostring(g_satelliteMap.hasMinimapChunksForFloor(7))
            .. ' ' .. g_satelliteMap.loadFloors('/sat', 0, 15)
        g_satelliteMap.clear()
        result = result .. ' ' .. tostring(g_satelliteMap.hasChunksForFloor(7))
    )";
    // Loading only compiles the script and leaves it on the stack; protectedCall then runs it with
    // no arguments and no results, so the answer comes back through the global.
    ASSERT_EQ(luaL_loadbuffer(g_lua.getState(), code.data(), code.size(), "test"), 0);
    g_lua.protectedCall(0, 0);
    g_lua.getGlobal("result");
    EXPECT_EQ(g_lua.popString(), "1 true true false 0 false");
    g_lua.terminate();
}

TEST_F(SatelliteTest, ChunkLoadsOnceAndFailedChunksStayFailed)
{
    writeChunk("satellite-16-0-0-7-.bmp.lzma");
    writeChunk("satellite-16-1-0-7-.bmp.lzma", Bmp{.width = 256, .height = 256});
    writeChunk("minimap-16-0-0-7-.bmp.lzma", Bmp{.width = 256, .height = 256});
    ASSERT_EQ(g_satelliteMap.loadDirectory("/sat"), 3);

    // The edit accessors give chunks that can be changed, which getChunkTexture needs because it
    // records a failure in the chunk it is given.
    SatelliteMap::Chunk& good = g_satelliteMap.editSatelliteChunks().at({16, 0, 0, 7});
    const TexturePtr texture = g_satelliteMap.getChunkTexture(good, true);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getSize(), Size(512, 512));
    // The same pointer, not just an equal picture: the second call returns the texture kept from
    // the first.
    EXPECT_EQ(g_satelliteMap.getChunkTexture(good, true), texture);

    SatelliteMap::Chunk& small = g_satelliteMap.editSatelliteChunks().at({16, 1, 0, 7});
    // The mark is set after the good chunk has loaded, so the counts below cover only the chunks
    // that fail.
    LogMark mark;
    EXPECT_FALSE(g_satelliteMap.getChunkTexture(small, true));
    EXPECT_TRUE(small.failed);
    // One bad size logs twice: an error with the sizes found and expected, then a warning that the
    // chunk failed to load.
    EXPECT_EQ(mark.count(Fw::LogError, "SatelliteMap: chunk '/sat/satellite-16-1-0-7-.bmp.lzma' has unexpected size "
                                       "256x256 (expected 512x512), skipping"),
              1);
    EXPECT_EQ(mark.count(Fw::LogWarning, "SatelliteMap: failed to load chunk '/sat/satellite-16-1-0-7-.bmp.lzma'"), 1);
    // Not read again.
    EXPECT_FALSE(g_satelliteMap.getChunkTexture(small, true));
    // The count is still 1 after the second call, which shows that the failed flag stopped another
    // decode.
    EXPECT_EQ(mark.count(Fw::LogError, "unexpected size"), 1);

    SatelliteMap::Chunk& minimap = g_satelliteMap.editMinimapChunks().at({16, 0, 0, 7});
    // With false as the second argument the same size check applies, but the warning speaks of a
    // minimap chunk.
    EXPECT_FALSE(g_satelliteMap.getChunkTexture(minimap, false));
    EXPECT_EQ(mark.count(Fw::LogWarning, "SatelliteMap: failed to load minimap chunk '/sat/minimap-16-0-0-7-.bmp.lzma'"),
              1);

    // A chunk made by hand whose path has no file, to reach the read failure. The expected text
    // stops after the colon because the reason that follows is not fixed by this test.
    SatelliteMap::Chunk missing{"/sat/none.bmp.lzma", nullptr, false};
    EXPECT_FALSE(g_satelliteMap.getChunkTexture(missing, true));
    EXPECT_TRUE(mark.has(Fw::LogWarning, "SatelliteMap: cannot read '/sat/none.bmp.lzma': "));
}

// Pixels of each BMP form: 24 and 32 bits, BI_RGB and BI_BITFIELDS, both row orders.
TEST(SatelliteBmp, FormsConvertToRgba)
{
    // Every channel follows its own formula, so swapped channels or flipped rows show up as wrong
    // values. Pixel (2,1) is red 12, green 21, blue 2 and alpha 7.
    const auto pattern = [](int x, int y) { return Rgba{uint8_t(10 + x), uint8_t(20 + y), uint8_t(x * y), uint8_t(5 + x)}; };
    struct Case
    {
        const char* name;
        Bmp bmp;
        bool alphaFromFile;
    };
    // The 24-bit widths are odd on purpose: 3 and 5 pixels take 9 and 15 bytes, which BMP rows pad
    // to 12 and 16, so a reader that ignores the padding drifts from the second row on. In the
    // last case the three colour masks cover all 32 bits, so no bits are left for alpha.
    const Case cases[] = {
        {"24-bit bottom-up", Bmp{.width = 3, .height = 2, .bpp = 24, .pixel = pattern}, false},
        {"24-bit top-down", Bmp{.width = 5, .height = 3, .bpp = 24, .topDown = true, .pixel = pattern}, false},
        {"32-bit BI_RGB, alpha from the fourth byte", Bmp{.width = 3, .height = 3, .bpp = 32, .pixel = pattern}, true},
        {"32-bit bitfields", Bmp{.width = 4, .height = 2, .bpp = 32, .bitfields = true, .topDown = true, .pixel = pattern},
         true},
        {"bitfields without alpha", Bmp{.width = 2, .height = 2, .bpp = 32, .bitfields = true, .redMask = 0xFF000000,
                                        .greenMask = 0x00FF0000, .blueMask = 0x0000FFFF, .pixel = pattern},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = testsatellite::writeBmp(c.bmp);
        const auto layout = satellite::readBmpLayout(bytes);
        ASSERT_TRUE(layout);
        const ImagePtr image = satellite::convertBmp(bytes, *layout);
        ASSERT_EQ(image->getSize(), Size(c.bmp.width, c.bmp.height));
        for (int y = 0; y < c.bmp.height; ++y)
            for (int x = 0; x < c.bmp.width; ++x) {
                // The converted image is stored from the top row down with four bytes a pixel,
                // whatever the row order in the file. At width 3, pixel (2,1) starts at byte (1 *
                // 3 + 2) * 4 = 20.
                const uint8_t* px = image->getPixels().data() + (size_t(y) * c.bmp.width + x) * 4;
                const Rgba want = pattern(x, y);
                EXPECT_EQ(px[0], want.r);
                EXPECT_EQ(px[1], want.g);
                EXPECT_EQ(px[2], want.b);
                // A form without alpha must come out opaque, not with the pattern's alpha.
                EXPECT_EQ(px[3], c.alphaFromFile ? want.a : 255) << x << "," << y;
            }
    }
}

TEST(SatelliteBmp, RejectionsWithTheirWarnings)
{
    const std::string good = testsatellite::writeBmp(Bmp{.width = 4, .height = 4, .bpp = 32});
    // Returns a copy of the good picture with one little-endian field overwritten: edit(28, 16, 2)
    // puts the bytes 16 and 0 at offset 28.
    const auto edit = [&good](size_t at, uint32_t value, int bytes = 4) {
        std::string b = good;
        for (int i = 0; i < bytes; ++i)
            b[at + i] = static_cast<char>(value >> (8 * i));
        return b;
    };
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* warning; // "" for a silent rejection
    };
    // The offsets are those of the BMP headers: 10 is the start of the pixels, 18 the width, 22
    // the height, 28 the bits per pixel and 30 the compression. The two headers take 54 bytes, so
    // 53 is one short, and a cut at 60 leaves only 6 of the 12 bytes of colour masks. INT32_MIN is
    // listed because it has no positive counterpart in 32 bits.
    const Case cases[] = {
        {"too short", good.substr(0, 53), ""},
        {"no BM", edit(0, 'X', 1), ""},
        {"width 0", edit(18, 0), ""},
        {"width 4097", edit(18, 4097), ""},
        {"height 0", edit(22, 0), ""},
        {"height -4097", edit(22, uint32_t(-4097)), ""},
        {"height INT32_MIN", edit(22, 0x80000000u), ""},
        {"compression 1", edit(30, 1), "SatelliteMap: unsupported BMP compression 1"},
        {"16 bits", edit(28, 16, 2), ""},
        {"bitfields at 24 bits",
         testsatellite::writeBmp(Bmp{.width = 4, .height = 4, .bpp = 24}).replace(30, 1, 1, '\3'),
         "SatelliteMap: BI_BITFIELDS only supported for 32-bpp"},
        {"bitfields without masks", edit(30, 3).substr(0, 60), ""},
        {"offset at the end", edit(10, uint32_t(good.size())), ""},
        {"pixels cut short", good.substr(0, good.size() - 1), ""},
        {"offset + rows past 32 bits", edit(10, 0xFFFFFF00u), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogMark mark;
        EXPECT_FALSE(satellite::readBmpLayout(c.bytes));
        if (*c.warning) {
            EXPECT_EQ(mark.count(Fw::LogWarning, c.warning), 1);
        } else {
            // A silent rejection must leave no warning with the SatelliteMap prefix at all.
            EXPECT_FALSE(mark.has(Fw::LogWarning, "SatelliteMap"));
        }
    }
}

TEST(SatelliteDecode, LzmaFailuresGiveEmptyOutput)
{
    const std::string bmp = testsatellite::writeBmp(Bmp{.width = 8, .height = 8});
    const std::string chunk = testsatellite::writeChunk(bmp);
    EXPECT_EQ(satellite::decodeChunk(chunk), bmp);

    // The stored size is never trusted: a wrong one decodes the same.
    std::string wrongSize = chunk;
    // A chunk has 32 bytes in front of the LZMA-alone header, which is one properties byte, four
    // bytes of dictionary size and eight bytes of unpacked size. The size therefore starts at 32 +
    // 5 = 37.
    std::memset(wrongSize.data() + 32 + 5, 0x01, 8);
    EXPECT_EQ(satellite::decodeChunk(wrongSize), bmp);

    LogMark mark;
    // 45 bytes are the 32 in front and the 13 of the LZMA header, with no compressed data after
    // them. This gives empty output without a log entry.
    EXPECT_EQ(satellite::decodeChunk(chunk.substr(0, 45)), "");
    EXPECT_TRUE(mark.entries().empty());

    // A stream cut short ends with an error code, not a partial picture.
    EXPECT_EQ(satellite::decodeChunk(chunk.substr(0, chunk.size() - 10)), "");
    EXPECT_TRUE(mark.has(Fw::LogWarning, "SatelliteMap: LZMA decompression error ("));

    // Bad properties byte: liblzma refuses the header.
    std::string badProps = chunk;
    // The properties byte packs three settings as (pb * 5 + lp) * 9 + lc, at most (4 * 5 + 4) * 9
    // + 8 = 224, so 225 is the first value that cannot be valid.
    badProps[32] = static_cast<char>(225);
    LogMark props;
    EXPECT_EQ(satellite::decodeChunk(badProps), "");
    EXPECT_TRUE(props.has(Fw::LogWarning, "SatelliteMap: LZMA decompression error ("));

    // A dictionary past the 64 MiB limit: liblzma reports it from the first decoding step.
    std::string bigDictionary = chunk;
    // 1 GiB, written little-endian into the four bytes after the properties byte.
    const uint32_t dictionary = 1u << 30;
    for (int i = 0; i < 4; ++i)
        bigDictionary[33 + i] = static_cast<char>(dictionary >> (8 * i));
    LogMark limit;
    EXPECT_EQ(satellite::decodeChunk(bigDictionary), "");
    // 6 is liblzma's LZMA_MEMLIMIT_ERROR, which tells this refusal from a damaged stream.
    EXPECT_EQ(limit.count(Fw::LogWarning, "SatelliteMap: LZMA decompression error (6)"), 1);
}

TEST(SatelliteDecode, OutputBoundedAt64MiBPlus2KiB)
{
    // 65 MiB of zeros compress to a few KiB; the decoder must stop at the bound.
    const std::string huge(65u << 20, '\0');
    const std::string chunk = testsatellite::writeChunk(huge);
    LogMark mark;
    // The output decoded before the bound is dropped, so the caller gets an empty string and not
    // the first 64 MiB.
    EXPECT_EQ(satellite::decodeChunk(chunk), "");
    EXPECT_EQ(mark.count(Fw::LogWarning, "SatelliteMap: decompressed size exceeds limit, aborting 'chunk'"), 1);
}

} // namespace

namespace {

// The fuzz seeds are pictures that convert: a seed that fails in the LZMA header would leave the
// fuzzer exploring only that.
TEST(SatelliteSeeds, EveryFuzzSeedConverts)
{
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VESKAR_SATELLITE_SEEDS)) {
        const std::string bytes = readRealFile(entry.path());
        // A seed is either a plain BMP, known by its first two letters, or a compressed chunk that
        // is decoded first. Both then take the same path.
        const std::string bmp = bytes.starts_with("BM") ? bytes : satellite::decodeChunk(bytes);
        const auto layout = satellite::readBmpLayout(bmp);
        ASSERT_TRUE(layout) << entry.path();
        EXPECT_TRUE(satellite::convertBmp(bmp, *layout)) << entry.path();
        ++seeds;
    }
    // Without a minimum, an empty seed folder would pass with nothing checked.
    EXPECT_GE(seeds, 5);
}

} // namespace
