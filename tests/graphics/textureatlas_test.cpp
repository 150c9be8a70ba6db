// Texture atlases: the placement rules and free-space bookkeeping without a GL context, then the
// layer frame buffers, the copies and the release of destroyed textures on a real context.
#include <algorithm>
#include <vector>

#include "gltest.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/framebuffer.h"
#include "graphics/textureatlas.h"

namespace {

using FreeRect = AtlasPacker::FreeRect;

constexpr int kAtlas = 2048;

// Copies the packer's ordered set into a vector, so that tests can compare the contents without
// depending on the order the set keeps.
std::vector<FreeRect> freeRects(const AtlasPacker& packer, int group)
{
    const auto& set = packer.freeRects(group);
    return {set.begin(), set.end()};
}

} // namespace

// ---- Placement rules and bookkeeping (no GL) ----

TEST(AtlasPacker, SizeRules)
{
    // Texture size, filter and expected answer. A smooth texture is judged with 2 pixels of
    // padding on each side, so 4x4 counts as 8x8 and reaches the minimum, while 2046 becomes 2050
    // and is wider than 2048.
    struct Case
    {
        Size size;
        bool smooth;
        bool fits;
        const char* why;
    };
    // 2048 x 2048 x 0.35 in single precision truncates to 1468006.
    const Case cases[] = {
        {{7, 7}, false, false, "padded sides below 8"},
        {{4, 4}, true, true, "smooth 4x4 is 8x8 padded"},
        {{8, 8}, false, true, "exactly the minimum"},
        {{2000, 7}, false, false, "one side below the minimum"},
        {{2049, 8}, false, false, "wider than the atlas"},
        {{2046, 8}, true, false, "wider than the atlas once padded"},
        {{1211, 1211}, false, true, "1466521 pixels, within 35 %"},
        {{1212, 1212}, false, false, "1468944 pixels, above 35 %"},
        {{1207, 1207}, true, true, "1211 x 1211 padded"},
        {{1208, 1208}, true, false, "1212 x 1212 padded"},
        {{-1, -1}, false, false, "a texture that has no size"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AtlasPacker::fits(c.size, c.smooth, kAtlas, kAtlas), c.fits)
            << c.size.width() << "x" << c.size.height() << (c.smooth ? " smooth: " : ": ") << c.why;
}

TEST(AtlasPacker, FirstPlacementSplitsTheLayerIntoThreeRemainders)
{
    AtlasPacker packer(kAtlas, kAtlas);
    ASSERT_TRUE(packer.addLayer(AtlasPacker::Nearest, nullptr));
    AtlasRegion* region = packer.place(7, Size(32, 32), 3, AtlasPacker::Nearest);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->x, 0);
    EXPECT_EQ(region->y, 0);
    EXPECT_EQ(region->layer, 0);
    EXPECT_EQ(region->textureMatrixIndex, 3);
    EXPECT_FALSE(region->isReady());

    // Each entry is x, y, width, height and layer. A 32x32 block in the corner leaves the strip to
    // its right, the strip below it and the square between them, with 2048 - 32 = 2016 as the long
    // side.
    const std::vector<FreeRect> expected = {
        {32, 0, 2016, 32, 0},
        {0, 32, 32, 2016, 0},
        {32, 32, 2016, 2016, 0},
    };
    std::vector<FreeRect> actual = freeRects(packer, AtlasPacker::Nearest);
    EXPECT_TRUE(std::is_permutation(actual.begin(), actual.end(), expected.begin(), expected.end()));
    EXPECT_EQ(packer.pendingCount(AtlasPacker::Nearest), 1u);
    EXPECT_EQ(packer.find(7), region);
}

TEST(AtlasPacker, LinearRegionsSitInsideTheirPadding)
{
    AtlasPacker packer(kAtlas, kAtlas);
    packer.addLayer(AtlasPacker::Linear, nullptr);
    AtlasRegion* region = packer.place(1, Size(10, 20), 0, AtlasPacker::Linear);
    ASSERT_NE(region, nullptr);
    // The region describes the texture itself: its corner skips the 2 pixels of padding and its
    // size stays 10x20, while 14x24 is taken from the layer.
    EXPECT_EQ(region->x, 2);
    EXPECT_EQ(region->y, 2);
    EXPECT_EQ(region->width, 10);
    EXPECT_EQ(region->height, 20);
    // The free space starts after the padded 14 x 24 block.
    const std::vector<FreeRect> expected = {{14, 0, 2034, 24, 0}, {0, 24, 14, 2024, 0}, {14, 24, 2034, 2024, 0}};
    std::vector<FreeRect> actual = freeRects(packer, AtlasPacker::Linear);
    EXPECT_TRUE(std::is_permutation(actual.begin(), actual.end(), expected.begin(), expected.end()));
}

