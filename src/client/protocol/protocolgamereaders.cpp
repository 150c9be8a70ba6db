// Readers of the shared wire forms: position, map, floor and tile descriptions, thing, item, outfit,
// icon list, paperdoll and mapped thing. Each consumes exactly its form and applies it to g_map.
#include <stdexcept>

#include <fmt/format.h>

#include "app/gameconfig.h"
#include "client/game/game.h"
#include "client/protocol/protocolgame.h"
#include "client/protocol/readerfeatures.h"
#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/world/attachedeffect.h"
#include "client/world/attachedeffectmanager.h"
#include "client/world/creature.h"
#include "client/world/item.h"
#include "client/world/localplayer.h"
#include "client/world/map.h"
#include "client/world/outfit.h"
#include "client/world/paperdollmanager.h"
#include "client/world/position.h"
#include "client/world/tile.h"
#include "core/logger.h"
#include "net/inputmessage.h"
#include "script/luaeventcalls.h"

namespace {

// A u16 of this value or above ends a tile, and its low byte counts the tiles that follow without
// a description: 0xFF05 means five. Item ids and creature tags in a tile must therefore stay below
// it.
constexpr uint16_t kTileEndMarker = 0xFF00;
constexpr int kMaxTileEntries = 256;
constexpr uint16_t kMappedCreature = 0xFFFF;
constexpr uint16_t kContainerEffectId = 252;
constexpr uint8_t kContainerEffectDrawOrder = 4;
constexpr uint16_t kClientItemMarkByte = 1281;
constexpr uint16_t kClientContainerThirdField = 1332;
constexpr uint16_t kClientMountColors = 1281;
constexpr uint16_t kClientIconTrailingByte = 1530;

bool feature(uint8_t f) { return g_game.getFeature(f); }

// Moves past the container's extra fields, whose length depends on features, kind and client
// version. The item is needed because kind 4 carries no further bytes but puts an effect on it.
void skipContainerBlock(InputMessage& msg, const ItemPtr& item)
{
    using namespace ReaderFeature;
    if (feature(ContainerKinds)) {
        const uint8_t kind = msg.getU8();
        // From 1332 on, kinds 9 and 11 each carry four more bytes: 8 instead of 4, and 12 instead
        // of 8.
        const bool third = g_game.getClientVersion() >= kClientContainerThirdField;
        switch (kind) {
        case 1: case 2: case 8: msg.skipBytes(4); break;
        case 3: msg.skipBytes(8); break;
        case 4:
            if (auto effect = AttachedEffect::create(kContainerEffectId, ThingCategoryEffect)) {
                effect->setPermanent(true);
                effect->setOnTop(true);
                effect->setDrawOrder(kContainerEffectDrawOrder);
                item->attachEffect(effect);
            }
            break;
        case 9: msg.skipBytes(third ? 8 : 4); break;
        case 11: msg.skipBytes(third ? 12 : 8); break;
        default: break;
        }
        // The kind byte replaces the two older flags, so they must not be read as well.
        return;
    }
    // The feature is tested first, so the flag byte is consumed only when the server sends it.
    // Four bytes follow a nonzero flag, and the quick loot flag below works the same way,
    // independently.
    if (feature(ContainerTypes) && msg.getU8() != 0)
        msg.skipBytes(4);
    if (feature(ContainerQuickLoot) && msg.getU8() != 0)
        msg.skipBytes(4);
}

void skipPodiumBlock(InputMessage& msg)
{
    // The first u16 decides what comes next: five bytes if it is nonzero, otherwise two more only
    // with PodiumLooktypeEx. With both leading values nonzero the block takes 2 + 5 + 2 + 4 + 2 =
    // 15 bytes.
    if (msg.getU16() != 0)
        msg.skipBytes(5);
    else if (feature(ReaderFeature::PodiumLooktypeEx))
        msg.skipBytes(2);
    if (msg.getU16() != 0)
        msg.skipBytes(4);
    msg.skipBytes(2);
}

} // namespace

Position ProtocolGame::getPosition(InputMessage& msg)
{
    // Separate locals fix the order of the reads; C++ does not define the order in which function
    // arguments are evaluated.
    const uint16_t x = msg.getU16();
    const uint16_t y = msg.getU16();
    const uint8_t z = msg.getU8();
    return Position(x, y, z);
}

