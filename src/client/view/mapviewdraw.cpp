// The map view's pool steps: the floors in painter's order into the map pool, the lights into the
// light pool, and speech, rising numbers, tile texts and timers into the foreground map pool. Each
// runs inside preDraw with its pool current on the calling thread.
#include <algorithm>
#include <cmath>

#include "app/gameconfig.h"
#include "app/graphicalapplication.h"
#include "client/things/thingtype.h"
#include "client/view/lightview.h"
#include "client/view/mapview.h"
#include "client/client.h"
#include "client/world/creatureinformation.h"
#include "client/world/map.h"
#include "client/world/maptexts.h"
#include "core/clock.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "platform/platformwindow.h"
#include "text/bitmapfont.h"

namespace {

// Rising numbers drift left while they rise with this game feature.
constexpr uint16_t kFeatureAnimatedTextDrift = 34;
// A rising number fades out over the last sixth of its duration.
constexpr double kFadeStart = 5.0 / 6.0;

// The near and far values are opacities for single tiles of the see-through floors in drawFloors.
// A fade level from kOpaqueFade upwards counts as fully opaque there, so no opacity is set for it.
constexpr float kTranslucentNear = 0.16f;
constexpr float kTranslucentFar = 0.7f;
constexpr float kOpaqueFade = 0.99f;
const Color kSeaColor(39, 76, 165, 255);

// Judged from the last step's two ends, not from where the creature looks. Just two of the four
// diagonals count: they run along the line from a tile to (x + 1, y - 1), the same neighbour that
// drawFloors checks for walkers.
bool isDiagonalStep(const Creature& creature)
{
    const Vsk::Direction dir = getDirectionFromPos(creature.getLastStepFromPosition(), creature.getLastStepToPosition());
    return dir == Vsk::NorthEast || dir == Vsk::SouthWest;
}

// Sprite distances worked out by hand must be multiplied by this to match the pool. Without a
// current pool it is 1, which leaves them as they are.
float currentPoolScale()
{
    const DrawPool* pool = g_drawPool.getCurrentPool();
    return pool ? pool->getScaleFactor() : 1.0f;
}

} // namespace

// drawFloors paints this over the whole frame buffer before any floor, so both colours are fully
// opaque.
Color MapView::getClearColor() const
{
    return m_cameraPosition.z == g_gameConfig.getMapSeaFloor() ? kSeaColor : Color(0, 0, 0, 255);
}

// kDrawThings is always set, so the result is never 0. kDrawLights is left out on purpose of this
// set: cutFlags adds it for tiles beyond the edge.
int MapView::getDrawFlags() const
{
    int flags = mapdraw::kDrawThings;
    if (m_drawNames)
        flags |= mapdraw::kDrawNames;
    if (m_drawHealthBars)
        flags |= mapdraw::kDrawBars;
    if (m_drawManaBar)
        flags |= mapdraw::kDrawManaBar;
    if (m_drawHarmony)
        flags |= mapdraw::kDrawHarmony;
    return flags;
}

