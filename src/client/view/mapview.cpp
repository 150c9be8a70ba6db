// The map view's geometry, camera, floors and the per-frame collection of the visible tiles.
#include "client/view/mapview.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <iterator>
#include <limits>

#include "app/gameconfig.h"
#include "client/things/thingtype.h"
#include "client/view/lightview.h"
#include "client/world/map.h"
#include "core/clock.h"
#include "core/logger.h"
#include "core/threadpool.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/framebuffer.h"
#include "graphics/graphics.h"
#include "platform/platformwindow.h"

namespace {

// Decides which part of the world a map view shows and gathers the tiles to draw. updateGeometry
// derives tile size, frame buffer size and view ranges from the visible dimension, while the
// camera and floor methods choose the spot and the floors. Changes mostly just set
// m_refreshVisibleTiles or m_refreshRect; preLoad then acts on these flags, recomputing the source
// rectangle and calling updateVisibleTiles. That method fills one cache per floor, either directly
// or through pool tasks that each take a band of diagonals and whose results are merged in band
// order.
constexpr int kMaxCoordinate = 0xFFFF;

uint8_t saturateByte(int64_t value)
{
    // Saturates where a plain cast would wrap: 300 becomes 255 instead of 44, and -4 becomes 0.
    return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
}

bool coordinateOnMap(int64_t value)
{
    return value >= 0 && value <= kMaxCoordinate;
}

bool holdsSomething(const Tile& tile)
{
    // A tile without things of its own still has to be visited while a creature walks across it or
    // an effect plays on it.
    return !tile.isEmpty() || !tile.getWalkingCreatures().empty() || !tile.getEffects().empty() ||
           tile.hasAttachedEffects();
}

} // namespace

MapView::MapView()
    : m_lightView(std::make_shared<LightView>(g_drawPool.get(DrawPoolType::LIGHT)))
{
    const size_t floors = static_cast<size_t>(g_gameConfig.getMapMaxZ()) + 1;
    m_floors.resize(floors);
    // At least one, because the count sizes the worker caches and decides whether a refresh is
    // split at all.
    m_workerCount = std::max<size_t>(1, g_threadPool.getWorkerCount());
    // Needs both the floor count and the worker count, so it follows the two lines that set them.
    resizeWorkerCaches();
    m_shaderState.fadeStart = g_clock.millis();
    setVisibleDimension(Size(15, 11));
}

MapView::~MapView()
{
    // A followed creature keeps the mark only while a view follows it: with the mark left on, its
    // walk would keep steering a camera that is gone and step without its delay.
    if (m_followingCreature)
        m_followingCreature->setCameraFollowing(false);
}

void MapView::resizeWorkerCaches()
{
    // Each worker gets its own set of floors, so that tasks can append tiles without a lock.
    m_workerFloors.assign(m_workerCount, std::vector<FloorViewCache>(m_floors.size()));
}

// ---- Geometry ----

void MapView::setVisibleDimension(const Size& dimension)
{
    if (dimension == m_visibleDimension)
        return;
    // An odd side leaves equally many tiles on both sides of the camera: 15 is 7 + 1 + 7.
    // Comparing with 1 also turns away negative odd numbers, whose remainder is -1.
    if (dimension.width() % 2 != 1 || dimension.height() % 2 != 1) {
        g_logger.traceError("visible dimension must be odd");
        return;
    }
    if (dimension.width() < 3 || dimension.height() < 3) {
        g_logger.traceError("reach max zoom in");
        return;
    }
    bool outside = m_drawViewportEdge;
    const AwareRange& aware = g_map.getAwareRange();
    // With an aware range of 8 to the left, a width of 15 fits and 17 does not. A limited view
    // then ignores the request without a message.
    if (dimension.width() > 2 * aware.left || dimension.height() > 2 * aware.top) {
        if (m_limitVisibleDimension)
            return;
        outside = true;
    }
    m_drawOutsideViewRange = outside;
    updateGeometry(dimension);
}

