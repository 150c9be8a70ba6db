// The sprite sheets: the size table, cutting cells out of a decoded sheet, the file framing and the
// LZMA stream with its failures, the load states under several threads, and the two script savers.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/threadpool.h"
#include "spritesfixture.h"
#include "support/spritesheetwriter.h"

namespace {

using testsheet::Options;

// Each 32 x 32 cell of a type-0 sheet in its own colour: (k, k >> 8, 77) for cell k.
std::vector<uint8_t> numberedCells()
{
    std::vector<uint8_t> pixels(testsheet::kPixelBytes);
    for (int y = 0; y < 384; ++y)
        for (int x = 0; x < 384; ++x) {
            // Twelve cells fit in a row of 384 pixels. Pixel (40, 33) lies in column 1 of row 1,
            // so it belongs to cell 12 + 1 = 13.
            const int k = (y / 32) * 12 + x / 32;
            uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * 384 + x) * 4;
            p[0] = static_cast<uint8_t>(k);
            p[1] = static_cast<uint8_t>(k >> 8);
            p[2] = 77;
            p[3] = 255;
        }
    return pixels;
}

// Works on sheet files in the temporary directory. A sheet is only registered by addSheet(); its
// file is read and decoded when sheetSprite() first asks for one of its ids.
class SheetTest : public SpritesTest
{
protected:
    void SetUp() override
    {
        SpritesTest::SetUp();
        g_spriteAppearances.setPath("/assets/");
    }

    // The ids first to last are inclusive. Empty bytes register the sheet without writing a file,
    // which serves both for a file that must be missing and for one already on disk.
    SpriteSheetPtr addSheet(const std::string& file, const std::string& bytes, int first, int last, int type = 0)
    {
        if (!bytes.empty())
            m_tmp.write("assets/" + file, bytes);
        auto sheet = std::make_shared<SpriteSheet>(first, last, type, file);
        g_spriteAppearances.addSpriteSheet(sheet);
        return sheet;
    }

    // Without an image, the flag tells the two reasons apart: true while another thread is
    // decoding the sheet, false when the id has no usable sheet.
    ImagePtr sheetSprite(int id, bool* loading = nullptr)
    {
        bool isLoading = false;
        ImagePtr image = g_spriteAppearances.getSpriteImage(id, isLoading);
        if (loading)
            *loading = isLoading;
        return image;
    }
};

TEST(SpriteSheetSizes, TypesAndCapacities)
{
    struct Case
    {
        int type;
        Size size;
        int capacity;
    };
    // The capacity is 384 / width times 384 / height: type 12 with 96 x 32 gives 4 x 12 = 48, and
    // type 29 with 192 x 384 gives 2 x 1 = 2. Types outside the table, here 36 and -1, fall back
    // to 32 x 32.
    const Case cases[] = {{0, {32, 32}, 144},   {1, {32, 64}, 72},   {3, {64, 64}, 36},  {7, {32, 384}, 12},
                          {12, {96, 32}, 48},   {21, {128, 128}, 9}, {29, {192, 384}, 2}, {35, {384, 384}, 1},
                          {36, {32, 32}, 144},  {-1, {32, 32}, 144}};
    for (const Case& c : cases) {
        const SpriteSheet sheet(1, 1, c.type, "x");
        EXPECT_EQ(sheet.getSpriteSize(), c.size) << c.type;
        EXPECT_EQ(sheet.getSpritesPerSheet(), c.capacity) << c.type;
    }
}

TEST_F(SheetTest, CellsAreCutRowByRowFromTheTopOfTheStoredPicture)
{
    addSheet("cells.bmp.lzma", testsheet::sheetFile(numberedCells()), 1, 144);
    // Cell k holds colour k: 1 is top-left, 12 top-right, 13 the first of the second row, 144 the last.
    for (const int id : {1, 12, 13, 144, 77}) {
        const ImagePtr image = sheetSprite(id);
        ASSERT_TRUE(image) << id;
        EXPECT_EQ(image->getSize(), Size(32, 32));
        // Both outer corners are looked at as well as an inner pixel, since a cut that is off by
        // one would show a neighbouring cell's colour there.
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{31, 31}, std::pair{5, 20}}) {
            const uint8_t* p = image->pixel(x, y);
            EXPECT_EQ(p[0], id - 1) << id;
            EXPECT_EQ(p[2], 77) << id;
            EXPECT_EQ(p[3], 255) << id;
        }
        EXPECT_FALSE(image->hasTransparentPixel());
    }
    EXPECT_FALSE(sheetSprite(0));
    EXPECT_FALSE(sheetSprite(145));
    EXPECT_EQ(g_spriteAppearances.getSheetBySpriteId(0), nullptr);
}

