// Client messages about things and open containers: look, move, rotate, wrap and the container
// requests. The actions in the game decide what goes into them.
#include "client/game/game.h"
#include "client/game/gamefeatures.h"
#include "client/protocol/protocolgame.h"
#include "client/world/position.h"
#include "net/outputmessage.h"

namespace {

// Turns each request into one message and passes it to send, keeping nothing afterwards. The look,
// move, rotate and wrap requests share a prefix written by thingMessage, and a move appends its
// destination and count to it. Container requests take a shorter path through
// sendContainerRequest, which needs only an opcode and a container id. The order of the add calls
// is the wire layout, so reordering them changes what the server reads.
constexpr uint8_t kMoveOpcode = 0x78;
constexpr uint8_t kRotateOpcode = 0x85;
constexpr uint8_t kCloseContainerOpcode = 0x87;
constexpr uint8_t kUpContainerOpcode = 0x88;
constexpr uint8_t kWrapOpcode = 0x8B;
constexpr uint8_t kLookOpcode = 0x8C;
constexpr uint8_t kLookCreatureOpcode = 0x8D;
constexpr uint8_t kRefreshContainerOpcode = 0xCA;

// Returns the message unsent, so that sendMove can still append to it before sending.
OutputMessagePtr thingMessage(uint8_t opcode, const Position& position, uint16_t thingId, uint8_t stackPos)
{
    auto message = std::make_shared<OutputMessage>();
    message->addU8(opcode);
    ProtocolGame::putPosition(*message, position);
    message->addU16(thingId);
    message->addU8(stackPos);
    return message;
}

} // namespace

void ProtocolGame::sendLook(const Position& position, uint16_t thingId, uint8_t stackPos)
{
    send(thingMessage(kLookOpcode, position, thingId, stackPos));
}

// A creature is named by its id alone, so this request does not use the shared prefix with
// position and stack position.
void ProtocolGame::sendLookCreature(uint32_t creatureId)
{
    const auto message = std::make_shared<OutputMessage>();
    message->addU8(kLookCreatureOpcode);
    message->addU32(creatureId);
    send(message);
}

void ProtocolGame::sendMove(const Position& from, uint16_t thingId, uint8_t stackPos, const Position& to, uint16_t count)
{
    const auto message = thingMessage(kMoveOpcode, from, thingId, stackPos);
    putPosition(*message, to);
    // The feature sets the width of the count field: a count of 100 fits both forms, while 300
    // keeps its value only in the two-byte one.
    if (g_game.getFeature(Vsk::GameCountU16))
        message->addU16(count);
    else
        message->addU8(static_cast<uint8_t>(count));
    send(message);
}

void ProtocolGame::sendRotateItem(const Position& position, uint16_t thingId, uint8_t stackPos)
{
    send(thingMessage(kRotateOpcode, position, thingId, stackPos));
}

void ProtocolGame::sendWrapableItem(const Position& position, uint16_t thingId, uint8_t stackPos)
{
    send(thingMessage(kWrapOpcode, position, thingId, stackPos));
}

void ProtocolGame::sendContainerRequest(uint8_t opcode, uint8_t containerId)
{
    const auto message = std::make_shared<OutputMessage>();
    message->addU8(opcode);
    message->addU8(containerId);
    send(message);
}

void ProtocolGame::sendUpContainer(uint8_t containerId) { sendContainerRequest(kUpContainerOpcode, containerId); }
void ProtocolGame::sendCloseContainer(uint8_t containerId) { sendContainerRequest(kCloseContainerOpcode, containerId); }
void ProtocolGame::sendRefreshContainer(uint8_t containerId)
{
    sendContainerRequest(kRefreshContainerOpcode, containerId);
}
