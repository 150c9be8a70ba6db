// The server's side of imbuing: the imbuement record, the imbuing window in its item and scroll
// forms, its closing, and the tracker of the imbuements on the equipped items. Nothing is kept;
// the source items and counted items are made for the window only, outside the world.
#include "client/protocol/protocolgame.h"

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "client/game/game.h"
#include "client/game/imbuement.h"
#include "client/script/featurewindowvalues.h"
#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/world/item.h"
#include "core/exception.h"
#include "core/logger.h"
#include "net/inputmessage.h"
#include "script/luainterface.h"
#include "client/script/storeevents.h"

namespace {

// From this client version imbuements name their group by index and drop three fields, and the
// window message starts with its type.
constexpr uint16_t kClientImbuementGroupIndex = 1510;
constexpr uint8_t kDefaultSuccessRate = 100;

constexpr const char* kGroupNames[] = {"Basic", "Intricate", "Powerful"};
constexpr const char* kUnknownGroup = "Unknown";

enum ImbuementWindowType : uint8_t
{
    kChoiceWindow = 0,
    kItemWindow = 1,
    kScrollWindow = 2,
};

// The marker of a window slot that holds an imbuement.
constexpr uint8_t kFilledSlot = 1;

using SlotMap = std::map<int, std::tuple<Imbuement, uint32_t, uint32_t>>;

bool groupIndexed() { return g_game.getClientVersion() >= kClientImbuementGroupIndex; }

// An item of the id with the count; an id the catalogue lacks gives an item of id 0.
ItemPtr countedItem(uint16_t id, uint16_t count)
{
    ItemPtr item = Item::create(id);
    item->setCount(count);
    return item;
}

std::vector<Imbuement> readImbuements(ProtocolGame& protocol, InputMessage& msg)
{
    std::vector<Imbuement> imbuements;
    const uint16_t count = msg.getU16();
    for (uint16_t i = 0; i < count; ++i)
        imbuements.push_back(protocol.getImbuement(msg));
    return imbuements;
}

// The count is a u32 from the wire: the list grows one read entry at a time.
std::vector<ItemPtr> readCountedItems(InputMessage& msg)
{
    std::vector<ItemPtr> items;
    const uint32_t count = msg.getU32();
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t id = msg.getU16();
        items.push_back(countedItem(id, msg.getU16()));
    }
    return items;
}

} // namespace

Imbuement ProtocolGame::getImbuement(InputMessage& msg)
{
    Imbuement imbuement;
    imbuement.id = msg.getU32();
    imbuement.name = msg.getString();
    imbuement.description = msg.getString();
    if (groupIndexed()) {
        imbuement.groupIndex = msg.getU8();
        imbuement.group = imbuement.groupIndex < std::size(kGroupNames) ? kGroupNames[imbuement.groupIndex] : kUnknownGroup;
    } else {
        imbuement.group = msg.getString();
    }
    imbuement.imageId = msg.getU16();
    imbuement.duration = msg.getU32();
    if (!groupIndexed())
        imbuement.premiumOnly = msg.getU8() != 0;
    const uint8_t sourceCount = msg.getU8();
    for (uint8_t i = 0; i < sourceCount; ++i) {
        const uint16_t id = msg.getU16();
        std::string description = msg.getString();
        const uint16_t count = msg.getU16();
        imbuement.sources.emplace_back(countedItem(id, count), std::move(description));
    }
    imbuement.cost = msg.getU32();
    if (groupIndexed()) {
        imbuement.successRate = kDefaultSuccessRate;
    } else {
        imbuement.successRate = msg.getU8();
        imbuement.protectionCost = msg.getU32();
    }
    return imbuement;
}

void ProtocolGame::parseImbuementWindow(InputMessage& msg)
{
    uint8_t windowType = kItemWindow;
    if (groupIndexed()) {
        windowType = msg.getU8();
        if (windowType > kScrollWindow) {
            g_logger.warning("ProtocolGame::parseImbuementWindow: unexpected windowType {}", static_cast<int>(windowType));
            return;
        }
    }
    if (windowType == kChoiceWindow) {
        msg.getU8();
        const uint16_t itemId = msg.getU16();
        const uint32_t value = msg.getU32();
        gameevents::onOpenImbuementWindow(itemId, value);
        return;
    }
    if (windowType == kScrollWindow) {
        msg.getU8();
        msg.getU8();
        msg.getU8();
        const std::vector<Imbuement> imbuements = readImbuements(*this, msg);
        const std::vector<ItemPtr> items = readCountedItems(msg);
        gameevents::onImbuementScroll(imbuements, items);
        return;
    }

    if (groupIndexed())
        msg.getU8();
    const uint16_t itemId = msg.getU16();
    // The lookup logs an id the catalogue lacks and gives the null type, which has no tier.
    const ThingTypePtr& type = g_things.getThingType(itemId, ThingCategoryItem);
    if (!type && groupIndexed())
        throw stdext::exception("ProtocolGame::parseImbuementWindow: unable to resolve thing type for item id {}", itemId);
    const uint8_t tier = type && type->getClassification() > 0 ? msg.getU8() : 0;
    const uint8_t slotCount = msg.getU8();
    SlotMap slots;
    for (int slot = 0; slot < slotCount; ++slot) {
        if (msg.getU8() != kFilledSlot)
            continue;
        Imbuement imbuement = getImbuement(msg);
        const uint32_t first = msg.getU32();
        const uint32_t second = msg.getU32();
        slots.emplace(slot, std::make_tuple(std::move(imbuement), first, second));
    }
    const std::vector<Imbuement> imbuements = readImbuements(*this, msg);
    const std::vector<ItemPtr> items = readCountedItems(msg);
    gameevents::onImbuementItem(itemId, tier, slotCount, slots, imbuements, items);
}

void ProtocolGame::parseCloseImbuementWindow(InputMessage&) { gameevents::onCloseImbuementWindow(); }

void ProtocolGame::parseImbuementTracker(InputMessage& msg)
{
    std::vector<ImbuementTrackerEntry> entries;
    const uint8_t count = msg.getU8();
    for (uint8_t i = 0; i < count; ++i) {
        ImbuementTrackerEntry entry;
        entry.slot = msg.getU8();
        entry.item = getItem(msg);
        entry.totalSlots = msg.getU8();
        for (uint8_t index = 0; index < entry.totalSlots; ++index) {
            if (msg.getU8() == 0)
                continue;
            ImbuementTrackerSlot slot;
            slot.id = index;
            slot.name = msg.getString();
            slot.iconId = msg.getU16();
            slot.duration = msg.getU32();
            slot.state = msg.getU8() != 0;
            entry.slots.emplace(index, std::move(slot));
        }
        entries.push_back(std::move(entry));
    }
    gameevents::onUpdateImbuementTracker(entries);
}
