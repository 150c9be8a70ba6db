// Client messages of walking: one step, a whole path, stopping and turning. Scripts pass any number as
// a direction, so every table below is read only after its range test.
#include <array>

#include "client/protocol/protocolgame.h"
#include "net/outputmessage.h"

namespace {

constexpr uint8_t kAutoWalkOpcode = 0x64;
constexpr uint8_t kStopOpcode = 0x69;

// By direction: north, east, south, west, then the diagonals north-east, south-east, south-west and
// north-west (0x69, between the straight and diagonal steps, is the stop).
constexpr std::array<uint8_t, 8> kStepOpcodes{0x65, 0x66, 0x67, 0x68, 0x6A, 0x6B, 0x6C, 0x6D};
// Only the four straight directions turn.
constexpr std::array<uint8_t, 4> kTurnOpcodes{0x6F, 0x70, 0x71, 0x72};
// The path counts counter-clockwise from east (1) to south-east (8); 0 names no step.
constexpr std::array<uint8_t, 8> kPathBytes{3, 1, 7, 5, 2, 8, 6, 4};

} // namespace

uint8_t ProtocolGame::pathByte(uint8_t direction)
{
    return direction < kPathBytes.size() ? kPathBytes[direction] : 0;
}

void ProtocolGame::sendWalk(uint8_t direction)
{
    if (direction < kStepOpcodes.size())
        sendOpcode(kStepOpcodes[direction]);
}

void ProtocolGame::sendTurn(uint8_t direction)
{
    if (direction < kTurnOpcodes.size())
        sendOpcode(kTurnOpcodes[direction]);
}

void ProtocolGame::sendAutoWalk(const std::vector<uint8_t>& directions)
{
    const auto message = std::make_shared<OutputMessage>();
    message->addU8(kAutoWalkOpcode);
    message->addU8(static_cast<uint8_t>(directions.size()));
    for (const uint8_t direction : directions)
        message->addU8(pathByte(direction));
    send(message);
}

void ProtocolGame::sendStop() { sendOpcode(kStopOpcode); }
