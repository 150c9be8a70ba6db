// Map and tile messages: the full description, single floors, the slices of a step, and the tile
// changes (description, add, transform, remove). Every centre and floor is checked against the deepest
// floor before anything is applied, so a bad message leaves the map as it was.
#include <stdexcept>

#include <fmt/format.h>

#include "app/gameconfig.h"
#include "client/game/game.h"
#include "client/protocol/protocolgame.h"
#include "client/script/worldvalues.h"
#include "client/world/creature.h"
#include "client/world/localplayer.h"
#include "client/world/map.h"
#include "client/world/position.h"
#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "net/inputmessage.h"
#include "script/luainterface.h"
#include "client/script/sessionevents.h"

namespace {

// Reads map updates from the server and applies them to g_map; for whole areas it works out a
// rectangle and floor and leaves the tiles to setMapDescription or setFloorDescription. The
// handlers share two things held by g_map: the central position, from which steps and floor
// changes start unless the message brings its own, and the aware range, which sizes the rectangle.
// A handler that moves the centre must therefore store the new one, or the next relative message
// would describe the wrong tiles. Single things are looked up with getMappedThing, removed and,
// where needed, added again.
constexpr uint8_t kFeatureMapMovePosition = 31;
constexpr uint8_t kFeatureTileAddStackPos = 124;

// Throws instead of returning a result, so the calling handler stops at once. The deepest floor
// itself passes. There is no lower bound, which is why parseFloorChangeUp tests for a negative
// floor on its own.
void requireFloor(int z, std::string_view what)
{
    if (z > g_gameConfig.getMapMaxZ())
        throw std::runtime_error(fmt::format("{}: floor {} beyond the deepest floor", what, z));
}

// The rectangle's edges, as ints: the 8-bit sums of the aware range never wrap here.
struct AwareRect
{
    int left, top, right, bottom;
    // The 1 counts the centre's own column: left 8 and right 9 give a width of 18.
    int width() const { return left + right + 1; }
    int height() const { return top + bottom + 1; }
};

// Taken afresh by each handler, since parseMapChangeAwareRange can change the range between two
// messages.
AwareRect awareRect()
{
    const AwareRange& range = g_map.getAwareRange();
    return {range.left, range.top, range.right, range.bottom};
}

} // namespace

// The first half of a jump: it moves the centre and keeps the former position for announceMap,
// which must follow. Without a local player the former position stays a default one.
void ProtocolGame::teleportTo(const Position& centre)
{
    // While it walks ahead of the server, the player was last where its newest predicted step led.
    Position old;
    if (m_localPlayer)
        old = m_localPlayer->isPreWalking() ? m_localPlayer->getPrewalkQueue().back() : m_localPlayer->getPosition();
    // The player is placed directly only until the first map has been announced. The former
    // position is read above because this call would overwrite it.
    if (!m_mapKnown && m_localPlayer)
        m_localPlayer->setPosition(centre);
    g_map.setCentralPosition(centre);
    m_pendingTeleportFrom = old;
}

void ProtocolGame::announceMap(const Position& centre)
{
    // The flag is set at once, not inside the posted event, so a second announcement cannot post
    // onMapKnown again. It also ends the direct placing in teleportTo, which therefore has to run
    // first.
    if (!m_mapKnown) {
        g_dispatcher.post([] { gameevents::onMapKnown(); });
        m_mapKnown = true;
    }
    g_dispatcher.post([] { gameevents::onMapDescription(); });
    gameevents::onTeleport(m_localPlayer, centre, m_pendingTeleportFrom);
}

void ProtocolGame::parseMapDescription(InputMessage& msg)
{
    const Position centre = getPosition(msg);
    requireFloor(centre.z, "ProtocolGame::parseMapDescription");
    // The centre is set before the tiles are read and announced after them, so onTeleport fires
    // once the description has been taken in.
    teleportTo(centre);
    const AwareRect r = awareRect();
    setMapDescription(msg, centre.x - r.left, centre.y - r.top, centre.z, r.width(), r.height());
    announceMap(centre);
}

void ProtocolGame::parseFloorDescription(InputMessage& msg)
{
    const Position centre = getPosition(msg);
    const uint8_t floor = msg.getU8();
    requireFloor(centre.z, "ProtocolGame::parseFloorDescription");
    requireFloor(floor, "ProtocolGame::parseFloorDescription");
    // Only the floor the centre stands on moves the centre; other floors just bring tiles. Here
    // the announcement comes before the tiles are read, unlike in parseMapDescription.
    if (centre.z == floor) {
        teleportTo(centre);
        announceMap(centre);
    }
    const AwareRect r = awareRect();
    // The offset is the centre's floor less the described one: centre 7 and floor 5 give 2, floor
    // 8 gives -1. The last argument is the skip carried from floor to floor, and a lone floor
    // starts with 0.
    setFloorDescription(msg, centre.x - r.left, centre.y - r.top, floor, r.width(), r.height(), centre.z - floor, 0);
}