TEST(AtlasPacker, SmallestFittingAreaWinsThenTopmost)
{
    AtlasPacker packer(kAtlas, kAtlas);
    packer.addLayer(AtlasPacker::Nearest, nullptr);
    // Leaves strips of 2016x32 and 32x2016, 64512 pixels each, and a square of 2016x2016. Both
    // strips are smaller than the square, so it is the last choice in either placement below.
    packer.place(1, Size(32, 32), 0, AtlasPacker::Nearest);
    // Both strips have the same area; the one with the smaller y comes first.
    AtlasRegion* small = packer.place(2, Size(16, 16), 0, AtlasPacker::Nearest);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->x, 32);
    EXPECT_EQ(small->y, 0);
    // Too tall for the 32-pixel strip: the left strip (32 wide, 2016 tall) takes it.
    AtlasRegion* tall = packer.place(3, Size(20, 40), 0, AtlasPacker::Nearest);
    ASSERT_NE(tall, nullptr);
    EXPECT_EQ(tall->x, 0);
    EXPECT_EQ(tall->y, 32);
}

TEST(AtlasPacker, ReleasedRegionIsReusedForTheSameSizeOnly)
{
    AtlasPacker packer(kAtlas, kAtlas);
    packer.addLayer(AtlasPacker::Nearest, nullptr);
    AtlasRegion* first = packer.place(10, Size(32, 32), 0, AtlasPacker::Nearest);
    const int16_t x = first->x;
    const int16_t y = first->y;
    // Does by hand what a flush does after copying: marks the region ready and empties the pending
    // list.
    first->ready.store(true);
    packer.pending(AtlasPacker::Nearest, 0).clear();

    // Releasing keeps the region object, filed by size for reuse, so first stays a valid pointer
    // for the rest of the test.
    ASSERT_TRUE(packer.release(10));
    EXPECT_FALSE(first->isReady()) << "a released region is no longer drawn from";
    EXPECT_EQ(packer.find(10), nullptr);
    EXPECT_EQ(packer.inactiveSizes(AtlasPacker::Nearest), 1u);
    EXPECT_FALSE(packer.release(10)) << "a second release finds nothing";

    const std::size_t freeBefore = packer.freeRects(AtlasPacker::Nearest).size();
    AtlasRegion* other = packer.place(11, Size(16, 16), 0, AtlasPacker::Nearest);
    EXPECT_NE(other, first) << "a different size takes fresh space";
    EXPECT_EQ(packer.inactiveSizes(AtlasPacker::Nearest), 1u);

    AtlasRegion* reused = packer.place(12, Size(32, 32), 5, AtlasPacker::Nearest);
    EXPECT_EQ(reused, first);
    EXPECT_EQ(reused->x, x);
    EXPECT_EQ(reused->y, y);
    EXPECT_EQ(reused->textureId, 12u);
    EXPECT_EQ(reused->textureMatrixIndex, 5);
    // The space is the same but the pixels are not: until the new texture has been copied the
    // region must not be drawn from, so it is pending again.
    EXPECT_FALSE(reused->isReady());
    EXPECT_EQ(packer.inactiveSizes(AtlasPacker::Nearest), 0u);
    // The 16x16 took one free rectangle and left three, a gain of two; the reused region changed
    // nothing.
    EXPECT_EQ(packer.freeRects(AtlasPacker::Nearest).size(), freeBefore + 2) << "only the 16x16 split the free space";
    EXPECT_EQ(packer.pending(AtlasPacker::Nearest, 0).back(), reused);
}

TEST(AtlasPacker, RegionReleasedBeforeItsCopyLeavesThePendingList)
{
    AtlasPacker packer(kAtlas, kAtlas);
    packer.addLayer(AtlasPacker::Nearest, nullptr);
    packer.place(1, Size(32, 32), 0, AtlasPacker::Nearest);
    AtlasRegion* kept = packer.place(2, Size(32, 32), 0, AtlasPacker::Nearest);
    // The copy for name 1 has not run yet. Leaving its region pending would make the next flush
    // copy from a texture that is gone.
    packer.release(1);
    const auto& pending = packer.pending(AtlasPacker::Nearest, 0);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending.front(), kept);
}

