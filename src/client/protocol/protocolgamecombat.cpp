// Client messages of combat: attack, follow and cancelling both.
#include "client/game/game.h"
#include "client/game/gamefeatures.h"
#include "client/protocol/protocolgame.h"
#include "net/outputmessage.h"

namespace {

// Builds the combat requests the client sends. Attack and follow differ only in their opcode and
// share sendTargetRequest, which writes the opcode, the creature id and, if the feature is on, a
// sequence number. Cancelling names no creature and goes out through sendOpcode.
constexpr uint8_t kAttackOpcode = 0xA1;
constexpr uint8_t kFollowOpcode = 0xA2;
constexpr uint8_t kCancelAttackAndFollowOpcode = 0xBE;

} // namespace

void ProtocolGame::sendTargetRequest(uint8_t opcode, uint32_t creatureId, uint32_t sequence)
{
    const auto message = std::make_shared<OutputMessage>();
    message->addU8(opcode);
    message->addU32(creatureId);
    // Without the feature the caller's sequence is ignored and 5 bytes are written instead of 9.
    if (g_game.getFeature(Vsk::GameAttackSequence))
        message->addU32(sequence);
    send(message);
}

void ProtocolGame::sendAttack(uint32_t creatureId, uint32_t sequence)
{
    sendTargetRequest(kAttackOpcode, creatureId, sequence);
}

void ProtocolGame::sendFollow(uint32_t creatureId, uint32_t sequence)
{
    sendTargetRequest(kFollowOpcode, creatureId, sequence);
}

void ProtocolGame::sendCancelAttackAndFollow() { sendOpcode(kCancelAttackAndFollowOpcode); }
