// The spr and ZRV sprite files: loading, lookups that give no image, the run-length decoding with its
// limits and transparency count, the stream modes, the ZRV directory and its failures, the script table.
#include <gtest/gtest.h>

#include <thread>

#include "core/threadpool.h"
#include "spritesfixture.h"
#include "support/pngwriter.h"
#include "support/sprwriter.h"
#include "support/zrvwriter.h"

namespace {

using SprRun = testspr::Run;
using testspr::SprWriter;
using testzrv::ZrvWriter;

// Feeds sprite files built in memory to the global g_sprites and compares the images, counts and
// log lines that come back. The load helpers put a file into the test's folder and open it by its
// bare name, after which tests fetch sprites by id through sprite() of the base fixture. The
// SprDecode tests need no file: they hand one record's bytes straight to decodeSprPixels.
// Features, sprite size and texture-loading mode are shared state read by the loader, so tests set
// them before loading. After a mode switch, a file that is already loaded goes through
// openWorkerStreams() before it is used again.
class SprTest : public SpritesTest
{
protected:
    // The manager gets the name without its extension and finds the file itself. A ZRV file of the
    // same base name would be taken instead, so a test must not reuse a name across both helpers.
    bool loadSpr(const std::string& name, const std::string& bytes)
    {
        m_tmp.write(name + ".spr", bytes);
        return g_sprites.loadSpr("/" + name);
    }
    bool loadZrv(const std::string& name, const std::string& bytes)
    {
        m_tmp.write(name + ".zrv", bytes);
        return g_sprites.loadSpr("/" + name);
    }
};

// A PNG of one colour, opaque unless an alpha is given. The ZRV tests pass a side of 64 to match
// the sprite size they set.
std::string png(uint32_t side, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    return testpng::encodeRgba(side, side, testpng::solid(side, side, r, g, b, a));
}

TEST_F(SprTest, LoadsTheHeaderAndDecodesSprites)
{
    SprWriter writer;
    // Sprite 1 fills all 32 * 32 = 1024 pixels. Sprite 2 is empty and gets offset 0 in the table.
    // Sprite 3 skips two pixels and colours three, so x = 2 to 4 of the first row are opaque and x
    // = 5 is clear again.
    writer.addSolid(0, 1024, 200, 10, 20).addEmpty().addSolid(2, 3, 1, 2, 3);
    ASSERT_TRUE(loadSpr("things", writer.bytes()));
    EXPECT_TRUE(g_sprites.isLoaded());
    EXPECT_FALSE(g_sprites.isZrv());
    EXPECT_EQ(g_sprites.getSprSignature(), 0x12345678u);
    EXPECT_EQ(g_sprites.getSpritesCount(), 3u);
    EXPECT_EQ(g_sprites.getFile(), "/things.spr");

    const ImagePtr full = sprite(1);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->getSize(), Size(32, 32));
    EXPECT_EQ(rgba(*full, 0, 0), (std::vector<uint8_t>{200, 10, 20, 255}));
    EXPECT_EQ(rgba(*full, 31, 31), (std::vector<uint8_t>{200, 10, 20, 255}));
    EXPECT_FALSE(full->hasTransparentPixel());