TEST(AtlasPacker, PlacingAPlacedNameAgainKeepsOneRegion)
{
    AtlasPacker packer(kAtlas, kAtlas);
    packer.addLayer(AtlasPacker::Nearest, nullptr);
    packer.addLayer(AtlasPacker::Linear, nullptr);
    packer.place(4, Size(32, 32), 0, AtlasPacker::Nearest);
    // The same name goes to the other group, as when a texture's filter changes. The name may have
    // one region at a time, so the packer has to release the first when it gives the second.
    AtlasRegion* again = packer.place(4, Size(32, 32), 0, AtlasPacker::Linear);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(packer.regionCount(), 1u);
    EXPECT_EQ(packer.find(4), again);
    EXPECT_EQ(again->x, 2) << "placed in the linear group";
    EXPECT_EQ(packer.inactiveSizes(AtlasPacker::Nearest), 1u) << "the old region went back to its own group";
    EXPECT_EQ(packer.pendingCount(AtlasPacker::Nearest), 0u);
}

TEST(AtlasPacker, ReleaseForAnotherGroupLeavesTheRegion)
{
    AtlasPacker packer(kAtlas, kAtlas);
    packer.addLayer(AtlasPacker::Nearest, nullptr);
    packer.addLayer(AtlasPacker::Linear, nullptr);
    AtlasRegion* region = packer.place(9, Size(16, 16), 0, AtlasPacker::Linear);
    // The group has to match where the name is placed now. A release that arrives late, for a
    // group the texture has left, must therefore do nothing.
    EXPECT_FALSE(packer.release(9, AtlasPacker::Nearest));
    EXPECT_EQ(packer.find(9), region);
    EXPECT_TRUE(packer.release(9, AtlasPacker::Linear));
    EXPECT_EQ(packer.inactiveSizes(AtlasPacker::Linear), 1u);
    EXPECT_EQ(packer.inactiveSizes(AtlasPacker::Nearest), 0u);
}

TEST(AtlasPacker, FullLayerAsksForAnotherAndLayersAreCapped)
{
    // A 64x64 layer holds exactly four 32x32 blocks.
    AtlasPacker packer(64, 64);
    // Left blank: the packer just hands the addresses on, so two distinct objects are enough to
    // tell the layers apart.
    Texture layer0;
    Texture layer1;
    packer.addLayer(AtlasPacker::Nearest, &layer0);
    for (uint32_t id = 1; id <= 4; ++id)
        ASSERT_NE(packer.place(id, Size(32, 32), 0, AtlasPacker::Nearest), nullptr) << id;
    // Null tells the caller that no layer has room and another one must be added; the failed
    // attempt must not leave name 5 registered.
    EXPECT_EQ(packer.place(5, Size(32, 32), 0, AtlasPacker::Nearest), nullptr);
    EXPECT_EQ(packer.find(5), nullptr);

    packer.addLayer(AtlasPacker::Nearest, &layer1);
    AtlasRegion* region = packer.place(5, Size(32, 32), 0, AtlasPacker::Nearest);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->layer, 1);
    EXPECT_EQ(region->layerTexture, &layer1);
    EXPECT_EQ(packer.find(1)->layerTexture, &layer0);

    while (packer.layerCount(AtlasPacker::Linear) < AtlasPacker::kMaxLayers)
        ASSERT_TRUE(packer.addLayer(AtlasPacker::Linear, nullptr));
    EXPECT_FALSE(packer.addLayer(AtlasPacker::Linear, nullptr)) << "layer indices are one byte";
}

TEST(AtlasPacker, NothingIsPlacedWithoutAGlName)
{
    AtlasPacker packer(kAtlas, kAtlas);
    packer.addLayer(AtlasPacker::Nearest, nullptr);
    // 0 is GL's name for no texture, so a texture that was not uploaded cannot take up space.
    EXPECT_EQ(packer.place(0, Size(32, 32), 0, AtlasPacker::Nearest), nullptr);
    EXPECT_EQ(packer.regionCount(), 0u);
}

TEST(TextureAtlasSize, ConfiguredCapNeverGoesBelowTheMinimum)
{
    // The cap is static and outlives the test, which is why the former value is put back at the
    // end.
    const int previous = TextureAtlas::getMaxAtlasSize();
    TextureAtlas::setMaxAtlasSize(100);
    EXPECT_EQ(TextureAtlas::getMaxAtlasSize(), TextureAtlas::kMinMaxAtlasSize);
    TextureAtlas::setMaxAtlasSize(4096);
    EXPECT_EQ(TextureAtlas::getMaxAtlasSize(), 4096);
    TextureAtlas::setMaxAtlasSize(previous);
}

// ---- Layers and copies (GL) ----

