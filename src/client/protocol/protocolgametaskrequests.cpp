// Client messages of the prey slots, the task board, the soulseal fights and the forge. The task
// board's requests share one message whose option byte says which values follow and how wide.
#include <algorithm>
#include <iterator>

#include "client/protocol/protocolgame.h"
#include "core/logger.h"
#include "net/outputmessage.h"

namespace {

constexpr uint8_t kTaskBoardOpcode = 0x5F;
constexpr uint8_t kSoulsealFightOpcode = 0xBA;
constexpr uint8_t kForgeRequestOpcode = 0xBF;
constexpr uint8_t kForgeHistoryOpcode = 0xC0;
constexpr uint8_t kPreyActionOpcode = 0xEB;
constexpr uint8_t kPreyRequestOpcode = 0xED;

// Prey actions that carry a value: a byte for two of them, a u16 for one.
constexpr uint8_t kPreyByteValueActions[] = {2, 5};
constexpr uint8_t kPreyWordValueAction = 4;
// Forge actions that carry the whole argument block.
constexpr uint8_t kForgeFullActions[] = {0, 1};

// What follows a task board option: nothing, the values as bytes (clamped) or as u16.
enum class TaskBoardFields : uint8_t
{
    None,
    FirstByte,
    BothBytes,
    FirstWord,
    BothWords,
};
constexpr TaskBoardFields kTaskBoardFields[] = {
    TaskBoardFields::None,      TaskBoardFields::None,      TaskBoardFields::FirstByte, TaskBoardFields::None,
    TaskBoardFields::None,      TaskBoardFields::FirstByte, TaskBoardFields::None,      TaskBoardFields::FirstByte,
    TaskBoardFields::FirstByte, TaskBoardFields::FirstByte, TaskBoardFields::None,      TaskBoardFields::BothBytes,
    TaskBoardFields::FirstWord, TaskBoardFields::FirstWord, TaskBoardFields::FirstWord, TaskBoardFields::BothWords,
    TaskBoardFields::BothWords,
};

OutputMessagePtr newMessage(uint8_t opcode)
{
    auto message = std::make_shared<OutputMessage>();
    message->addU8(opcode);
    return message;
}

uint8_t clampedByte(uint16_t value) { return static_cast<uint8_t>(std::min<uint16_t>(value, UINT8_MAX)); }

template<class List>
bool listed(const List& list, uint8_t value)
{
    return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

} // namespace

void ProtocolGame::sendTaskBoardAction(uint8_t option, uint16_t first, uint16_t second)
{
    if (option >= std::size(kTaskBoardFields)) {
        g_logger.error("Unknown task board action option {}", static_cast<int>(option));
        return;
    }
    const auto message = newMessage(kTaskBoardOpcode);
    message->addU8(option);
    switch (kTaskBoardFields[option]) {
        case TaskBoardFields::None:
            break;
        case TaskBoardFields::FirstByte:
            message->addU8(clampedByte(first));
            break;
        case TaskBoardFields::BothBytes:
            message->addU8(clampedByte(first));
            message->addU8(clampedByte(second));
            break;
        case TaskBoardFields::FirstWord:
            message->addU16(first);
            break;
        case TaskBoardFields::BothWords:
            message->addU16(first);
            message->addU16(second);
            break;
    }
    send(message);
}

void ProtocolGame::sendPreyAction(uint8_t slot, uint8_t action, uint16_t value)
{
    const auto message = newMessage(kPreyActionOpcode);
    message->addU8(slot);
    message->addU8(action);
    if (listed(kPreyByteValueActions, action))
        message->addU8(static_cast<uint8_t>(value));
    else if (action == kPreyWordValueAction)
        message->addU16(value);
    send(message);
}

void ProtocolGame::sendPreyRequest() { sendOpcode(kPreyRequestOpcode); }

void ProtocolGame::sendForgeRequest(uint8_t action, bool firstFlag, uint16_t firstValue, uint8_t byteValue,
                                    uint16_t secondValue, bool secondFlag, bool thirdFlag)
{
    const auto message = newMessage(kForgeRequestOpcode);
    message->addU8(action);
    if (listed(kForgeFullActions, action)) {
        message->addU8(firstFlag ? 1 : 0);
        message->addU16(firstValue);
        message->addU8(byteValue);
        message->addU16(secondValue);
        message->addU8(secondFlag ? 1 : 0);
        message->addU8(thirdFlag ? 1 : 0);
    }
    send(message);
}

void ProtocolGame::sendForgeBrowseHistoryRequest(uint16_t page)
{
    const auto message = newMessage(kForgeHistoryOpcode);
    message->addU8(static_cast<uint8_t>(page));
    send(message);
}

void ProtocolGame::sendSoulsealFightAction(uint16_t id)
{
    const auto message = newMessage(kSoulsealFightOpcode);
    message->addU16(id);
    send(message);
}
