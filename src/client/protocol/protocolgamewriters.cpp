// The client messages several actions share: item use, equipping, speech, combat modes, the party
// analyzer request and the VIP edit. Each builds its whole message before handing it over, so a
// capacity overflow leaves no half-written message behind and the caller's state untouched.
#include <fmt/format.h>

#include "client/game/game.h"
#include "client/game/gamefeatures.h"
#include "client/protocol/messagemodes.h"
#include "client/protocol/protocolgame.h"
#include "client/world/position.h"
#include "core/logger.h"
#include "net/outputmessage.h"

namespace {

// Message opcodes, written as the first byte by newMessage. Equipping by tier and by count share
// 0x77, so nothing in the opcode tells those two forms apart.
constexpr uint8_t kEquipItemOpcode = 0x77;
constexpr uint8_t kPartyAnalyzerOpcode = 0x2B;
constexpr uint8_t kItemUseOpcode = 0x82;
constexpr uint8_t kItemUseWithOpcode = 0x83;
constexpr uint8_t kItemUseOnCreatureOpcode = 0x84;
constexpr uint8_t kSpeechOpcode = 0x96;
constexpr uint8_t kCombatModesOpcode = 0xA0;
constexpr uint8_t kVipEditOpcode = 0xDE;

// Counted in bytes by text.size(), not in characters: 255 bytes still go out, 256 are refused.
constexpr size_t kMaxSpeechLength = 255;
// The largest number the one-byte group count can hold; 256 would wrap to 0.
constexpr size_t kMaxVipGroups = 255;

// Modes whose speech names a receiver, and modes that go to a channel.
constexpr uint8_t kReceiverModes[] = {5, 15, 48};
// Keep this table and kReceiverModes apart: sendSpeech tests receivers first, so a mode in both
// would lose its channel id.
constexpr uint8_t kChannelModes[] = {6, 7, 8, 13};

// N is deduced from the array, so a mode table can grow without a length to keep in step.
template<size_t N>
constexpr bool isIn(const uint8_t (&modes)[N], uint8_t mode)
{
    for (const uint8_t m : modes)
        if (m == mode)
            return true;
    return false;
}

// Starts a message with its opcode. Callers append their fields in wire order and pass the result
// to send() only once it is complete.
OutputMessagePtr newMessage(uint8_t opcode)
{
    auto message = std::make_shared<OutputMessage>();
    message->addU8(opcode);
    return message;
}

} // namespace

// Writes five bytes in the order x, y, z. An x of -1 goes out as 65535, and 65541 goes out as 5.
void ProtocolGame::putPosition(OutputMessage& message, const Position& position)
{
    // Positions hold signed 32-bit coordinates; the wire carries their low 16 bits.
    message.addU16(static_cast<uint16_t>(position.x));
    message.addU16(static_cast<uint16_t>(position.y));
    message.addU8(position.z);
}

// Ten bytes with the opcode: position 5, item id 2, stack position 1, index 1.
void ProtocolGame::sendItemUse(const Position& position, uint16_t itemId, uint8_t stackPos, uint8_t index)
{
    const auto message = newMessage(kItemUseOpcode);
    putPosition(*message, position);
    message->addU16(itemId);
    message->addU8(stackPos);
    message->addU8(index);
    send(message);
}

// The used thing comes first and the target second, each as position, id and stack position. Both
// halves have the same shape, so swapping them would still give a well-formed message of 17 bytes
// with the roles reversed.
void ProtocolGame::sendItemUseWith(const Position& position, uint16_t itemId, uint8_t stackPos,
                                   const Position& targetPosition, uint16_t targetId, uint8_t targetStackPos)
{
    const auto message = newMessage(kItemUseWithOpcode);
    putPosition(*message, position);
    message->addU16(itemId);
    message->addU8(stackPos);
    putPosition(*message, targetPosition);
    message->addU16(targetId);
    message->addU8(targetStackPos);
    send(message);
}

// The target is named by its creature id alone, four bytes in place of the position, id and stack
// position that sendItemUseWith writes.
void ProtocolGame::sendItemUseOnCreature(const Position& position, uint16_t itemId, uint8_t stackPos,
                                         uint32_t creatureId)
{
    const auto message = newMessage(kItemUseOnCreatureOpcode);
    putPosition(*message, position);
    message->addU16(itemId);
    message->addU8(stackPos);
    message->addU32(creatureId);
    send(message);
}

