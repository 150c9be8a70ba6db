// The fight, chase, safe-fight and PVP mode setters. Each stores the new value, sends all four
// current values (the server takes them together), then raises the change; the stored value again
// does nothing.
#include "client/game/game.h"
#include "client/game/gamefeatures.h"
#include "client/protocol/protocolgame.h"
#include "script/luainterface.h"
#include "client/script/sessionevents.h"

namespace {

// Stores the value and tells whether it changed.
template<typename T>
bool store(T& field, T value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

void Game::setChaseMode(uint8_t mode)
{
    if (!isActionAllowed() || !store(m_chaseMode, mode))
        return;
    m_protocol->sendCombatModes(m_fightMode, m_chaseMode, m_safeFight, m_pvpMode);
    gameevents::onChaseModeChange(mode);
}

void Game::setFightMode(uint8_t mode)
{
    if (!isActionAllowed() || !store(m_fightMode, mode))
        return;
    m_protocol->sendCombatModes(m_fightMode, m_chaseMode, m_safeFight, m_pvpMode);
    gameevents::onFightModeChange(mode);
}

void Game::setSafeFight(bool on)
{
    if (!isActionAllowed() || !store(m_safeFight, on))
        return;
    m_protocol->sendCombatModes(m_fightMode, m_chaseMode, m_safeFight, m_pvpMode);
    gameevents::onSafeFightChange(on);
}

void Game::setPVPMode(uint8_t mode)
{
    if (!isActionAllowed() || !getFeature(Vsk::GamePVPMode) || !store(m_pvpMode, mode))
        return;
    m_protocol->sendCombatModes(m_fightMode, m_chaseMode, m_safeFight, m_pvpMode);
    gameevents::onPVPModeChange(mode);
}