void ProtocolGame::setMapDescription(InputMessage& msg, int x, int y, int z, int width, int height)
{
    const int maxZ = g_gameConfig.getMapMaxZ();
    const int seaFloor = g_gameConfig.getMapSeaFloor();
    // Signed floor range: a centre past the deepest floor describes nothing rather than a wrapped range.
    if (z > maxZ)
        throw std::runtime_error(fmt::format("ProtocolGame::setMapDescription: invalid floor {}", z));
    // Below the sea floor, the floors around the centre are read downwards, cut to the map: centre
    // 14 with range 2 and deepest floor 15 gives 12 to 15. Otherwise the range runs from the sea
    // floor up to 0.
    int start, end, step;
    if (z > seaFloor) {
        const int range = g_gameConfig.getMapAwareUndergroundFloorRange();
        start = std::max(0, z - range);
        end = std::min(z + range, maxZ);
        step = 1;
    } else {
        start = seaFloor;
        end = 0;
        step = -1;
    }
    // The count is carried from floor to floor, because a run of empty tiles may go on into the
    // next one.
    int skip = 0;
    // Comparing with end + step serves both directions. Going up to floor 0 the loop stops at -1,
    // which is why the floor is a signed int.
    for (int floor = start; floor != end + step; floor += step)
        skip = setFloorDescription(msg, x, y, floor, width, height, z - floor, skip);
}

int ProtocolGame::setFloorDescription(InputMessage& msg, int x, int y, int z, int width, int height, int offset, int skip)
{
    // x is the outer loop and y the inner one, as the tiles are ordered in the message. The offset
    // shifts each floor by its distance from the centre: floor 5 seen from centre 7 is moved by 2
    // on both axes.
    for (int nx = 0; nx < width; ++nx) {
        for (int ny = 0; ny < height; ++ny) {
            const Position position(x + nx + offset, y + ny + offset, static_cast<uint8_t>(z));
            if (skip == 0) {
                skip = setTileDescription(msg, position);
            } else {
                // A skipped tile is empty, so whatever was there before must go. If a tile returns
                // 2, the next two are only cleaned and the third is read from the message again.
                g_map.cleanTile(position);
                --skip;
            }
        }
    }
    return skip;
}

int ProtocolGame::setTileDescription(InputMessage& msg, const Position& position)
{
    g_map.cleanTile(position);
    const bool environment = feature(ReaderFeature::EnvironmentEffect);
    bool gotEffect = false;
    const int maxThings = g_gameConfig.getTileMaxThings();
    for (int stackPos = 0; stackPos < kMaxTileEntries; ++stackPos) {
        // Only peeked, because a value below the marker is the tag that getThing has to read
        // itself.
        if (msg.peekU16() >= kTileEndMarker)
            return msg.getU16() & 0xFF;
        // The first u16 of a nonempty tile is dropped here. The continue still advances stackPos,
        // so the first thing after it is added at position 1.
        if (environment && !gotEffect) {
            msg.getU16();
            gotEffect = true;
            continue;
        }
        // This only logs. The thing must still be read, or the rest of the message would be taken
        // from the wrong place.
        if (stackPos > maxThings)
            g_logger.error("ProtocolGame::setTileDescription: too many things, pos={}, stackpos={}", position, stackPos);
        const ThingPtr thing = getThing(msg);
        // The server put the player here: it stops walking ahead before it is placed.
        if (m_localPlayer && thing == m_localPlayer)
            m_localPlayer->clearPreWalks();
        g_map.addThing(thing, position, stackPos);
    }
    return 0;
}

ThingPtr ProtocolGame::getThing(InputMessage& msg)
{
    const uint16_t tag = msg.getU16();
    // Zero must not get through: getItem takes an id of 0 as a request to read the id itself and
    // would consume the next field as one.
    if (tag == 0)
        throw std::runtime_error("ProtocolGame::getThing: invalid thing id");
    if (tag == kNewCreatureTag || tag == kKnownCreatureTag || tag == kCreatureTurnTag)
        return getCreature(msg, tag);
    return getItem(msg, tag);
}

