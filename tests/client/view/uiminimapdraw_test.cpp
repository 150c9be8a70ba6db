// What a minimap frame records: block pictures from tile colours, the block walk's destinations, and
// the satellite and static minimap chunks with their levels, floors, opacities and lazy loads.
#include "client/world/tile.h"
#include "minimapfixture.h"
#include "support/satellitewriter.h"

namespace viewtest {
namespace {

// Draws minimap frames into the foreground pool and compares the recorded rectangles, reduced to
// corner and side, with values worked out by hand. The first half fills blocks with tile colours
// and follows them into pixels, textures and destinations. The second half puts chunk files in
// place, indexes them and checks which levels and floors are drawn, in what order and with what
// opacity. Files must exist before the index is read, and textures can be handed only to chunks
// the index knows. A frame's first rectangle is the background fill, which has no texture.
struct Dest
{
    int left, top, side;
    bool operator==(const Dest&) const = default;
};
// GoogleTest prints a failed comparison through this operator; without it the message would show
// the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Dest& d)
{
    return out << "(" << d.left << "," << d.top << " side " << d.side << ")";
}

// Keeps the drawing order, which the tests compare as well, and drops rectangles without a
// texture, such as the fill. Only the width is kept as the side, so the height is not compared.
std::vector<Dest> destinations(const std::vector<RecordedRect>& rects)
{
    std::vector<Dest> out;
    for (const RecordedRect& r : rects)
        if (r.textured)
            out.push_back({r.left, r.top, r.width});
    return out;
}

TEST_F(MinimapTest, TileColourBytesBecomePixels)
{
    struct Case
    {
        uint8_t color;
        uint32_t rgba;
    };
    // Bytes 0 to 215 are a cube of six steps a channel: red * 36 + green * 6 + blue, each step
    // worth 51. So 121 is 3, 2, 1 and gives 153, 102, 51. Since 0 stands for no colour, black has
    // its own byte, 255. Red is in the lowest byte of the 32 bit value.
    const Case cases[] = {
        {255, 0xFF000000u}, // opaque black
        {1, 0xFF330000u},   // blue 51
        {36, 0xFF000033u},  // red 51
        {6, 0xFF003300u},   // green 51
        {215, 0xFFFFFFFFu}, // the cube's last
        {121, 0xFF336699u}, // 3, 2, 1
        {0, 0u},            // no colour
        {216, 0u},
        {254, 0u},
    };
    MinimapBlock block;
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(MinimapBlock::pixelOf(cases[i].color), cases[i].rgba) << int(cases[i].color);
        // The first tiles of the block take the colours in table order, so pixel i of the picture
        // belongs to row i of the table.
        block.tiles()[i].color = cases[i].color;
    }
    ASSERT_TRUE(block.updateTexture());
    const uint8_t* pixels = block.getImage()->getPixelData();
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The alpha byte is widened before the shift, because 255 shifted by 24 does not fit the
        // int it would otherwise become.
        const uint32_t rgba = pixels[i * 4] | pixels[i * 4 + 1] << 8 | pixels[i * 4 + 2] << 16 | uint32_t(pixels[i * 4 + 3]) << 24;
        EXPECT_EQ(rgba, cases[i].rgba) << "pixel " << i << " in RGBA byte order";
    }
    EXPECT_FALSE(block.mustUpdate());
}

TEST_F(MinimapTest, ABlockWithoutColourKeepsNoTexture)
{
    MinimapBlock block;
    EXPECT_TRUE(block.mustUpdate());
    EXPECT_FALSE(block.updateTexture());
    // Finding no colour settles the flag too, so an empty block is not gone through again until
    // one of its tiles changes.
    EXPECT_FALSE(block.mustUpdate());
    EXPECT_TRUE(block.getImage()) << "the picture is made, the texture is not";
}

TEST_F(MinimapTest, APictureIsRebuiltOnlyAfterATileColourChanged)
{
    const Position a(100, 100, 7);
    // Both tiles lie in the block from 64 to 127, so one still holds a colour after the other has
    // lost it.
    const Position b(101, 100, 7);
    const TilePtr tileA = ground(a, kColoured);
    const TilePtr tileB = ground(b, kColoured);
    g_minimap.updateTile(a, tileA);
    g_minimap.updateTile(b, tileB);
    minimap->setCameraPosition(a);
    const MinimapBlockPtr block = g_minimap.getBlock(a);

    ASSERT_EQ(textured(drawFrame()).size(), 1u);
    // Keeping this pointer also keeps the old texture alive, so a new one cannot turn up at the
    // same address and pass for it.
    const TexturePtr first = block->getTexture();
    ASSERT_TRUE(first);
    drawFrame();
    EXPECT_EQ(block->getTexture(), first) << "nothing changed";
    g_minimap.updateTile(a, tileA);
    drawFrame();
    EXPECT_EQ(block->getTexture(), first) << "the same colour again is no change";
    g_minimap.updateTile(a, nullptr);
    drawFrame();
    EXPECT_NE(block->getTexture(), first) << "a tile lost its colour";
    EXPECT_TRUE(block->getTexture()) << "the other tile still has one";
}

