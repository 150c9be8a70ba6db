// The gate every player action passes, the protocol its messages go out on, and the session seams
// the action code fills.
#include "client/game/game.h"
#include "client/protocol/protocolgame.h"

bool Game::isActionAllowed() const
{
    return m_online && m_localPlayer && !m_dead && m_protocol && m_protocol->isConnected();
}

ProtocolGamePtr Game::connectedProtocol() const
{
    if (m_protocol && m_protocol->isConnected())
        return m_protocol;
    return nullptr;
}

void installGameActions()
{
    GameActionSeams& seams = g_game.actionSeams();
    seams.sendCombatModes = [](ProtocolGame& protocol, uint8_t fightMode, uint8_t chaseMode, bool safeFight,
                               uint8_t pvpMode) {
        if (protocol.isConnected())
            protocol.sendCombatModes(fightMode, chaseMode, safeFight, pvpMode);
    };
    seams.attack = [](const CreaturePtr& creature) { g_game.attack(creature); };
    seams.follow = [](const CreaturePtr& creature) { g_game.follow(creature); };
}