void MapView::updateGeometry(const Size& dimension)
{
    float scale = m_antiAliasingMode == Vsk::AntialiasingSmoothRetro ? 2.0f : 1.0f;
    int larger = std::max(dimension.width(), dimension.height());
    const bool largeView = larger > kLargeViewTiles;
    // Each halving of the longer side halves the scale too, so the frame buffer grows far more
    // slowly than the number of tiles shown.
    while (larger > kMaxUnscaledTiles) {
        larger /= 2;
        scale *= 0.5f;
    }
    const auto tileSize = static_cast<uint16_t>(std::trunc(g_gameConfig.getSpriteSize() * scale));
    // A tile of no pixels cannot be drawn or divided by: as far out as the view can zoom.
    if (tileSize == 0) {
        g_logger.traceError("reached max zoom out");
        return;
    }
    // Three tiles more than are visible: 15 x 11 becomes 18 x 14. getFramebufferSourceRect leaves
    // one of them on the left and top and two on the right and bottom, which gives the walk offset
    // room to slide.
    const Size draw(dimension.width() + 3, dimension.height() + 3);
    const auto fbWidth = static_cast<int64_t>(std::trunc(static_cast<float>(draw.width()) * tileSize));
    const auto fbHeight = static_cast<int64_t>(std::trunc(static_cast<float>(draw.height()) * tileSize));
    // -1 (not known yet) sets no limit.
    const int maxTexture = g_graphics.getMaxTextureSize();
    if ((maxTexture > 0 && (fbWidth > maxTexture || fbHeight > maxTexture)) ||
        fbWidth > std::numeric_limits<int>::max() || fbHeight > std::numeric_limits<int>::max()) {
        g_logger.traceError("reached max zoom out");
        return;
    }

    // Members change only from here on. Every refusal above returns while the previous geometry is
    // still complete and consistent.
    m_largeView = largeView;
    m_smallView = !largeView;
    m_scaleFactor = scale;
    m_tileSize = tileSize;
    m_drawDimension = draw;
    m_visibleDimension = dimension;
    // The column and row of the camera tile in the drawn area. For 18 x 14 this is 9 - 1 = 8 and 7
    // - 1 = 6, the middle of the visible 15 x 11 after its one-tile margin.
    m_virtualCenterOffset = Point(-1 - static_cast<int>(std::trunc(-0.5 * draw.width())),
                                  -1 - static_cast<int>(std::trunc(-0.5 * draw.height())));
    m_frameBufferRect = Rect(0, 0, static_cast<int>(fbWidth), static_cast<int>(fbHeight));

    // Skipped while lights are off; setDrawLights makes up for it when they are turned on.
    if (m_drawLights)
        m_lightView->resize(lightMapSize(), m_tileSize);

    const AwareRange& aware = g_map.getAwareRange();
    // Half of the drawn area, but never more than the aware range: a drawn width of 18 gives 8, or
    // less when the range to the left is smaller.
    const int x = std::min(draw.width() / 2 - 1, aware.left);
    const int y = std::min(draw.height() / 2 - 1, aware.top);
    const uint8_t bx = saturateByte(x);
    const uint8_t by = saturateByte(y);
    // The second pair is one tile larger than the first: 8 and 6 are followed by 9 and 7.
    m_clippedViewRange = {bx, by, saturateByte(int64_t{bx} + 1), saturateByte(int64_t{by} + 1)};

    const uint8_t x1 = saturateByte(int64_t{bx} + 1);
    const uint8_t x2 = saturateByte(int64_t{bx} + 2);
    const uint8_t y1 = saturateByte(int64_t{by} + 1);
    for (size_t dir = 0; dir < m_viewPortDirection.size(); ++dir) {
        // One range per walking direction, larger along the axis of the step. From 8 and 6, north
        // gives 9 across and 7 down, east 10 and 6, a diagonal 10 and 7, and the default entry
        // stays at 8 and 6.
        AwareRange range{x1, by, x1, by};
        switch (dir) {
            case Vsk::North:
            case Vsk::South:
                range.top = range.bottom = y1;
                break;
            case Vsk::East:
            case Vsk::West:
                range.left = range.right = x2;
                break;
            case Vsk::NorthEast:
            case Vsk::SouthEast:
            case Vsk::SouthWest:
            case Vsk::NorthWest:
                range = {x2, y1, x2, y1};
                break;
            default:
                range = {bx, by, bx, by};
                break;
        }
        m_viewPortDirection[dir] = range;
    }
    // The range of a view that is not moving. movePixels replaces it with the range of the
    // creature's step.
    m_viewRange = m_viewPortDirection[Vsk::InvalidDirection];
    m_refreshVisibleTiles = true;
    m_refreshRect = true;
}

Size MapView::lightMapSize() const
{
    const AwareRange& aware = g_map.getAwareRange();
    Size size(2 * aware.left + 1, 2 * aware.top + 1);
    // One longer side is enough to take the whole drawn size. With aware ranges of 8 and 6 the
    // area is 17 x 13, and a drawn 18 x 14 replaces it.
    if (m_drawDimension.width() > size.width() || m_drawDimension.height() > size.height())
        size = m_drawDimension;
    return size;
}

namespace {

// What the map pool's frame buffer was last asked to be (logic thread): the frame buffer itself
// belongs to the main thread and is not read here.
struct RequestedFrameBuffer
{
    Size size{-1, -1};
    bool smooth = false;
    bool requested = false;
};
// Kept outside the views because it describes the one map pool they share, not any single view.
RequestedFrameBuffer g_requestedMapFrameBuffer;

} // namespace

void MapView::applyPoolSettings()
{
    const int spriteSize = g_gameConfig.getSpriteSize();
    if (DrawPool* map = g_drawPool.get(DrawPoolType::MAP)) {
        map->setScaleFactor(m_scaleFactor);
        map->setGrouping(m_largeView);
        const Size size = m_frameBufferRect.size();
        const bool smooth = m_antiAliasingMode != Vsk::AntialiasingDisabled;
        RequestedFrameBuffer& last = g_requestedMapFrameBuffer;
        // Without this comparison every call would queue another task for the main thread, even
        // with nothing to change.
        if (!last.requested || last.size != size || last.smooth != smooth) {
            last = {size, smooth, true};
            // The size and smoothing are captured by value, since the task may run after this
            // method has returned.
            stdext::runOnGlThread([map, size, smooth] {
                // Smoothing drops the texture: set it first, the resize then makes the new one.
                if (const FrameBufferPtr& fb = map->getPoolFrameBuffer(); fb && fb->isSmooth() != smooth)
                    fb->setSmooth(smooth);
                map->resize(size);
                // Looked at again because the resize may leave a buffer whose smoothing still
                // differs; it is then set and sized once more.
                if (const FrameBufferPtr& fb = map->getPoolFrameBuffer(); fb && fb->isSmooth() != smooth) {
                    fb->setSmooth(smooth);
                    map->resize(size);
                }
            });
        }
    }
    // The light pool works in tile pixels: 16-pixel tiles with 32-pixel sprites give a factor of
    // 0.5.
    if (DrawPool* light = g_drawPool.get(DrawPoolType::LIGHT))
        light->setScaleFactor(spriteSize > 0 ? static_cast<float>(m_tileSize) / static_cast<float>(spriteSize) : 1.0f);
}

void MapView::forgetPoolSettings()
{
    // With nothing remembered, the next applyPoolSettings asks for the frame buffer again even at
    // an unchanged size.
    g_requestedMapFrameBuffer = {};
}

void MapView::setAntiAliasingMode(Vsk::AntialiasingMode mode)
{
    // A value beyond the last mode falls back to plain smoothing. The geometry follows because the
    // smooth retro mode doubles the scale.
    m_antiAliasingMode = mode <= Vsk::AntialiasingSmoothRetro ? mode : Vsk::AntialiasingEnabled;
    updateGeometry(m_visibleDimension);
}