int MapView::cutFlags(const Tile& tile, int flags) const
{
    if (m_drawOutsideViewRange)
        return flags;
    const AwareRange& r = m_viewRange;
    // Brings the tile onto the camera's floor as it appears on screen. With the camera at z 7, a
    // tile at z 5 gives a shift of -2, so one lying 2 right and 2 down of the camera gets dx = 0
    // and dy = 0.
    const int shift = static_cast<int8_t>(static_cast<uint8_t>(tile.getPosition().z - m_cameraPosition.z));
    const int dx = tile.getPosition().x + shift - m_cameraPosition.x;
    const int dy = tile.getPosition().y + shift - m_cameraPosition.y;
    const bool walkers = !tile.getWalkingCreatures().empty();
    const bool wide = tile.hasFlag(WIDE);
    const bool displaced = tile.hasFlag(HAS_DISPLACEMENT);
    const bool elevated = tile.hasFlag(ELEVATED_STACK);
    // The left and top limits are strict: with r.left at 8, dx = -7 is inside and -8 is not. The
    // column at r.right and the row at r.bottom count only if something there can reach back into
    // view, such as a large or displaced sprite, a raised stack or a walker. Beyond them VERY_TALL
    // is needed, or, past the right side only, wide, displaced and elevated together.
    const bool inside = -dx < r.left && (dx != r.right || wide || displaced || elevated || walkers) && -dy < r.top &&
                        !(dy == r.bottom && !tile.hasFlag(TALL) && !tile.hasFlag(VERY_WIDE) && !displaced &&
                          !elevated && !walkers) &&
                        !(((dx > r.right && !(wide && displaced && elevated)) || dy > r.bottom) &&
                          !tile.hasFlag(VERY_TALL));
    if (inside)
        return flags;
    int kept = flags & mapdraw::kDrawHarmony;
    // This bit comes from the tile alone, since the incoming flags do not carry it.
    if (tile.hasFlag(HAS_LIGHT))
        kept |= mapdraw::kDrawLights;
    // Masked with the incoming flags, so names or bars that the user switched off do not come back
    // at the edge.
    if (tile.hasCreatures())
        kept |= flags & (mapdraw::kDrawBars | mapdraw::kDrawNames | mapdraw::kDrawManaBar);
    return kept;
}

// Draws one tile from back to front: ground and borders, diagonal walkers, bottom items, common
// items, the neighbours a large corpse would cover, then its own creatures and top things. The
// same elevation variable is handed from step to step, so moving a step also changes the height it
// is given.
void MapView::drawTile(const TilePtr& tile, int flags, const std::vector<TilePtr>& redraws)
{
    const Point p = transformPositionTo2D(tile->getPosition());
    const int sprite = g_gameConfig.getSpriteSize();
    // A tile with a visible fill colour is just a flat square: its things, creatures and effects
    // are not drawn. The far corner is inclusive, hence the -1: a sprite size of 32 covers p to p
    // + 31.
    if (tile->getFill().a() > 0) {
        g_drawPool.addFilledRect(Rect(p, Point(p.x + sprite - 1, p.y + sprite - 1)), tile->getFill());
        return;
    }
    int elevation = 0;
    const std::vector<ThingPtr>& things = tile->getThings();
    size_t index = 0;
    for (; index < things.size(); ++index) {
        const ThingPtr& thing = things[index];
        // Stops at the first thing that is neither ground nor border, so it relies on those
        // standing at the front of the tile's list.
        if (thing->isCreature() || !(thing->isGround() || thing->isGroundBorder()))
            break;
        tile->drawThing(thing, p, flags, elevation);
    }

    if (!tile->getWalkingCreatures().empty()) {
        g_drawPool.setDrawOrder(DrawOrder::THIRD);
        const float k = currentPoolScale();
        const Position& at = tile->getPosition();
        for (const CreaturePtr& creature : tile->getWalkingCreatures()) {
            // A walker whose step ends on this tile is left out here, as are those on straight
            // steps and on the other two diagonals.
            if (!isDiagonalStep(*creature) || creature->getLastStepToPosition() == at)
                continue;
            const Position& pos = creature->getPosition();
            const int lift = creature->getDrawElevation();
            // The walker's position may be another tile, so its point is measured from this one
            // and then scaled. One tile right and one up, with sprite size 32, lift 8 and scale
            // 0.5, gives p + (12, -20).
            const Point dest = p + Point(static_cast<int>(((pos.x - at.x) * sprite - lift) * k),
                                         static_cast<int>(((pos.y - at.y) * sprite - lift) * k));
            creature->draw(dest, (flags & mapdraw::kDrawThings) != 0, nullptr);
            // Adds the lift back, so that names and bars sit at the unraised point while the
            // sprite itself is drawn raised.
            const int raise = static_cast<int>(lift * k);
            creature->drawInformation(m_posInfo, dest + Point(raise, raise), flags);
        }
        // Without this the tile's remaining things would also be queued under the walkers' draw
        // order.
        g_drawPool.resetDrawOrder();
    }

    // Starts again from the front of the list, passes over what the first loop drew and ends at
    // the first creature or thing that is not a bottom item.
    for (const ThingPtr& thing : things) {
        if (thing->isGround() || thing->isGroundBorder())
            continue;
        if (thing->isCreature() || !thing->isOnBottom())
            break;
        tile->drawThing(thing, p, flags, elevation);
    }
    // The attached effects are drawn in two calls: the one with false lies beneath the common
    // items and creatures, the one with true after the top things.
    tile->drawAttachedEffect(p, p, nullptr, false);

    // The flag spares tiles without common items the scan. Going backwards draws the last item of
    // the list first, so the one nearest the front ends up on top.
    if (tile->hasFlag(HAS_COMMON_ITEM)) {
        for (auto it = things.rbegin(); it != things.rend(); ++it) {
            const ThingPtr& thing = *it;
            if (thing->isGround() || thing->isGroundBorder() || thing->isOnTop() || thing->isCreature() ||
                thing->isOnBottom())
                continue;
            tile->drawThing(thing, p, flags, elevation);
        }
    }

    // These neighbours may have been drawn already and now lie under this tile's corpse, so their
    // creatures and top things are drawn once more over it. For most tiles the list is empty.
    for (const TilePtr& neighbour : redraws) {
        // The neighbour's point from its position: a stored one may be from another frame.
        const Point at = transformPositionTo2D(neighbour->getPosition());
        neighbour->drawCreature(m_posInfo, at, flags, true, elevation);
        neighbour->drawTop(at, flags, true);
    }
    tile->drawCreature(m_posInfo, p, flags, false, elevation);
    tile->drawTop(p, flags, false);
    tile->drawAttachedEffect(p, p, nullptr, true);
    tile->drawAttachedParticlesEffect(p);
}