namespace {

// Works on real layers: helpers make small textures with known colours and read single pixels back
// from a layer's frame buffer, so a test can compare what a flush has copied.
class TextureAtlasTest : public GlTest
{
protected:
    static constexpr int kLayerSize = 128;

    // A texture with a GL name whose four quadrants have the given colours.
    static TexturePtr quadrantTexture(int w, int h, const std::array<Rgba, 4>& colors, bool smooth = false)
    {
        auto image = std::make_shared<Image>(Size(w, h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The lower half adds 2 and the right half adds 1, so the colours go top left, top
                // right, bottom left, bottom right. Four different colours reveal a copy that is
                // flipped or turned.
                const Rgba& c = colors[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)];
                uint8_t* p = image->getPixelData() + (static_cast<std::size_t>(y) * w + x) * 4;
                for (int k = 0; k < 4; ++k)
                    p[k] = static_cast<uint8_t>(c[k]);
            }
        auto texture = std::make_shared<Texture>(image);
        // The filter is set before the atlas sees the texture, as it decides the group the texture
        // is placed in.
        texture->setSmooth(smooth);
        texture->create();
        texture->allowAtlasCache();
        return texture;
    }

    // Pixel (x, y) of an atlas layer, counted from the layer's top.
    static Rgba layerPixel(const TextureAtlas& atlas, int group, std::size_t layer, int x, int y)
    {
        const FrameBufferPtr& fb = atlas.getLayer(group, layer);
        // Binds directly, without telling g_graphics, so the frame buffer it has on record must be
        // bound again before returning. The layer's own height is passed to readPixel because the
        // rows are counted from the top of the layer and not of the test's surface.
        glBindFramebuffer(GL_FRAMEBUFFER, fb->getFrameBufferId());
        const Rgba pixel = readPixel(x, y, atlas.getSize().height());
        glBindFramebuffer(GL_FRAMEBUFFER, g_graphics.getBoundFrameBuffer());
        return pixel;
    }

    static constexpr Rgba kRed{255, 0, 0, 255};
    static constexpr Rgba kGreen{0, 255, 0, 255};
    static constexpr Rgba kBlue{0, 0, 255, 255};
    static constexpr Rgba kWhite{255, 255, 255, 255};
};

} // namespace

TEST_F(TextureAtlasTest, EachGroupGetsItsFirstLayerWithItsFirstTexture)
{
    TextureAtlas atlas(0, Size(kLayerSize, kLayerSize));
    EXPECT_EQ(atlas.getStats(), "size=128x128 cached=0 | nearest:layers=0 textures=0 free=0 inactive=0 | "
                                "linear:layers=0 textures=0 free=0 inactive=0")
        << "an atlas nothing was placed in holds no layer";

    const TexturePtr sharp = quadrantTexture(16, 16, {kRed, kGreen, kBlue, kWhite});
    atlas.addTexture(sharp);
    // The counters differ: cached is the number of textures placed, textures the regions still
    // waiting for their copy. The one split leaves free=3.
    EXPECT_EQ(atlas.getStats(), "size=128x128 cached=1 | nearest:layers=1 textures=1 free=3 inactive=0 | "
                                "linear:layers=0 textures=0 free=0 inactive=0");
    ASSERT_TRUE(atlas.getLayer(0, 0)->getTexture());
    EXPECT_FALSE(atlas.getLayer(0, 0)->getTexture()->isSmooth());
    ASSERT_NE(sharp->getAtlasRegion(0), nullptr);
    EXPECT_EQ(sharp->getAtlasRegion(0)->layerTexture, atlas.getLayer(0, 0)->getTexture().get());

    const TexturePtr smooth = quadrantTexture(16, 16, {kRed, kGreen, kBlue, kWhite}, true);
    atlas.addTexture(smooth);
    EXPECT_EQ(atlas.getStats(), "size=128x128 cached=2 | nearest:layers=1 textures=1 free=3 inactive=0 | "
                                "linear:layers=1 textures=1 free=3 inactive=0");
    EXPECT_TRUE(atlas.getLayer(1, 0)->getTexture()->isSmooth());
}

TEST_F(TextureAtlasTest, SidesAreCappedByTheConfiguredMaximum)
{
    const int previous = TextureAtlas::getMaxAtlasSize();
    TextureAtlas::setMaxAtlasSize(TextureAtlas::kMinMaxAtlasSize);
    const int gpuMax = g_graphics.getMaxTextureSize();
    // The cap is read in the constructor, so it can be restored before the check. The width asks
    // for four times the cap and is cut to the cap or to the driver's limit, whichever is smaller;
    // the height of 16 passes unchanged.
    TextureAtlas atlas(0, Size(4 * TextureAtlas::kMinMaxAtlasSize, 16));
    TextureAtlas::setMaxAtlasSize(previous);
    EXPECT_EQ(atlas.getSize(), Size(std::min(TextureAtlas::kMinMaxAtlasSize, gpuMax), 16));
}