void MapView::setDrawViewportEdge(bool on)
{
    m_drawViewportEdge = on;
    // An impossible size, so that the next setVisibleDimension does not return early as unchanged
    // and works out the outside-range flag anew, even for the same dimension.
    m_visibleDimension = Size(0, 0);
}

Rect MapView::getFramebufferSourceRect(const Size& destination) const
{
    const int tile = m_tileSize;
    // The margin before the visible tiles: (18 - 15 - 1) / 2 is one tile, and the same holds for
    // 14 and 11.
    Point base(static_cast<int>(std::trunc((m_drawDimension.width() - m_visibleDimension.width() - 1) * 0.5)) * tile,
               static_cast<int>(std::trunc((m_drawDimension.height() - m_visibleDimension.height() - 1) * 0.5)) * tile);
    if (isFollowingCreature()) {
        const Point walk = m_followingCreature->getWalkOffset();
        // Walk offsets count sprite pixels and the source rectangle counts frame buffer pixels,
        // hence the scale factor.
        base += Point(static_cast<int>(walk.x * m_scaleFactor), static_cast<int>(walk.y * m_scaleFactor));
    } else if (m_moveOffset.x != 0 || m_moveOffset.y != 0) {
        base += Point(static_cast<int>(m_moveOffset.x * m_scaleFactor), static_cast<int>(m_moveOffset.y * m_scaleFactor));
    }
    const int fullWidth = m_visibleDimension.width() * tile;
    const int fullHeight = m_visibleDimension.height() * tile;
    int64_t w = fullWidth;
    int64_t h = fullHeight;
    if (destination.width() > 0 && destination.height() > 0) {
        // Crops the longer side to the destination's shape. From 480 x 352, a square destination
        // gives a width of 352. One twice as wide as high would need 704, more than there is, so
        // the height becomes 240 instead.
        const int64_t fitted = h * destination.width() / destination.height();
        if (fitted <= w)
            w = fitted;
        else
            h = w * destination.height() / destination.width();
    }
    // Splits the cropped part evenly: 480 cut to 352 starts 64 pixels further in, which keeps the
    // camera in the middle.
    const int x1 = base.x + static_cast<int>((fullWidth - w) / 2);
    const int y1 = base.y + static_cast<int>((fullHeight - h) / 2);
    return Rect(Point(x1, y1), Point(x1 + static_cast<int>(w) - 1, y1 + static_cast<int>(h) - 1));
}

float MapView::displayDensity()
{
    const float density = g_window.getDisplayDensity();
    // Callers divide by the density, so an unusable value counts as 1.
    return density > 0.0f ? density : 1.0f;
}

// ---- Camera ----

Position MapView::getCameraPosition() const
{
    if (isFollowingCreature())
        return m_followingCreature->getPosition();
    return m_customCameraPosition;
}

void MapView::followCreature(const CreaturePtr& creature)
{
    // Nothing to do for no creature when none is followed, or for the same creature while
    // following is still on.
    if (creature == m_followingCreature && (!creature || m_follow))
        return;
    if (creature) {
        // The mark makes the creature's walk steer the camera (no walk delay, refresh requests), so
        // exactly the followed creature may carry it.
        if (m_followingCreature)
            m_followingCreature->setCameraFollowing(false);
        m_followingCreature = creature;
        creature->setCameraFollowing(true);
        // With the old camera position forgotten, the next refresh takes its path for a moved
        // camera.
        m_lastCameraPosition = Position();
        m_follow = true;
        m_refreshVisibleTiles = true;
        return;
    }
    // Copied here, since setCameraPosition drops the followed creature. The camera thus stays
    // where the creature stood.
    const Position previous = m_followingCreature ? m_followingCreature->getPosition() : g_map.getCentralPosition();
    setCameraPosition(previous);
}

void MapView::setCameraPosition(const Position& position)
{
    // The mark has to come off while the pointer is still held; after the reset below the creature
    // could no longer be reached.
    if (m_followingCreature)
        m_followingCreature->setCameraFollowing(false);
    m_follow = false;
    m_customCameraPosition = position;
    m_followingCreature.reset();
    m_refreshVisibleTiles = true;
}

void MapView::stopFollowingCreature()
{
    if (m_followingCreature)
        followCreature(nullptr);
}

void MapView::movePixels(int64_t dx, int64_t dy)
{
    // At least 1, because it is used as a divisor below.
    const int64_t sprite = std::max<int64_t>(1, g_gameConfig.getSpriteSize());
    // A script may pass any number, which reaches here saturated at 64 bits: the sum saturates too,
    // and the camera stops at the map's edge all the same.
    const auto saturatingSum = [](int64_t offset, int64_t delta) {
        int64_t sum = 0;
        // A sum can overflow only when both terms have the same sign, so the sign of the delta
        // tells which limit was passed.
        if (__builtin_add_overflow(offset, delta, &sum))
            return delta > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
        return sum;
    };
    int64_t ox = saturatingSum(m_moveOffset.x, dx);
    int64_t oy = saturatingSum(m_moveOffset.y, dy);
    bool wholeTile = false;
    auto shift = [&](int64_t& offset, int32_t& coordinate) {
        if (offset >= sprite || offset <= -sprite) {
            // Tiles beyond the map's extent lead to its edge; bounded first, so the sum cannot overflow.
            const int64_t tiles = std::clamp<int64_t>(offset / sprite, -int64_t{kMaxCoordinate} - 1, int64_t{kMaxCoordinate} + 1);
            coordinate = static_cast<int32_t>(std::clamp<int64_t>(coordinate + tiles, 0, kMaxCoordinate));
            // Keeps the part that does not fill a tile, with its sign: at 32 pixels per tile, an
            // offset of 70 moves the camera two tiles and leaves 6, and -70 moves it back two and
            // leaves -6.
            offset %= sprite;
            wholeTile = true;
        }
    };
    if (!isFollowingCreature()) {
        shift(ox, m_customCameraPosition.x);
        shift(oy, m_customCameraPosition.y);
    } else {
        // The camera tile belongs to the followed creature, so whole tiles are dropped here and
        // only the remainder shifts the picture.
        ox %= sprite;
        oy %= sprite;
    }
    m_moveOffset = Point(static_cast<int>(ox), static_cast<int>(oy));
    if (wholeTile)
        m_refreshVisibleTiles = true;
    m_refreshRect = true;
    if (isFollowingCreature()) {
        // The step from its start to its end tile gives the direction; a creature at rest gets the
        // entry of no direction.
        const uint8_t dir = m_followingCreature->isWalking()
                                ? getDirectionFromPos(m_followingCreature->getLastStepFromPosition(),
                                                      m_followingCreature->getLastStepToPosition())
                                : Vsk::InvalidDirection;
        m_viewRange = m_viewPortDirection[std::min<size_t>(dir, 8)];
    }
}

