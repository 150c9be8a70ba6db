// The player's requests about things and open containers: look, move, rotate, wrap, use, use with a
// target, and the container requests. Each passes the gate, then sends one message on the protocol
// connected at that moment; use and use-with raise their event after the send.
#include "client/client.h"
#include "client/game/game.h"
#include "client/protocol/protocolgame.h"
#include "client/script/worldvalues.h"
#include "client/things/thingtypemanager.h"
#include "client/world/container.h"
#include "client/world/item.h"
#include "client/world/localplayer.h"
#include "client/world/thing.h"
#include "script/luainterface.h"
#include "client/script/othergameevents.h"

namespace {

// The thing id the look and move messages carry for a creature.
constexpr uint16_t kCreatureThingId = 99;
constexpr uint16_t kFirstLookByIdProtocol = 961;
// The z of a target that names the container holding the thing's container.
constexpr uint8_t kParentContainerZ = 254;
// From this client version on, an item used from the inventory is named by its type alone.
constexpr uint16_t kFirstTypeOnlyUseVersion = 780;
// The equipment slots searched for a concrete item (slot 0 is no slot).
constexpr int kFirstInventorySlot = 1;
constexpr int kLastInventorySlot = 15;
// Container ids travel in one byte.
constexpr int kMaxContainerId = 255;

// getStackPos answers -1 (logged) for a thing without a place: the byte 0xFF.
uint8_t stackByte(const Thing& thing) { return static_cast<uint8_t>(thing.getStackPos()); }

// The invalid position names no place the server knows: it is sent as an item chosen by its type.
Position usePosition(const Thing& thing)
{
    const Position& position = thing.getPosition();
    if (position.isInvalidMarker())
        return Position(Thing::kNotOnMapX, 0, 0);
    return position;
}

uint16_t referenceId(const Thing& thing)
{
    return thing.isCreature() ? kCreatureThingId : static_cast<uint16_t>(thing.getId());
}

} // namespace

void Game::look(const ThingPtr& thing, bool byId)
{
    if (!isActionAllowed() || !thing)
        return;
    const ProtocolGamePtr protocol = connectedProtocol();
    if (thing->isCreature() && byId && m_protocolVersion >= kFirstLookByIdProtocol)
        protocol->sendLookCreature(thing->getId());
    else
        protocol->sendLook(thing->getPosition(), referenceId(*thing), stackByte(*thing));
}

void Game::move(const ThingPtr& thing, const Position& to, int count)
{
    if (!isActionAllowed() || !thing)
        return;
    if (count < 1)
        count = 1;
    const Position from = thing->getPosition();
    if (from == to)
        return;
    connectedProtocol()->sendMove(from, referenceId(*thing), stackByte(*thing), to, static_cast<uint16_t>(count));
}

void Game::moveToParentContainer(const ThingPtr& thing, int count)
{
    if (!isActionAllowed() || !thing || count <= 0)
        return;
    const Position& position = thing->getPosition();
    move(thing, Position(position.x, position.y, kParentContainerZ), count);
}

void Game::rotate(const ThingPtr& thing)
{
    if (!isActionAllowed() || !thing)
        return;
    connectedProtocol()->sendRotateItem(thing->getPosition(), static_cast<uint16_t>(thing->getId()),
                                        stackByte(*thing));
}

void Game::wrap(const ThingPtr& thing)
{
    if (!isActionAllowed() || !thing)
        return;
    connectedProtocol()->sendWrapableItem(thing->getPosition(), static_cast<uint16_t>(thing->getId()),
                                          stackByte(*thing));
}

void Game::use(const ThingPtr& thing)
{
    if (!isActionAllowed() || !thing)
        return;
    const Position position = usePosition(*thing);
    const auto id = static_cast<uint16_t>(thing->getId());
    const int stackPos = thing->getStackPos();
    const auto index = static_cast<uint8_t>(nextFreeContainerId());
    connectedProtocol()->sendItemUse(position, id, static_cast<uint8_t>(stackPos), index);
    gameevents::onUse(position, id, stackPos, 0);
}