TEST_F(SheetTest, WholeSheetSpritesOverlapsAndOutOfCapacityIds)
{
    std::vector<uint8_t> pixels = testsheet::solidSheet(3, 4, 5, 255);
    const auto big = addSheet("one.lzma", testsheet::sheetFile(pixels), 500, 500, 35);
    // The range promises 200 ids, but a type-0 sheet holds 144. It also overlaps the next sheet,
    // which starts at 100.
    const auto first = addSheet("cells.lzma", testsheet::sheetFile(numberedCells()), 1, 200, 0);
    const auto second = addSheet("other.lzma", testsheet::sheetFile(testsheet::solidSheet(9, 9, 9, 255)), 100, 243, 36);
    const ImagePtr whole = sheetSprite(500);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->getSize(), Size(384, 384));
    EXPECT_EQ(whole->pixel(383, 383)[2], 5);

    EXPECT_EQ(g_spriteAppearances.getSheetBySpriteId(120), first) << "the first registered serves shared ids";
    // Offset 119 in the first sheet has colour 119; the second sheet would have given 9.
    EXPECT_EQ(sheetSprite(120)->pixel(0, 0)[0], 119);
    EXPECT_EQ(g_spriteAppearances.getSheetBySpriteId(240), second);
    ASSERT_TRUE(sheetSprite(240)) << "type 36 counts as type 0";
    EXPECT_EQ(sheetSprite(240)->getSize(), Size(32, 32));

    LogMark mark;
    // The second sheet covers id 150 too and has a cell for it, but the first registered sheet
    // owns the id. The request fails there and is not passed on.
    EXPECT_FALSE(sheetSprite(150));
    EXPECT_EQ(mark.count(Fw::LogError, "Sprite id 150 is out of bounds for sheet cells.lzma (offset 149, max 144)"), 1);
}