// ---- Floors ----

void MapView::lockFirstVisibleFloor(int floor)
{
    // Saturated to a byte, so a negative floor locks the topmost one, floor 0.
    m_lockedFirstVisibleFloor = saturateByte(floor);
    m_refreshVisibleTiles = true;
}

void MapView::unlockFirstVisibleFloor()
{
    m_lockedFirstVisibleFloor = kNoLockedFloor;
    m_refreshVisibleTiles = true;
}

void MapView::setFloorViewMode(int mode)
{
    // Checked before the cast, so that the stored mode is always one of the range the floor code
    // compares against.
    if (mode < Vsk::FloorViewNormal || mode > Vsk::FloorViewAlwaysTransparent) {
        g_logger.traceError(fmt::format("invalid floor view mode {}", mode));
        return;
    }
    m_lastCameraPosition = Position();
    m_floorViewMode = static_cast<Vsk::FloorViewMode>(mode);
    m_refreshVisibleTiles = true;
}

uint8_t MapView::findFirstVisibleFloor(bool check) const
{
    const int maxZ = g_gameConfig.getMapMaxZ();
    // A script's lock stands until it is lifted; the locked mode uses the camera floor otherwise.
    int locked = m_lockedFirstVisibleFloor;
    if (locked == kNoLockedFloor && m_floorViewMode == Vsk::FloorViewLocked && m_cameraPosition.z <= maxZ)
        locked = m_cameraPosition.z;
    if (locked != kNoLockedFloor)
        return static_cast<uint8_t>(std::min(locked, maxZ));

    const Position& camera = m_cameraPosition;
    const int seaFloor = g_gameConfig.getMapSeaFloor();
    // Without a valid camera there are no tiles to examine, so the sea floor, or the last floor if
    // that is smaller, is the answer.
    if (!Map::isOnMap(camera))
        return static_cast<uint8_t>(std::min(seaFloor, maxZ));
    int first = 0;
    // Above ground the search starts at floor 0. Below, with a range of 2 and an underground floor
    // of 8, a camera on 12 starts at 10 and one on 9 starts at 8.
    if (camera.z > seaFloor)
        first = std::max<int>(camera.z - g_gameConfig.getMapAwareUndergroundFloorRange(),
                              g_gameConfig.getMapUndergroundFloor());

    if (check) {
        // Examines the camera tile and its four straight neighbours. The search ends early once
        // the first floor has reached the camera's own, since no floor above is left to hide.
        for (int ix = -1; ix <= 1 && first < camera.z; ++ix) {
            for (int iy = -1; iy <= 1 && first < camera.z; ++iy) {
                const Position pos(camera.x + ix, camera.y + iy, camera.z);
                // Diagonal neighbours never open the view upward.
                if (ix != 0 && iy != 0)
                    continue;
                const TilePtr& here = g_map.getTile(pos);
                const bool lookPossible = here && here->isLookPossible();
                // A neighbour counts only if one can look through it; the camera's own tile is
                // examined in any case.
                if ((ix != 0 || iy != 0) && !lookPossible)
                    continue;
                // Stops at the floor found so far. The result can therefore only move down towards
                // the camera, and the strictest of the examined tiles decides.
                for (int z = pos.z - 1; z >= 0 && z >= first; --z) {
                    const int offset = pos.z - z;
                    const Position upper(pos.x, pos.y, static_cast<uint8_t>(z));
                    // The tile drawn over this spot: each floor up is shifted one tile up and left
                    // on screen. Two floors above, the tile at x + 2, y + 2 appears exactly here.
                    const Position covered(pos.x + offset, pos.y + offset, static_cast<uint8_t>(z));
                    // The offset grows with every floor, so once it has left the map the floors
                    // further up are outside as well.
                    if (!coordinateOnMap(covered.x) || !coordinateOnMap(covered.y))
                        break;
                    const TilePtr& up = g_map.getTile(upper);
                    if (up && up->blocksUpperView(!lookPossible)) {
                        // The blocking floor itself is hidden: a roof on floor 5 makes 6 the first
                        // visible one.
                        first = z + 1;
                        break;
                    }
                    const TilePtr& cover = g_map.getTile(covered);
                    if (cover && cover->blocksUpperView(lookPossible)) {
                        first = z + 1;
                        break;
                    }
                }
            }
        }
    }
    return static_cast<uint8_t>(std::min(first, maxZ));
}

float MapView::getFadeLevel(int z) const
{
    if (m_floorViewMode != Vsk::FloorViewFade || m_floorFading == 0)
        return 1.0f;
    if (z < 0 || static_cast<size_t>(z) >= m_floors.size())
        return 1.0f;
    // Of a fade of 500 ms, 125 ms give 0.25. A floor above the first visible one is on its way out
    // and shows 0.75 at that moment.
    const double f = std::clamp(static_cast<double>(g_clock.millis() - m_floors[static_cast<size_t>(z)].fadeStart) /
                                    m_floorFading,
                                0.0, 1.0);
    return static_cast<float>(z < m_firstVisibleFloor ? 1.0 - f : f);
}