void Game::useWith(const ThingPtr& item, const ThingPtr& target)
{
    if (!isActionAllowed() || !item || !target)
        return;
    const Position position = usePosition(*item);
    const auto id = static_cast<uint16_t>(item->getId());
    const int stackPos = item->getStackPos();
    const ProtocolGamePtr protocol = connectedProtocol();
    if (target->isCreature())
        protocol->sendItemUseOnCreature(position, id, static_cast<uint8_t>(stackPos), target->getId());
    else
        protocol->sendItemUseWith(position, id, static_cast<uint8_t>(stackPos), target->getPosition(),
                                  static_cast<uint16_t>(target->getId()), stackByte(*target));
    gameevents::onUseWith(position, id, target, stackPos);
}

void Game::useInventoryItem(int itemId)
{
    if (!isActionAllowed())
        return;
    const auto itemCount = static_cast<int>(g_things.getThingTypes(ThingCategoryItem).size());
    if (itemId < 1 || itemId >= itemCount)
        return;
    const Position position(Thing::kNotOnMapX, 0, 0);
    const auto id = static_cast<uint16_t>(itemId);
    connectedProtocol()->sendItemUse(position, id, 0, 0);
    gameevents::onUse(position, id, 0, 0);
}

void Game::useInventoryItemWith(uint16_t itemId, const ThingPtr& target)
{
    if (!isActionAllowed() || !target)
        return;
    if (m_clientVersion < kFirstTypeOnlyUseVersion) {
        ItemPtr found;
        for (int slot = kFirstInventorySlot; slot <= kLastInventorySlot && !found; ++slot) {
            const ItemPtr item = m_localPlayer->getInventoryItem(slot);
            if (item && item->getId() == itemId)
                found = item;
        }
        if (!found)
            found = findItemInContainers(itemId, -1, 0);
        if (found) {
            useWith(found, target);
            return;
        }
    }
    const Position position(Thing::kNotOnMapX, 0, 0);
    const ProtocolGamePtr protocol = connectedProtocol();
    if (target->isCreature())
        protocol->sendItemUseOnCreature(position, itemId, 0, target->getId());
    else
        protocol->sendItemUseWith(position, itemId, 0, target->getPosition(), static_cast<uint16_t>(target->getId()),
                                  stackByte(*target));
    gameevents::onUseWith(position, itemId, target, 0);
}

ItemPtr Game::findItemInContainers(uint32_t itemId, int subType, uint8_t tier) const
{
    // The table is ordered by id: the same containers give the same answer.
    for (const auto& [id, container] : m_containers) {
        if (!container)
            continue;
        for (const ContainerItemPtr& item : container->getItems()) {
            if (item && item->getId() == itemId && (subType == -1 || item->getSubType() == subType) &&
                item->getTier() == tier)
                return item;
        }
    }
    return nullptr;
}

int Game::open(const ThingPtr& item, const ContainerPtr& previousContainer)
{
    if (!isActionAllowed() || !item)
        return -1;
    const int id = previousContainer ? previousContainer->getId() : nextFreeContainerId();
    // Every id up to 255 in use (only a server can cause that) leaves none the one-byte field holds.
    if (id < 0 || id > kMaxContainerId)
        return -1;
    connectedProtocol()->sendItemUse(item->getPosition(), static_cast<uint16_t>(item->getId()), stackByte(*item),
                                     static_cast<uint8_t>(id));
    return id;
}

void Game::openParent(const ContainerPtr& container)
{
    if (!isActionAllowed() || !container)
        return;
    connectedProtocol()->sendUpContainer(static_cast<uint8_t>(container->getId()));
}

void Game::close(const ContainerPtr& container)
{
    if (!isActionAllowed() || !container)
        return;
    connectedProtocol()->sendCloseContainer(static_cast<uint8_t>(container->getId()));
}

void Game::refreshContainer(const ContainerPtr& container)
{
    if (!isActionAllowed() || !container)
        return;
    connectedProtocol()->sendRefreshContainer(static_cast<uint8_t>(container->getId()));
}
