// The minimap: tiles written from map tiles, the default for unknown places, the colour-change
// flag, the screen point table, and QXMM files saved, loaded and refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "mapfixture.h"
#include "support/pngwriter.h"
#include "support/qxmmwriter.h"
#include "testpaths.h"

namespace {

using testqxmm::QxmmWriter;
using worldtest::MapTest;

class MinimapTest : public MapTest
{
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test saves files with
        // the write directory unset.
        ASSERT_TRUE(g_resources.setWriteDir(m_tmp.path().generic_string()));
    }
    std::string readBack(const std::string& name)
    {
        // Binary mode keeps line-end translation from changing the byte count. A file that cannot
        // be opened gives an empty string.
        std::ifstream in(m_tmp.path() / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

const Position kPos{100, 100, 7};

TEST_F(MinimapTest, TilesFromTheMap)
{
    // The fields are flags, colour and speed. Asking for a place that was never written gives the
    // defaults and is no error.
    EXPECT_EQ(g_minimap.getTile(kPos), (MinimapTile{0, 255, 10})) << "no block";
    // A null tile is a real update: it records flags that differ from those of a place never
    // visited.
    g_minimap.updateTile(kPos, nullptr);
    EXPECT_EQ(g_minimap.getTile(kPos), (MinimapTile{6, 255, 10})) << "no tile";

    struct Case
    {
        uint16_t groundSpeed;
        uint8_t speed;
    };
    // Single precision: 100 × 0.1f is 10 exactly (double would round 10.000000000000002 up).
    const Case cases[] = {{100, 10}, {150, 15}, {155, 16}, {2600, 255}, {0, 0}};
    auto ground = g_things.editThingTypes(ThingCategoryItem)[kGroundItem];
    // The speed is a tenth of the ground speed, rounded up and capped at one byte: 155 gives 15.5
    // and then 16, and 2600 gives 260 and then 255.
    for (const Case& c : cases) {
        ground->setGroundSpeed(c.groundSpeed);
        // These tiles are built by hand and never enter g_map, so the results depend on updateTile
        // alone.
        auto tile = std::make_shared<Tile>(kPos);
        tile->addThing(item(kGroundItem), -1);
        g_minimap.updateTile(kPos, tile);
        EXPECT_EQ(g_minimap.getTile(kPos).speed, c.speed) << c.groundSpeed;
        EXPECT_EQ(g_minimap.getTile(kPos).flags, MinimapTile::kSeen);
    }

    // Only a colour change makes the block's picture stale.
    auto block = g_minimap.getBlock(kPos);
    // The updates above may have raised the flag. It is lowered here so that the checks below see
    // only what their own update did.
    block->setMustUpdate(false);
    auto tile = std::make_shared<Tile>(kPos);
    tile->addThing(item(kGroundItem), -1);
    tile->addThing(item(kWall), -1);
    g_minimap.updateTile(kPos, tile);
    EXPECT_EQ(g_minimap.getTile(kPos).flags, MinimapTile::kSeen | MinimapTile::kNotWalkable);
    EXPECT_FALSE(block->mustUpdate()) << "flags changed, colour did not";
    // This item brings minimap colour 121. It is the first colour change since the flag was
    // lowered, so the block's picture has to be redrawn.
    tile->addThing(item(kColoured), -1);
    g_minimap.updateTile(kPos, tile);
    EXPECT_EQ(g_minimap.getTile(kPos).color, 121);
    EXPECT_TRUE(block->mustUpdate());
    EXPECT_TRUE(block->isChanged());

    // The map writes item changes through.
    g_map.addThing(item(kColoured), {200, 200, 7}, -1);
    // No call to updateTile was made for this place; adding the thing to the map was enough.
    EXPECT_EQ(g_minimap.getTile({200, 200, 7}).color, 121);
    EXPECT_EQ(g_map.getMinimapColor({100, 100, 7}), 121) << "from the minimap without a map tile";

    // Off the map, writing does nothing, reading gives a default tile and no block comes into
    // being, so callers need no range check of their own.
    for (const Position& off : {Position{-1, 5, 7}, Position{0xFFFF, 5, 7}, Position{5, 5, 16}}) {
        g_minimap.updateTile(off, nullptr);
        EXPECT_EQ(g_minimap.getTile(off), MinimapTile{});
        EXPECT_EQ(g_minimap.getBlock(off), nullptr);
        EXPECT_FALSE(g_minimap.hasBlock(off));
    }
}

TEST_F(MinimapTest, TilePoints)
{
    struct Case
    {
        Position pos;
        Rect rect;
        float scale;
        Point expected;
    };
    const Position camera{100, 100, 7};
    // The camera's tile lands in the middle of the rectangle, and one tile further right moves the
    // point by the scale: 50 + 4 = 54. Another floor, or a scale that is zero, negative, infinite
    // or not a number, gives (-1, -1).
    const Case cases[] = {
        {{100, 100, 7}, Rect(0, 0, 100, 100), 4.0f, {50, 50}},
        {{101, 100, 7}, Rect(0, 0, 100, 100), 4.0f, {54, 50}},
        {{100, 99, 7}, Rect(10, 20, 100, 100), 2.0f, {59, 67}},
        {{100, 100, 6}, Rect(0, 0, 100, 100), 4.0f, {-1, -1}},
        {{100, 100, 7}, Rect(0, 0, 100, 100), 0.0f, {-1, -1}},
        {{100, 100, 7}, Rect(0, 0, 100, 100), -2.0f, {-1, -1}},
        {{100, 100, 7}, Rect(0, 0, 100, 100), std::numeric_limits<float>::infinity(), {-1, -1}},
        {{100, 100, 7}, Rect(0, 0, 100, 100), std::numeric_limits<float>::quiet_NaN(), {-1, -1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Minimap::getTilePoint(c.pos, c.rect, camera, c.scale), c.expected)
            << c.pos.x << "," << c.pos.y << " scale " << c.scale;
}

TEST_F(MinimapTest, SaveAndLoad)
{
    g_minimap.saveQxmm("/empty.qxmm");
    // An empty minimap still gives a well-formed file. The exact size shows that no block record
    // slipped in.
    EXPECT_EQ(readBack("empty.qxmm").size(), 27u) << "header and end record";
    EXPECT_FALSE(std::filesystem::exists(m_tmp.path() / "empty.qxmm.tmp"));

    // Blocks cover 64 × 64 tiles and are named by their top-left corner. The first spans x 64 to
    // 127 and y 128 to 191 and so holds (70, 130); in the second, (63, 63) is the last tile.
    const std::string file = QxmmWriter()
                                 .header()
                                 .block(64, 128, 7, QxmmWriter::filled(1, 40, 12))
                                 .block(0, 0, 3, QxmmWriter::filled(5, 7, 20))
                                 .end()
                                 .bytes();
    ASSERT_TRUE(g_resources.writeFileContents("/in.qxmm", file));
    ASSERT_TRUE(g_minimap.loadQxmm("/in.qxmm"));
    EXPECT_EQ(g_minimap.getTile({70, 130, 7}), (MinimapTile{1, 40, 12}));
    EXPECT_EQ(g_minimap.getTile({63, 63, 3}), (MinimapTile{5, 7, 20}));
    // Freshly loaded blocks must be marked for drawing, or the loaded tiles would not show up in
    // the picture.
    EXPECT_TRUE(g_minimap.getBlock({70, 130, 7})->mustUpdate());

    // Loaded blocks are saved again; a block only read is not.
    g_minimap.getBlock({1000, 1000, 7});
    g_minimap.saveQxmm("/out.qxmm");
    // Emptying first proves that the tiles checked below come from the file and are not left over.
    g_minimap.clean();
    EXPECT_EQ(g_minimap.getTile({70, 130, 7}), MinimapTile{});
    ASSERT_TRUE(g_minimap.loadQxmm("/out.qxmm"));
    EXPECT_EQ(g_minimap.getTile({70, 130, 7}), (MinimapTile{1, 40, 12}));
    EXPECT_EQ(g_minimap.getTile({63, 63, 3}), (MinimapTile{5, 7, 20}));
    EXPECT_FALSE(g_minimap.hasBlock({1000, 1000, 7}));
}

TEST_F(MinimapTest, BadFiles)
{
    const auto good = QxmmWriter::filled(1, 40, 12);
    std::string garbage(200, 'x');
    struct Case
    {
        const char* name;
        std::string bytes;
        bool result;
        const char* log;
    };
    // Puts a valid block at (0, 0, 7) ahead of the damaged record, to show that earlier blocks
    // survive. The lambda returns the writer by value, so the local w may go out of scope.
    auto withGood = [&](QxmmWriter w) { return w.block(0, 0, 7, good); };
    // A damaged header refuses the file, and so does a record cut off in its fixed fields. A
    // record whose contents are bad is skipped or ends the load, which still counts as success.
    // The 12287 bytes are one short of 64 × 64 × 3 = 12288.
    const Case cases[] = {
        {"wrong magic", QxmmWriter().header("QXMX").end().bytes(), false, "Failed to load QXMM minimap: invalid QXMM file"},
        {"version 2", QxmmWriter().header("QXMM", 2).end().bytes(), false,
         "Failed to load QXMM minimap: QXMM version not supported"},
        {"short header", std::string("QXMM\x16\x00\x01", 7), false, "Failed to load QXMM minimap: read past the end of the file"},
        {"data offset 0", QxmmWriter().header("QXMM", 1, "QXMM 1.0", 0).end().bytes(), false,
         "Failed to load QXMM minimap: invalid QXMM file"},
        {"data offset past the end", QxmmWriter().header("QXMM", 1, "QXMM 1.0", 5000).end().bytes(), false,
         "Failed to load QXMM minimap: read past the end of the file"},
        {"cut record", withGood(QxmmWriter().header()).u16(64).u16(0).bytes(), false,
         "Failed to load QXMM minimap: read past the end of the file"},
        {"size 12305", withGood(QxmmWriter().header()).raw(64, 0, 7, std::string(12305, 'a')).end().bytes(), true, nullptr},
        {"12287 bytes", withGood(QxmmWriter().header()).block(64, 0, 7, QxmmWriter::filled(1, 2, 3, 12287)).end().bytes(),
         true, nullptr},
        {"garbage stream", withGood(QxmmWriter().header()).raw(64, 0, 7, garbage).end().bytes(), true, nullptr},
        {"floor 16", withGood(QxmmWriter().header()).block(64, 0, 16, good).end().bytes(), true,
         "QXMM minimap: block on floor 16 above the highest floor, load ends there"},
        {"size past the end", withGood(QxmmWriter().header()).raw(64, 0, 7, "abc", 500).bytes(), true, nullptr},
    };
    for (const Case& c : cases) {
        // Without this the good block of an earlier row would still be there and hide a failure.
        g_minimap.clean();
        LogMark mark;
        EXPECT_EQ(g_minimap.loadQxmmBytes(c.bytes), c.result) << c.name;
        if (c.log) {
            // A refused file is logged as an error, while a load that ends early but keeps its
            // blocks is only a warning. Rows without a message check no log.
            const Fw::LogLevel level = c.result ? Fw::LogWarning : Fw::LogError;
            EXPECT_EQ(mark.count(level, c.log), 1) << c.name;
        }
        // The five rows with a damaged header contain no good block at all. The names are wrapped
        // in string_view because comparing two char pointers would compare addresses and not text.
        const bool hasGood = std::string_view(c.name) != "wrong magic" && std::string_view(c.name) != "version 2" &&
                             std::string_view(c.name) != "short header" && std::string_view(c.name).find("data offset") != 0;
        // The cut record is the telling row: the load reports failure, yet the block read before
        // the cut is kept.
        EXPECT_EQ(g_minimap.getTile({10, 10, 7}) == (MinimapTile{1, 40, 12}), hasGood) << c.name << ": earlier blocks stay";
        EXPECT_FALSE(g_minimap.hasBlock({64, 0, 7})) << c.name << ": no block for a record that did not decode";
    }
}

} // namespace

namespace {

// The loader's fuzz seeds come from our writer; with VESKAR_WRITE_QXMM_SEEDS set they are written
// again. Every seed loads, so the fuzzer starts from files that reach the block records.
TEST_F(MinimapTest, EveryFuzzSeedLoads)
{
    // The macro must expand to a string literal, since the two parts are joined at compile time.
    const std::filesystem::path dir = VESKAR_FUZZ_CORPUS "/fuzz_qxmm";
    // Being set is enough, even to an empty value. Normal runs only read the directory.
    if (std::getenv("VESKAR_WRITE_QXMM_SEEDS")) {
        std::filesystem::create_directories(dir);
        // The three-floors seed reaches the far corner: 65472 = 1023 × 64 is the last block start
        // below 65536, and 15 is the highest floor.
        const std::pair<const char*, std::string> seeds[] = {
            {"empty", QxmmWriter().header().end().bytes()},
            {"one-block", QxmmWriter().header().block(64, 128, 7, QxmmWriter::filled(1, 40, 12)).end().bytes()},
            {"three-floors", QxmmWriter()
                                 .header()
                                 .block(0, 0, 0, QxmmWriter::filled(1, 0, 10))
                                 .block(1024, 2048, 7, QxmmWriter::filled(5, 180, 15))
                                 .block(65472, 65472, 15, QxmmWriter::filled(3, 255, 255))
                                 .end()
                                 .bytes()},
            {"long-description", QxmmWriter().header("QXMM", 1, "a longer description").block(0, 64, 8,
                                      QxmmWriter::filled(1, 2, 3)).end().bytes()},
        };
        for (const auto& [name, bytes] : seeds) {
            std::ofstream out(dir / name, std::ios::binary);
            out << bytes;
        }
    }
    int count = 0;
    // Every file in the directory is tried, including any added by hand. The iterator throws if
    // the directory does not exist.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(g_minimap.loadQxmmBytes(bytes)) << entry.path();
        ++count;
    }
    // An empty directory would pass the loop without testing anything, so at least as many files
    // as the table writes are required.
    EXPECT_GE(count, 4);
}

} // namespace

namespace {

// The import paints unseen tiles only, skipping the key colour and transparent pixels.
TEST_F(MinimapTest, ImageImportPaintsUnseenTiles)
{
    // Row 0: orange-ish, key colour #3300cc, transparent, a seen tile's pixel. Row 1: white.
    const std::vector<uint8_t> rgba = {
        0xFF, 0x99, 0x00, 0xFF, 0x33, 0x00, 0xCC, 0xFF, 0x10, 0x20, 0x30, 0x00, 0x00, 0xFF, 0x00, 0xFF,
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    };
    ASSERT_TRUE(g_resources.writeFileContents("/paint.png", testpng::encodeRgba(4, 2, rgba)));
    const Position topLeft{300, 300, 7};
    // This place belongs to the fourth pixel of row 0, which is pure green, so painting over the
    // seen colour 121 would be noticed.
    auto seen = std::make_shared<Tile>(Position{303, 300, 7});
    seen->addThing(item(kColoured), -1);
    g_minimap.updateTile({303, 300, 7}, seen);
    // The update above may have raised the redraw flag. The changed flag is only remembered,
    // because the import must leave it as it was.
    g_minimap.getBlock(topLeft)->setMustUpdate(false);
    const bool changedBefore = g_minimap.getBlock(topLeft)->isChanged();

    ASSERT_TRUE(g_minimap.loadImage("/paint.png", topLeft, 0.0f)) << "a tiny factor is 1.0";
    // Each channel is divided by 51 to give a level from 0 to 5: 255 gives 5, 153 gives 3 and 0
    // gives 0, so the colour is 180 + 18 = 198. The flags stay 0, so a painted tile still counts
    // as unseen.
    EXPECT_EQ(g_minimap.getTile({300, 300, 7}), (MinimapTile{0, 5 * 36 + 3 * 6 + 0, 10}));
    EXPECT_EQ(g_minimap.getTile({301, 300, 7}), MinimapTile{}) << "the key colour";
    EXPECT_EQ(g_minimap.getTile({302, 300, 7}), MinimapTile{}) << "alpha 0";
    EXPECT_EQ(g_minimap.getTile({303, 300, 7}).color, 121) << "a seen tile keeps its colour";
    // White is level 5 in all three channels: 5 × 36 + 5 × 6 + 5 = 215.
    EXPECT_EQ(g_minimap.getTile({300, 301, 7}).color, 215);
    EXPECT_TRUE(g_minimap.getBlock(topLeft)->mustUpdate());
    EXPECT_EQ(g_minimap.getBlock(topLeft)->isChanged(), changedBefore);

    // A factor of 2: 0x99 × 2 = 306, low 8 bits 50, / 51 = 0; NaN counts as 1.0.
    g_minimap.clean();
    ASSERT_TRUE(g_minimap.loadImage("/paint.png", topLeft, 2.0f));
    // Red wraps as well: 255 × 2 = 510, whose low 8 bits are 254, and 254 / 51 = 4, so the colour
    // is 4 × 36 = 144. The result is cut to a byte, not capped at 255.
    EXPECT_EQ(g_minimap.getTile({300, 300, 7}).color, (510 & 0xFF) / 51 * 36 + 0 + 0);
    g_minimap.clean();
    ASSERT_TRUE(g_minimap.loadImage("/paint.png", topLeft, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(g_minimap.getTile({300, 300, 7}).color, 5 * 36 + 3 * 6);
    // The picture is 4 pixels wide, so columns -2 and -1 are dropped and the other two land on x 0
    // and 1. The import still succeeds.
    ASSERT_TRUE(g_minimap.loadImage("/paint.png", {-2, 0, 7}, 1.0f)) << "pixels off the map are skipped";
    // Converting a float that is too large for the integer type is undefined in C++, so a factor
    // like this must not reach such a conversion unchecked.
    EXPECT_TRUE(g_minimap.loadImage("/paint.png", topLeft, 1e30f)) << "a huge factor stays defined";

    LogMark mark;
    // An image that cannot be read makes the call return false with a single error, which uses the
    // same opening words as the QXMM loader.
    EXPECT_FALSE(g_minimap.loadImage("/missing.png", topLeft, 1.0f));
    EXPECT_EQ(mark.count(Fw::LogError, "Failed to load QXMM minimap:"), 1);
}

} // namespace