void MapView::restartFade(int z, int64_t now)
{
    if (z < 0 || static_cast<size_t>(z) >= m_floors.size())
        return;
    FloorViewCache& floor = m_floors[static_cast<size_t>(z)];
    // Turns a running fade around without a jump. Begun 200 ms ago out of 500, a floor fading in
    // stands at 0.4; 300 ms remain, so the new start is 300 ms ago and fading out also begins at 1
    // - 0.6 = 0.4.
    floor.fadeStart = now - std::max<int64_t>(0, floor.fadeStart + m_floorFading - now);
    floor.fadeDone = false;
}

// ---- Per frame ----

void MapView::preLoad(const Rect& rect)
{
    const Position camera = getCameraPosition();
    if (camera != m_cameraPosition) {
        m_cameraPosition = camera;
        m_refreshVisibleTiles = true;
        m_refreshRect = true;
    }
    // The camera takes the followed creature's new tile as its step starts, and its walk offset then
    // slides the map under it pixel by pixel: the source rectangle follows every change of that
    // offset, or the view would stay where the step began and the creature end up a tile off.
    const Point walkOffset = isFollowingCreature() ? m_followingCreature->getWalkOffset() : Point();
    if (walkOffset != m_srcWalkOffset)
        m_refreshRect = true;
    if (rect != m_rect || m_refreshRect) {
        m_refreshRect = false;
        m_rect = rect;
        // Remembers the offset this rectangle was computed with, so that the comparison above
        // fires only when the creature has moved on.
        m_srcWalkOffset = walkOffset;
        m_srcRect = getFramebufferSourceRect(rect.size());
        m_posInfo.rect = m_rect;
        m_posInfo.srcOffset = m_srcRect.topLeft();
        // Widget pixels per source pixel: 960 over 480 is 2.0. An empty source counts as
        // unstretched and avoids a division by zero.
        m_posInfo.horizontalStretchFactor =
            m_srcRect.width() > 0 ? static_cast<float>(m_rect.width()) / m_srcRect.width() : 1.0f;
        m_posInfo.verticalStretchFactor =
            m_srcRect.height() > 0 ? static_cast<float>(m_rect.height()) / m_srcRect.height() : 1.0f;
        m_posInfo.scaleFactor = m_scaleFactor;
        m_posInfo.camera = m_cameraPosition;
        m_posInfo.awareRange = m_viewRange;

        const float density = MapView::displayDensity();
        Point mouse = g_window.getMousePosition();
        if (density != 1.0f)
            mouse = Point(static_cast<int>(mouse.x - mouse.x * (1.0f - 1.0f / density)),
                          static_cast<int>(mouse.y - mouse.y * (1.0f - 1.0f / density)));
        const Position pos = getPositionFromPoint(mouse);
        // The cursor is updated only when the pointer comes to lie over another map position.
        if (pos != m_mousePosition) {
            m_mousePosition = pos;
            updateCursor(m_mousePosition);
        }
    }
    m_posInfo.camera = m_cameraPosition;
    m_posInfo.awareRange = m_viewRange;

    // The pointer left the map: its highlight goes before the map is drawn, not while it is.
    const float density = MapView::displayDensity();
    const Point pointer = g_window.getMousePosition();
    if (m_highlightedTile &&
        !m_rect.contains(Point(static_cast<int>(pointer.x * density), static_cast<int>(pointer.y * density)))) {
        m_mousePosition = Position();
        clearHighlightedTile();
    }

    // With the camera off the map the flag stays set, so the refresh is made up as soon as the
    // position is valid.
    if (m_refreshVisibleTiles && Map::isOnMap(m_cameraPosition))
        updateVisibleTiles();

    // Once the fade is over, one more refresh is needed, since covered tiles can be left out again
    // only at full opacity. The finished flag keeps this from repeating every frame.
    if (m_floorViewMode == Vsk::FloorViewFade && m_floorFading != 0 && getFadeLevel(m_firstVisibleFloor) == 1.0f &&
        !m_fadeFinished) {
        m_refreshVisibleTiles = true;
        m_fadeFinished = true;
    }
}