// Reads only the strip that a step of one tile brings into view. With left 8, right 9, top 6 and
// bottom 7, a step east from x 100 gives centre 101 and a strip at x 110, one tile wide and 14
// high, starting 6 above the centre.
void ProtocolGame::parseMapMove(InputMessage& msg, int dx, int dy)
{
    const Position old = g_game.getFeature(kFeatureMapMovePosition) ? getPosition(msg) : g_map.getCentralPosition();
    // No map yet (the invalid centre) or a centre past the deepest floor: nothing to slide.
    requireFloor(old.z, "ProtocolGame::parseMapMove");
    const Position centre(old.x + dx, old.y + dy, old.z);
    const AwareRect r = awareRect();
    const int x = dx > 0 ? centre.x + r.right : centre.x - r.left;
    const int y = dy > 0 ? centre.y + r.bottom : centre.y - r.top;
    const int width = dx != 0 ? 1 : r.width();
    const int height = dy != 0 ? 1 : r.height();
    setMapDescription(msg, x, y, centre.z, width, height);
    // Stored last, so the old centre stands if reading the strip throws. Without the position
    // feature the next step starts from this value.
    g_map.setCentralPosition(centre);
}

void ProtocolGame::parseMapMoveNorth(InputMessage& msg) { parseMapMove(msg, 0, -1); }
void ProtocolGame::parseMapMoveEast(InputMessage& msg) { parseMapMove(msg, 1, 0); }
void ProtocolGame::parseMapMoveSouth(InputMessage& msg) { parseMapMove(msg, 0, 1); }
void ProtocolGame::parseMapMoveWest(InputMessage& msg) { parseMapMove(msg, -1, 0); }

void ProtocolGame::parseUpdateTile(InputMessage& msg)
{
    const Position position = getPosition(msg);
    setTileDescription(msg, position);
}

void ProtocolGame::parseTileAddThing(InputMessage& msg)
{
    const Position position = getPosition(msg);
    // An int, so that -1 for a message without a stack position stays distinct from every byte
    // value.
    const int stackPos = g_game.getFeature(kFeatureTileAddStackPos) ? msg.getU8() : -1;
    const ThingPtr thing = getThing(msg);
    g_map.addThing(thing, position, stackPos);
}

void ProtocolGame::parseTileTransformThing(InputMessage& msg)
{
    const ThingPtr thing = getMappedThing(msg);
    // Read before the lookup is checked, so the replacement's bytes are consumed even when there
    // is nothing to replace and the next message starts in the right place.
    const ThingPtr replacement = getThing(msg);
    if (!thing) {
        g_logger.error("ProtocolGame::parseTileTransformThing: no thing");
        return;
    }
    // Taken while the thing is still on its tile, so the replacement goes to the same position and
    // stack position.
    const Position position = thing->getPosition();
    const int stackPos = thing->getStackPos();
    if (!g_map.removeThing(thing)) {
        g_logger.error("ProtocolGame::parseTileTransformThing: unable to remove thing");
        return;
    }
    g_map.addThing(replacement, position, stackPos);
}

void ProtocolGame::parseTileRemoveThing(InputMessage& msg)
{
    const ThingPtr thing = getMappedThing(msg);
    if (!thing) {
        g_logger.error("ProtocolGame::parseTileRemoveThing: no thing");
        return;
    }
    if (!g_map.removeThing(thing))
        g_logger.error("ProtocolGame::parseTileRemoveThing: unable to remove thing");
}

void ProtocolGame::parseCreatureMove(InputMessage& msg)
{
    const ThingPtr thing = getMappedThing(msg);
    const Position position = getPosition(msg);
    // Refused before the creature leaves its tile: it could never be put back on that floor.
    requireFloor(position.z, "ProtocolGame::parseCreatureMove");
    if (!thing || !thing->isCreature()) {
        g_logger.error("ProtocolGame::parseCreatureMove: no creature found to move");
        return;
    }
    if (!g_map.removeThing(thing)) {
        g_logger.error("ProtocolGame::parseCreatureMove: unable to remove creature");
        return;
    }
    const CreaturePtr creature = std::static_pointer_cast<Creature>(thing);
    // Set before addThing, so it is already in force when the map places the creature again.
    creature->setAllowAppearWalk(true);
    g_map.addThing(creature, position, -1);
}

