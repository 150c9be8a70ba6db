// Effect and light messages: the world light, magic effects (single or in a list), missiles, animated
// texts, the map view's shader, the walk lock and the values the client reads and drops.
#include <fmt/format.h>

#include "client/game/game.h"
#include "client/game/gamefeatures.h"
#include "client/protocol/protocolgame.h"
#include "client/script/valuewriters.h"
#include "client/script/worldvalues.h"
#include "client/things/thingtypemanager.h"
#include "client/world/effect.h"
#include "client/world/localplayer.h"
#include "client/world/map.h"
#include "client/world/maptexts.h"
#include "client/world/tile.h"
#include "core/logger.h"
#include "net/inputmessage.h"
#include "script/luainterface.h"
#include "client/script/sessionevents.h"

namespace {

// Feature numbers for getFeature. The first three each widen an id on the wire from u8 to u16: the
// single effect, the distance missile, and the ids of list entries and removals. The last adds a
// source byte to list entries. A wrong width here shifts every later read of the message.
constexpr uint8_t kFeatureEffectU16 = 16;
constexpr uint8_t kFeatureMissileU16 = 77;
constexpr uint8_t kFeatureEffectListU16 = 105;
constexpr uint8_t kFeatureEffectSource = 132;
constexpr uint16_t kProtocolEffectList = 1203;
// Up to and including this client version the id of a single effect is raised by one before use;
// list entries and removals take the id as read.
constexpr uint16_t kClientEffectIdShift = 750;

// The byte that opens a list entry also fixes how many bytes follow it, so a kind added here needs
// its payload read in parseMagicEffect. Delays carry 1 byte, kind 6 carries 3 and kind 7 carries
// 4; magic and missile entries vary with the features.
enum EffectListKind : uint8_t
{
    EffectListEnd = 0,
    EffectListDelay = 1,
    EffectListDelayAlt = 2,
    EffectListMagic = 3,
    EffectListMissileFrom = 4,
    EffectListMissileTo = 5,
    EffectListUnknown6 = 6,
    EffectListUnknown7 = 7,
};

bool validId(uint16_t id, ThingCategory category)
{
    // Id 0 is never valid and the size is one past the highest id: with 100 types loaded, 1 to 99
    // pass and 100 fails.
    return id >= 1 && id < g_things.getThingTypes(category).size();
}

// Does not check the id itself; callers pass it through validId first.
void addEffect(uint16_t id, uint8_t source, const Position& position)
{
    auto effect = std::make_shared<Effect>();
    effect->setId(id);
    effect->setSource(source);
    g_map.addThing(effect, position, -1);
}

// The missile enters the map at its start tile, with its whole path set beforehand.
void addMissile(uint16_t id, uint8_t source, const Position& from, const Position& to)
{
    auto missile = std::make_shared<Missile>();
    missile->setId(id);
    missile->setSource(source);
    missile->setPath(from, to);
    g_map.addThing(missile, from, -1);
}

// The offsets are signed, and the floor stays the same: (100, 100, 7) with -2 and 3 gives (98,
// 103, 7).
Position offsetBy(const Position& position, int8_t dx, int8_t dy)
{
    return Position(position.x + dx, position.y + dy, position.z);
}

} // namespace

void ProtocolGame::parseWorldLightChange(InputMessage& msg)
{
    Light light;
    light.intensity = msg.getU8();
    light.color = msg.getU8();
    // Copied before setLight, or the comparison below would compare the new light with itself.
    const Light old = g_map.getLight();
    // The views recompute their ambient light even for the same light; only a change is announced.
    g_map.setLight(light);
    if (light.intensity != old.intensity || light.color != old.color)
        gameevents::onWorldLightChange(light, old);
}