    const ImagePtr partial = sprite(3);
    ASSERT_TRUE(partial);
    EXPECT_EQ(rgba(*partial, 1, 0), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(rgba(*partial, 2, 0), (std::vector<uint8_t>{1, 2, 3, 255}));
    EXPECT_EQ(rgba(*partial, 5, 0), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_TRUE(partial->hasTransparentPixel());

    // None of these four ids counts as an error: an empty sprite and an id outside 1 to 3 give no
    // image and leave the log untouched.
    LogMark mark;
    EXPECT_FALSE(sprite(2)) << "offset 0";
    EXPECT_FALSE(sprite(0));
    EXPECT_FALSE(sprite(4)) << "above the count";
    EXPECT_FALSE(sprite(-1));
    EXPECT_TRUE(mark.entries().empty());

    g_sprites.unload();
    EXPECT_FALSE(g_sprites.isLoaded());
    EXPECT_EQ(g_sprites.getSpritesCount(), 0u);
    EXPECT_EQ(g_sprites.getSprSignature(), 0u);
    EXPECT_FALSE(g_sprites.isSpriteFileOpen());
    EXPECT_FALSE(sprite(1)) << "after unload";
}

TEST_F(SprTest, ThirtyTwoBitCountsAndRgbaPixels)
{
    // Both features are on before the load because they have to agree with the two true flags
    // given to the writer. The writer's third argument is the signature read back below.
    m_game->features[kFeatureSpriteIds32] = true;
    m_game->features[56] = true;
    SprWriter writer(true, true, 7);
    writer.addSolid(0, 1024, 9, 8, 7, 255).addSolid(0, 1024, 9, 8, 7, 255);
    // One pixel of alpha 254 marks the sprite transparent.
    testspr::Sprite almost;
    SprRun run;
    for (int i = 0; i < 1024; ++i)
        run.pixels.insert(run.pixels.end(), {1, 1, 1, static_cast<uint8_t>(i == 500 ? 254 : 255)});
    almost.runs.push_back(run);
    writer.add(almost);
    ASSERT_TRUE(loadSpr("rgba", writer.bytes()));
    EXPECT_EQ(g_sprites.getSpritesCount(), 3u);
    EXPECT_EQ(g_sprites.getSprSignature(), 7u);
    ASSERT_TRUE(sprite(2));
    EXPECT_FALSE(sprite(2)->hasTransparentPixel());
    const ImagePtr translucent = sprite(3);
    ASSERT_TRUE(translucent);
    EXPECT_TRUE(translucent->hasTransparentPixel());
    // Pixel 500 lies at x = 500 % 32 = 20 and y = 500 / 32 = 15, since 15 * 32 + 20 = 500.
    EXPECT_EQ(rgba(*translucent, 500 % 32, 500 / 32)[3], 254);
}

// A missing pixel counts as 4 bytes in RGB records too, which is why the RGB and RGBA cases turn
// transparent at the same pixel count. The limit therefore lies at 4 or above but below 8.
TEST(SprDecode, ShortSpritesCountBytesOfMissingPixels)
{
    struct Case
    {
        bool rgba;
        int colored;
        bool transparent;
    };
    // One pixel short is 4 counted bytes (opaque), two short 8 (transparent).
    const Case cases[] = {{false, 1024, false}, {false, 1023, false}, {false, 1022, true},
                          {true, 1023, false}, {true, 1022, true}};
    for (const Case& c : cases) {
        const int bpp = c.rgba ? 4 : 3;
        std::string data;
        // A run is a 16-bit count of transparent pixels, a 16-bit count of coloured ones, then the
        // bytes of the coloured ones.
        SprWriter::u16(data, 0);
        SprWriter::u16(data, static_cast<uint16_t>(c.colored));
        // All bytes are 0xff, so RGBA pixels are fully opaque and only the missing pixels can make
        // the image transparent.
        for (int i = 0; i < c.colored * bpp; ++i)
            data.push_back(static_cast<char>(0xff));
        const ImagePtr image = SpriteManager::decodeSprPixels(reinterpret_cast<const uint8_t*>(data.data()), data.size(), 32, c.rgba);
        EXPECT_EQ(image->hasTransparentPixel(), c.transparent) << c.colored << " rgba " << c.rgba;
    }
}

TEST(SprDecode, LongRunsCopyAtMost4096PixelsAndGoOnAfterThem)
{
    std::string data;
    SprWriter::u16(data, 0);
    // The run announces 5000 pixels but only 4096 follow. The side of 128 gives 16384 pixels, so
    // it is the limit per run that stops the copy and not the end of the image.
    SprWriter::u16(data, 5000);
    for (int i = 0; i < 4096; ++i)
        data.append("\x10\x20\x30", 3);
    // The next run starts right after the 4096 pixels' bytes.
    SprWriter::u16(data, 10);
    SprWriter::u16(data, 1);
    data.append("\x40\x50\x60", 3);
    const ImagePtr image = SpriteManager::decodeSprPixels(reinterpret_cast<const uint8_t*>(data.data()), data.size(), 128, false);
    // The decoded image has 4 bytes a pixel even for RGB input, so pixel n starts at n * 4 and its
    // alpha is at n * 4 + 3.
    const uint8_t* p = image->getPixelData();
    EXPECT_EQ(p[4095 * 4], 0x10);
    EXPECT_EQ(p[4096 * 4 + 3], 0) << "the transparent pixels of the second run";
    EXPECT_EQ(p[4105 * 4 + 3], 0);
    // The second run starts at pixel 4096 and skips 10, which puts its one coloured pixel at 4106.
    EXPECT_EQ(p[4106 * 4], 0x40);
    EXPECT_EQ(p[4106 * 4 + 2], 0x60);
    EXPECT_EQ(p[4107 * 4 + 3], 0);

    // Runs past the sprite's end stop at its last pixel; a run whose pixels the record lacks stops.
    std::string over;
    // After 1020 skipped pixels only 4 of the 10 coloured ones fit, at 1020 to 1023. The run of
    // 2000 transparent pixels that follows then starts at the end of the image and must not move
    // past it.
    SprWriter::u16(over, 1020);
    SprWriter::u16(over, 10);
    for (int i = 0; i < 10; ++i)
        over.append("\x01\x02\x03", 3);
    SprWriter::u16(over, 2000);
    SprWriter::u16(over, 0);
    const ImagePtr clipped = SpriteManager::decodeSprPixels(reinterpret_cast<const uint8_t*>(over.data()), over.size(), 32, false);
    EXPECT_EQ(clipped->getPixelData()[1023 * 4], 1);
    std::string lying;
    // Two pixels are announced but the bytes hold one. The run is dropped whole: not even the
    // pixel that is present gets written, so the alpha of pixel 0 stays 0.
    SprWriter::u16(lying, 0);
    SprWriter::u16(lying, 2);
    lying.append("\x01\x02\x03", 3);
    const ImagePtr stopped = SpriteManager::decodeSprPixels(reinterpret_cast<const uint8_t*>(lying.data()), lying.size(), 32, false);
    EXPECT_EQ(stopped->getPixelData()[3], 0);
    EXPECT_TRUE(stopped->hasTransparentPixel());
}

TEST_F(SprTest, RecordsPastTheEndFailTheSpriteNotTheFile)
{
    SprWriter writer;
    writer.addSolid(0, 10, 1, 1, 1);
    testspr::Sprite big;
    big.sizeOverride = 4000; // announces more pixel bytes than the file holds
    big.runs.push_back(SprRun{0, std::vector<uint8_t>(30, 7)});
    writer.add(big);
    testspr::Sprite away;
    // An offset far beyond the end of this small file, so the record's header cannot be read
    // either.
    away.offsetOverride = 0x7fffffff;
    writer.add(away);
    // The file is loaded afresh in each mode, and the log mark starts after the load. A count of 1
    // thus means that a failing lookup logs once. If a failure left its slot taken, the lookup of
    // sprite 1 would report busy.
    for (bool async : {false, true}) {
        g_app.setLoadingAsyncTexture(async);
        ASSERT_TRUE(loadSpr("broken", writer.bytes()));
        LogMark mark;
        EXPECT_FALSE(sprite(2)) << "async " << async;
        EXPECT_FALSE(sprite(3)) << "async " << async;
        EXPECT_EQ(mark.count(Fw::LogError, "Failed to get sprite id 2: "), 1);
        EXPECT_EQ(mark.count(Fw::LogError, "Failed to get sprite id 3: "), 1);
        const ImagePtr first = sprite(1);
        ASSERT_TRUE(first) << "the slot was freed after the failures";
        EXPECT_EQ(rgba(*first, 0, 0), (std::vector<uint8_t>{1, 1, 1, 255}));
    }

    // A count larger than the offset table fails the sprites beyond it.
    ASSERT_TRUE(loadSpr("short", SprWriter().addSolid(0, 1, 5, 5, 5).bytes(1000)));
    LogMark mark;
    EXPECT_FALSE(sprite(900));
    EXPECT_EQ(mark.count(Fw::LogError, "Failed to get sprite id 900: "), 1);
}

TEST_F(SprTest, CachedAndPerWorkerStreamsDecodeAlike)
{
    SprWriter writer;
    // Sprite i + 1 skips i pixels, colours 100 + i and has red i. All 40 differ in start, length
    // and colour, so data mixed up between streams would show.
    for (int i = 0; i < 40; ++i)
        writer.addSolid(static_cast<uint16_t>(i), static_cast<uint16_t>(100 + i), static_cast<uint8_t>(i), 2, 3);
    ASSERT_TRUE(loadSpr("many", writer.bytes()));
    std::vector<std::vector<uint8_t>> cached;
    for (int id = 1; id <= 40; ++id)
        cached.push_back(sprite(id)->getPixels());

    g_app.setLoadingAsyncTexture(true);
    g_sprites.openWorkerStreams();
    EXPECT_EQ(g_sprites.current()->slots.size(), g_threadPool.getWorkerCount());
    EXPECT_TRUE(g_sprites.current()->perWorker);
    // Every worker decodes every sprite through its own stream, at the same time.
    std::vector<std::future<bool>> results;
    // The tasks hold a reference to cached, so this function must not return before they have all
    // finished.
    for (std::size_t w = 0; w < g_threadPool.getWorkerCount() * 2; ++w)
        results.push_back(g_threadPool.submit([&cached] {
            for (int id = 1; id <= 40; ++id) {
                ImagePtr image;
                // A busy answer comes with no image, so it has to be retried rather than taken as
                // a mismatch. The flag starts true only to enter the loop and is cleared before
                // each call.
                for (bool busy = true; busy;) {
                    busy = false;
                    image = g_sprites.getSpriteImage(id, busy);
                    if (busy)
                        std::this_thread::yield();
                }
                if (!image || image->getPixels() != cached[static_cast<std::size_t>(id - 1)])
                    return false;
            }
            return true;
        }));
    // get() waits for every task. EXPECT rather than ASSERT matters here: leaving at the first
    // failure would destroy cached while other tasks still read it.
    for (auto& result : results)
        EXPECT_TRUE(result.get());

    // Changing the mode is followed by a reopen, which goes back to a single slot with a caching
    // stream.
    g_app.setLoadingAsyncTexture(false);
    g_sprites.openWorkerStreams();
    EXPECT_EQ(g_sprites.current()->slots.size(), 1u);
    EXPECT_TRUE(g_sprites.current()->slots.front()->stream->isCaching());
}

TEST_F(SprTest, ABusySlotReportsBusy)
{
    ASSERT_TRUE(loadSpr("one", SprWriter().addSolid(0, 4, 1, 2, 3).bytes()));
    const auto set = g_sprites.current();
    // The test plays the part of another user of the only slot: with state 1 the lookup gives up
    // and raises the flag, with state 2 it can take the slot.
    set->slots.front()->state.store(1);
    bool busy = false;
    EXPECT_FALSE(g_sprites.getSpriteImage(1, busy));
    EXPECT_TRUE(busy);
    set->slots.front()->state.store(2);
    busy = false;
    EXPECT_TRUE(g_sprites.getSpriteImage(1, busy));
    EXPECT_FALSE(busy);
}

TEST_F(SprTest, MissingFilesAndTheScriptTable)
{
    LogMark mark;
    EXPECT_FALSE(g_sprites.loadSpr("/nothing"));
    EXPECT_TRUE(mark.entries().empty()) << "neither file exists: nothing logged";
    EXPECT_FALSE(g_sprites.isLoaded());

    // The empty sprite counts as well, hence the 2 in the facts below. The signature is 99.
    m_tmp.write("scripted.spr", SprWriter(false, false, 99).addSolid(0, 1, 1, 1, 1).addEmpty().bytes());
    // Results go into Lua globals for luaGlobal() to read. Booleans pass through tostring because
    // Lua's .. does not join them to strings.
    runLua(R"(
        g_sprites.onLoadSpr = function(file) loadedFile = file end
        ok = tostring(g_sprites.loadSpr('/scripted'))
        facts = tostring(g_sprites.isLoaded()) .. ' ' .. g_sprites.getSprSignature() .. ' ' .. g_sprites.getSpritesCount()
        g_sprites.unload()
        after = tostring(g_sprites.isLoaded()) .. ' ' .. g_sprites.getSpritesCount()
    )");
    EXPECT_EQ(luaGlobal("ok"), "true");
    EXPECT_EQ(luaGlobal("loadedFile"), "/scripted.spr");
    EXPECT_EQ(luaGlobal("facts"), "true 99 2");
    EXPECT_EQ(luaGlobal("after"), "false 0");
}

TEST_F(SprTest, ZrvFilesServePngSprites)
{
    // This comes before the load, since ZRV files are refused at the default size of 32.
    setSpriteSize(64);
    ZrvWriter writer;
    writer.add(5, png(64, 10, 20, 30)).add(7, png(64, 1, 1, 1, 0)).add(5, png(64, 90, 80, 70));
    m_tmp.write("both.spr", SprWriter().addSolid(0, 1, 1, 1, 1).bytes());
    m_tmp.write("both.zrv", writer.bytes());
    runLua("g_sprites.onLoadZRVSpr = function(file) zrvFile = file end");
    ASSERT_TRUE(g_sprites.loadSpr("/both"));
    EXPECT_EQ(luaGlobal("zrvFile"), "/both.zrv") << "the ZRV file wins over the spr file";
    EXPECT_TRUE(g_sprites.isZrv());
    // The count takes in the repeated entry, although only ids 5 and 7 can be found. Id 7 is above
    // the count and still gives an image: ZRV ids are looked up in the directory, not checked
    // against the count.
    EXPECT_EQ(g_sprites.getSpritesCount(), 3u);
    EXPECT_EQ(g_sprites.getSprSignature(), 0u);
    const ImagePtr five = sprite(5);
    ASSERT_TRUE(five);
    EXPECT_EQ(five->getSize(), Size(64, 64));
    EXPECT_EQ(rgba(*five, 3, 3), (std::vector<uint8_t>{90, 80, 70, 255})) << "a repeated id replaces";
    EXPECT_FALSE(sprite(6));
    EXPECT_TRUE(sprite(7));

    g_app.setLoadingAsyncTexture(true);
    g_sprites.openWorkerStreams();
    EXPECT_EQ(rgba(*sprite(5), 0, 0), (std::vector<uint8_t>{90, 80, 70, 255})) << "the directory survives a reopen";
}

TEST_F(SprTest, ZrvFailures)
{
    {
        // Runs before setSpriteSize(64), while the size is still 32.
        LogMark mark;
        EXPECT_FALSE(loadZrv("small", ZrvWriter().add(1, png(64, 1, 1, 1)).bytes()));
        EXPECT_EQ(mark.count(Fw::LogError, "Change your sprite size to 64x64 or larger for ZRV support '/small.zrv'"), 1);
    }
    setSpriteSize(64);
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* message;
    };
    testzrv::Entry past{"3", png(64, 1, 1, 1)};
    // Each case spoils one thing: the version, the sprite count, an entry count far above the
    // entries present, an id that is no number, an id too large for 32 bits, and a file cut after
    // 20 bytes. The messages contain the path, so they must follow the case names.
    const Case cases[] = {
        {"v2", ZrvWriter().version(2).add(1, png(64, 1, 1, 1)).bytes(), "Invalid ZRV file version - /v2.zrv"},
        {"none", ZrvWriter().spritesCount(0).add(1, png(64, 1, 1, 1)).bytes(),
         "Failed to load sprites from '/none.zrv' - no sprites"},
        {"huge", ZrvWriter().entryCount(0xffffffffu).add(1, png(64, 1, 1, 1)).bytes(),
         "Failed to load sprites from '/huge.zrv': "},
        {"word", ZrvWriter().add(testzrv::Entry{"sprite", png(64, 1, 1, 1)}).bytes(),
         "Failed to load sprites from '/word.zrv': "},
        {"big", ZrvWriter().add(testzrv::Entry{"99999999999", png(64, 1, 1, 1)}).bytes(),
         "Failed to load sprites from '/big.zrv': "},
        {"cut", ZrvWriter().entryCount(3).add(1, png(64, 1, 1, 1)).bytes().substr(0, 20),
         "Failed to load sprites from '/cut.zrv': "},
    };
    for (const Case& c : cases) {
        LogMark mark;
        EXPECT_FALSE(loadZrv(c.name, c.bytes)) << c.name;
        EXPECT_EQ(mark.count(Fw::LogError, c.message), 1) << c.name;
        EXPECT_FALSE(g_sprites.isLoaded()) << c.name;
    }

    // Entries whose picture leaves the file fail that sprite only.
    testzrv::Entry far{"2", png(64, 1, 1, 1)};
    // Offset and size sit near the top of 32 bits, where a 32-bit sum would wrap to a small
    // number: 0xfffffff0 + 0x10 gives 0. The load itself still succeeds, and the failure shows
    // only when the sprite is fetched.
    far.offsetOverride = 0xfffffff0;
    testzrv::Entry long_{"3", png(64, 1, 1, 1)};
    long_.sizeOverride = 0xffffffff;
    ASSERT_TRUE(loadZrv("edges", ZrvWriter().add(1, png(64, 4, 4, 4)).add(far).add(long_).bytes()));
    LogMark mark;
    EXPECT_FALSE(sprite(2));
    EXPECT_FALSE(sprite(3));
    EXPECT_EQ(mark.count(Fw::LogError, "Failed to get sprite id 2: "), 1);
    EXPECT_EQ(mark.count(Fw::LogError, "Failed to get sprite id 3: "), 1);
    EXPECT_TRUE(sprite(1));
}

} // namespace
