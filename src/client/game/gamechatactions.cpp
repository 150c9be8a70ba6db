// Speech and channel requests: each sends one message when the gate is open and its text arguments
// are not empty. The mode byte and the length check are the speech writer's.
#include "client/game/game.h"
#include "client/protocol/protocolgame.h"

namespace {

// The default speech mode: said to the players around, no channel, no receiver.
constexpr uint8_t kSayMode = 1;

} // namespace

void Game::talk(const std::string& message)
{
    if (!isActionAllowed() || message.empty())
        return;
    m_protocol->sendSpeech(kSayMode, 0, {}, message);
}

void Game::talkChannel(uint8_t mode, uint16_t channelId, const std::string& message)
{
    if (!isActionAllowed() || message.empty())
        return;
    m_protocol->sendSpeech(mode, channelId, {}, message);
}

void Game::talkPrivate(uint8_t mode, const std::string& receiver, const std::string& message)
{
    if (!isActionAllowed() || receiver.empty() || message.empty())
        return;
    m_protocol->sendSpeech(mode, 0, receiver, message);
}

void Game::openPrivateChannel(const std::string& receiver)
{
    if (!isActionAllowed() || receiver.empty())
        return;
    m_protocol->sendOpenPrivateChannel(receiver);
}

void Game::requestChannels()
{
    if (isActionAllowed())
        m_protocol->sendRequestChannels();
}

void Game::joinChannel(uint16_t channelId)
{
    if (isActionAllowed())
        m_protocol->sendJoinChannel(channelId);
}

void Game::leaveChannel(uint16_t channelId)
{
    if (isActionAllowed())
        m_protocol->sendLeaveChannel(channelId);
}

void Game::closeNpcChannel()
{
    if (isActionAllowed())
        m_protocol->sendCloseNpcChannel();
}

void Game::openOwnChannel()
{
    if (isActionAllowed())
        m_protocol->sendOpenOwnChannel();
}

void Game::inviteToOwnChannel(const std::string& name)
{
    if (!isActionAllowed() || name.empty())
        return;
    m_protocol->sendInviteToOwnChannel(name);
}

void Game::excludeFromOwnChannel(const std::string& name)
{
    if (!isActionAllowed() || name.empty())
        return;
    m_protocol->sendExcludeFromOwnChannel(name);
}