TEST_F(TextureAtlasTest, FlushCopiesTheTexturePixelsIntoTheLayer)
{
    TextureAtlas atlas(1, Size(kLayerSize, kLayerSize));
    const TexturePtr first = quadrantTexture(16, 16, {kRed, kGreen, kBlue, kWhite});
    const TexturePtr second = quadrantTexture(8, 12, {kBlue, kBlue, kGreen, kGreen});
    atlas.addTexture(first);
    atlas.addTexture(second);
    AtlasRegion* a = first->getAtlasRegion(1);
    AtlasRegion* b = second->getAtlasRegion(1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->layerTexture, atlas.getLayer(0, 0)->getTexture().get());
    EXPECT_FALSE(a->isReady()) << "not drawn from before the copy exists";
    DrawPoolAtlas::Placement placement;
    EXPECT_FALSE(atlas.getReadyPlacement(*first, placement));
    EXPECT_NE(atlas.getStats().find("nearest:layers=1 textures=2"), std::string::npos) << atlas.getStats();

    atlas.flush();
    EXPECT_TRUE(a->isReady());
    EXPECT_TRUE(b->isReady());
    ASSERT_TRUE(atlas.getReadyPlacement(*second, placement));
    EXPECT_EQ(placement.layerTexture, atlas.getLayer(0, 0)->getTexture().get());
    EXPECT_EQ(placement.offset, Point(b->x, b->y));
    EXPECT_FALSE(atlas.getReadyPlacement(*quadrantTexture(8, 8, {kRed, kRed, kRed, kRed}), placement))
        << "a texture the atlas never saw";
    EXPECT_NE(atlas.getStats().find("cached=2 | nearest:layers=1 textures=0"), std::string::npos) << atlas.getStats();

    struct Probe
    {
        AtlasRegion* region;
        int x;
        int y;
        Rgba color;
    };
    // Corners catch a flip or an offset of one pixel; (7, 7) and (8, 8) lie on either side of the
    // centre, where red meets white. The last pixel of b is (7, 11), as it is 8x12.
    const Probe probes[] = {
        {a, 0, 0, kRed},   {a, 15, 0, kGreen},  {a, 0, 15, kBlue},  {a, 15, 15, kWhite},
        {a, 7, 7, kRed},   {a, 8, 8, kWhite},   {b, 0, 0, kBlue},   {b, 7, 11, kGreen},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(near(layerPixel(atlas, 0, 0, p.region->x + p.x, p.region->y + p.y), p.color))
            << "source pixel (" << p.x << ", " << p.y << ") of the region at " << p.region->x << ", " << p.region->y;

    // The copies draw into another frame buffer with their own clip and resolution, so all three
    // must be back at the test's values for the next draw.
    EXPECT_FALSE(g_painter->getClipRect().isValid()) << "the copy's scissor is not left behind";
    EXPECT_EQ(g_graphics.getBoundFrameBuffer(), 0u);
    EXPECT_EQ(g_painter->getResolution(), Size(kSize, kSize));
}

TEST_F(TextureAtlasTest, SmoothTextureBorderRepeatsItsEdgePixels)
{
    TextureAtlas atlas(1, Size(kLayerSize, kLayerSize));
    const TexturePtr texture = quadrantTexture(8, 8, {kRed, kGreen, kBlue, kWhite}, true);
    atlas.addTexture(texture);
    AtlasRegion* region = texture->getAtlasRegion(1);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->x, 2);
    EXPECT_EQ(region->y, 2);
    EXPECT_EQ(region->layerTexture, atlas.getLayer(AtlasPacker::Linear, 0)->getTexture().get());
    atlas.flush();

    struct Probe
    {
        int x;
        int y;
        Rgba color;
    };
    // Layer coordinates: the texture covers 2..9, its border 0..1 and 10..11.
    const Probe probes[] = {
        {0, 0, kRed},  {1, 2, kRed},   {11, 0, kGreen}, {10, 5, kGreen}, {0, 11, kBlue},
        {3, 10, kBlue}, {11, 11, kWhite}, {9, 11, kWhite}, {2, 2, kRed},  {9, 9, kWhite},
    };
    // Linear filtering at the edge of the region reads its neighbours, so the border must carry
    // the nearest edge colour: (11, 0) repeats the top right green.
    for (const Probe& p : probes)
        EXPECT_TRUE(near(layerPixel(atlas, AtlasPacker::Linear, 0, p.x, p.y), p.color))
            << "layer pixel (" << p.x << ", " << p.y << ")";
    EXPECT_TRUE(near(layerPixel(atlas, AtlasPacker::Linear, 0, 12, 12), {0, 0, 0, 0})) << "outside the padding";
}