TEST_F(MinimapTest, TheBlockWalksDestinations)
{
    struct Case
    {
        const char* what;
        Rect widget;
        int8_t zoom;
        Position camera;
        std::vector<Position> blocks;
        std::vector<Dest> expected;
    };
    // A block lands at widget left + (block - map left) * scale. In the first row 128 pixels
    // around x 100 start at map column 37, so block 0 goes to 10 - 37 = -27 and block 128 to 101.
    // Block 192 would start at 165, past the right edge, and the one on floor 6 is not on the
    // camera's floor. Rows of blocks are walked from the top, each from left to right. At zoom -5
    // a block is 64 / 32 = 2 pixels.
    const Case cases[] = {
        {"map left 37 is no block multiple", Rect(10, 10, 128, 128), 0, {100, 100, 7},
         {{0, 0, 7}, {128, 0, 7}, {64, 64, 7}, {192, 0, 7}, {0, 64, 6}},
         {{-27, -27, 64}, {101, -27, 64}, {37, 37, 64}}},
        {"negative map coordinates", Rect(0, 0, 128, 128), 0, {10, 10, 7}, {{0, 0, 7}, {64, 0, 7}},
         {{53, 53, 64}, {117, 53, 64}}},
        {"blocks past 65535 are never visited", Rect(0, 0, 128, 128), 0, {65530, 65530, 7},
         {{65408, 65408, 7}, {65472, 65472, 7}},
         {{-59, -59, 64}, {5, -59, 64}, {-59, 5, 64}, {5, 5, 64}}},
        {"zoom 1", Rect(0, 0, 100, 100), 1, {1000, 1000, 7}, {{960, 960, 7}, {1024, 1024, 7}},
         {{-32, -32, 128}, {96, 96, 128}}},
        {"zoom -5: two pixels a block", Rect(0, 0, 100, 100), -5, {1000, 1000, 7}, {{960, 960, 7}},
         {{48, 48, 2}}},
        {"zoom -6 draws the fill alone", Rect(0, 0, 100, 100), -6, {1000, 1000, 7}, {{960, 960, 7}}, {}},
        {"an invalid camera draws the fill alone", Rect(0, 0, 100, 100), 0, {}, {{960, 960, 7}}, {}},
        {"a camera past the last floor likewise", Rect(0, 0, 100, 100), 0, {1000, 1000, 16}, {{960, 960, 7}}, {}},
    };
    minimap->setMixZoom(-16);
    minimap->setMaxZoom(16);
    minimap->setColor(Color(10, 20, 30, 255));
    for (const Case& c : cases) {
        // Blocks of the previous row would otherwise be drawn in this one.
        g_minimap.clean();
        for (const Position& at : c.blocks)
            colouredBlock(at.x, at.y, at.z);
        // Blocks with 255 in the blocks 65408 and 65472 of the other row come from the case above.
        if (c.camera.x == 65530) {
            colouredBlock(65472, 65408, 7);
            colouredBlock(65408, 65472, 7);
        }
        minimap->setRect(c.widget);
        minimap->setZoom(c.zoom);
        minimap->setCameraPosition(c.camera);
        const auto rects = drawFrame();
        // This has to stop the test, since the next lines read the first element.
        ASSERT_FALSE(rects.empty()) << c.what;
        EXPECT_FALSE(rects[0].textured) << c.what << ": the fill comes first";
        EXPECT_EQ(rects[0].rgba, Color(10, 20, 30, 255).rgba()) << c.what << ": in the widget's colour";
        EXPECT_EQ(rects[0].left, c.widget.left()) << c.what;
        EXPECT_EQ(rects[0].width, c.widget.width()) << c.what;
        EXPECT_EQ(destinations(rects), c.expected) << c.what;
    }
    // Position 65535 belongs to the block starting at 65472, filled in the third row. The clean
    // before each later row removed it, and no later draw brought it back.
    EXPECT_FALSE(g_minimap.hasBlock(Position(65535, 65535, 7)));
}

