// Party requests and the party analyzer's three requests; none changes the session, the server's
// party messages do.
#include "client/game/game.h"
#include "client/protocol/protocolgame.h"

namespace {

// The analyzer request's action byte.
constexpr uint8_t kAnalyzerReset = 0;
constexpr uint8_t kAnalyzerPriceType = 1;
constexpr uint8_t kAnalyzerPriceValue = 2;

} // namespace

// The creature id is handed on unchecked, here as in the other party requests that take one; an id
// naming nobody is not caught on this side.
void Game::partyInvite(uint32_t creatureId)
{
    if (isActionAllowed())
        m_protocol->sendPartyInvite(creatureId);
}

void Game::partyJoin(uint32_t creatureId)
{
    if (isActionAllowed())
        m_protocol->sendPartyJoin(creatureId);
}

void Game::partyRevokeInvitation(uint32_t creatureId)
{
    if (isActionAllowed())
        m_protocol->sendPartyRevokeInvitation(creatureId);
}

void Game::partyPassLeadership(uint32_t creatureId)
{
    if (isActionAllowed())
        m_protocol->sendPartyPassLeadership(creatureId);
}

void Game::partyLeave()
{
    if (isActionAllowed())
        m_protocol->sendPartyLeave();
}

void Game::partyShareExperience(bool active)
{
    if (isActionAllowed())
        m_protocol->sendPartyShareExperience(active);
}

// The three analyzer requests share one message and differ only in its action byte: 0 here, then 1
// for the price type and 2 for the price value.
void Game::sendPartyAnalyzerReset()
{
    if (isActionAllowed())
        m_protocol->sendPartyAnalyzerRequest(kAnalyzerReset);
}

// Carries no argument: the message gets the action byte alone, so a chosen type cannot be passed
// through here.
void Game::sendPartyAnalyzerPriceType()
{
    if (isActionAllowed())
        m_protocol->sendPartyAnalyzerRequest(kAnalyzerPriceType);
}

void Game::sendPartyAnalyzerPriceValue()
{
    if (isActionAllowed())
        m_protocol->sendPartyAnalyzerRequest(kAnalyzerPriceValue);
}
