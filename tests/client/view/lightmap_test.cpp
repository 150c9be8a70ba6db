// The light map: the ambient light of a view, cells lit by sources, blocking cells, the hand-over of
// the ready pixels, and the light step of a view over a real map.
#include <cmath>
#include <limits>

#include "graphics/drawpoolmanager.h"
#include "mapviewfixture.h"

namespace viewtest {
namespace {

// A thing whose light the test chooses, added at the tile's centre as items add theirs.
class LampThing : public TestThing
{
public:
    // The constructor takes the light as given, so a test picks intensity and colour itself and
    // needs no item type that carries them.
    LampThing(uint16_t id, Light light) : TestThing(ThingCategoryItem, id), m_light(light) {}
    bool hasLight() const override { return true; }
    Light getLight() const override { return m_light; }
    void drawLight(const Point& dest, LightView* lightView) override
    {
        // A pass without a light view hands in null, and the lamp then adds nothing. The 16 pixels
        // reach the centre because these tests draw 32-pixel tiles.
        if (lightView)
            lightView->addLightSource(dest + Point(16, 16), m_light);
    }

private:
    Light m_light;
};

struct Pixel
{
    int r, g, b;
};

// Rows lie one after another with four bytes to a pixel, and the fourth byte is left out. In a map
// 18 wide, column 2 of row 1 starts at (1 * 18 + 2) * 4 = 80. Column and row are not checked, so
// they must lie inside the size that came with the pixels.
Pixel pixelAt(const std::vector<uint8_t>& pixels, const Size& size, int column, int row)
{
    const size_t i = (static_cast<size_t>(row) * size.width() + column) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2]};
}

class LightMapTest : public MapViewTest
{
protected:
    // Computes and takes the ready pixels of a bare light view.
    static std::vector<uint8_t> compute(LightView& lights, Size& size)
    {
        lights.computeLightMap();
        std::vector<uint8_t> pixels;
        uint16_t tile = 0;
        // An ASSERT cannot stand in a function that returns a value, so a failed take is reported
        // here and the caller goes on.
        EXPECT_TRUE(lights.takeReadyPixels(pixels, size, tile));
        return pixels;
    }
};

TEST_F(LightMapTest, AmbientLightByFloorAndMinimum)
{
    g_map.setLight(Light{255, 215});
    prepare(Position(100, 100, 7));
    view->updateLight();
    EXPECT_FALSE(view->getLightView()->isEnabled()) << "full daylight: nothing to darken";

    prepare(Position(100, 100, 8));
    view->updateLight();
    EXPECT_TRUE(view->getLightView()->isEnabled());
    // The mask keeps the three colour bytes and leaves the alpha byte out of the comparison.
    EXPECT_EQ(view->getLightView()->getGlobalLight().rgba() & 0xFFFFFFu, 0u) << "underground: black ambient";

    struct Case
    {
        float minimum;
        bool dark;
        float stored;
    };
    // The view is still underground here, where the ambient light is black, so the minimum alone
    // decides whether there is anything to darken. Rows that switch the light on and off follow
    // each other, so a stale state would show. For NaN every ordering comparison is false, so a
    // plain clamp could let it through; it has to be stored as 0.
    const Case cases[] = {
        {1.0f, false, 1.0f},
        {0.5f, true, 0.5f},
        {2.0f, false, 1.0f},                                  // clamped, not a wrapped byte
        {1.5f, false, 1.0f},                                  // 382 as a byte would be darker
        {-1.0f, true, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), true, 0.0f},
    };
    for (const Case& c : cases) {
        // No updateLight follows, so the setter itself has to bring the light view up to date.
        view->setMinimumAmbientLight(c.minimum);
        EXPECT_FLOAT_EQ(view->getMinimumAmbientLight(), c.stored) << c.minimum;
        EXPECT_EQ(view->getLightView()->isEnabled(), c.dark) << c.minimum;
    }
}