void MapView::updateVisibleTiles()
{
    const bool banded = m_largeView && m_workerCount > 1;
    // The previous lists. A banded refresh lets them go while its tasks run instead of before: over
    // a large view, dropping a hundred thousand references one by one is a good part of the refresh.
    std::vector<FloorViewCache> previous(banded ? m_floors.size() : 0);
    for (size_t z = 0; z < m_floors.size(); ++z) {
        if (banded) {
            // Leaves empty lists in m_floors while the old references live on in the local vector
            // until this method ends.
            std::swap(previous[z].tiles, m_floors[z].tiles);
            std::swap(previous[z].shades, m_floors[z].shades);
            std::swap(previous[z].redraws, m_floors[z].redraws);
        }
        m_floors[z].clear();
    }

    const int maxZ = g_gameConfig.getMapMaxZ();
    const uint8_t previousFirst = m_firstVisibleFloor;
    const Position& camera = m_cameraPosition;

    if (camera != m_lastCameraPosition) {
        // Going up or down may cross the sea floor, where the ambient light changes.
        if (camera.z != m_lastCameraPosition.z)
            updateLight();
        m_firstVisibleFloor = findFirstVisibleFloor(m_floorViewMode != Vsk::FloorViewAlways);
        const int seaFloor = g_gameConfig.getMapSeaFloor();
        int last = seaFloor;
        if (camera.z > seaFloor)
            last = camera.z + g_gameConfig.getMapAwareUndergroundFloorRange();
        int locked = m_lockedFirstVisibleFloor != kNoLockedFloor ? m_lockedFirstVisibleFloor
                     : m_floorViewMode == Vsk::FloorViewLocked ? camera.z
                                                               : -1;
        if (locked >= 0)
            last = std::max(locked, last);
        last = std::min(maxZ, last);
        // Never before the first visible floor, so the range holds at least one floor even after
        // the cut at the last one.
        m_lastVisibleFloor = static_cast<uint8_t>(std::max<int>(last, m_firstVisibleFloor));
    } else {
        // A lock, an unlock or a mode change without a camera move still moves the first floor.
        m_firstVisibleFloor = findFirstVisibleFloor(m_floorViewMode != Vsk::FloorViewAlways);
        m_lastVisibleFloor = std::max(m_lastVisibleFloor, m_firstVisibleFloor);
    }

    uint8_t fadeFirst = m_firstVisibleFloor;
    // Without the check for roofs, this yields the floors that are hidden but still have to be
    // collected, to be drawn fading or transparent.
    if (m_floorViewMode == Vsk::FloorViewAlwaysTransparent || (m_floorViewMode == Vsk::FloorViewFade && m_floorFading != 0))
        fadeFirst = findFirstVisibleFloor(false);

    const int64_t now = g_clock.millis();
    const bool sameFloorNearby = Map::isOnMap(m_lastCameraPosition) && camera.z == m_lastCameraPosition.z &&
                                 [&] {
                                     const double dx = double(camera.x) - m_lastCameraPosition.x;
                                     const double dy = double(camera.y) - m_lastCameraPosition.y;
                                     // Less than three tiles away counts as a continued move: a
                                     // shift of 2 and 2 gives 8 and passes, 3 and 0 gives 9 and
                                     // does not.
                                     return dx * dx + dy * dy < 9.0;
                                 }();
    if (sameFloorNearby) {
        // Floors were hidden, as on stepping under a roof. With the first floor going from 5 to 7,
        // floors 5 and 6 start to fade out.
        if (previousFirst < m_firstVisibleFloor) {
            m_floorChange = 2;
            for (int z = previousFirst; z < m_firstVisibleFloor; ++z)
                restartFade(z, now);
        } else if (previousFirst > m_firstVisibleFloor) {
            m_floorChange = 1;
            // Floors came into view, so the refresh that preLoad makes at the end of a fade is due
            // once more.
            m_fadeFinished = false;
            for (int z = m_firstVisibleFloor; z < previousFirst; ++z)
                restartFade(z, now);
        }
    } else {
        m_floorChange = 0;
        // After a jump nothing should fade: a start one full duration ago puts each of these
        // floors at its final level at once.
        for (int z = m_lastVisibleFloor; z >= fadeFirst; --z)
            if (static_cast<size_t>(z) < m_floors.size())
                m_floors[static_cast<size_t>(z)].fadeStart = now - m_floorFading;
    }
    // Stored only now, because the comparisons above need the previous position.
    m_lastCameraPosition = camera;

    // The selection is dropped before collecting; updateHighlightedTile chooses again from the
    // pointer position at the end.
    if (m_highlightedTile) {
        m_highlightedTile->unselect();
        m_highlightedTile.reset();
    }

    CollectContext context;
    context.fadeFirst = fadeFirst;
    // While the first visible floor is still fading in, the tiles below shine through it, so none
    // may be left out as covered.
    context.checkCover = !m_smallView && getFadeLevel(m_firstVisibleFloor) == 1.0f;
    // One diagonal for each starting point along the left edge and the lower row: 18 x 14 gives 17
    // + 14 = 31.
    const int diagonals = m_drawDimension.width() - 1 + m_drawDimension.height();

    FloorBounds bounds;
    if (banded) {
        const std::vector<int> bands = collectionBands(m_drawDimension, m_workerCount);
        std::vector<FloorBounds> workerBounds(m_workerCount);
        std::vector<std::future<void>> tasks;
        tasks.reserve(m_workerCount);
        for (size_t i = 0; i < m_workerCount; ++i) {
            for (FloorViewCache& floor : m_workerFloors[i])
                floor.clear();
            // The locals are captured by reference and must outlive the tasks; the index is
            // copied, because the loop changes it.
            tasks.push_back(g_threadPool.submit([this, &context, &workerBounds, &bands, i] {
                collectVisibleTiles(context, m_workerFloors[i], bands[i], bands[i + 1], workerBounds[i]);
            }));
        }
        releaseSharedReferences(previous);
        // Every task is joined before any result (or failure) is looked at: they all read this view.
        for (std::future<void>& task : tasks)
            task.wait();
        // Rethrows what a task has thrown, at a point where no other task is using these locals
        // any more.
        for (std::future<void>& task : tasks)
            task.get();
        for (size_t z = 0; z < m_floors.size(); ++z) {
            FloorViewCache& floor = m_floors[z];
            // Taken in band order, which puts the tiles of each floor in the same sequence as one
            // pass over all diagonals would.
            for (std::vector<FloorViewCache>& worker : m_workerFloors) {
                FloorViewCache& part = worker[z];
                // Corpse entries are positions within the worker's own list. With 100 tiles
                // already merged, its entry 3 becomes 103, so the offset must be read before the
                // tiles are appended.
                const auto offset = static_cast<uint32_t>(floor.tiles.size());
                for (const uint32_t index : part.corpses)
                    floor.corpses.push_back(index + offset);
                // Moved, not copied: no reference count is touched for the tiles of the merge.
                floor.tiles.insert(floor.tiles.end(), std::make_move_iterator(part.tiles.begin()),
                                   std::make_move_iterator(part.tiles.end()));
                floor.shades.insert(floor.shades.end(), std::make_move_iterator(part.shades.begin()),
                                    std::make_move_iterator(part.shades.end()));
                part.clear();
            }
            // One empty list per tile: redraws is indexed like tiles, and
            // collectLargeCorpseNeighbours fills it afterwards.
            floor.redraws.assign(floor.tiles.size(), {});
        }
        for (const FloorBounds& part : workerBounds) {
            bounds.lowest = std::min(bounds.lowest, part.lowest);
            bounds.highest = std::max(bounds.highest, part.highest);
        }
    } else {
        collectVisibleTiles(context, m_floors, 0, diagonals, bounds);
    }
    // The camera's own floor is always included, even if no tile was found on it.
    m_floorMin = static_cast<uint8_t>(std::min<int>(bounds.lowest, camera.z));
    m_floorMax = static_cast<uint8_t>(std::clamp<int>(std::max<int>(bounds.highest, camera.z), 0, maxZ));
    m_floorMin = std::min<uint8_t>(m_floorMin, m_floorMax);
    // Has to wait for the merge, as it uses the final positions and clears marks that collecting
    // has just set.
    collectLargeCorpseNeighbours();

    m_refreshVisibleTiles = false;
    m_resetCoverCache = false;
    updateHighlightedTile(m_mousePosition);
}

