// The player's movement requests: one step, a whole path, stopping and turning. Each passes the gate
// and becomes one message on the protocol connected at that moment: "onWalk" and the cancel of the
// follow may end the session before the message goes out.
#include "client/game/game.h"
#include "client/protocol/protocolgame.h"
#include "client/world/creature.h"
#include "client/world/localplayer.h"
#include "client/world/map.h"
#include "client/world/tile.h"
#include "core/logger.h"
#include "script/luainterface.h"
#include "client/script/sessionevents.h"
#include "client/script/othergameevents.h"

namespace {

// Fixed by the message, whatever the steps the player may take ahead of the server.
constexpr std::size_t kMaxAutoWalkSteps = 127;

} // namespace

bool Game::walk(uint8_t direction)
{
    if (!isActionAllowed() || direction == Vsk::InvalidDirection)
        return false;
    gameevents::onWalk(static_cast<uint8_t>(direction));
    forceWalk(direction);
    return true;
}

void Game::forceWalk(uint8_t direction)
{
    if (!isActionAllowed())
        return;
    if (const ProtocolGamePtr protocol = connectedProtocol())
        protocol->sendWalk(direction);
    gameevents::onForceWalk(static_cast<uint8_t>(direction));
}

void Game::cancelFollowingForWalk()
{
    if (m_followingCreature && !m_followingCreature->isRemoved())
        follow(nullptr);
}

bool Game::canPreWalkFirstStep(uint8_t direction, const Position& start) const
{
    const TilePtr& tile = g_map.getTile(start.translatedToDirection(direction));
    if (!tile || !m_localPlayer)
        return false;
    const auto& queue = m_localPlayer->getPrewalkQueue();
    return !queue.empty() && queue.back() == start && tile->isWalkable(false) && !m_localPlayer->isWalking() &&
           m_localPlayer->canWalk(true);
}

void Game::autoWalk(const std::vector<uint8_t>& directions, const Position& start)
{
    if (!isActionAllowed() || directions.empty())
        return;
    if (directions.size() > kMaxAutoWalkSteps) {
        g_logger.error("Auto walk path too great");
        return;
    }
    cancelFollowingForWalk();
    // The follow cancel's event may have ended the session and dropped the player.
    const LocalPlayerPtr player = m_localPlayer;
    if (player && canPreWalkFirstStep(directions.front(), start))
        player->preWalk(directions.front());
    gameevents::onAutoWalk(player, std::vector<int>(directions.begin(), directions.end()));
    if (const ProtocolGamePtr protocol = connectedProtocol())
        protocol->sendAutoWalk(directions);
}

void Game::turn(uint8_t direction)
{
    if (!isActionAllowed())
        return;
    connectedProtocol()->sendTurn(direction);
}

void Game::stop()
{
    if (!isActionAllowed())
        return;
    cancelFollowingForWalk();
    if (const ProtocolGamePtr protocol = connectedProtocol())
        protocol->sendStop();
}