TEST_F(MinimapTest, TheDrawingIsClippedToThePaddingAndTheClipRestored)
{
    minimap->setPadding(5);
    minimap->setCameraPosition(Position(1000, 1000, 7));
    colouredBlock(960, 960, 7);
    DrawPool* pool = g_drawPool.get(DrawPoolType::FOREGROUND);
    // The frame is recorded step by step here, because the clip has to be set before the draw and
    // read after it while the pool is still selected.
    pool->discardFrame();
    pool->resetForFrame();
    g_drawPool.select(DrawPoolType::FOREGROUND);
    // This clip differs from the padding rectangle, so a draw that left its own clip behind would
    // be noticed.
    g_drawPool.setClipRect(Rect(0, 0, 300, 300));
    minimap->drawSelf(DrawPoolType::FOREGROUND);
    EXPECT_EQ(g_drawPool.getClipRect(), Rect(0, 0, 300, 300)) << "the saved clip comes back";
    g_drawPool.select(DrawPoolType::LAST);
    const auto rects = worldtest::recordedRects(DrawPoolType::FOREGROUND);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].left, 5) << "the fill covers the padding rectangle";
    // Five pixels of padding on each side leave 90 of the 100.
    EXPECT_EQ(rects[0].width, 90);
}

// ---- Satellite and static minimap ----

class MinimapChunkTest : public MinimapTest
{
protected:
    // Call it after the chunk files are written and before textures are given. A failed assert
    // leaves only this method, not the test that called it.
    void index()
    {
        ASSERT_GT(g_satelliteMap.loadDirectory("/sat"), 0);
        minimap->setSatelliteMode(true);
    }
};

TEST_F(MinimapChunkTest, TheCoarserLevelThenTheFiner)
{
    for (int lod : {16, 32, 64})
        touchChunk("satellite", lod, 0, 0, 7);
    index();
    // The first argument picks the set: true for satellite chunks, false for the static minimap's.
    for (int lod : {16, 32, 64})
        giveTexture(true, lod, 0, 0, 7);
    minimap->setCameraPosition(Position(0, 0, 7));
    struct Case
    {
        int8_t zoom;
        std::vector<Dest> expected;
    };
    // At scale 1 a chunk of level 64 covers 1024 pixels, one of 32 covers 512 and one of 16 covers
    // 256. Zoom 2 draws levels 32 and 16 at four times that, 2048 and 1024. The finer level comes
    // second and so lies on top of the coarser one.
    const Case cases[] = {
        {0, {{49, 49, 1024}, {49, 49, 512}}}, // 64 then 32
        {1, {{49, 49, 1024}, {49, 49, 512}}}, // 32 then 16
        {-1, {{49, 49, 512}}},                // 64 once
        {2, {{49, 49, 2048}, {49, 49, 1024}}},
    };
    for (const Case& c : cases) {
        minimap->setZoom(c.zoom);
        EXPECT_EQ(destinations(drawFrame()), c.expected) << "zoom " << int(c.zoom);
    }
}

TEST_F(MinimapChunkTest, FloorsFromTheSurfaceDownWithTheirOpacity)
{
    touchChunk("satellite", 32, 0, 0, 7);
    touchChunk("satellite", 32, 1, 0, 6);
    touchChunk("satellite", 32, 2, 0, 5);
    index();
    giveTexture(true, 32, 0, 0, 7);
    giveTexture(true, 32, 1, 0, 6);
    giveTexture(true, 32, 2, 0, 5);
    // The camera is on floor 6, so 7 and 6 are drawn and the chunk on floor 5 must not appear.
    minimap->setCameraPosition(Position(0, 0, 6));
    struct Case
    {
        float opacity;
        std::vector<Dest> expected;
        std::vector<float> opacities;
    };
    // The opacity applies to the floor under the camera's, while the camera floor stays at 1. At 0
    // that floor is left out altogether and not drawn invisibly. The second chunk starts at 49 +
    // 32 = 81, so neighbouring chunk numbers are 32 tiles apart at this level.
    const Case cases[] = {
        {1.0f, {{49, 49, 512}, {81, 49, 512}}, {1.0f, 1.0f}},
        {0.5f, {{49, 49, 512}, {81, 49, 512}}, {0.5f, 1.0f}},
        {0.0f, {{81, 49, 512}}, {1.0f}},
    };
    for (const Case& c : cases) {
        minimap->setFloorSeparatorOpacity(c.opacity);
        const auto rects = textured(drawFrame());
        EXPECT_EQ(destinations(rects), c.expected) << "floor 7 first, the camera floor last; none below it";
        ASSERT_EQ(rects.size(), c.opacities.size());
        for (size_t i = 0; i < rects.size(); ++i)
            EXPECT_FLOAT_EQ(rects[i].opacity, c.opacities[i]) << c.opacity << " rect " << i;
    }
}

TEST_F(MinimapChunkTest, TheFillIsSeaOnTheSeaFloorAndBlackElseTimesTheWidgetsAlpha)
{
    touchChunk("satellite", 32, 0, 0, 7);
    touchChunk("satellite", 32, 0, 0, 6);
    index();
    // Of this colour only the alpha, 102, reaches the fill; red, green and blue come from the
    // floor.
    minimap->setColor(Color(255, 255, 255, 102));
    minimap->setCameraPosition(Position(0, 0, 7));
    auto rects = drawFrame();
    ASSERT_FALSE(rects.empty());
    EXPECT_EQ(rects[0].rgba, Color(39, 76, 165, 102).rgba());
    minimap->setCameraPosition(Position(0, 0, 6));
    rects = drawFrame();
    ASSERT_FALSE(rects.empty());
    EXPECT_EQ(rects[0].rgba, Color(0, 0, 0, 102).rgba());
}

