// The open containers and the local player's inventory, as the server's messages change them.
#include "client/game/game.h"

#include "client/world/container.h"
#include "client/world/item.h"
#include "client/world/localplayer.h"

namespace {

constexpr int kInventoryPositionX = 0xFFFF;

} // namespace

ContainerPtr Game::findContainer(int id) const
{
    const auto it = m_containers.find(id);
    return it == m_containers.end() ? nullptr : it->second;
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