TEST_F(LightMapTest, ShadowIntensityIsClamped)
{
    const float values[][2] = {{-1.0f, 0.0f}, {0.4f, 0.4f}, {3.0f, 1.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const auto& v : values) {
        view->setShadowFloorIntensity(v[0]);
        EXPECT_FLOAT_EQ(view->getShadowFloorIntensity(), v[1]);
    }
}

TEST_F(LightMapTest, ASourceOfOneLightsOnlyItsOwnCell)
{
    LightView lights;
    lights.resize(Size(3, 3), 32);
    lights.setGlobalLight(Color(0, 0, 0, 255));
    lights.beginFrame();
    // With 32-pixel cells, 48 = 32 + 16 is the centre of cell (1, 1).
    lights.addLightSource(Point(48, 48), Light{1, 215});
    Size size;
    const auto pixels = compute(lights, size);
    ASSERT_EQ(size, Size(3, 3));
    // 0.2 * 255 = 51. The centres of the nearest cells are 32 pixels away, a whole tile, where a
    // light of intensity 1 has faded to nothing.
    EXPECT_EQ(pixelAt(pixels, size, 1, 1).r, 51) << "f = 0.2 at the centre";
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k)
            if (j != 1 || k != 1) {
                EXPECT_EQ(pixelAt(pixels, size, k, j).r, 0) << k << "," << j;
            }
}

TEST_F(LightMapTest, TheAmbientColourIsTheFloorOfEveryCell)
{
    LightView lights;
    lights.resize(Size(2, 2), 32);
    lights.setGlobalLight(Color(40, 50, 60, 255));
    lights.beginFrame();
    lights.addLightSource(Point(16, 16), Light{5, 180}); // red 5, green 0, blue 0
    Size size;
    const auto pixels = compute(lights, size);
    const Pixel lit = pixelAt(pixels, size, 0, 0);
    // Intensity 5 gives the full factor 1.0 at the centre, and the source's red is full as well,
    // so red rises from 40 to 255. Green and blue get nothing from the source and stay at the
    // ambient 50 and 60 instead of falling to 0.
    EXPECT_EQ(lit.r, static_cast<int>(1.0 * 1.0 * 255));
    EXPECT_EQ(lit.g, 50);
    EXPECT_EQ(lit.b, 60);
}

TEST_F(LightMapTest, BlockedCellsKeepEarlierSourcesOut)
{
    LightView lights;
    lights.resize(Size(4, 2), 32);
    lights.setGlobalLight(Color(0, 0, 0, 255));
    lights.beginFrame();
    lights.addLightSource(Point(16, 16), Light{5, 215});
    // Order matters: a block puts out the sources added before it in this cell, and the second
    // half of the test shows that later ones still count.
    lights.blockCell(0, 0);
    // A negative column is not the last cell of the row above.
    lights.blockCell(-1, 1);
    // Without a check on the row, 1 - 4 = -3 would point before the first cell.
    lights.blockCell(1, -1);
    // Column 4 of a row of four would run on to index 4, which is cell (0, 1). That cell is
    // expected to be lit below.
    lights.blockCell(4, 0);
    Size size;
    auto pixels = compute(lights, size);
    EXPECT_EQ(pixelAt(pixels, size, 0, 0).r, 0) << "blocked after the source";
    EXPECT_GT(pixelAt(pixels, size, 3, 0).r, 0) << "the last cell of row 0 stays lit";
    EXPECT_GT(pixelAt(pixels, size, 0, 1).r, 0);

    // A new frame starts without the sources and blocks of the last one, so the same view can be
    // used for the opposite order.
    lights.beginFrame();
    lights.blockCell(0, 0);
    lights.addLightSource(Point(16, 16), Light{5, 215});
    pixels = compute(lights, size);
    EXPECT_GT(pixelAt(pixels, size, 0, 0).r, 0) << "a source after the block still lights it";
}

TEST_F(LightMapTest, LargeTilesDoNotOverflowTheReach)
{
    LightView lights;
    lights.resize(Size(2, 1), 40000);
    lights.setGlobalLight(Color(0, 0, 0, 255));
    lights.beginFrame();
    // Intensity 200 over 40000-pixel tiles spans 8,000,000 pixels. That fits a 32-bit int, but its
    // square, 6.4e13, does not.
    lights.addLightSource(Point(20000, 20000), Light{200, 215});
    Size size;
    const auto pixels = compute(lights, size);
    EXPECT_EQ(pixelAt(pixels, size, 0, 0).r, 255);
    // The neighbour's centre is 40000 pixels away, just one tile of the 200, so it is still at
    // full brightness.
    EXPECT_EQ(pixelAt(pixels, size, 1, 0).r, 255);
}