TEST_F(TextureAtlasTest, DestroyedTextureFreesItsRegionForTheNextOfItsSize)
{
    TextureAtlas atlas(0, Size(kLayerSize, kLayerSize));
    TexturePtr red = quadrantTexture(16, 16, {kRed, kRed, kRed, kRed});
    atlas.addTexture(red);
    atlas.flush();
    // The packer owns the region and keeps it after the release, so this pointer can still be read
    // once the texture is gone; the GL name has to be saved, as the texture takes it along.
    AtlasRegion* region = red->getAtlasRegion(0);
    ASSERT_NE(region, nullptr);
    const uint32_t redId = red->getId();

    red.reset(); // main thread: the release runs at once
    g_renderDispatcher.poll();
    EXPECT_FALSE(region->isReady());
    EXPECT_EQ(atlas.getPacker().find(redId), nullptr);
    // The space does not return to the free rectangles: free stays at 3 and the region waits under
    // its size in inactive.
    EXPECT_NE(atlas.getStats().find("cached=0 | nearest:layers=1 textures=0 free=3 inactive=1"), std::string::npos)
        << atlas.getStats();

    const TexturePtr blue = quadrantTexture(16, 16, {kBlue, kBlue, kBlue, kBlue});
    atlas.addTexture(blue);
    EXPECT_EQ(blue->getAtlasRegion(0), region) << "the same region is reused";
    atlas.flush();
    EXPECT_TRUE(region->isReady());
    // Blue proves that the second copy replaced the red pixels left in the reused region.
    EXPECT_TRUE(near(layerPixel(atlas, 0, 0, region->x + 5, region->y + 9), kBlue));
    EXPECT_NE(atlas.getStats().find("free=3 inactive=0"), std::string::npos) << atlas.getStats();
}

TEST_F(TextureAtlasTest, TextureReleasedOnAnotherThreadIsRemovedOnTheMainThread)
{
    TextureAtlas atlas(0, Size(kLayerSize, kLayerSize));
    TexturePtr texture = quadrantTexture(16, 16, {kRed, kRed, kRed, kRed});
    atlas.addTexture(texture);
    atlas.flush();
    const uint32_t id = texture->getId();
    // The thread owns the last reference, so the destructor runs there; GL calls and the packer
    // belong to the main thread, which does the release when it polls.
    std::thread([texture = std::move(texture)]() mutable { texture.reset(); }).join();
    EXPECT_NE(atlas.getPacker().find(id), nullptr) << "nothing changes before the main thread runs the release";
    g_renderDispatcher.poll();
    EXPECT_EQ(atlas.getPacker().find(id), nullptr);
    EXPECT_EQ(atlas.getPacker().inactiveSizes(AtlasPacker::Nearest), 1u);
}

TEST_F(TextureAtlasTest, FullLayerAddsAnotherLayer)
{
    TextureAtlas atlas(0, Size(64, 64));
    std::vector<TexturePtr> textures;
    for (int i = 0; i < 5; ++i) {
        // Keeping the textures alive matters: a destroyed one would free its region for the next
        // of the same size, and the first layer, which holds four, would not fill up.
        textures.push_back(quadrantTexture(32, 32, {kGreen, kGreen, kGreen, kGreen}));
        atlas.addTexture(textures.back());
    }
    EXPECT_EQ(atlas.getLayerCount(AtlasPacker::Nearest), 2u);
    AtlasRegion* last = textures.back()->getAtlasRegion(0);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->layer, 1);
    EXPECT_EQ(last->layerTexture, atlas.getLayer(0, 1)->getTexture().get());
    atlas.flush();
    EXPECT_TRUE(near(layerPixel(atlas, 0, 1, last->x + 31, last->y + 31), kGreen));
}

