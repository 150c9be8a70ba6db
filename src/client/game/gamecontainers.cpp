// The open containers and the local player's inventory, as the server's messages change them.
#include "client/game/game.h"

#include "client/world/container.h"
#include "client/world/item.h"
#include "client/world/localplayer.h"
#include "core/logger.h"
#include "script/luaeventcalls.h"

namespace {

constexpr int kInventoryPositionX = 0xFFFF;

} // namespace

ContainerPtr Game::findContainer(int id) const
{
    const auto it = m_containers.find(id);
    return it == m_containers.end() ? nullptr : it->second;
}

void Game::processOpenContainer(uint8_t id, const ItemPtr& containerItem, const std::string& name, uint8_t capacity,
                                bool hasParent, const std::vector<ItemPtr>& items, bool isUnlocked, bool hasPages,
                                uint16_t containerSize, uint16_t firstIndex)
{
    // Both are held across the script events: "onOpen" may close or reopen the id, or end the session.
    const auto container = std::make_shared<Container>(id, capacity, name, containerItem, hasParent, isUnlocked,
                                                       hasPages, containerSize, firstIndex);
    const ContainerPtr previous = findContainer(id);
    m_containers[id] = container;
    container->onAddItems(items);
    container->callLuaField("onOpen", previous);
    if (previous) {
        previous->setClosed(true);
        previous->callLuaField("onClose");
    }
}

void Game::processContainerAddItem(int id, const ItemPtr& item, int slot)
{
    // Held across the container's events, which may close it.
    if (const ContainerPtr container = findContainer(id))
        container->addItem(item, slot);
}

void Game::processContainerUpdateItem(int id, int slot, const ItemPtr& item)
{
    // No item would leave an empty place in the page, which every later position update walks.
    const ContainerPtr container = findContainer(id);
    if (!container || !item)
        return;
    const int index = slot - static_cast<int>(container->getFirstIndex());
    if (index < 0 || index >= container->getItemsCount()) {
        g_logger.traceError("slot not found");
        return;
    }
    const ItemPtr previous = container->replaceItem(index, item);
    container->callLuaField("onUpdateItem", index, item->asLuaObject(), previous ? previous->asLuaObject() : nullptr);
}

void Game::processContainerRemoveItem(int id, int slot, const ItemPtr& lastItem)
{
    if (const ContainerPtr container = findContainer(id))
        container->removeItem(slot, lastItem);
}

void Game::processCloseContainer(int id)
{
    // Held across "onClose": the script may open another container under the same id.
    const ContainerPtr container = findContainer(id);
    if (!container)
        return;
    m_containers[id] = nullptr;
    container->setClosed(true);
    container->callLuaField("onClose");
}

void Game::processInventoryChange(int slot, const ItemPtr& item)
{
    if (item)
        item->setPosition(Position(kInventoryPositionX, slot, 0));
    // Held across "onInventoryChange", which may end the session.
    const LocalPlayerPtr player = m_localPlayer;
    if (player)
        player->setInventoryItem(slot, item);
}