TEST_F(LightMapTest, UnsizedViewsComputeNothingAndResizeDropsStalePixels)
{
    LightView lights;
    lights.beginFrame();
    lights.computeLightMap();
    std::vector<uint8_t> pixels;
    Size size;
    uint16_t tile = 0;
    EXPECT_FALSE(lights.takeReadyPixels(pixels, size, tile));

    lights.resize(Size(2, 2), 32);
    lights.computeLightMap();
    // The 2 x 2 pixels were computed but not yet taken, so the resize has to discard them.
    lights.resize(Size(3, 3), 32);
    EXPECT_FALSE(lights.takeReadyPixels(pixels, size, tile)) << "pixels of the old size are never uploaded";
    lights.computeLightMap();
    ASSERT_TRUE(lights.takeReadyPixels(pixels, size, tile));
    EXPECT_EQ(size, Size(3, 3));
    // 3 * 3 cells with 4 bytes each make 36.
    EXPECT_EQ(pixels.size(), 36u);
    EXPECT_EQ(tile, 32);
}

TEST_F(LightMapTest, TheLightStepCollectsSourcesAndBlocksFromTheFloorAbove)
{
    g_drawPool.createPools();
    {
        // The view lives in an inner scope so that it is gone before the pools are terminated
        // below.
        auto lit = std::make_shared<MapView>();
        // A world light of 0 leaves the surface floor dark, which enables the light view.
        g_map.setLight(Light{0, 215});
        const Position camera(100, 100, 7);
        groundSquare(camera, 10);
        g_map.addThing(std::make_shared<LampThing>(kLamp, Light{4, 215}), Position(102, 100, 7));
        // A full ground on the floor above over the lamp's neighbour.
        ground(Position(104, 101, 6), kFullGround);
        // Floor 6 has to be collected although its ground could hide it in another mode, because
        // its shades are what blocks the light.
        lit->setFloorViewMode(Vsk::FloorViewAlways);
        lit->setCameraPosition(camera);
        lit->preLoad(Rect(0, 0, 480, 352));
        ASSERT_TRUE(lit->getLightView()->isEnabled());
        ASSERT_EQ(lit->getFloorCache(6).shades.size(), 1u);

        g_drawPool.preDraw(DrawPoolType::LIGHT, [&] { lit->drawLights(); });
        const auto& sources = lit->getLightView()->getSources();
        ASSERT_EQ(sources.size(), 1u);
        EXPECT_EQ(Point(sources[0].x, sources[0].y), lit->transformPositionTo2D(Position(102, 100, 7)) + Point(16, 16));

        std::vector<uint8_t> pixels;
        Size size;
        uint16_t tile = 0;
        ASSERT_TRUE(lit->getLightView()->takeReadyPixels(pixels, size, tile));
        // The map has one cell for each tile of the draw area: 15 + 3 by 11 + 3.
        EXPECT_EQ(size, Size(18, 14));
        const Point lamp = lit->transformPositionTo2D(Position(102, 100, 7));
        // A floor up draws one tile up and left, so (104, 101, 6) lands where (103, 100, 7) shows:
        // right beside the lamp, within its reach, and dark because of the block alone.
        const Point blocked = lit->transformPositionTo2D(Position(104, 101, 6));
        EXPECT_GT(pixelAt(pixels, size, lamp.x / 32, lamp.y / 32).r, 0);
        EXPECT_EQ(pixelAt(pixels, size, blocked.x / 32, blocked.y / 32).r, 0) << "the floor above keeps it dark";
        EXPECT_GT(pixelAt(pixels, size, blocked.x / 32 + 1, blocked.y / 32).r, 0) << "its neighbour is lit";

        // Nothing moved: the next frame computes nothing.
        g_drawPool.preDraw(DrawPoolType::LIGHT, [&] { lit->drawLights(); });
        EXPECT_FALSE(lit->getLightView()->takeReadyPixels(pixels, size, tile));
    }
    g_drawPool.terminate();
}

} // namespace
} // namespace viewtest
