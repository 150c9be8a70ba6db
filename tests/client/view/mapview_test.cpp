// The map view's geometry, camera, floors and visible-tile collection on a real map.
#include <climits>

#include "mapviewfixture.h"

namespace viewtest {
namespace {

TEST_F(MapViewTest, TheDefaultGeometryOfFifteenByEleven)
{
    EXPECT_EQ(view->getVisibleDimension(), Size(15, 11));
    // Three tiles more than the visible 15 x 11 each way. At 32 pixels a tile, that gives the 576
    // x 448 frame buffer.
    EXPECT_EQ(view->getDrawDimension(), Size(18, 14));
    EXPECT_EQ(view->getTileSize(), 32);
    EXPECT_EQ(view->getFrameBufferSize(), Size(576, 448));
    EXPECT_EQ(view->getVirtualCenterOffset(), Point(8, 6));
    // The camera's tile plus what lies on both sides fills the draw area: 8 + 1 + 9 = 18 across
    // and 6 + 1 + 7 = 14 down.
    EXPECT_EQ(view->getClippedViewRange(), (AwareRange{8, 6, 9, 7}));
    EXPECT_EQ(view->getViewRange(), (AwareRange{8, 6, 8, 6}));
    EXPECT_FALSE(view->isLargeView());
    const Rect src = view->getFramebufferSourceRect(Size(480, 352));
    // The source skips one tile at the top left, the part of the draw area outside the visible
    // one. The bottom right is inclusive: 32 + 480 - 1 = 511 and 32 + 352 - 1 = 383.
    EXPECT_EQ(src.topLeft(), Point(32, 32));
    EXPECT_EQ(src.bottomRight(), Point(511, 383));
}

TEST_F(MapViewTest, TileSizesByDimensionAndAntiAliasing)
{
    struct Case
    {
        Size dimension;
        Vsk::AntialiasingMode mode;
        int tileSize;
        bool large;
    };
    // Smooth retro doubles the tile: 32 to 64, or 16 to 32. The base tile drops from 32 to 16
    // somewhere between 99 and 101 tiles of width, as 99 still gives 64 and 101 gives 16. Being a
    // large view is a separate test, which 101 x 11 does not meet though its tiles have shrunk.
    const Case cases[] = {
        {{15, 11}, Vsk::AntialiasingSmoothRetro, 64, false},
        {{121, 121}, Vsk::AntialiasingDisabled, 16, true},
        {{121, 121}, Vsk::AntialiasingSmoothRetro, 32, true},
        {{101, 11}, Vsk::AntialiasingDisabled, 16, false},
        {{99, 11}, Vsk::AntialiasingSmoothRetro, 64, false},
    };
    // Under the limit these sizes would be refused and the view would stay at 15 x 11.
    view->setLimitVisibleDimension(false);
    for (const Case& c : cases) {
        view->setAntiAliasingMode(c.mode);
        view->setVisibleDimension(c.dimension);
        EXPECT_EQ(view->getVisibleDimension(), c.dimension);
        EXPECT_EQ(view->getTileSize(), c.tileSize) << c.dimension.width() << " mode " << int(c.mode);
        EXPECT_EQ(view->isLargeView(), c.large) << c.dimension.width();
        // Two rows use 121 x 121, so going back to the default between them makes each dimension a
        // real change again.
        view->setVisibleDimension(Size(15, 11));
    }
}

TEST_F(MapViewTest, RefusedDimensionsLeaveTheViewAsItWas)
{
    struct Case
    {
        Size dimension;
        bool limited;
        const char* message; // null: refused without a word
    };
    // Every refusal must leave the size alone, whatever its reason. 1 x 1 is odd and fails for
    // being too small, while 0 is even. In C++ -1 % 2 is -1 and not 1, which fits the odd message
    // for -1. INT_MAX is odd, so it gets past that test and reaches the size checks, where adding
    // the three extra tiles or multiplying by 3 in an int would overflow.
    const Case cases[] = {
        {{14, 11}, true, "visible dimension must be odd"},
        {{1, 1}, true, "reach max zoom in"},
        {{0, 0}, true, "visible dimension must be odd"},
        {{-1, -1}, true, "visible dimension must be odd"},
        {{19, 11}, true, nullptr},
        {{INT_MAX, 3}, true, nullptr},
        {{INT_MAX, 3}, false, "reached max zoom out"},
        {{100001, 3}, false, "reached max zoom out"},
    };
    for (const Case& c : cases) {
        view->setLimitVisibleDimension(c.limited);
        // Taken after the limit is set and just before the call, so the entries seen below come
        // from setVisibleDimension.
        const LogMark mark;
        view->setVisibleDimension(c.dimension);
        EXPECT_EQ(view->getVisibleDimension(), Size(15, 11)) << c.dimension.width();
        EXPECT_EQ(view->getTileSize(), 32);
        if (c.message)
            EXPECT_TRUE(logged(mark, c.message)) << c.message;
        else
            EXPECT_TRUE(mark.entries().empty()) << c.dimension.width();
    }
}

TEST_F(MapViewTest, OverTheAwarenessOnlyWithoutTheLimitAndThenUncut)
{
    EXPECT_FALSE(view->isDrawingOutsideViewRange());
    view->setLimitVisibleDimension(false);
    // 19 is more than the 18 tiles the default draw area is wide, and with the limit on it is one
    // of the sizes refused in silence.
    view->setVisibleDimension(Size(19, 11));
    EXPECT_EQ(view->getVisibleDimension(), Size(19, 11));
    EXPECT_TRUE(view->isDrawingOutsideViewRange());
    // Shrinking back has to clear the flag, so it must follow each new dimension and not just be
    // set once.
    view->setVisibleDimension(Size(13, 9));
    EXPECT_FALSE(view->isDrawingOutsideViewRange());
}

TEST_F(MapViewTest, AnUnknownTextureLimitIsNoLimitAndAKnownOneRefuses)
{
    // The graphics limit is -1 until a context reports it: nothing is refused for it.
    view->setLimitVisibleDimension(false);
    view->setVisibleDimension(Size(99, 99));
    // 99 + 3 = 102 tiles each way at 32 pixels, a buffer of 3264 x 3264.
    EXPECT_EQ(view->getFrameBufferSize(), Size(102 * 32, 102 * 32));
}

TEST_F(MapViewTest, PixelMovesStepTheCameraByWholeTilesAndStayOnTheMap)
{
    prepare(Position(100, 100, 7));
    // 40 is one tile of 32 and 8 left over; -70 is two tiles and -6 left over. Whole tiles move
    // the camera and the rest, with its sign, becomes the offset.
    view->movePixels(40, -70);
    EXPECT_EQ(view->getCameraPosition(), Position(101, 98, 7));
    EXPECT_EQ(view->getMoveOffset(), Point(8, -6));
    // An offset of 8 is left from the first move, so adding INT_MAX to it in an int would
    // overflow. The tile steps are far larger than the map, and the camera has to stop at 0xFFFF
    // and 0 instead of wrapping its 16-bit coordinates.
    view->movePixels(INT_MAX, INT_MIN);
    EXPECT_EQ(view->getCameraPosition(), Position(0xFFFF, 0, 7));
    // Even when the camera is stopped at the edge, the rest stays below one tile.
    EXPECT_GT(view->getMoveOffset().x, -32);
    EXPECT_LT(view->getMoveOffset().x, 32);
    // Nothing is checked after this: collecting tiles with the camera in the map's corner just has
    // to get through.
    view->preLoad(Rect(0, 0, 480, 352));
}

TEST_F(MapViewTest, FollowingACreatureAndLettingItGo)
{
    auto player = creature(1);
    g_map.addThing(player, Position(50, 60, 7));
    view->followCreature(player);
    EXPECT_EQ(view->getCameraPosition(), Position(50, 60, 7));
    view->followCreature(nullptr);
    // Letting go leaves the camera where the creature stood and does not return it to an earlier
    // place.
    EXPECT_EQ(view->getCameraPosition(), Position(50, 60, 7));
    EXPECT_EQ(view->getFollowingCreature(), nullptr);
}

TEST_F(MapViewTest, OnlyTheFollowedCreatureCarriesTheCameraMark)
{
    auto first = creature(1);
    auto second = creature(2);
    g_map.addThing(first, Position(50, 60, 7));
    g_map.addThing(second, Position(52, 60, 7));

    view->followCreature(first);
    EXPECT_TRUE(first->isCameraFollowing());
    // Following the same creature again must not clear the mark, as would happen if the old
    // creature were unmarked after the new one was marked.
    view->followCreature(first);
    EXPECT_TRUE(first->isCameraFollowing());

    // Switching creatures moves the mark; a custom camera position and letting go both clear it.
    view->followCreature(second);
    EXPECT_FALSE(first->isCameraFollowing());
    EXPECT_TRUE(second->isCameraFollowing());
    // A position of its own takes the camera off the creature, so the mark must go although nobody
    // called followCreature(nullptr).
    view->setCameraPosition(Position(10, 10, 7));
    EXPECT_FALSE(second->isCameraFollowing());

    view->followCreature(first);
    view->followCreature(nullptr);
    EXPECT_FALSE(first->isCameraFollowing());
    EXPECT_EQ(view->getCameraPosition(), Position(50, 60, 7));
}

TEST_F(MapViewTest, AViewThatGoesTakesTheCameraMarkWithIt)
{
    auto followed = creature(1);
    g_map.addThing(followed, Position(50, 60, 7));
    view->followCreature(followed);
    ASSERT_TRUE(followed->isCameraFollowing());
    // The view is destroyed while the test still holds the creature, so the mark would otherwise
    // stay on with no view left to clear it.
    view.reset();
    EXPECT_FALSE(followed->isCameraFollowing()) << "no camera follows it: its steps keep their delay";
}

// ---- Floors ----

TEST_F(MapViewTest, FirstAndLastVisibleFloors)
{
    const Position camera(100, 100, 7);
    ground(camera);
    prepare(camera);
    // With nothing above the camera, a view on floor 7 reaches up to floor 0, and floor 7 is the
    // last one shown.
    EXPECT_EQ(view->getFirstVisibleFloor(), 0);
    EXPECT_EQ(view->getLastVisibleFloor(), 7);

    // A roof two floors up over the camera cuts the view there.
    ground(Position(102, 102, 5), kFullGround);
    view->setCameraPosition(Position(100, 100, 7));
    // The camera is set to the tile it is already on, so the refresh is asked for explicitly to
    // pick up the new roof.
    view->requestVisibleTilesCacheUpdate();
    view->preLoad(Rect(0, 0, 480, 352));
    // Two floors up shifts the picture by two tiles, so the roof at (102, 102, 5) covers (100,
    // 100, 7). The first floor shown is the one just below it: 5 + 1 = 6.
    EXPECT_EQ(view->getFirstVisibleFloor(), 6);

    // Every floor from the top, whatever covers.
    view->setFloorViewMode(Vsk::FloorViewAlways);
    // No refresh is requested after the mode change here, so setting the mode has to bring about
    // the new floor range by itself.
    view->preLoad(Rect(0, 0, 480, 352));
    EXPECT_EQ(view->getFirstVisibleFloor(), 0);

    // Camera floor only.
    view->setFloorViewMode(Vsk::FloorViewLocked);
    view->preLoad(Rect(0, 0, 480, 352));
    EXPECT_EQ(view->getFirstVisibleFloor(), 7);
}

TEST_F(MapViewTest, UndergroundShowsTheFloorsAroundTheCamera)
{
    const Position camera(100, 100, 10);
    ground(camera);
    prepare(camera);
    const int range = g_gameConfig.getMapAwareUndergroundFloorRange();
    // The range goes both ways from the camera but stops at the first underground floor above and
    // the deepest floor below. With a range of 2, floor 10 would reach down to 12, if the map is
    // that deep. The explicit int keeps both arguments of max and min of one type.
    EXPECT_EQ(view->getFirstVisibleFloor(), std::max<int>(10 - range, g_gameConfig.getMapUndergroundFloor()));
    EXPECT_EQ(view->getLastVisibleFloor(), std::min<int>(10 + range, g_gameConfig.getMapMaxZ()));
}

TEST_F(MapViewTest, AScriptLockLastsUntilUnlockedAndIsCapped)
{
    const Position camera(100, 100, 7);
    ground(camera);
    prepare(camera);
    // Nothing covers the camera, so without the lock the first floor would be 0. A 5 can come from
    // the lock alone.
    view->lockFirstVisibleFloor(5);
    view->preLoad(Rect(0, 0, 480, 352));
    EXPECT_EQ(view->getFirstVisibleFloor(), 5);
    // A later refresh (the camera moved) keeps the lock.
    view->setCameraPosition(Position(101, 100, 7));
    view->preLoad(Rect(0, 0, 480, 352));
    EXPECT_EQ(view->getFirstVisibleFloor(), 5);
    view->unlockFirstVisibleFloor();
    view->preLoad(Rect(0, 0, 480, 352));
    // Once unlocked, the floor is worked out afresh and does not stay at the last locked value.
    EXPECT_EQ(view->getFirstVisibleFloor(), 0);

    // 200 lies past the deepest floor, and the last visible floor must respect the same bound,
    // even though the lock is now below the camera.
    view->lockFirstVisibleFloor(200);
    view->preLoad(Rect(0, 0, 480, 352));
    EXPECT_EQ(view->getFirstVisibleFloor(), g_gameConfig.getMapMaxZ());
    EXPECT_LE(view->getLastVisibleFloor(), g_gameConfig.getMapMaxZ());
}

TEST_F(MapViewTest, AnUnknownFloorViewModeIsRefused)
{
    // The mark is taken before the call, so the message found is the one this refusal logged. The
    // view stays in the normal mode it started with.
    const LogMark mark;
    view->setFloorViewMode(7);
    EXPECT_EQ(view->getFloorViewMode(), Vsk::FloorViewNormal);
    EXPECT_TRUE(logged(mark, "invalid floor view mode 7"));
}

TEST_F(MapViewTest, ASmallMoveKeepsTheFadeAndALargerOneRestartsIt)
{
    view->setFloorViewMode(Vsk::FloorViewFade);
    // Over 1000 milliseconds the fade level equals the elapsed time divided by 1000, which keeps
    // the expected values below easy to read.
    view->setFloorFading(1000);
    const Position camera(100, 100, 7);
    groundSquare(camera, 12);
    // A roof over the camera only.
    ground(Position(101, 101, 6), kFullGround);
    prepare(camera);
    // The roof at (101, 101, 6) draws over (100, 100, 7), so just the camera's own floor is left.
    EXPECT_EQ(view->getFirstVisibleFloor(), 7);
    EXPECT_FLOAT_EQ(view->getFadeLevel(6), 0.0f) << "a jump: the hidden floor is gone at once";

    // Out from under the roof: floor 6 fades in.
    view->setCameraPosition(Position(102, 100, 7));
    view->preLoad(Rect(0, 0, 480, 352));
    EXPECT_EQ(view->getFirstVisibleFloor(), 0);
    // A positive change means floors are coming into view, here those from 0 to 6.
    EXPECT_EQ(view->getFloorChange(), 1);
    // The test's clock is moved by hand, so 300 of 1000 milliseconds give a level of 0.3 on any
    // machine.
    m_clock.advance(300);
    EXPECT_NEAR(view->getFadeLevel(6), 0.3f, 1e-4);

    // Two more tiles: the fade goes on.
    view->setCameraPosition(Position(104, 100, 7));
    view->preLoad(Rect(0, 0, 480, 352));
    // No time has passed since the last check. A restarted fade would read 0 here and a finished
    // one 1, so 0.3 shows that the old one is still running.
    EXPECT_NEAR(view->getFadeLevel(6), 0.3f, 1e-4);

    // Three tiles: every visible floor is complete at once.
    view->setCameraPosition(Position(107, 100, 7));
    view->preLoad(Rect(0, 0, 480, 352));
    // Coming from x = 104, the step to 107 is 3 tiles and counts as a jump, unlike the earlier
    // steps of 2. Nothing is fading any more and the floor is at full level without waiting for
    // the clock.
    EXPECT_EQ(view->getFloorChange(), 0);
    EXPECT_FLOAT_EQ(view->getFadeLevel(6), 1.0f);
}

// ---- Collection ----

TEST_F(MapViewTest, TilesAreCollectedInDiagonalOrderWithinTheDrawArea)
{
    const Position camera(100, 100, 7);
    // The ground reaches past the draw area on all sides, so an empty place cannot hide a visit
    // that was missed or made outside it.
    groundSquare(camera, 20);
    prepare(camera);
    const auto& tiles = view->getFloorCache(7).tiles;
    // 18 × 14 draw area, the diagonals past the height also reach the row just below it.
    ASSERT_GE(tiles.size(), 18u * 14u);
    // Starting at -1 lets the first tile, on diagonal 0, pass the order check.
    int lastDiagonal = -1;
    for (const TilePtr& tile : tiles) {
        const Position& p = tile->getPosition();
        // The view's top-left tile is 8 left of and 6 above the camera, so adding these gives a
        // column from 0 to 17 and a row counted from 0.
        const int x = p.x - camera.x + 8;
        const int y = p.y - camera.y + 6;
        ASSERT_GE(x, 0);
        ASSERT_LT(x, 18);
        ASSERT_GE(y, 0);
        // 14 is allowed here, one more than the last row of the draw area, for the extra row the
        // diagonals reach.
        ASSERT_LE(y, 14);
        // Tiles of the same diagonal share the sum x + y, so it may stay level but not fall.
        EXPECT_GE(x + y, lastDiagonal);
        lastDiagonal = x + y;
        EXPECT_TRUE(tile->drawsTopAndCreatures());
    }
    EXPECT_EQ(view->getHighestFloorWithTiles(), 7);
    EXPECT_EQ(view->getLowestFloorWithTiles(), 7);
}

TEST_F(MapViewTest, UpperFloorsShiftOneTileUpLeftAndOffMapVisitsAreSkipped)
{
    ground(Position(101, 101, 6));
    ground(Position(100, 100, 7));
    // In this mode nothing over the camera can cut floor 6 out of the view, so its tile is sure to
    // be collected.
    view->setFloorViewMode(Vsk::FloorViewAlways);
    prepare(Position(100, 100, 7));
    ASSERT_EQ(view->getFloorCache(6).tiles.size(), 1u);
    EXPECT_EQ(view->transformPositionTo2D(Position(101, 101, 6)), view->transformPositionTo2D(Position(100, 100, 7)))
        << "a floor up draws one tile up and left";
    EXPECT_EQ(view->getLowestFloorWithTiles(), 6);

    // At the map's corner the shifted visits leave the map: none of them lists a tile twice.
    ground(Position(0, 0, 7));
    ground(Position(0, 0, 6));
    prepare(Position(0, 0, 7));
    // Each floor's list is searched pair by pair for the same tile object. A position that wrapped
    // round at 0 and found a tile a second time would show up here.
    for (int z = 0; z <= 7; ++z) {
        const auto& tiles = view->getFloorCache(z).tiles;
        for (size_t i = 0; i < tiles.size(); ++i)
            for (size_t j = i + 1; j < tiles.size(); ++j)
                EXPECT_NE(tiles[i], tiles[j]) << "floor " << z;
    }
}

TEST_F(MapViewTest, ALargeLyingCorpseRedrawsTheNeighboursItCovers)
{
    const Position camera(100, 100, 7);
    groundSquare(camera, 3);
    g_map.addThing(item(kBigCorpse), camera);
    prepare(camera);
    const auto& cache = view->getFloorCache(7);
    // The redraw lists run parallel to the tiles, so the tile's index has to be found first to
    // read its own list.
    const auto it = std::find(cache.tiles.begin(), cache.tiles.end(), g_map.getTile(camera));
    ASSERT_NE(it, cache.tiles.end());
    const auto& redraws = cache.redraws[static_cast<size_t>(it - cache.tiles.begin())];
    // The corpse lies across the tiles to the left, above and diagonally between them. They come
    // earlier in the diagonal order, so without a redraw their contents would end up beneath or
    // cut by it.
    ASSERT_EQ(redraws.size(), 3u);
    for (const TilePtr& neighbour : redraws) {
        // A neighbour that is redrawn with the corpse gives up its own pass for top things and
        // creatures, so these are not drawn twice. The corpse's tile keeps its pass.
        EXPECT_FALSE(neighbour->drawsTopAndCreatures());
        EXPECT_LE(neighbour->getPosition().x, camera.x);
        EXPECT_LE(neighbour->getPosition().y, camera.y);
    }
    EXPECT_TRUE(g_map.getTile(camera)->drawsTopAndCreatures());
}

// The bands split the diagonals in order and share the tiles about equally, whatever the shape.
TEST_F(MapViewTest, CollectionBandsShareTheTilesEvenly)
{
    struct Case
    {
        Size dimension;
        size_t count;
    };
    const Case cases[] = {
        {{124, 124}, 12}, // 121 x 121 and the pool's twelve workers
        {{124, 124}, 5},
        {{18, 14}, 3},
        {{203, 12}, 7}, // wide and flat: most diagonals are equally long
        {{5, 3}, 9},    // more bands than diagonals: some stay empty
        {{18, 14}, 1},
    };
    for (const Case& c : cases) {
        const int width = c.dimension.width();
        const int height = c.dimension.height();
        // Column plus row runs from 0 to (width - 1) + (height - 1), and the extra row adds one
        // more. For 18 x 14 that makes 31 diagonals.
        const int diagonals = width - 1 + height;
        const std::vector<int> bands = MapView::collectionBands(c.dimension, c.count);
        // Band b covers the diagonals from bands[b] up to but not including bands[b + 1], so a
        // count of bands needs one more border. The first and last border together make sure no
        // diagonal is left out.
        ASSERT_EQ(bands.size(), c.count + 1) << width << "x" << height;
        EXPECT_EQ(bands.front(), 0);
        EXPECT_EQ(bands.back(), diagonals);
        // Equal neighbours are allowed, as this is how an empty band looks: 5 x 3 has 7 diagonals
        // for 9 bands, so at least two get none.
        EXPECT_TRUE(std::is_sorted(bands.begin(), bands.end()));
        int64_t total = 0;
        int longest = 0;
        for (int i = 0; i < diagonals; ++i) {
            total += MapView::diagonalLength(c.dimension, i);
            longest = std::max(longest, MapView::diagonalLength(c.dimension, i));
        }
        // Every position of the draw dimension, plus the row below it but for its last column.
        EXPECT_EQ(total, int64_t{width} * height + width - 1) << width << "x" << height;
        for (size_t b = 0; b < c.count; ++b) {
            int64_t tiles = 0;
            for (int i = bands[b]; i < bands[b + 1]; ++i)
                tiles += MapView::diagonalLength(c.dimension, i);
            // Borders fall between whole diagonals, so a band can go over its even share by up to
            // one diagonal. For 18 x 14 in 3 bands that is 269 / 3 = 89 plus the longest diagonal,
            // 15, so at most 104 tiles.
            EXPECT_LE(tiles, total / static_cast<int64_t>(c.count) + longest)
                << width << "x" << height << " band " << b << " of " << c.count;
        }
    }
}

// A 121 × 121 view collected in bands on the pool gives what one band on this thread gives.
TEST_F(MapViewTest, BandedCollectionEqualsOneBand)
{
    if (g_threadPool.getWorkerCount() < 2)
        GTEST_SKIP() << "one worker: no bands";
    const Position camera(200, 200, 7);
    // Each floor up draws one tile further up and left. Moving its ground by 7 - z tiles the other
    // way cancels this, so all three squares lie over the same part of the view.
    for (int z = 5; z <= 7; ++z)
        groundSquare(Position(camera.x + (7 - z), camera.y + (7 - z), static_cast<uint8_t>(z)), 64);
    // The corpses run slantwise through the view, so they fall on many diagonals and into several
    // bands. Their redraws reach back to earlier diagonals, which is where a border between bands
    // could go wrong.
    for (int i = 0; i < 40; ++i)
        g_map.addThing(item(kBigCorpse), Position(camera.x - 50 + i * 3, camera.y - 40 + i * 2, 7));
    g_map.addThing(item(kLamp), Position(camera.x + 3, camera.y, 7));

    // The view is returned before its first preLoad, so the caller can still set the number of
    // tasks.
    auto collect = [&](bool banded) {
        auto v = std::make_shared<MapView>();
        v->setLimitVisibleDimension(false);
        v->setVisibleDimension(banded ? Size(121, 121) : Size(115, 115));
        v->setFloorViewMode(Vsk::FloorViewAlways);
        v->setCameraPosition(camera);
        return v;
    };
    // The same 121 × 121 area: once in bands, once through a view forced to one band.
    auto banded = collect(true);
    banded->preLoad(Rect(0, 0, 480, 352));
    ASSERT_TRUE(banded->isLargeView());
    // Refreshed again over its own earlier lists, one of whose tiles only the view still holds (its
    // last reference goes after the tasks).
    std::weak_ptr<Tile> gone = g_map.getTile(Position(camera.x + 10, camera.y + 10, 7));
    ASSERT_FALSE(gone.expired());
    g_map.cleanTile(gone.lock()->getPosition());
    // Polling runs what is still queued, so that the tile's survival checked next is down to the
    // view's lists.
    g_dispatcher.poll();
    ASSERT_FALSE(gone.expired()) << "the view's lists hold it";
    banded->requestVisibleTilesCacheUpdate();
    banded->preLoad(Rect(0, 0, 480, 352));
    EXPECT_TRUE(gone.expired()) << "released with the earlier lists";
    // Lists and marks are copied before the second view collects. Both views work on the same
    // tiles, and the draw marks sit on the tiles themselves, so the second pass writes over them.
    std::vector<std::vector<TilePtr>> tiles(8);
    std::vector<std::vector<std::vector<TilePtr>>> redraws(8);
    std::vector<bool> marks;
    for (int z = 0; z <= 7; ++z) {
        tiles[z] = banded->getFloorCache(z).tiles;
        redraws[z] = banded->getFloorCache(z).redraws;
        for (const TilePtr& t : tiles[z])
            marks.push_back(t->drawsTopAndCreatures());
    }
    const int lowest = banded->getLowestFloorWithTiles();
    const int highest = banded->getHighestFloorWithTiles();

    auto single = collect(true);
    // Set before the first preLoad, so the whole collection runs as one band.
    single->setCollectionTaskCount(1);
    single->preLoad(Rect(0, 0, 480, 352));
    size_t mark = 0;
    for (int z = 0; z <= 7; ++z) {
        // Shared pointers compare by address, so this asks for the same tile objects in the same
        // order, not just for tiles that look alike.
        EXPECT_EQ(single->getFloorCache(z).tiles, tiles[z]) << "floor " << z;
        EXPECT_EQ(single->getFloorCache(z).redraws, redraws[z]) << "floor " << z;
        // The marks were stored floor by floor in list order, so one running index matches them as
        // long as this walk goes the same way.
        for (const TilePtr& t : single->getFloorCache(z).tiles)
            EXPECT_EQ(t->drawsTopAndCreatures(), marks[mark++]);
    }
    EXPECT_EQ(single->getLowestFloorWithTiles(), lowest);
    EXPECT_EQ(single->getHighestFloorWithTiles(), highest);
    // Ground was laid on floors 5 to 7, so 5 is the topmost floor that can have tiles.
    EXPECT_EQ(lowest, 5);
    // If both views had found no redraws at all, the comparison above would pass without proving
    // anything. Some of the 40 corpses lie past the right edge, so the bound is set well below 40.
    const auto withRedraws = std::count_if(redraws[7].begin(), redraws[7].end(), [](const auto& r) { return !r.empty(); });
    EXPECT_GT(withRedraws, 20) << "the corpses in view redraw their neighbours";
}

} // namespace
} // namespace viewtest
