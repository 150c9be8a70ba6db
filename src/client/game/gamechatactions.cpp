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