TEST_F(MinimapChunkTest, BelowTheSurfaceTheWidgetFallsThroughAndAChoiceHasNoFallback)
{
    touchChunk("satellite", 32, 0, 0, 7);
    touchChunk("satellite", 32, 200, 200, 7);
    touchChunk("minimap", 32, 0, 0, 8);
    index();
    giveTexture(true, 32, 0, 0, 7);
    giveTexture(false, 32, 0, 0, 8);
    // Blocks are present on both floors, so their absence from a frame is a decision of the widget
    // and not a lack of data.
    colouredBlock(960, 960, 8);
    colouredBlock(960, 960, 7);
    minimap->setColor(Color(10, 20, 30, 255));

    // Only satellite mode is on at this point. The block lands at 960 - 951 = 9 in a view that
    // starts at column 951.
    minimap->setCameraPosition(Position(1000, 1000, 8));
    auto rects = drawFrame();
    EXPECT_EQ(rects[0].rgba, Color(10, 20, 30, 255).rgba()) << "floor 8 has no satellite view: blocks";
    EXPECT_EQ(destinations(rects), (std::vector<Dest>{{9, 9, 64}}));

    minimap->setUseStaticMinimap(true);
    minimap->setCameraPosition(Position(0, 0, 8));
    rects = drawFrame();
    EXPECT_EQ(rects[0].rgba, Color(0, 0, 0, 255).rgba()) << "the static minimap of floor 8";
    EXPECT_EQ(destinations(rects), (std::vector<Dest>{{49, 49, 512}}));

    // Both modes are on now, and on floor 7 the satellite view wins. The view spans about 951 to
    // 1050; chunk 0 ends at 511 and chunk 200 starts at 6400, so only the sea fill remains.
    minimap->setCameraPosition(Position(1000, 1000, 7));
    rects = drawFrame();
    EXPECT_EQ(rects[0].rgba, Color(39, 76, 165, 255).rgba()) << "satellite chosen on floor 7";
    EXPECT_TRUE(destinations(rects).empty()) << "no chunk meets the view, and no block is drawn instead";
}

TEST_F(MinimapChunkTest, AFailingChunkLogsOnceAndChunksOffTheViewAreNeverLoaded)
{
    touchChunk("satellite", 32, 0, 0, 7);
    touchChunk("satellite", 32, 100, 100, 7);
    touchChunk("minimap", 32, 0, 0, 7);
    index();
    minimap->setCameraPosition(Position(0, 0, 7));
    // Counting starts after the index is built, so only messages from drawing are counted.
    const LogMark mark;
    drawFrame();
    // The second frame meets the same chunk again. Its failed mark keeps it from being tried, and
    // logged, a second time.
    drawFrame();
    EXPECT_EQ(mark.count(Fw::LogWarning, "SatelliteMap: failed to load chunk '"), 1);
    EXPECT_TRUE(chunkOf(true, 32, 0, 0, 7).failed);
    // Chunk 100 starts 3200 tiles from the camera, far outside a view of 100 tiles.
    EXPECT_FALSE(chunkOf(true, 32, 100, 100, 7).failed) << "its destination misses the view: never loaded";
    EXPECT_FALSE(chunkOf(true, 32, 100, 100, 7).texture);

    // Satellite mode would win on floor 7, so it is switched off to let the static chunk be tried.
    // Its message has different words, so the earlier warning does not count here.
    minimap->setSatelliteMode(false);
    minimap->setUseStaticMinimap(true);
    drawFrame();
    drawFrame();
    EXPECT_EQ(mark.count(Fw::LogWarning, "SatelliteMap: failed to load minimap chunk '"), 1);
}

TEST_F(MinimapChunkTest, ARealChunkLoadsAtItsFirstDraw)
{
    m_tmp.write("sat/" + chunkName("satellite", 32, 0, 0, 7),
                testsatellite::writeChunk(testsatellite::writeBmp(testsatellite::Bmp{})));
    index();
    minimap->setCameraPosition(Position(0, 0, 7));
    // Building the index only notes the chunk; the picture is read when a frame first needs it.
    EXPECT_FALSE(chunkOf(true, 32, 0, 0, 7).texture);
    EXPECT_EQ(destinations(drawFrame()), (std::vector<Dest>{{49, 49, 512}}));
    EXPECT_TRUE(chunkOf(true, 32, 0, 0, 7).texture);
}

} // namespace
} // namespace viewtest