ItemPtr ProtocolGame::getItem(InputMessage& msg, int id)
{
    using namespace ReaderFeature;
    // A caller that has already consumed the id passes it in, as getThing does; 0 means it is
    // still in the message.
    if (id == 0)
        id = msg.getU16();
    ItemPtr item = Item::create(static_cast<uint16_t>(id));
    // The fields that follow depend on the item's type, so without a valid type there is no
    // telling where the item ends.
    if (item->getId() == 0)
        throw std::runtime_error(fmt::format("ProtocolGame::getItem: unable to create item with invalid id {}", id));

    ThingType* type = item->getThingType();
    if (g_game.getClientVersion() < kClientItemMarkByte && feature(ThingMarks))
        msg.getU8();
    // From here on, the blocks follow the order of the wire, and each is present only if both the
    // feature and the type call for it. Moving one would misread those after it.
    if (type->isStackable() || type->isFluidContainer() || type->isSplash() || type->isChargeable()) {
        item->setCount(feature(CountU16) ? msg.getU16() : msg.getU8());
        item->updatePatterns();
    }
    if (feature(ItemAnimationPhase) && item->getAnimationPhases() > 1)
        msg.getU8();
    if (type->isContainer())
        skipContainerBlock(msg, item);
    if (feature(ItemPodium) && type->isPodium())
        skipPodiumBlock(msg);
    if (feature(ItemTier) && type->getClassification() != 0)
        item->setTier(msg.getU8());
    if (feature(ExpiringItems) && (type->hasClockExpire() || type->hasExpire() || type->hasExpireStop())) {
        item->setDurationTime(msg.getU32());
        msg.getU8();
    }
    if (feature(WearOutItems) && type->hasWearOut()) {
        item->setCharges(msg.getU32());
        msg.getU8();
    }
    if (feature(DecoKitItems) && type->hasAttribute(ThingAttrDecoKit))
        msg.getU16();
    // Shader and tooltip do not depend on the type: with the feature on, every item carries the
    // string.
    if (feature(ItemShader))
        item->setShader(msg.getString());
    if (feature(ItemTooltip))
        item->setTooltip(msg.getString());
    return item;
}

Outfit ProtocolGame::getOutfit(InputMessage& msg, bool mountBlock)
{
    using namespace ReaderFeature;
    Outfit outfit;
    uint16_t lookType = feature(LooktypeU16) ? msg.getU16() : msg.getU8();
    if (lookType != 0) {
        outfit.setCategory(ThingCategoryCreature);
        const uint8_t head = msg.getU8();
        const uint8_t body = msg.getU8();
        const uint8_t legs = msg.getU8();
        const uint8_t feet = msg.getU8();
        const uint8_t addons = feature(PlayerAddons) ? msg.getU8() : 0;
        // Checked after the colours and addons are read, so an unknown looktype still consumes its
        // whole form; it is logged and replaced by 0.
        if (lookType >= g_things.getThingTypes(ThingCategoryCreature).size()) {
            g_logger.error("invalid outfit looktype {}", lookType);
            lookType = 0;
        }
        outfit.setId(lookType);
        outfit.setHead(head);
        outfit.setBody(body);
        outfit.setLegs(legs);
        outfit.setFeet(feet);
        outfit.setAddons(addons);
    } else {
        uint16_t lookTypeEx = msg.getU16();
        // Neither a creature nor an item look was sent, so the outfit becomes effect 13.
        if (lookTypeEx == 0) {
            outfit.setCategory(ThingCategoryEffect);
            outfit.setAuxId(13);
        } else {
            if (lookTypeEx >= g_things.getThingTypes(ThingCategoryItem).size()) {
                g_logger.error("invalid outfit looktypeex {}", lookTypeEx);
                lookTypeEx = 0;
            }
            outfit.setCategory(ThingCategoryItem);
            outfit.setAuxId(lookTypeEx);
        }
    }
    // The caller says whether this form includes the mount; the prey messages pass false. The same
    // flag governs the extensions below.
    if (feature(Mounts) && mountBlock) {
        const uint16_t mount = msg.getU16();
        // The four extra bytes come only with an actual mount and are skipped.
        if (g_game.getClientVersion() >= kClientMountColors && mount != 0)
            msg.skipBytes(4);
        outfit.setMount(mount);
    }
    if (feature(OutfitExtensions) && mountBlock) {
        outfit.setWing(msg.getU16());
        outfit.setAura(msg.getU16());
        outfit.setEffect(msg.getU16());
        outfit.setShader(msg.getString());
    }
    return outfit;
}