TEST_F(TextureAtlasTest, TexturesTheAtlasRefusesGetNoRegion)
{
    TextureAtlas atlas(0, Size(kLayerSize, kLayerSize));
    const TexturePtr tiny = quadrantTexture(7, 7, {kRed, kRed, kRed, kRed});
    const TexturePtr large = quadrantTexture(100, 100, {kRed, kRed, kRed, kRed});
    const TexturePtr pending = std::make_shared<Texture>(solidImage(16, 16, kRed));
    EXPECT_FALSE(atlas.canAdd(tiny));
    EXPECT_FALSE(atlas.canAdd(large)) << "above 35 % of the layer";
    // canAdd judges by size here and accepts a texture without a GL name; addTexture is what turns
    // it away.
    EXPECT_TRUE(atlas.canAdd(pending));
    for (const TexturePtr& texture : {tiny, large, pending})
        atlas.addTexture(texture);
    EXPECT_EQ(atlas.getPacker().regionCount(), 0u) << "a texture without a GL name is not placed";
    EXPECT_EQ(pending->getAtlasRegion(0), nullptr);
}

TEST_F(TextureAtlasTest, SwitchingSmoothMovesTheTextureToTheOtherGroup)
{
    TextureAtlas atlas(1, Size(kLayerSize, kLayerSize));
    const TexturePtr texture = quadrantTexture(16, 16, {kRed, kGreen, kBlue, kWhite});
    atlas.addTexture(texture);
    atlas.flush();
    ASSERT_NE(texture->getAtlasRegion(1), nullptr);

    texture->setSmooth(true);
    EXPECT_EQ(texture->getAtlasRegion(1), nullptr) << "the next replay places it again";
    EXPECT_EQ(atlas.getPacker().inactiveSizes(AtlasPacker::Nearest), 1u);
    atlas.addTexture(texture);
    AtlasRegion* region = texture->getAtlasRegion(1);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->layerTexture, atlas.getLayer(AtlasPacker::Linear, 0)->getTexture().get());
    atlas.flush();
    EXPECT_TRUE(near(layerPixel(atlas, AtlasPacker::Linear, 0, region->x, region->y), kRed));
}

TEST_F(TextureAtlasTest, LateReleaseOfTheOldGroupKeepsTheNewPlacement)
{
    TextureAtlas atlas(1, Size(kLayerSize, kLayerSize));
    const TexturePtr texture = quadrantTexture(16, 16, {kRed, kGreen, kBlue, kWhite});
    atlas.addTexture(texture);
    atlas.flush();

    // A script thread switches the filter: the release of the nearest copy waits for the main thread,
    // and the replay places the texture in the linear group before that release runs.
    std::thread([&texture] { texture->setSmooth(true); }).join();
    // The texture drops its region at once on the calling thread; at this point the packer still
    // lists the name in the nearest group.
    ASSERT_EQ(texture->getAtlasRegion(1), nullptr);
    atlas.addTexture(texture);
    AtlasRegion* region = texture->getAtlasRegion(1);
    ASSERT_NE(region, nullptr);
    // Runs the waiting release for the nearest group. The name is in the linear group by now, so
    // the groups differ and the region has to stay.
    g_renderDispatcher.poll();

    EXPECT_EQ(atlas.getPacker().find(texture->getId()), region) << "the new placement survives";
    atlas.flush();
    EXPECT_TRUE(region->isReady());
    EXPECT_TRUE(near(layerPixel(atlas, AtlasPacker::Linear, 0, region->x + 15, region->y + 15), kWhite));
}

TEST_F(TextureAtlasTest, DrawPoolsGetTheirAtlasesFromTheInstalledFactory)
{
    const int previous = TextureAtlas::getMaxAtlasSize();
    TextureAtlas::setMaxAtlasSize(TextureAtlas::kMinMaxAtlasSize);
    // Pools ask this static factory for an atlas while they are created, so it can be taken out
    // again, and the cap restored, before the checks.
    DrawPoolManager::setAtlasFactory(&TextureAtlas::create);
    DrawPoolManager pools;
    pools.createPools(256, 128);
    DrawPoolManager::setAtlasFactory({});
    TextureAtlas::setMaxAtlasSize(previous);

    const auto* map = dynamic_cast<const TextureAtlas*>(pools.get(DrawPoolType::MAP)->getAtlas().get());
    const auto* foreground = dynamic_cast<const TextureAtlas*>(pools.get(DrawPoolType::FOREGROUND)->getAtlas().get());
    ASSERT_NE(map, nullptr);
    ASSERT_NE(foreground, nullptr);
    EXPECT_EQ(map->getType(), 0);
    EXPECT_EQ(foreground->getType(), 1);
    // createPools takes the map's atlas size first and the foreground's second. Both stay within
    // the cap and have no layers yet.
    EXPECT_EQ(map->getStats(), "size=256x256 cached=0 | nearest:layers=0 textures=0 free=0 inactive=0 | "
                               "linear:layers=0 textures=0 free=0 inactive=0");
    EXPECT_EQ(foreground->getStats(), "size=128x128 cached=0 | nearest:layers=0 textures=0 free=0 inactive=0 | "
                                      "linear:layers=0 textures=0 free=0 inactive=0");
    pools.terminate();
}

