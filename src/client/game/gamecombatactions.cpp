// Attack, follow and cancelling both, and whether a target of either is still on the map. Attack and
// follow first cancel the other one (with its own event and message), then change the creature, then
// send; the message goes out on the protocol connected after those events, since a handler may have
// ended the session.
#include "client/game/game.h"
#include "client/protocol/protocolgame.h"
#include "client/world/creature.h"
#include "client/world/localplayer.h"
#include "script/luainterface.h"
#include "client/script/sessionevents.h"

namespace {

// From this protocol version on the sequence carries the target's id instead of a counter.
constexpr uint16_t kFirstTargetIdSequenceProtocol = 963;

// A target that never stood on the map, or has left it, is held but no longer fought or followed.
bool isSetAndPresent(const CreaturePtr& creature) { return creature && !creature->isRemoved(); }

} // namespace

bool Game::isAttacking() const { return isSetAndPresent(m_attackingCreature); }
bool Game::isFollowing() const { return isSetAndPresent(m_followingCreature); }

void Game::advanceTargetSequence(const CreaturePtr& creature)
{
    if (m_localPlayer)
        m_localPlayer->stopAutoWalk();
    if (m_protocolVersion < kFirstTargetIdSequenceProtocol)
        ++m_attackSequence;
    else if (creature)
        m_attackSequence = creature->getId();
}

void Game::attack(const CreaturePtr& requested)
{
    if (!isActionAllowed() || (requested && requested->isLocalPlayer()))
        return;
    const CreaturePtr creature = requested == m_attackingCreature ? nullptr : requested;
    if (creature && isFollowing())
        follow(nullptr);
    setAttackingCreature(creature);
    advanceTargetSequence(creature);
    if (const ProtocolGamePtr protocol = connectedProtocol())
        protocol->sendAttack(creature ? creature->getId() : 0, m_attackSequence);
}

void Game::follow(const CreaturePtr& requested)
{
    if (!isActionAllowed() || (requested && requested->isLocalPlayer()))
        return;
    const CreaturePtr creature = requested == m_followingCreature ? nullptr : requested;
    if (creature && isAttacking())
        attack(nullptr);
    setFollowingCreature(creature);
    advanceTargetSequence(creature);
    if (const ProtocolGamePtr protocol = connectedProtocol())
        protocol->sendFollow(creature ? creature->getId() : 0, m_attackSequence);
}

void Game::cancelAttackAndFollow()
{
    if (!isActionAllowed())
        return;
    if (isFollowing())
        setFollowingCreature(nullptr);
    if (isAttacking())
        setAttackingCreature(nullptr);
    if (m_localPlayer)
        m_localPlayer->stopAutoWalk();
    if (const ProtocolGamePtr protocol = connectedProtocol())
        protocol->sendCancelAttackAndFollow();
    gameevents::onCancelAttackAndFollow();
}