// Works from the deepest floor up to the highest, so that each floor covers those beneath it.
// Within a floor the order is tiles, missiles, then the shadow, and a flush closes the floor
// before the next begins. The crosshair comes last, over everything.
void MapView::drawFloors()
{
    const int baseFlags = getDrawFlags();
    // A fading time of 0 turns fading off even in the fade mode.
    const bool fading = m_floorViewMode == Vsk::FloorViewFade && m_floorFading != 0;
    const int range = g_gameConfig.getTileTransparentFloorViewRange();
    const int maxZ = g_gameConfig.getMapMaxZ();
    DrawPool* pool = g_drawPool.getCurrentPool();

    // The frame buffer takes a new clear colour only when the frame that names it has replayed; the
    // background is painted in the frame itself, so a floor change shows at once and changes the
    // frame (an otherwise equal frame would be dropped with the old colour).
    g_drawPool.setDrawOrder(DrawOrder::FIRST);
    g_drawPool.addFilledRect(m_frameBufferRect, getClearColor());
    g_drawPool.resetDrawOrder();
    if (pool)
        pool->flush();

    // z is an int so that the loop can step to -1 and end when m_floorMin is 0.
    for (int z = m_floorMax; z >= m_floorMin && z >= 0; --z) {
        if (static_cast<size_t>(z) >= m_floors.size())
            continue;
        if (fading) {
            // A level of 0 ends the whole loop rather than skipping one floor, so the floors above
            // are not drawn either. An opacity set here holds for the floor's tiles and missiles
            // until the reset at its end.
            const float level = getFadeLevel(z);
            if (level == 0.0f)
                break;
            if (level < kOpaqueFade)
                g_drawPool.setOpacity(level);
        }
        // The spot on floor z that appears where the camera stands: for a camera at (100, 200, 7)
        // and z 5 it is (102, 202, 5). If the shift would leave the 16-bit coordinate range, the
        // floor is drawn opaque instead.
        Position floorCamera = m_cameraPosition;
        bool translucent = false;
        if (m_floorViewMode == Vsk::FloorViewAlwaysTransparent && z < m_firstVisibleFloor) {
            const int shift = m_cameraPosition.z - z;
            if (m_cameraPosition.x + shift <= 0xFFFF && m_cameraPosition.y + shift <= 0xFFFF && z <= maxZ) {
                floorCamera = Position(m_cameraPosition.x + shift, m_cameraPosition.y + shift, static_cast<uint8_t>(z));
                translucent = true;
            }
        }

        const FloorViewCache& floor = m_floors[static_cast<size_t>(z)];
        // Tiles waiting to be drawn, as index and flags. The index is kept rather than the tile
        // because it also finds the entry in redraws.
        std::vector<std::pair<size_t, int>> batch;
        auto drawBatch = [&] {
            // Last in, first out. If A at (10, 10) is followed by B at (11, 9) and B has walkers,
            // A waits, and the batch then draws B before A.
            for (auto it = batch.rbegin(); it != batch.rend(); ++it) {
                const TilePtr& tile = floor.tiles[it->first];
                if (translucent) {
                    const Position& at = tile->getPosition();
                    // Nearness is a square, not a circle: with a range of 3, a tile 3 away on both
                    // axes is near and one 4 away on either is not.
                    const bool near = std::abs(at.x - floorCamera.x) <= range && std::abs(at.y - floorCamera.y) <= range &&
                                      at.z == floorCamera.z;
                    g_drawPool.setOpacity(near ? kTranslucentNear : kTranslucentFar);
                }
                // redraws may be shorter than tiles; an index past its end means that nothing is
                // drawn again.
                drawTile(tile, it->second, it->first < floor.redraws.size() ? floor.redraws[it->first] : kNoTiles);
                if (translucent)
                    g_drawPool.resetOpacity();
            }
            batch.clear();
        };
        for (size_t i = 0; i < floor.tiles.size(); ++i) {
            const TilePtr& tile = floor.tiles[i];
            const int flags = cutFlags(*tile, baseFlags);
            // The batch is left as it is, so a tile waiting for this one is drawn together with a
            // later tile or by the call after the loop.
            if (flags == 0)
                continue;
            batch.emplace_back(i, flags);
            // Walkers on the next tile of the diagonal overlap this one: that tile is drawn first.
            const Position& at = tile->getPosition();
            const TilePtr& next = g_map.getTile(Position(at.x + 1, at.y - 1, at.z));
            // Waiting makes sense only if the neighbour is the very next entry. A neighbour
            // missing from the list would never come to release the batch, so the tile is drawn at
            // once.
            const bool nextIsEntry = i + 1 < floor.tiles.size() && next && floor.tiles[i + 1] == next;
            if (!next || next->getWalkingCreatures().empty() || !nextIsEntry)
                drawBatch();
        }
        // Whatever waits at the floor's end is drawn too.
        drawBatch();

        for (const ThingPtr& missile : g_map.getFloorMissiles(static_cast<uint8_t>(z)))
            missile->draw(transformPositionTo2D(missile->getPosition()), true, nullptr);

        // Darkens the floor just below the camera together with the deeper ones already drawn. The
        // camera's own floor follows in the next round and stays bright.
        if (m_shadowFloorIntensity > 0.0f && z == m_cameraPosition.z + 1) {
            g_drawPool.setOpacity(std::clamp(m_shadowFloorIntensity, 0.0f, 1.0f), true);
            g_drawPool.setDrawOrder(DrawOrder::FIFTH);
            g_drawPool.addFilledRect(m_frameBufferRect, Color(0, 0, 0, 255));
            g_drawPool.resetDrawOrder();
        }
        if (fading)
            g_drawPool.resetOpacity();
        if (pool)
            pool->flush();
    }

    // The pointer is multiplied by the display density to compare it with m_rect, which is in
    // window pixels: at density 1.5, (100, 40) becomes (150, 60).
    const float density = MapView::displayDensity();
    const Point mouse = g_window.getMousePosition();
    const Point m(static_cast<int>(mouse.x * density), static_cast<int>(mouse.y * density));
    if (m_crosshairTexture && m_rect.contains(m) && Map::isOnMap(m_mousePosition)) {
        const Point q = transformPositionTo2D(m_mousePosition);
        const Size& size = m_crosshairTexture->getSize();
        g_drawPool.addTexturedRect(Rect(q, Point(q.x + m_tileSize - 1, q.y + m_tileSize - 1)), m_crosshairTexture,
                                   Rect(0, 0, size.width(), size.height()), Color::white);
    }
}