namespace {

// The atlas factory and a small atlas cap for the pools of one test, undone however it ends.
struct InstalledAtlasFactory
{
    InstalledAtlasFactory() : previousMax(TextureAtlas::getMaxAtlasSize())
    {
        TextureAtlas::setMaxAtlasSize(TextureAtlas::kMinMaxAtlasSize);
        DrawPoolManager::setAtlasFactory(&TextureAtlas::create);
    }
    ~InstalledAtlasFactory()
    {
        DrawPoolManager::setAtlasFactory({});
        TextureAtlas::setMaxAtlasSize(previousMax);
    }
    int previousMax;
};

} // namespace

TEST_F(TextureAtlasTest, PoolsMadeAgainPlaceTheTexturesTheFormerAtlasHeld)
{
    // Declared before the pools, so it is destroyed after them, even when an assertion ends the
    // test early.
    const InstalledAtlasFactory factory;
    const TexturePtr texture = quadrantTexture(16, 16, {kRed, kGreen, kBlue, kWhite});
    DrawPoolManager pools;
    // Each round destroys the pools' atlases and makes new ones for the same texture. Left with a
    // pointer to the old region, the texture would look placed already and the new atlas would not
    // take it.
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(::testing::Message() << "pools made for the " << round << ". time");
        pools.createPools(128, 128);
        const auto* atlas = dynamic_cast<const TextureAtlas*>(pools.get(DrawPoolType::FOREGROUND_MAP)->getAtlas().get());
        ASSERT_NE(atlas, nullptr);
        ASSERT_EQ(texture->getAtlasRegion(1), nullptr) << "the atlas that went took its region back";

        // Wipes the last round's picture, so the pixel checks cannot pass on old content.
        glClear(GL_COLOR_BUFFER_BIT);
        // The first replay places the texture and copies it, the second draws it from the layer.
        for (int frame = 0; frame < 2; ++frame) {
            // Records the draw for the pool; draw() replays it. The square covers 40 to 55, so
            // (41, 41) is in the red quadrant and (54, 54) in the white one.
            pools.preDraw(DrawPoolType::FOREGROUND_MAP,
                          [&] { pools.addTexturedRect(Rect(40, 40, 16, 16), texture, Rect(0, 0, 16, 16)); });
            pools.draw();
        }
        const AtlasRegion* region = texture->getAtlasRegion(1);
        ASSERT_NE(region, nullptr) << "the new atlas takes the texture";
        EXPECT_EQ(atlas->getPacker().find(texture->getId()), region);
        EXPECT_TRUE(region->isReady());
        EXPECT_EQ(region->layerTexture, atlas->getLayer(AtlasPacker::Nearest, 0)->getTexture().get());
        EXPECT_TRUE(near(readPixel(41, 41), kRed));
        EXPECT_TRUE(near(readPixel(54, 54), kWhite));
        pools.terminate();
    }
}

TEST_F(TextureAtlasTest, AtlasThatGoesLeavesTheRegionAnotherAtlasGaveSince)
{
    const TexturePtr texture = quadrantTexture(16, 16, {kRed, kGreen, kBlue, kWhite});
    TexturePtr released = quadrantTexture(16, 16, {kRed, kRed, kRed, kRed});
    // Both atlases have type 1 and therefore share one region slot in the texture; the one that
    // adds it last fills the slot.
    auto former = std::make_unique<TextureAtlas>(1, Size(kLayerSize, kLayerSize));
    TextureAtlas current(1, Size(kLayerSize, kLayerSize));
    former->addTexture(texture);
    former->addTexture(released);
    current.addTexture(texture);
    AtlasRegion* region = texture->getAtlasRegion(1);
    ASSERT_NE(region, nullptr);
    ASSERT_EQ(current.getPacker().find(texture->getId()), region);
    // Destroyed on the main thread while two atlases exist: the former one must drop it from its
    // holders, or it would reach for a dead texture when it goes.
    released.reset();
    EXPECT_EQ(former->getHolderCount(), 1u) << "a destroyed texture is no longer held";

    // An atlas that goes clears the slots of the textures it holds. The slot here points to a
    // region of current, so it has to be left alone, and the flush must still find the region to
    // copy.
    former.reset();
    EXPECT_EQ(texture->getAtlasRegion(1), region);
    current.flush();
    EXPECT_TRUE(region->isReady());
}