TEST_F(SheetTest, FramingColoursAndTransparency)
{
    std::vector<uint8_t> pixels = testsheet::solidSheet(10, 20, 30, 255);
    // Writes one pixel in sheet coordinates, so cell 2 starts at x = 32 and cell 3 at x = 64.
    auto set = [&pixels](int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * 384 + x) * 4;
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = a;
    };
    set(0, 0, 255, 0, 255, 255); // magenta: the transparent colour
    set(1, 0, 255, 1, 255, 255); // not quite magenta
    set(2, 0, 255, 0, 255, 7);   // magenta whatever its alpha
    // Cell 2 (second of the top row): four clear pixels stay opaque; cell 3 with five is transparent.
    for (int i = 0; i < 4; ++i)
        set(32 + i, 0, 0, 0, 0, 0);
    for (int i = 0; i < 5; ++i)
        set(64 + i, 0, 1, 1, 1, 0);
    Options direct;
    // No zero bytes stand before the header here, while the padded copy below has 40. The reader
    // must find the header by skipping however many there are.
    direct.leadingZeros = 0;
    addSheet("direct.lzma", testsheet::sheetFile(pixels, direct), 1, 144);
    const ImagePtr cell = sheetSprite(1);
    ASSERT_TRUE(cell);
    EXPECT_EQ(std::vector<uint8_t>(cell->pixel(0, 0), cell->pixel(0, 0) + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(cell->pixel(1, 0), cell->pixel(1, 0) + 4), (std::vector<uint8_t>{255, 1, 255, 255}));
    EXPECT_EQ(std::vector<uint8_t>(cell->pixel(2, 0), cell->pixel(2, 0) + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(cell->pixel(3, 0), cell->pixel(3, 0) + 4), (std::vector<uint8_t>{10, 20, 30, 255}));
    EXPECT_FALSE(sheetSprite(2)->hasTransparentPixel()) << "four clear pixels";
    EXPECT_TRUE(sheetSprite(3)->hasTransparentPixel()) << "five clear pixels";

    // The same picture with leading zeros and the largest header decodes the same.
    Options padded;
    padded.leadingZeros = 40;
    padded.pixelOffset = 122;
    // The ids lie outside 1 to 144, or the first sheet would answer for them and the comparison
    // would prove nothing.
    addSheet("padded.lzma", testsheet::sheetFile(pixels, padded), 1001, 1144);
    EXPECT_EQ(sheetSprite(1001)->getPixels(), cell->getPixels());
}

TEST_F(SheetTest, BrokenFilesFailOnceAndStayFailedUntilTheNextImport)
{
    const std::vector<uint8_t> pixels = testsheet::solidSheet(1, 2, 3, 255);
    struct Case
    {
        const char* file;
        Options options;
        const char* message;
    };
    // Builds options that differ from the defaults in one respect, so that each row breaks a
    // single thing.
    auto with = [](auto change) {
        Options o;
        change(o);
        return o;
    };
    // An offset of 123 is one past the largest accepted. An LZMA properties byte is (pb x 5 + lp)
    // x 9 + lc with pb and lp up to 4 and lc up to 8, so 224 is the highest valid value and 225
    // the first bad one.
    const Case cases[] = {
        {"offset123.lzma", with([](Options& o) { o.pixelOffset = 122, o.storedOffset = 123; }),
         "sprite sheet image offset out of bounds"},
        {"nomarker.lzma", with([](Options& o) { o.endMarker = false; }), "LZMA decompression failed"},
        {"truncated.lzma", with([](Options& o) { o.truncate = 20; }), "LZMA decompression failed"},
        {"short.lzma", with([](Options& o) { o.pictureBytes = 100; }), "sprite sheet image is truncated"},
        {"tiny.lzma", with([](Options& o) { o.pictureBytes = 12; }), "sprite sheet image is truncated"},
        {"props.lzma", with([](Options& o) { o.properties = 225; }), "failed to initialize lzma raw decoder result: "},
    };
    // Every row gets a fresh range of 144 ids. With a shared range the first broken sheet would
    // answer for all the later ones.
    int first = 1;
    for (const Case& c : cases) {
        addSheet(c.file, testsheet::sheetFile(pixels, c.options), first, first + 143);
        LogMark mark;
        bool loading = true;
        EXPECT_FALSE(sheetSprite(first, &loading)) << c.file;
        EXPECT_FALSE(loading) << c.file;
        EXPECT_EQ(mark.count(Fw::LogError, std::string("Failed to load single sprite sheet '") + c.file + "': " + c.message), 1)
            << c.file;
        // Another id of the same sheet: the failure belongs to the sheet and not to the sprite, so
        // this request must return at once without a second log line.
        EXPECT_FALSE(sheetSprite(first + 1, &loading)) << c.file;
        EXPECT_EQ(mark.count(Fw::LogError, "Failed to load single sprite sheet"), 1) << "not decoded again: " << c.file;
        first += 144;
    }

    // A short picture must not be completed by what an earlier, good sheet left in the buffer.
    g_spriteAppearances.unload();
    // Ids 1 to 144 belonged to the first broken sheet until the unload above.
    addSheet("good.lzma", testsheet::sheetFile(pixels), 1, 144);
    ASSERT_TRUE(sheetSprite(1));
    Options shortPicture;
    shortPicture.pictureBytes = 1000;
    addSheet("after.lzma", testsheet::sheetFile(pixels, shortPicture), 145, 288);
    EXPECT_FALSE(sheetSprite(145));

    // A missing file fails as well, once, and is not reported as loading.
    const auto missing = addSheet("missing.lzma", "", 1000, 1143);
    LogMark mark;
    bool loading = true;
    EXPECT_FALSE(sheetSprite(1000, &loading));
    EXPECT_FALSE(loading);
    EXPECT_FALSE(sheetSprite(1001));
    EXPECT_EQ(mark.count(Fw::LogError, "Failed to load single sprite sheet 'missing.lzma': file not found"), 1);
    EXPECT_EQ(missing->getLoadState(), SpriteSheet::Failed);

    // The next import brings new sheets: the file is tried again.
    m_tmp.write("assets/missing.lzma", testsheet::sheetFile(pixels));
    // The failed state lives in the sheet object. Writing the file is not enough; the old object
    // has to go and a new one be registered.
    g_spriteAppearances.unload();
    addSheet("missing.lzma", "", 1000, 1143);
    EXPECT_TRUE(sheetSprite(1000));
}

TEST_F(SheetTest, AHugeDictionaryIsClampedNotAllocated)
{
    Options o;
    // Nearly 4 GiB. A whole sheet is 384 x 384 x 4 = 589,824 bytes, and no match can reach back
    // further than the data already produced, so a much smaller dictionary decodes it just as
    // well.
    o.dictionarySize = 0xffffffff;
    addSheet("dict.lzma", testsheet::sheetFile(numberedCells(), o), 1, 144);
    // The last cell is asked for, because it comes right only if decoding ran through to the end
    // of the picture.
    const ImagePtr image = sheetSprite(144);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixel(0, 0)[0], 143);
}