void MapView::releaseSharedReferences(std::vector<FloorViewCache>& floors)
{
    // Only references that are not the last: a tile someone else holds (the map, another view) keeps
    // living, so no destructor runs beside the tasks; the map holds its tiles for as long as they
    // read it. The last references go when the caller's lists are destroyed, after the join.
    auto release = [](std::vector<TilePtr>& tiles) {
        for (TilePtr& tile : tiles)
            if (tile.use_count() > 1)
                tile.reset();
    };
    for (FloorViewCache& floor : floors) {
        release(floor.tiles);
        release(floor.shades);
        for (std::vector<TilePtr>& redraw : floor.redraws)
            release(redraw);
    }
}

int MapView::diagonalLength(const Size& drawDimension, int i)
{
    // As the collection walks it: from column i - height (row height, just below the frame buffer)
    // or from column 0, up and to the right until the top row or the last column.
    const int width = drawDimension.width();
    const int height = drawDimension.height();
    const int x = i >= height ? i - height : 0;
    const int y = i - x;
    // For 18 x 14, diagonal 5 starts at row 5 and has 6 tiles. Diagonal 20 starts at column 6 in
    // row 14, where the last column ends it after 12.
    return std::max(0, std::min(y + 1, width - x));
}

std::vector<int> MapView::collectionBands(const Size& drawDimension, size_t count)
{
    const int diagonals = std::max(0, drawDimension.width() - 1 + drawDimension.height());
    // At least one band, since the count is a divisor below. The result holds count + 1 borders,
    // and band i runs from border i up to, but not including, border i + 1.
    count = std::max<size_t>(1, count);
    int64_t total = 0;
    for (int i = 0; i < diagonals; ++i)
        total += diagonalLength(drawDimension, i);
    std::vector<int> bands;
    bands.reserve(count + 1);
    bands.push_back(0);
    int64_t seen = 0;
    int i = 0;
    for (size_t band = 1; band < count; ++band) {
        // A diagonal joins the band while it brings the tiles so far nearer to this band's end share.
        const int64_t target = total * static_cast<int64_t>(band) / static_cast<int64_t>(count);
        // Doubled on both sides to compare halves in whole numbers. With a target of 25 and 20
        // tiles so far, a diagonal of 8 joins (48 against 50), and one of 12 is left to the next
        // band (52).
        while (i < diagonals && 2 * seen + diagonalLength(drawDimension, i) <= 2 * target)
            seen += diagonalLength(drawDimension, i++);
        bands.push_back(i);
    }
    // The last band takes whatever is left, so the bands cover every diagonal without a gap or an
    // overlap.
    bands.push_back(diagonals);
    return bands;
}

void MapView::collectVisibleTiles(const CollectContext& context, std::vector<FloorViewCache>& caches,
                                  int firstDiagonal, int endDiagonal, FloorBounds& bounds) const
{
    const int maxZ = g_gameConfig.getMapMaxZ();
    const Position& camera = m_cameraPosition;
    const int width = m_drawDimension.width();
    const int height = m_drawDimension.height();
    const bool collectShades = m_drawLights && m_lightView->isEnabled();
    // From the lowest floor upwards, as a larger z lies deeper.
    for (int z = m_lastVisibleFloor; z >= context.fadeFirst && z >= 0; --z) {
        if (z > maxZ || static_cast<size_t>(z) >= caches.size())
            continue;
        FloorViewCache& floor = caches[static_cast<size_t>(z)];
        const int shift = camera.z - z;
        for (int i = firstDiagonal; i < endDiagonal; ++i) {
            // Starts in the left column for the first diagonals and in the row just below the
            // drawn area for the rest, then moves up and to the right.
            int x = i >= height ? i - height : 0;
            int y = i - x;
            for (; y >= 0 && x < width; ++x, --y) {
                // The reverse of transformPositionTo2D. With the camera on floor 7, floor 5 has a
                // shift of 2, so the camera's own cell shows the tile at x + 2, y + 2.
                const int64_t px = int64_t{camera.x} + x - m_virtualCenterOffset.x + shift;
                const int64_t py = int64_t{camera.y} + y - m_virtualCenterOffset.y + shift;
                // Off the map this floor has no tile here; the unshifted spot belongs to another visit.
                if (!coordinateOnMap(px) || !coordinateOnMap(py))
                    continue;
                const TilePtr& tile =
                    g_map.getTile(Position(static_cast<int32_t>(px), static_cast<int32_t>(py), static_cast<uint8_t>(z)));
                if (!tile || !holdsSomething(*tile))
                    continue;
                bool kept = true;
                // Leaves out tiles that floors above hide entirely. In the always transparent mode
                // this holds only above the camera's floor and when isCovered agrees, so the tiles
                // on and below that floor stay.
                if (context.checkCover && tile->isCompletelyCovered(m_firstVisibleFloor, m_resetCoverCache) &&
                    (m_floorViewMode != Vsk::FloorViewAlwaysTransparent ||
                     (z < camera.z && tile->isCovered(m_firstVisibleFloor))))
                    kept = false;
                if (kept) {
                    // The index is taken before the tile is appended and so is the position this
                    // tile is about to get.
                    if (tile->hasFlag(HAS_LYING_CORPSE))
                        floor.corpses.push_back(static_cast<uint32_t>(floor.tiles.size()));
                    floor.tiles.push_back(tile);
                    floor.redraws.emplace_back();
                    // Undoes the mark that collectLargeCorpseNeighbours may have cleared in an
                    // earlier refresh.
                    tile->setDrawTopAndCreatures(true);
                }
                // Independent of the cover test: a tile that is not drawn itself can still be
                // recorded as a shade.
                if (collectShades && (tile->isFullyOpaque() || tile->hasFullGround() || tile->isFullGround()))
                    floor.shades.push_back(tile);
                if (kept || !floor.shades.empty()) {
                    bounds.lowest = std::min(bounds.lowest, z);
                    bounds.highest = std::max(bounds.highest, z);
                }
            }
        }
    }
}