void ProtocolGame::parseFloorChangeUp(InputMessage& msg)
{
    const Position old = g_game.getFeature(kFeatureMapMovePosition) ? getPosition(msg) : g_map.getCentralPosition();
    // Signed: up from floor 0 (or from no map at all) is refused, not wrapped to floor 255.
    requireFloor(old.z, "ProtocolGame::parseFloorChangeUp");
    const int z = static_cast<int>(old.z) - 1;
    if (z < 0)
        throw std::runtime_error("ProtocolGame::parseFloorChangeUp: no floor above floor 0");
    const int seaFloor = g_gameConfig.getMapSeaFloor();
    const int range = g_gameConfig.getMapAwareUndergroundFloorRange();
    const AwareRect r = awareRect();
    const int x = old.x - r.left;
    const int y = old.y - r.top;
    // Coming up from underground reveals many floors at once. With a sea floor of 7 and a range of
    // 2, floors 5 to 0 are read with offsets 3 to 8, each the old floor 8 less the floor read.
    // Each skip feeds the next call, so the order of the floors matters.
    if (z == seaFloor) {
        int skip = 0;
        for (int floor = seaFloor - range; floor >= 0; --floor)
            skip = setFloorDescription(msg, x, y, floor, r.width(), r.height(), 8 - floor, skip);
    } else if (z > seaFloor && z - range >= 0) {
        // Still underground, one floor is new: going from 10 to 9 with a range of 2 it is floor 7,
        // and 10 less 7 gives the offset 3. Above the sea floor no tiles are read.
        setFloorDescription(msg, x, y, z - range, r.width(), r.height(), 3, 0);
    }
    // The centre shifts by one tile on both axes with the floor, while the rectangle above was
    // taken from the old x and y.
    const Position centre(old.x + 1, old.y + 1, static_cast<uint8_t>(z));
    g_map.setCentralPosition(centre);
    gameevents::onTeleport(m_localPlayer, centre, Position(old.x, old.y, static_cast<uint8_t>(z)));
}

void ProtocolGame::parseFloorChangeDown(InputMessage& msg)
{
    const Position old = g_game.getFeature(kFeatureMapMovePosition) ? getPosition(msg) : g_map.getCentralPosition();
    const int maxZ = g_gameConfig.getMapMaxZ();
    requireFloor(old.z, "ProtocolGame::parseFloorChangeDown");
    const int z = static_cast<int>(old.z) + 1;
    if (z > maxZ)
        throw std::runtime_error("ProtocolGame::parseFloorChangeDown: no floor below the deepest floor");
    const int underground = g_gameConfig.getMapUndergroundFloor();
    const int range = g_gameConfig.getMapAwareUndergroundFloorRange();
    const AwareRect r = awareRect();
    const int x = old.x - r.left;
    const int y = old.y - r.top;
    // With underground floor 8, range 2 and deepest floor 15, floors 8, 9 and 10 are read with
    // offsets -1, -2 and -3.
    if (z == underground) {
        int skip = 0;
        int offset = -1;
        for (int floor = z; floor <= std::min(z + range, maxZ); ++floor, --offset)
            skip = setFloorDescription(msg, x, y, floor, r.width(), r.height(), offset, skip);
    } else if (z > underground && z < maxZ - 1 && z + range <= maxZ) {
        // Deeper down one floor is new: from 8 to 9 with a range of 2 it is floor 11, offset -3.
        // With a deepest floor of 15, arriving on 14 or 15 reads no tiles.
        setFloorDescription(msg, x, y, z + range, r.width(), r.height(), -3, 0);
    }
    const Position centre(old.x - 1, old.y - 1, static_cast<uint8_t>(z));
    g_map.setCentralPosition(centre);
    gameevents::onTeleport(m_localPlayer, centre, Position(old.x, old.y, static_cast<uint8_t>(z)));
}

void ProtocolGame::parseMapChangeAwareRange(InputMessage& msg)
{
    const uint8_t width = msg.getU8();
    const uint8_t height = msg.getU8();
    // A zero size would wrap the halves in 8 bits: no rectangle to describe.
    if (width == 0 || height == 0)
        throw std::runtime_error("ProtocolGame::parseMapChangeAwareRange: empty aware range");
    AwareRange range;
    // An even size has no middle tile, so the spare one goes to the right and the bottom: width 18
    // gives left 8 and right 9, width 15 gives 7 and 7. Both add up to the size again once the
    // centre is counted.
    range.left = width / 2 - (width - 1) % 2;
    range.right = width / 2;
    range.top = height / 2 - (height - 1) % 2;
    range.bottom = height / 2;
    // The new range must be in place before the pruning, which would otherwise go by the old one.
    g_map.setAwareRange(range);
    g_map.removeUnawareThings();
    gameevents::onMapChangeAwareRange(width, height);
}

void ProtocolGame::parseFeatureFlags(InputMessage& msg)
{
    const uint16_t count = msg.getU16();
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t feature = msg.getU8();
        const bool enabled = msg.getU8() != 0;
        // Through the session's switch, so the session end restores the scripts' set.
        g_game.setServerFeature(feature, enabled);
    }
}