TEST_F(SheetTest, ASheetBeingLoadedReportsLoadingAndOneThreadDecodes)
{
    const auto sheet = addSheet("busy.lzma", testsheet::sheetFile(numberedCells()), 1, 144);
    // Another thread holds the claim: no image, the loading flag set.
    ASSERT_TRUE(sheet->claim());
    bool loading = false;
    EXPECT_FALSE(sheetSprite(5, &loading));
    EXPECT_TRUE(loading);
    EXPECT_FALSE(sheet->claim()) << "only from not loaded";

    // The claimed sheet would report loading for good, as nobody finishes it, and the threads
    // below would wait on it without end.
    g_spriteAppearances.unload();
    const auto fresh = addSheet("busy.lzma", "", 1, 144);
    std::atomic<int> ready{0};
    std::atomic<int> loadingSeen{0};
    // The pool must be able to run this many tasks at once: each waits until all have started, so
    // with fewer workers none would go on.
    const int threads = 4;
    std::vector<std::future<bool>> results;
    for (int t = 0; t < threads; ++t)
        results.push_back(g_threadPool.submit([&, t] {
            ready.fetch_add(1);
            // Holds the tasks until all are running, so that their first requests for the
            // undecoded sheet overlap.
            while (ready.load() < threads)
                std::this_thread::yield();
            // An image ends the loop with a colour check: id 10 + t is cell 9 + t. No image and no
            // loading flag means failure. While another thread decodes, the request is repeated.
            for (;;) {
                bool isLoading = false;
                const ImagePtr image = g_spriteAppearances.getSpriteImage(10 + t, isLoading);
                if (image)
                    return image->pixel(0, 0)[0] == 9 + t;
                if (!isLoading)
                    return false;
                loadingSeen.fetch_add(1);
                std::this_thread::yield();
            }
        }));
    // Waiting for every result also keeps the counters alive, which the tasks use by reference.
    for (auto& result : results)
        EXPECT_TRUE(result.get());
    EXPECT_TRUE(fresh->isLoaded());
}

TEST_F(SheetTest, ProtobufSessionsFetchThroughTheSpriteManager)
{
    addSheet("cells.lzma", testsheet::sheetFile(numberedCells()), 1, 144);
    bool busy = false;
    EXPECT_FALSE(g_sprites.getSpriteImage(3, busy)) << "no protobuf session: the sprite file is asked";
    // The version alone moves the same request from the sprite file to the sheets.
    m_game->protocolVersion = 1281;
    const ImagePtr image = g_sprites.getSpriteImage(3, busy);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixel(0, 0)[0], 2);
    // The version still says protobuf, so the feature has to win over it.
    m_game->features[Client::kFeatureSprAssets] = true;
    EXPECT_FALSE(g_sprites.getSpriteImage(3, busy)) << "feature 100 keeps the spr path";
}

TEST_F(SheetTest, ScriptsSaveSpritesAndSheets)
{
    // Saved files go to the write directory. It is the temporary one, so Image::load() can find
    // them again.
    ASSERT_TRUE(g_resources.setWriteDir(m_tmp.path().generic_string()));
    addSheet("cells.lzma", testsheet::sheetFile(numberedCells()), 1, 144);
    runLua(R"(
        g_spriteAppearances.saveSpriteToFile(13, '/sprite13.png')
        g_spriteAppearances.saveSheetToFileBySprite(13, '/sheet.png')
        g_spriteAppearances.saveSpriteToFile(9999, '/none.png')
    )");
    const ImagePtr cell = Image::load("/sprite13.png");
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->getSize(), Size(32, 32));
    EXPECT_EQ(cell->pixel(4, 4)[0], 12);
    const ImagePtr sheet = Image::load("/sheet.png");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->getSize(), Size(384, 384));
    // The bottom right pixel belongs to the last cell, 143. The saver writes the whole sheet even
    // though it was given sprite 13.
    EXPECT_EQ(sheet->pixel(383, 383)[0], 143);
    EXPECT_FALSE(g_resources.fileExists("/none.png"));
}

} // namespace