PaperdollPtr ProtocolGame::getPaperdoll(InputMessage& msg)
{
    const uint16_t id = msg.getU16();
    const uint8_t priority = msg.getU8();
    const uint8_t color = msg.getU8();
    const uint8_t head = msg.getU8();
    const uint8_t body = msg.getU8();
    const uint8_t legs = msg.getU8();
    const uint8_t feet = msg.getU8();
    const std::string shader = msg.getString();
    // Looked up only after the whole form is read, so an unknown id returns null with the message
    // already past this paperdoll.
    const PaperdollPtr registered = g_paperdolls.getById(id);
    if (!registered)
        return nullptr;
    // 255 and 0 keep what the registered paperdoll has.
    PaperdollPtr paperdoll = registered->clone();
    // Changes go to the clone, leaving the registered paperdoll as it is. Priority uses 255 for
    // "keep" because 0 is a value it can take, while for the colours 0 means "keep".
    if (priority != 255)
        paperdoll->setPriority(priority);
    if (color != 0)
        paperdoll->setColor(color);
    if (head != 0)
        paperdoll->setHeadColor(head);
    if (body != 0)
        paperdoll->setBodyColor(body);
    if (legs != 0)
        paperdoll->setLegsColor(legs);
    if (feet != 0)
        paperdoll->setFeetColor(feet);
    if (!shader.empty())
        paperdoll->setShader(shader);
    return paperdoll;
}

void ProtocolGame::addCreatureIcon(InputMessage& msg, uint32_t creatureId)
{
    const uint8_t count = msg.getU8();
    const bool trailingByte = g_game.getClientVersion() >= kClientIconTrailingByte;
    // Grown entry by entry: a count the message cannot back ends the read at its last byte, not in an
    // allocation.
    std::vector<CreatureIcon> icons;
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t icon = msg.getU8();
        const uint8_t category = msg.getU8();
        const uint16_t iconCount = msg.getU16();
        if (trailingByte)
            msg.getU8();
        icons.emplace_back(icon, category, iconCount);
    }
    // Held: a handler may take the creature off the map, or set its icons anew, while the events run
    // over the list this message brought.
    const CreaturePtr creature = g_map.getCreatureById(creatureId);
    // The icons have been read in full by now, so a missing creature loses only the update and not
    // the place in the message.
    if (!creature) {
        g_logger.debug("ProtocolGame::addCreatureIcon: could not get creature with id {}", creatureId);
        return;
    }
    // The full list is stored before the first event. An empty list is stored too, but raises no
    // event.
    creature->setIcons(icons);
    for (const auto& [icon, category, iconCount] : icons)
        creature->callLuaField("onIconsChange", icon, category, iconCount);
}

ThingPtr ProtocolGame::getMappedThing(InputMessage& msg)
{
    // The first u16 selects the form: 0xFFFF is followed by a creature id, anything else is the x
    // of a map position. Both forms take six bytes, and both return null, after logging, when
    // nothing is found.
    const uint16_t x = msg.getU16();
    if (x != kMappedCreature) {
        const uint16_t y = msg.getU16();
        const uint8_t z = msg.getU8();
        const uint8_t stackPos = msg.getU8();
        const Position position(x, y, z);
        // A stack position equal to the thing count is already out of range: a tile with 3 things
        // accepts 0 to 2.
        if (const TilePtr& tile = g_map.getTile(position); tile && stackPos < tile->getThingCount())
            return tile->getThing(stackPos);
        g_logger.error("no thing at pos:{}, stackpos:{}", position, stackPos);
        return nullptr;
    }
    const uint32_t id = msg.getU32();
    if (CreaturePtr creature = g_map.getCreatureById(id))
        return creature;
    g_logger.error("ProtocolGame::getMappedThing: no creature with id {}", id);
    return nullptr;
}