// Widening through int64_t gives negative coordinates a fixed 64-bit pattern, and the unsigned
// arithmetic may wrap freely. x and y are mixed differently, so swapping them does not simply give
// the same sum.
uint64_t MapView::hashPoint(const Point& point)
{
    const auto x = static_cast<uint64_t>(static_cast<int64_t>(point.x));
    const auto y = static_cast<uint64_t>(static_cast<int64_t>(point.y));
    return ((x * 76963u) ^ 0x1e8537u) * 54059u ^ (y * 76963u);
}

// Walks the floors in the same order and with the same fade and see-through rules as drawFloors,
// so that the light matches the picture. Per floor it reports the blocked cells first, then the
// lights of tiles, creatures, effects and missiles. The light map is computed after all floors are
// in.
void MapView::drawLights()
{
    LightView& lights = *m_lightView;
    lights.beginFrame();
    const bool fading = m_floorViewMode == Vsk::FloorViewFade && m_floorFading != 0;
    const int range = g_gameConfig.getTileTransparentFloorViewRange();
    const int maxElevation = g_gameConfig.getTileMaxElevation();
    // At least 1, because the cell numbers below are divided by it.
    const int lightTile = std::max<int>(1, lights.getTileSize());
    const float k = currentPoolScale();

    for (int z = m_floorMax; z >= m_floorMin && z >= 0; --z) {
        if (static_cast<size_t>(z) >= m_floors.size())
            continue;
        if (fading && getFadeLevel(z) == 0.0f)
            break;
        Position floorCamera = m_cameraPosition;
        bool translucent = false;
        if (m_floorViewMode == Vsk::FloorViewAlwaysTransparent && z < m_firstVisibleFloor) {
            const int shift = m_cameraPosition.z - z;
            if (m_cameraPosition.x + shift <= 0xFFFF && m_cameraPosition.y + shift <= 0xFFFF) {
                floorCamera = Position(m_cameraPosition.x + shift, m_cameraPosition.y + shift, static_cast<uint8_t>(z));
                translucent = true;
            }
        }
        const FloorViewCache& floor = m_floors[static_cast<size_t>(z)];
        // While m_floorChange is 2, a floor blocks light only once its fade level has reached 1.
        if (!(m_floorChange == 2 && getFadeLevel(z) != 1.0f)) {
            for (const TilePtr& tile : floor.shades) {
                const Position& at = tile->getPosition();
                // Tiles around the camera spot on a see-through floor do not block light; the
                // range is the one drawFloors uses for its faintest tiles.
                if (translucent && std::abs(at.x - floorCamera.x) <= range && std::abs(at.y - floorCamera.y) <= range)
                    continue;
                // From the position: the stored draw point is written by the map step meanwhile.
                const Point p = transformPositionTo2D(at);
                // Rounds down instead of towards zero, so points left of or above the origin get
                // their own cell: -5 with a cell size of 32 is cell -1, where integer division
                // would give 0.
                lights.blockCell(static_cast<int>(std::floor(static_cast<double>(p.x) / lightTile)),
                                 static_cast<int>(std::floor(static_cast<double>(p.y) / lightTile)));
            }
        }
        for (const TilePtr& tile : floor.tiles) {
            const Point p = transformPositionTo2D(tile->getPosition());
            int elevation = 0;
            for (const ThingPtr& thing : tile->getThings()) {
                if (thing->isCreature())
                    continue;
                const int lift = static_cast<int>(elevation * k);
                thing->drawLight(p - Point(lift, lift), &lights);
                // Raised after the thing's own light is placed, so it lifts only what lies on top.
                // With a limit of 24, three things of 10 give 10, 20 and 24.
                if (const ThingType* type = thing->getThingType(); type && type->hasBit(ThingBitElevation))
                    elevation = std::min(elevation + type->getElevation(), maxElevation);
            }
            // Passing kDrawLights alone asks for the creatures' light without names, bars or
            // sprites.
            tile->drawCreature(m_posInfo, p, mapdraw::kDrawLights, true, elevation, &lights);
            const int lift = static_cast<int>(elevation * k);
            for (const ThingPtr& effect : tile->getEffects())
                effect->drawLight(p - Point(lift, lift), &lights);
            tile->drawAttachedLightEffect(p, &lights);
        }
        for (const ThingPtr& missile : g_map.getFloorMissiles(static_cast<uint8_t>(z)))
            missile->drawLight(transformPositionTo2D(missile->getPosition()), &lights);
    }

    DrawPool* pool = g_drawPool.getCurrentPool();
    if (pool) {
        // The source corner and the global light affect the result without being drawn into this
        // pool, so they are added to the frame hash. This must happen before the comparison below,
        // or a scroll or a change of daylight could leave the old light map in place.
        pool->markObjectHash(hashPoint(m_srcRect.topLeft()));
        pool->markObjectHash(lights.getGlobalLight().rgba());
    }
    // An unchanged frame keeps the light map it has. Without a pool there is no hash to compare,
    // so the map is computed each time.
    if (!pool || pool->getCurrentFrameHash() != pool->getPreviousFrameHash())
        lights.computeLightMap();
    if (pool) {
        // The main thread holds the view alive while it draws.
        pool->addAction([view = m_lightView, rect = m_rect, src = m_srcRect] { view->draw(rect, src); });
    }
}

