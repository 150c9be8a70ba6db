// Container and inventory messages that carry no item: closing a container and clearing a slot.
#include "client/protocol/protocolgame.h"

#include "client/game/game.h"
#include "net/inputmessage.h"

void ProtocolGame::parseCloseContainer(InputMessage& msg)
{
    const uint8_t containerId = msg.getU8();
    g_game.processCloseContainer(containerId);
}

void ProtocolGame::parseRemoveInventoryItem(InputMessage& msg)
{
    const uint8_t slot = msg.getU8();
    g_game.processInventoryChange(slot, nullptr);
}