// The byte after the item id is a tier here and a count in sendEquipByCount. Without GameCountU16,
// tier 2 and count 2 give identical bytes for the same item, so the caller must pick the form the
// server expects.
void ProtocolGame::sendEquipByTier(uint16_t itemId, uint8_t tier)
{
    const auto message = newMessage(kEquipItemOpcode);
    message->addU16(itemId);
    message->addU8(tier);
    send(message);
}

void ProtocolGame::sendEquipByCount(uint16_t itemId, uint16_t count)
{
    const auto message = newMessage(kEquipItemOpcode);
    message->addU16(itemId);
    // The count's width follows the feature, as it does when parseItemInfo reads a count.
    if (g_game.getFeature(Vsk::GameCountU16))
        message->addU16(count);
    else
        message->addU8(static_cast<uint8_t>(count));
    send(message);
}

void ProtocolGame::sendSpeech(uint8_t mode, uint16_t channelId, const std::string& receiver, const std::string& text)
{
    // Empty text is dropped silently, while text that is too long leaves a trace. Both checks run
    // before a message exists.
    if (text.empty())
        return;
    if (text.size() > kMaxSpeechLength) {
        g_logger.traceError("message too large");
        return;
    }
    const auto message = newMessage(kSpeechOpcode);
    // The table answers 255 for modes it lacks and for every value past the client's modes.
    message->addU8(MessageModeTable::translateToServer(mode));
    // The tables hold client modes, so the test uses the untranslated mode. Mode 5 puts the
    // receiver before the text, mode 7 the channel id, and mode 1, in neither table, has the text
    // straight after the mode byte.
    if (isIn(kReceiverModes, mode))
        message->addString(receiver);
    else if (isIn(kChannelModes, mode))
        message->addU16(channelId);
    message->addString(text);
    send(message);
}

void ProtocolGame::sendCombatModes(uint8_t fightMode, uint8_t chaseMode, bool safeFight, uint8_t pvpMode)
{
    const auto message = newMessage(kCombatModesOpcode);
    // This form has no fight mode and carries the PvP mode without asking for GamePVPMode. The
    // other form has three bytes after the opcode, or four with that feature.
    if (g_game.getFeature(Vsk::GameCombatModesWithoutFightMode)) {
        message->addU8(chaseMode);
        message->addU8(safeFight ? 1 : 0);
        message->addU8(pvpMode);
    } else {
        message->addU8(fightMode);
        message->addU8(chaseMode);
        message->addU8(safeFight ? 1 : 0);
        if (g_game.getFeature(Vsk::GamePVPMode))
            message->addU8(pvpMode);
    }
    send(message);
}

void ProtocolGame::sendPartyAnalyzerRequest(uint8_t action)
{
    const auto message = newMessage(kPartyAnalyzerOpcode);
    message->addU8(action);
    send(message);
}

void ProtocolGame::sendVipEdit(uint32_t playerId, const std::string& description, uint32_t iconId, bool notifyLogin,
                               const std::vector<uint8_t>& groupIds)
{
    // A null result means the edit was refused and already logged, so nothing is sent.
    if (const OutputMessagePtr message = buildVipEdit(playerId, description, iconId, notifyLogin, groupIds))
        send(message);
}

OutputMessagePtr ProtocolGame::buildVipEdit(uint32_t playerId, const std::string& description, uint32_t iconId,
                                            bool notifyLogin, const std::vector<uint8_t>& groupIds)
{
    // Read once, so the size check and the group block below agree. Without the feature the ids
    // are ignored, and even 300 of them do not refuse the edit.
    const bool withGroups = g_game.getFeature(Vsk::GameVipGroups);
    // A wrapped count byte followed by every id would make the server misread the rest.
    if (withGroups && groupIds.size() > kMaxVipGroups) {
        g_logger.traceError(fmt::format("unable to edit VIP {}: {} groups, at most {} fit", playerId, groupIds.size(),
                                        kMaxVipGroups));
        return nullptr;
    }
    auto message = newMessage(kVipEditOpcode);
    message->addU32(playerId);
    message->addString(description);
    message->addU32(iconId);
    message->addU8(notifyLogin ? 1 : 0);
    if (withGroups) {
        // The check above keeps this cast lossless. An empty list writes a count of 0 and no ids.
        message->addU8(static_cast<uint8_t>(groupIds.size()));
        for (const uint8_t id : groupIds)
            message->addU8(id);
    }
    return message;
}