// Both lines are centred on a base 5 pixels below the point. With a timer of 12500 and a text,
// "12.5" stands at y - 3 and the text at y + 13; either one alone stands at y + 5. A timer of 0 or
// less gives no line.
std::vector<MapView::TileTextLine> MapView::tileTextLines(const Tile& tile, const Point& point)
{
    std::vector<TileTextLine> lines;
    int y = point.y + 5;
    const int remaining = tile.getTimer();
    const std::string text = tile.getText();
    if (remaining > 0) {
        if (!text.empty())
            y -= 8;
        lines.push_back({fmt::format("{:.1f}", remaining * 0.001), Point(point.x, y), tile.getTimerColor()});
        y += 16;
    }
    if (!text.empty())
        lines.push_back({text, Point(point.x, y), tile.getTextColor()});
    return lines;
}

// At scale 2, (100, 60) becomes (50, 30). The scale must not be 0; the callers here pass it
// through sanitizeScale first.
Point MapView::scaleTextPoint(const Point& point, float scale)
{
    if (scale == 1.0f)
        return point;
    const float shrink = 1.0f - 1.0f / scale;
    return {static_cast<int>(point.x - shrink * point.x), static_cast<int>(point.y - shrink * point.y)};
}

bool MapView::placeAnimatedText(const AnimatedText& text, const Point& widgetPoint, const Rect& viewRect, int64_t age,
                                int duration, float scale, bool drift, AnimatedTextPlacement& placement)
{
    // No duration: the number would divide by zero and has no time to show anyway.
    if (duration <= 0)
        return false;
    const float s = creatureinfo::sanitizeScale(scale);
    const Size size = text.getCachedText().getTextSize();
    const int w = std::max(0, size.width());
    const int h = std::max(0, size.height());
    const double a = static_cast<double>(age);
    const double T = duration;
    // At scale 1 and with no text offset, a number 20 wide at widget point (200, 300), halfway
    // through its duration, gets x = 214, or 210 with drift, and y = 284. The drift speeds up with
    // age and reaches 12 pixels at the end.
    int x = static_cast<int>(24.0 / s - w / 2 + widgetPoint.x);
    if (drift)
        x = static_cast<int>(x - (8.0 * s * a * a / (T * T) + 4.0 * s * a / T));
    x += text.getOffset().x;
    const int y = static_cast<int>(8.0 / s - 48.0 * s * a / T + widgetPoint.y) + text.getOffset().y;
    // Both corners must be inside, so a number vanishes as a whole instead of being cut at the
    // edge. The test comes before the point is divided by the scale, because viewRect is in window
    // pixels.
    if (!viewRect.contains(Point(x, y)) || !viewRect.contains(Point(x + w - 1, y + h - 1)))
        return false;
    const Point at = scaleTextPoint(Point(x, y), s);
    placement.rect = Rect(at, Size(w, h));
    placement.color = text.getColor();
    // With a duration of 1200 the fade starts at 1000, and at 1100 the alpha is 0.5. It replaces
    // the alpha of the text's colour rather than multiplying it.
    if (a > T * kFadeStart) {
        const double fade = 1.0 - (a - T * kFadeStart) / (T - T * kFadeStart);
        // A number still listed past its duration (its removal is a posted event) stays invisible.
        placement.color.setAlphaF(static_cast<float>(std::clamp(fade, 0.0, 1.0)));
    }
    return true;
}