// A large lying corpse covers the tiles up and left of it: their creatures and tops are drawn again
// after it. Run once after every band is merged, in painter's order, since it clears other tiles'
// marks.
void MapView::collectLargeCorpseNeighbours()
{
    for (FloorViewCache& floor : m_floors) {
        for (const uint32_t i : floor.corpses) {
            const TilePtr& tile = floor.tiles[i];
            int maxWidth = 0;
            int maxHeight = 0;
            for (const ThingPtr& thing : tile->getThings()) {
                const ThingType* type = thing->getThingType();
                if (!type || !thing->isLyingCorpse())
                    continue;
                // The reach beyond the corpse's own tile: a type of 2 x 2 gives 1 and 1, which
                // makes three neighbours, and one of 1 x 1 gives none.
                maxWidth = std::max(maxWidth, type->getWidth() - 1);
                maxHeight = std::max(maxHeight, type->getHeight() - 1);
            }
            const Position& at = tile->getPosition();
            for (int dx = -maxWidth; dx <= 0; ++dx) {
                for (int dy = -maxHeight; dy <= 0; ++dy) {
                    if (dx == 0 && dy == 0)
                        continue;
                    const TilePtr& neighbour = g_map.getTile(Position(at.x + dx, at.y + dy, at.z));
                    if (!neighbour)
                        continue;
                    // The neighbour skips its creatures and top in its own turn; listing it under
                    // the corpse's index gets them drawn after the corpse.
                    neighbour->setDrawTopAndCreatures(false);
                    floor.redraws[i].push_back(neighbour);
                }
            }
        }
    }
}

Point MapView::transformPositionTo2D(const Position& position) const
{
    const int dz = int{position.z} - int{m_cameraPosition.z};
    // With an offset of 8 and 32-pixel tiles, a position two tiles right of the camera lands at (2
    // + 8) * 32 = 320. One floor higher dz is -1, which moves it a tile up and left.
    return Point((position.x - m_cameraPosition.x + m_virtualCenterOffset.x + dz) * m_tileSize,
                 (position.y - m_cameraPosition.y + m_virtualCenterOffset.y + dz) * m_tileSize);
}

Point MapView::mapPositionToWidgetPoint(const Position& position) const
{
    return mapPositionToWidgetPoint(position, Point(0, 0));
}

Point MapView::mapPositionToWidgetPoint(const Position& position, const Point& offset) const
{
    const Point p = transformPositionTo2D(position) +
                    Point(static_cast<int>(offset.x * m_scaleFactor), static_cast<int>(offset.y * m_scaleFactor));
    // The source offset comes off before the stretch, since both are in frame buffer pixels: 320
    // less 32, stretched by 2, is 576 from the widget's left edge.
    return Point(m_rect.left() + static_cast<int>((p.x - m_posInfo.srcOffset.x) * m_posInfo.horizontalStretchFactor),
                 m_rect.top() + static_cast<int>((p.y - m_posInfo.srcOffset.y) * m_posInfo.verticalStretchFactor));
}

// ---- Options ----

void MapView::setDrawLights(bool on)
{
    m_drawLights = on;
    if (on) {
        // updateGeometry does not size the light view while lights are off, so its buffers may be
        // out of date. The refresh is needed too, because shades are gathered only with lights on.
        m_lightView->resize(lightMapSize(), m_tileSize);
        m_refreshVisibleTiles = true;
    }
    updateLight();
}

void MapView::setMinimumAmbientLight(float value)
{
    // NaN is caught first: clamp would pass it through, and turning it into an integer in
    // updateLight is undefined.
    m_minimumAmbientLight = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    updateLight();
}

void MapView::setShadowFloorIntensity(float value)
{
    m_shadowFloorIntensity = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    updateLight();
}

void MapView::updateLight()
{
    // Asks for the position afresh, since the stored camera position is updated only in preLoad
    // and a setter may run before that.
    const Position camera = getCameraPosition();
    Light light = g_map.getLight();
    // Below the sea floor the world light does not count: intensity 0 leaves the ambient minimum
    // to decide, in colour 215, the white end of the cube.
    if (camera.z != Position::kInvalidZ && camera.z > g_gameConfig.getMapSeaFloor())
        light = Light{0, 215};
    const int minimum = static_cast<int>(std::trunc(m_minimumAmbientLight * 255.0f));
    const auto intensity = static_cast<uint8_t>(std::clamp(std::max<int>(minimum, light.intensity), 0, 255));
    // From 250 upwards it counts as full daylight: the light view then takes no sources and the
    // light pool is switched off.
    const bool dark = intensity < 250;
    m_lightView->setEnabled(dark);
    m_lightView->setGlobalLight(Color(light.color, intensity / 255.0f));
    if (DrawPool* pool = g_drawPool.get(DrawPoolType::LIGHT))
        pool->setEnable(m_drawLights && dark);
}

// ---- What the map asks ----

void MapView::onTileCleaned(const Tile* tile)
{
    // The highlight is let go first, so that the view does not keep marking a tile that has been
    // emptied.
    if (m_highlightedTile && m_highlightedTile.get() == tile)
        clearHighlightedTile();
    m_refreshVisibleTiles = true;
}

void MapView::addTextTile(const TilePtr& tile)
{
    // Each tile is listed once at most, however often it is added, so a single removal is enough.
    if (tile && std::find(m_textTiles.begin(), m_textTiles.end(), tile) == m_textTiles.end())
        m_textTiles.push_back(tile);
}

void MapView::removeTextTile(const TilePtr& tile)
{
    m_textTiles.erase(std::remove(m_textTiles.begin(), m_textTiles.end(), tile), m_textTiles.end());
}