// Reads one of two layouts, chosen by protocol version: a single effect, or a list of entries that
// ends at kind 0. The position comes first in both, and in the list it is shared by all entries.
void ProtocolGame::parseMagicEffect(InputMessage& msg)
{
    const Position position = getPosition(msg);
    if (g_game.getProtocolVersion() < kProtocolEffectList) {
        uint16_t id = g_game.getFeature(kFeatureEffectU16) ? msg.getU16() : msg.getU8();
        if (g_game.getClientVersion() <= kClientEffectIdShift)
            ++id;
        // Tested after the shift, so on old clients a wire id of 0 becomes the valid id 1.
        if (!validId(id, ThingCategoryEffect)) {
            g_logger.error("invalid effect id {}", id);
            return;
        }
        addEffect(id, 0, position);
        return;
    }

    const bool wideIds = g_game.getFeature(kFeatureEffectListU16);
    const bool withSource = g_game.getFeature(kFeatureEffectSource);
    // The next kind is read only after the switch has consumed the whole payload of the current
    // one; a byte too few or too many would turn payload into kinds.
    for (uint8_t kind = msg.getU8(); kind != EffectListEnd; kind = msg.getU8()) {
        switch (kind) {
            case EffectListDelay:
            case EffectListDelayAlt:
                // The delay is read to keep the place in the list and then dropped, so the effects
                // of one list are all added at once.
                msg.getU8();
                break;
            case EffectListMagic: {
                const uint16_t id = wideIds ? msg.getU16() : msg.getU8();
                const uint8_t source = withSource ? msg.getU8() : 0;
                if (!validId(id, ThingCategoryEffect)) {
                    g_logger.error("invalid effect id {}", id);
                    // Leaves the switch, not the loop: the entries after a bad id are still
                    // handled.
                    break;
                }
                addEffect(id, source, position);
                break;
            }
            case EffectListMissileFrom:
            case EffectListMissileTo: {
                const uint16_t id = wideIds ? msg.getU16() : msg.getU8();
                // The byte is reinterpreted as signed, so 0xFE means two tiles towards lower x,
                // not 254 towards higher.
                const auto dx = static_cast<int8_t>(msg.getU8());
                const auto dy = static_cast<int8_t>(msg.getU8());
                const uint8_t source = withSource ? msg.getU8() : 0;
                // The whole entry is read first: stopping here would leave the rest of the list to be
                // read as opcodes.
                if (!validId(id, ThingCategoryMissile)) {
                    g_logger.error("invalid missile id {}", id);
                    break;
                }
                const Position other = offsetBy(position, dx, dy);
                // The message position is one end of the path and the offset tile the other; the
                // kind tells which end is the start.
                if (kind == EffectListMissileFrom)
                    addMissile(id, source, position, other);
                else
                    addMissile(id, source, other, position);
                break;
            }
            case EffectListUnknown6:
                msg.getU8();
                msg.getU16();
                break;
            case EffectListUnknown7:
                msg.getU8();
                msg.getU8();
                msg.getU16();
                break;
            default:
                // Kinds without payload: the next kind follows at once.
                break;
        }
    }
}

// Takes away at most one effect: the first on the tile whose id matches. Two equal effects on a
// tile need two messages.
void ProtocolGame::parseRemoveMagicEffect(InputMessage& msg)
{
    const Position position = getPosition(msg);
    const uint16_t id = g_game.getFeature(kFeatureEffectListU16) ? msg.getU16() : msg.getU8();
    if (!validId(id, ThingCategoryEffect)) {
        g_logger.warning("[ProtocolGame::parseRemoveMagicEffect] - Invalid effectId type {}", id);
        return;
    }
    const TilePtr tile = g_map.getTile(position);
    // A tile the map does not have is passed over silently; the message has been read in full by
    // then.
    if (!tile)
        return;
    for (const ThingPtr& effect : tile->getEffects()) {
        if (effect->getId() == id) {
            // Held while the map takes it off the list being looked at.
            const ThingPtr held = effect;
            g_map.removeThing(held);
            return;
        }
    }
}

void ProtocolGame::parseAnimatedText(InputMessage& msg)
{
    const Position position = getPosition(msg);
    const uint8_t color = msg.getU8();
    const std::string text = msg.getString();
    g_map.addAnimatedText(std::make_shared<AnimatedText>(text, color), position);
}

// Both positions and the id are read before the id is tested, so a rejected missile leaves the
// next opcode in its place. This message has no source byte, hence the 0.
void ProtocolGame::parseDistanceMissile(InputMessage& msg)
{
    const Position from = getPosition(msg);
    const Position to = getPosition(msg);
    const uint16_t id = g_game.getFeature(kFeatureMissileU16) ? msg.getU16() : msg.getU8();
    if (!validId(id, ThingCategoryMissile)) {
        g_logger.error("invalid missile id {}", id);
        return;
    }
    addMissile(id, 0, from, to);
}

void ProtocolGame::parseIgnoredValue(InputMessage& msg) { msg.getU16(); }

void ProtocolGame::parseIgnoredKindValue(InputMessage& msg)
{
    // Kinds 0 to 2 are followed by a u16, higher kinds by nothing: the message takes 3 bytes or 1.
    if (msg.getU8() <= 2)
        msg.getU16();
}

void ProtocolGame::parseMapShader(InputMessage& msg)
{
    // Read even when there is no map view, since the bytes must be consumed either way. Just the
    // first view gets the shader.
    const std::string name = msg.getString();
    const auto& views = g_map.getMapViews();
    if (!views.empty())
        views.front()->setShader(name, 0.0f, 0.0f);
}

void ProtocolGame::parseWalkLock(InputMessage& msg)
{
    const uint16_t millis = msg.getU16();
    // A script-made session has no local player to lock.
    if (m_localPlayer)
        m_localPlayer->lockWalk(millis);
}