// Uses the pool at three scales in turn: static texts, rising numbers, then tile texts at 1. Each
// scale must be set before its group, and the points must be divided by that same scale.
void MapView::drawTexts()
{
    DrawPool* pool = g_drawPool.getCurrentPool();
    // Copies: a removal event may change the map's lists while the texts draw.
    const std::vector<StaticTextPtr> staticTexts = g_map.getStaticTexts();
    const std::vector<AnimatedTextPtr> animatedTexts = g_map.getAnimatedTexts();

    const float staticScale = creatureinfo::sanitizeScale(g_app.getStaticTextScale());
    if (pool)
        pool->setScaleFactor(staticScale);
    for (const StaticTextPtr& text : staticTexts) {
        if (!text || text->getMessageMode() == 0)
            continue;
        text->draw(scaleTextPoint(mapPositionToWidgetPoint(text->getPosition()), staticScale), m_rect);
    }

    const float animatedScale = creatureinfo::sanitizeScale(g_app.getAnimatedTextScale());
    if (pool)
        pool->setScaleFactor(animatedScale);
    const GameService* game = g_client.getGame();
    const bool drift = game && game->getFeature(kFeatureAnimatedTextDrift);
    const int duration = g_gameConfig.getAnimatedTextDuration();
    const int64_t now = g_clock.millis();
    for (const AnimatedTextPtr& text : animatedTexts) {
        // Rising numbers show only on the camera's floor; the static texts above have no such test
        // here.
        if (!text || text->getPosition().z != m_cameraPosition.z)
            continue;
        AnimatedTextPlacement placement;
        if (placeAnimatedText(*text, mapPositionToWidgetPoint(text->getPosition()), m_rect,
                              now - text->getStartTime(), duration, animatedScale, drift, placement))
            text->draw(placement.rect, placement.color);
    }

    const auto& font = g_gameConfig.getStaticTextFont();
    if (pool)
        pool->setScaleFactor(1.0f);
    for (const TilePtr& tile : m_textTiles) {
        for (const TileTextLine& line : tileTextLines(*tile, mapPositionToWidgetPoint(tile->getPosition()))) {
            if (!font)
                continue;
            // A box of 128 by 128 pixels around the point, in which the line is centred: for (200,
            // 100) it runs from (136, 36) to (263, 163).
            const Rect area(Point(line.point.x - 64, line.point.y - 64), Point(line.point.x + 63, line.point.y + 63));
            font->calculateDrawTextCoords(line.text, area, line.color, Fw::AlignCenter);
        }
    }
}
