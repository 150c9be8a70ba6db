// The tile's three draw passes: its stack with the running elevation, the creatures standing on and
// walking over it, and the effects and top things above them. The map view calls them while it
// prepares the map pool.
#include <algorithm>

#include "app/gameconfig.h"
#include "app/graphicalapplication.h"
#include "client/things/thingtype.h"
#include "client/world/map.h"
#include "client/world/tile.h"
#include "graphics/drawpoolmanager.h"

namespace {

// Below this frame rate an optimising client draws effects in their own late order.
constexpr uint16_t kSmoothFps = 58;

// Falls back to 1 when no pool is current, so offsets then stay in unscaled pixels.
float poolScale()
{
    const DrawPool* pool = g_drawPool.getCurrentPool();
    return pool ? pool->getScaleFactor() : 1.0f;
}

bool effectsOnTop()
{
    // The explicit setting wins outright. Otherwise the client must be allowed to optimise and the
    // rate must be both within its maximum and below 58: with a maximum of 60, 57 gives true and
    // 58 gives false.
    if (g_app.isDrawingEffectsOnTop())
        return true;
    const uint16_t fps = g_app.getFps();
    return g_app.canOptimize() && fps <= g_app.getMaxFps() && fps < kSmoothFps;
}

DrawOrder drawOrderOf(const Thing& thing)
{
    if (thing.isSingleGround())
        return DrawOrder::FIRST;
    if (thing.isSingleGroundBorder())
        return DrawOrder::SECOND;
    // An effect that does not qualify here falls through to THIRD and shares that order with
    // ordinary things.
    if (thing.isEffect() && effectsOnTop())
        return DrawOrder::FOURTH;
    return DrawOrder::THIRD;
}

// A diagonal step across the other diagonal touches two tiles that both hold the walker: only its
// destination draws it, or it would be drawn twice.
bool stepsAcrossAntiDiagonal(const Creature& creature)
{
    // Both comparisons are strict, so straight steps never match: (10,10) to (11,9) is true,
    // (11,10) and (11,11) are false.
    const Position& from = creature.getLastStepFromPosition();
    const Position& to = creature.getLastStepToPosition();
    return (to.x > from.x && to.y < from.y) || (to.x < from.x && to.y > from.y);
}

} // namespace

void Tile::drawThing(const ThingPtr& thing, const Point& dest, int flags, int& elevation, LightView* lightView)
{
    // The light pass leaves before elevation is touched, so the caller's value does not grow
    // during it.
    if (flags == kLightPassFlags) {
        thing->drawLight(dest, lightView);
        return;
    }
    // Lifts the thing up and to the left by the same amount: elevation 8 at scale 0.5 shifts it 4
    // pixels each way.
    const int shift = static_cast<int>(elevation * poolScale());
    g_drawPool.setDrawOrder(drawOrderOf(*thing));
    thing->draw(dest - Point(shift, shift), true, lightView);
    // Added only after the draw, so a thing raises what follows it and not itself. The sum is
    // clamped: with a maximum of 24, 20 plus 8 gives 24.
    if (const ThingType* type = thing->getThingType(); type && type->hasBit(ThingBitElevation))
        elevation = std::min<int>(elevation + type->getElevation(), g_gameConfig.getTileMaxElevation());
    g_drawPool.resetDrawOrder();
}

void Tile::drawCreature(const MapPosInfo& info, const Point& dest, int flags, bool force, int& elevation,
                        LightView* lightView)
{
    if (!force && !m_drawTopAndCreatures)
        return;
    const CreaturePtr localPlayer = g_map.getLocalPlayer();
    bool localPlayerDrawn = false;
    if (hasFlag(HAS_CREATURE))
        for (const CreaturePtr& creature : getCreatures()) {
            if (creature->isWalking())
                continue;
            if (creature == localPlayer) {
                // The player may still be in this stack while its position is already elsewhere.
                // Skipping it leaves localPlayerDrawn false, so the fallback at the end can still
                // draw it.
                if (creature->getPosition() != m_position)
                    continue;
                localPlayerDrawn = true;
            }
            drawThing(creature, dest, flags, elevation, lightView);
            creature->drawInformation(info, dest, flags);
        }

    const float scale = poolScale();
    const int spriteSize = g_gameConfig.getSpriteSize();
    for (const CreaturePtr& creature : m_walkingCreatures) {
        if (stepsAcrossAntiDiagonal(*creature) && creature->getLastStepToPosition() != m_position)
            continue;
        const Position& pos = creature->getPosition();
        const int lift = creature->getDrawElevation();
        // A walker's position can differ from this tile's, so it is placed relative to it: one
        // tile east with sprite size 32, lift 8 and scale 1 lands at +24, -8.
        const Point at = dest + Point(static_cast<int>(((pos.x - m_position.x) * spriteSize - lift) * scale),
                                      static_cast<int>(((pos.y - m_position.y) * spriteSize - lift) * scale));
        g_drawPool.setDrawOrder(DrawOrder::THIRD);
        if (flags == kLightPassFlags)
            creature->drawLight(at, lightView);
        else
            creature->draw(at, true, lightView);
        creature->drawInformation(info, at, flags);
        if (creature == localPlayer)
            localPlayerDrawn = true;
    }
    g_drawPool.resetDrawOrder();

    // Draws a standing player on the tile it last prewalked to, unless a loop above already drew
    // it here.
    if (!localPlayerDrawn && localPlayer && !localPlayer->isWalking() &&
        localPlayer->getLastPrewalkingPosition() == m_position)
        drawThing(localPlayer, dest, flags, elevation, lightView);
}

void Tile::drawTop(const Point& dest, int flags, bool force)
{
    if (!force && !m_drawTopAndCreatures)
        return;
    // Starts at 0 instead of the stack's height, and both loops share it.
    int elevation = 0;
    for (const ThingPtr& effect : getEffects())
        drawThing(effect, dest, flags, elevation, nullptr);
    for (const ThingPtr& thing : m_things)
        if (!thing->isCreature() && thing->isOnTop())
            drawThing(thing, dest, flags, elevation, nullptr);
}
