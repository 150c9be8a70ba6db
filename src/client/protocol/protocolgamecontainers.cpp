// Container and inventory messages: containers opened, filled, changed and closed by the server, the
// local player's equipment slots and the counts of the items the player carries.
#include "client/protocol/protocolgame.h"

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "client/game/game.h"
#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/world/item.h"
#include "client/world/localplayer.h"
#include "core/logger.h"
#include "net/inputmessage.h"
#include "script/luainterface.h"
#include "client/script/sessionevents.h"

namespace {

// Paged containers: 0x6E carries the page fields, slots in 0x70 to 0x72 are u16, 0x72 the last item.
constexpr uint8_t kFeatureContainerPages = 40;
// 0x6E ends with a block the client does not use.
constexpr uint8_t kFeatureContainerTrailer = 113;
constexpr uint16_t kClientContainerExtraByte = 1281;
constexpr uint16_t kClientContainerTrailingBytes = 1340;
constexpr uint16_t kProtocolCompactAmounts = 1500;
constexpr uint16_t kMaxInventoryEntries = 10000;

bool pagedContainers() { return g_game.getFeature(kFeatureContainerPages); }

// Tiers only tell items of an upgradable type apart; any other type's entries count together.
bool hasTiers(uint16_t itemId)
{
    const ThingTypeList& items = g_things.getThingTypes(ThingCategoryItem);
    return itemId < items.size() && items[itemId] && items[itemId]->getClassification() > 0;
}

} // namespace

void ProtocolGame::parseOpenContainer(InputMessage& msg)
{
    const uint8_t containerId = msg.getU8();
    const ItemPtr containerItem = getItem(msg);
    const std::string name = msg.getString();
    const uint8_t capacity = msg.getU8();
    const bool hasParent = msg.getU8() != 0;
    if (g_game.getClientVersion() >= kClientContainerExtraByte)
        msg.getU8();

    bool isUnlocked = true;
    bool hasPages = false;
    uint16_t containerSize = 0;
    uint16_t firstIndex = 0;
    if (pagedContainers()) {
        isUnlocked = msg.getU8() != 0;
        hasPages = msg.getU8() != 0;
        containerSize = msg.getU16();
        firstIndex = msg.getU16();
    }

    const uint8_t itemCount = msg.getU8();
    std::vector<ItemPtr> items;
    for (uint8_t i = 0; i < itemCount; ++i)
        items.push_back(getItem(msg));

    if (g_game.getFeature(kFeatureContainerTrailer)) {
        msg.getU8();
        const uint8_t entries = msg.getU8();
        for (uint8_t i = 0; i < entries; ++i) {
            msg.getU8();
            msg.getString();
        }
    }
    if (g_game.getClientVersion() >= kClientContainerTrailingBytes) {
        msg.getU8();
        msg.getU8();
    }

    g_game.processOpenContainer(containerId, containerItem, name, capacity, hasParent, items, isUnlocked, hasPages,
                                containerSize, firstIndex);
}

void ProtocolGame::parseCloseContainer(InputMessage& msg)
{
    const uint8_t containerId = msg.getU8();
    g_game.processCloseContainer(containerId);
}

void ProtocolGame::parseContainerAddItem(InputMessage& msg)
{
    const uint8_t containerId = msg.getU8();
    // Without pages new items enter at the top.
    const uint16_t slot = pagedContainers() ? msg.getU16() : 0;
    const ItemPtr item = getItem(msg);
    g_game.processContainerAddItem(containerId, item, slot);
}

void ProtocolGame::parseContainerUpdateItem(InputMessage& msg)
{
    const uint8_t containerId = msg.getU8();
    const uint16_t slot = pagedContainers() ? msg.getU16() : msg.getU8();
    const ItemPtr item = getItem(msg);
    g_game.processContainerUpdateItem(containerId, slot, item);
}

void ProtocolGame::parseContainerRemoveItem(InputMessage& msg)
{
    const uint8_t containerId = msg.getU8();
    uint16_t slot = 0;
    ItemPtr lastItem;
    if (pagedContainers()) {
        slot = msg.getU16();
        // The item that moves up into the page's last slot, when the next page has one.
        const uint16_t lastItemId = msg.getU16();
        if (lastItemId != 0)
            lastItem = getItem(msg, lastItemId);
    } else {
        slot = msg.getU8();
    }
    g_game.processContainerRemoveItem(containerId, slot, lastItem);
}

void ProtocolGame::parseAddInventoryItem(InputMessage& msg)
{
    const uint8_t slot = msg.getU8();
    const ItemPtr item = getItem(msg);
    g_game.processInventoryChange(slot, item);
}

void ProtocolGame::parseRemoveInventoryItem(InputMessage& msg)
{
    const uint8_t slot = msg.getU8();
    g_game.processInventoryChange(slot, nullptr);
}

uint32_t ProtocolGame::getCompactAmount(InputMessage& msg)
{
    const uint8_t first = msg.getU8();
    if (first < 0x40)
        return first;
    if (first < 0x80)
        return static_cast<uint32_t>(first - 0x40) << 8 | msg.getU8();
    // The low bits of the lead byte are not part of the four-byte form.
    const uint32_t high = msg.getU8();
    const uint32_t middle = msg.getU8();
    return high << 16 | middle << 8 | msg.getU8();
}

void ProtocolGame::parsePlayerInventory(InputMessage& msg)
{
    const uint16_t count = msg.getU16();
    if (count > kMaxInventoryEntries) {
        g_logger.warning("[game_actionBar][parsePlayerInventory]: inventory size {} exceeds maximum allowed {}", count,
                         kMaxInventoryEntries);
        // The entries stay unread: reading on would take them for opcodes, so the rest of the message
        // is dropped as for any malformed one.
        throw std::runtime_error(fmt::format("ProtocolGame::parsePlayerInventory: too many entries ({})", count));
    }

    const bool compact = g_game.getProtocolVersion() >= kProtocolCompactAmounts;
    LocalPlayer::InventoryCounts counts;
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t itemId = msg.getU16();
        const uint8_t tier = msg.getU8();
        const uint32_t amount = compact ? getCompactAmount(msg) : msg.getU16();
        uint32_t& total = counts[{itemId, hasTiers(itemId) ? tier : uint8_t{0}}];
        total = amount > std::numeric_limits<uint32_t>::max() - total ? std::numeric_limits<uint32_t>::max()
                                                                       : total + amount;
    }

    // Held across the event, which may end the session.
    const LocalPlayerPtr player = g_game.getLocalPlayer();
    if (!player)
        return;
    player->setInventoryCounts(std::move(counts));
    gameevents::updateInventoryItems();
}
