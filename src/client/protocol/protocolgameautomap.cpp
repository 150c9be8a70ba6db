// The automap flags the server sets on or takes off the player's map, the cyclopedia map data that
// shares their opcode, and the messages the client shows nothing of. Those are read to their last
// byte all the same: the dispatcher reads the next opcode right where a handler stops.
#include "client/protocol/protocolgame.h"

#include <cstdint>
#include <string>

#include "client/game/game.h"
#include "client/script/worldvalues.h"
#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/world/item.h"
#include "core/exception.h"
#include "net/inputmessage.h"
#include "script/luainterface.h"
#include "client/script/sessionevents.h"

namespace {

// From this client version the automap opcode carries the cyclopedia map data behind a subtype byte.
constexpr uint16_t kClientCyclopediaMap = 1200;
// The flag carries a byte telling whether it is removed.
constexpr uint8_t kFeatureAutomapRemove = 38;
// From this client version an entry of the item list carries its tier and a u64 amount.
constexpr uint16_t kClientTieredItemList = 1281;

constexpr uint8_t kSubtypeFlag = 0;
constexpr uint8_t kSubtypeAreas = 1;
constexpr uint8_t kSubtypeRaid = 5;
constexpr uint8_t kSubtypeDonations = 9;
constexpr uint8_t kSubtypeFirstValue = 10;
constexpr uint8_t kSubtypeLastValue = 11;

constexpr uint8_t kKindTwoBytes = 1;

constexpr uint8_t kStateOpen = 0;
constexpr uint8_t kStateBid = 2;
constexpr uint8_t kStateOffer = 3;
constexpr uint8_t kStateTransfer = 4;

void skipAreas(InputMessage& msg)
{
    const uint16_t areas = msg.getU16();
    for (uint16_t i = 0; i < areas; ++i) {
        msg.getU16();
        msg.getU8();
        msg.getU8();
    }
    for (int list = 0; list < 2; ++list) {
        const uint16_t count = msg.getU16();
        for (uint16_t i = 0; i < count; ++i)
            msg.getU16();
    }
}

void skipRaid(InputMessage& msg)
{
    msg.getU16();
    msg.getU8();
    msg.getU8();
    const uint8_t count = msg.getU8();
    for (uint8_t i = 0; i < count; ++i) {
        msg.getU16();
        msg.getU16();
        msg.getU8();
        msg.getU8();
    }
}

void skipDonations(InputMessage& msg)
{
    msg.getU64();
    const uint8_t count = msg.getU8();
    for (uint8_t i = 0; i < count; ++i) {
        msg.getU16();
        msg.getU8();
        msg.getU64();
    }
}

// An optional pair of bytes behind a flag byte.
bool skipFlaggedPair(InputMessage& msg)
{
    const bool flag = msg.getU8() != 0;
    if (flag) {
        msg.getU8();
        msg.getU8();
    }
    return flag;
}

void skipEntryC7(InputMessage& msg)
{
    msg.getU32();
    msg.getU8();
    const uint8_t state = msg.getU8();
    switch (state) {
    case kStateOpen: {
        const std::string text = msg.getString();
        const bool flagA = msg.getU8() != 0;
        msg.getU8();
        if (!text.empty()) {
            msg.getU32();
            msg.getU64();
            if (flagA)
                msg.getU64();
        }
        break;
    }
    case kStateBid:
        msg.getString();
        msg.getU32();
        skipFlaggedPair(msg);
        break;
    case kStateOffer: {
        msg.getString();
        msg.getU32();
        const bool flagA = skipFlaggedPair(msg);
        msg.getU32();
        msg.getString();
        msg.getU8();
        msg.getU64();
        skipFlaggedPair(msg);
        if (flagA)
            msg.getU8();
        break;
    }
    case kStateTransfer:
        msg.getString();
        msg.getU32();
        if (msg.getU8() != 0) {
            msg.getU8();
            msg.getU8();
            msg.getU32();
            msg.getU8();
        } else {
            msg.getU32();
        }
        break;
    default:
        break;
    }
}

// Whether the item list names a type whose items come in tiers. The id is resolved as an item
// would be: ids outside the catalogue stand for none.
bool carriesTier(uint16_t itemId)
{
    const uint16_t id = Item::create(itemId)->getId();
    if (id == 0)
        return false;
    const ThingTypePtr type = g_things.getThingType(id, ThingCategoryItem);
    return type && !type->isNull() && type->getClassification() > 0;
}

} // namespace

void ProtocolGame::parseAutomapFlag(InputMessage& msg)
{
    if (g_game.getClientVersion() >= kClientCyclopediaMap) {
        const uint8_t subtype = msg.getU8();
        switch (subtype) {
        case kSubtypeFlag:
            break;
        case kSubtypeAreas:
            skipAreas(msg);
            return;
        case kSubtypeRaid:
            skipRaid(msg);
            return;
        case kSubtypeDonations:
            skipDonations(msg);
            return;
        case kSubtypeFirstValue:
        case kSubtypeLastValue:
            msg.getU16();
            return;
        default:
            throw stdext::exception("ProtocolGame::parseAutomapFlag: unhandled cyclopedia map data subtype {}",
                                    static_cast<int>(subtype));
        }
    }
    const Position position = getPosition(msg);
    const uint8_t kind = msg.getU8();
    const std::string text = msg.getString();
    const bool remove = g_game.getFeature(kFeatureAutomapRemove) && msg.getU8() != 0;
    if (remove)
        gameevents::onRemoveAutomapFlag(position, kind, text);
    else
        gameevents::onAddAutomapFlag(position, kind, text);
}

void ProtocolGame::skipOpcode63(InputMessage& msg)
{
    const uint32_t count = msg.getU32();
    for (uint32_t i = 0; i < count; ++i)
        msg.getU8();
}

void ProtocolGame::skipOpcodeC3(InputMessage& msg)
{
    msg.getU32();
    const uint8_t kind = msg.getU8();
    msg.skipBytes(kind == kKindTwoBytes ? 2 : 1);
}

void ProtocolGame::skipOpcodeC6(InputMessage& msg)
{
    msg.getU32();
    msg.skipBytes(7);
    msg.getU32();
    const uint16_t count = msg.getU16();
    for (uint16_t i = 0; i < count; ++i)
        msg.getU32();
}

void ProtocolGame::skipOpcodeC7(InputMessage& msg)
{
    const uint16_t count = msg.getU16();
    for (uint16_t i = 0; i < count; ++i)
        skipEntryC7(msg);
}

void ProtocolGame::skipOpcodeCD(InputMessage& msg)
{
    const bool tiered = g_game.getClientVersion() >= kClientTieredItemList;
    const uint16_t count = msg.getU16();
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t itemId = msg.getU16();
        if (tiered) {
            if (carriesTier(itemId))
                msg.getU8();
            msg.getU64();
        } else {
            msg.getU32();
        }
    }
}
