// The server's answers to an inspection: the details of one item, or the equipment, look and
// descriptions of a character, and the inspection state of an id. Nothing is kept: each answer is
// read whole into one record before it reaches the scripts.
#include "client/protocol/protocolgame.h"

#include <algorithm>
#include <string>
#include <vector>

#include "client/game/game.h"
#include "client/game/gamefeatures.h"
#include "client/game/inspectiondata.h"
#include "client/script/gamevalues.h"
#include "client/world/item.h"
#include "client/world/outfit.h"
#include "net/inputmessage.h"
#include "script/luainterface.h"
#include "client/script/characterevents.h"

namespace {

// The kind of 0x76 that carries a character; every other kind is an item.
constexpr uint8_t kCharacterKind = 1;
// The fewest bytes an entry can take on the wire: two empty strings; a slot, an empty name, an item
// id and two empty counts.
constexpr int kLeastDescriptionBytes = 4;
constexpr int kLeastEquipmentBytes = 7;

// A count from the wire reserves no more entries than the unread bytes can hold.
size_t reserveFor(const InputMessage& msg, size_t count, int leastBytes)
{
    return std::min(count, static_cast<size_t>(std::max(msg.getUnreadSize(), 0) / leastBytes));
}

std::vector<uint16_t> getImbuements(InputMessage& msg)
{
    std::vector<uint16_t> imbuements;
    const uint8_t count = msg.getU8();
    for (uint8_t i = 0; i < count; ++i)
        imbuements.push_back(msg.getU16());
    return imbuements;
}

} // namespace

std::vector<DescriptionPair> ProtocolGame::readDescriptionList(InputMessage& msg)
{
    std::vector<DescriptionPair> descriptions;
    const uint8_t count = msg.getU8();
    descriptions.reserve(reserveFor(msg, count, kLeastDescriptionBytes));
    for (uint8_t i = 0; i < count; ++i) {
        std::string key = msg.getString();
        descriptions.push_back({std::move(key), msg.getString()});
    }
    return descriptions;
}

CharacterInspectionData ProtocolGame::readCharacterInspection(InputMessage& msg, uint32_t id, uint8_t equipmentCount)
{
    CharacterInspectionData data;
    data.creatureId = static_cast<int32_t>(id);
    data.inventoryItems.reserve(reserveFor(msg, equipmentCount, kLeastEquipmentBytes));
    for (uint8_t i = 0; i < equipmentCount; ++i) {
        ItemDetailData entry;
        entry.inspectionType = msg.getU8();
        entry.name = msg.getString();
        entry.item = getItem(msg);
        entry.imbuements = getImbuements(msg);
        entry.descriptions = readDescriptionList(msg);
        data.inventoryItems.push_back(std::move(entry));
    }
    data.playerName = msg.getString();
    data.outfit = getOutfit(msg, false);
    if (g_game.getFeature(Vsk::GameOutfitExtensions)) {
        data.outfit.setWing(msg.getU16());
        data.outfit.setAura(msg.getU16());
        data.outfit.setEffect(msg.getU16());
        data.outfit.setShader(msg.getString());
    }
    data.playerDescriptions = readDescriptionList(msg);
    return data;
}

void ProtocolGame::parseInspection(InputMessage& msg)
{
    const uint8_t kind = msg.getU8();
    const uint8_t inspectionType = msg.getU8();
    const uint32_t id = msg.getU32();
    if (kind == kCharacterKind) {
        const uint8_t equipmentCount = msg.getU8();
        gameevents::onParseCharacterInspection(readCharacterInspection(msg, id, equipmentCount));
        return;
    }
    ItemDetailData detail;
    detail.inspectionType = inspectionType;
    detail.creatureId = static_cast<int32_t>(id);
    msg.getU8();
    detail.name = msg.getString();
    detail.item = getItem(msg);
    detail.imbuements = getImbuements(msg);
    detail.descriptions = readDescriptionList(msg);
    gameevents::onParseItemDetail(detail);
}

void ProtocolGame::parseInspectionState(InputMessage& msg)
{
    const uint32_t id = msg.getU32();
    const uint8_t state = msg.getU8();
    gameevents::onInspectionState(id, state);
}
