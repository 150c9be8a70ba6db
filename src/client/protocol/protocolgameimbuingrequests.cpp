// Client messages of the exiva options, the imbuing window, the stash, the highscores, the blessings
// dialog and quick looting. Lists go out with a u16 count: a longer list is refused whole, never sent
// with a count the server would misread.
#include <cstdint>
#include <string>
#include <vector>

#include "client/game/game.h"
#include "client/protocol/protocolgame.h"
#include "core/logger.h"
#include "net/outputmessage.h"

namespace {

// Each method turns its arguments into one client message: it writes the opcode, appends the
// fields in wire order and hands the result to send; the two requests without a body go through
// sendOpcode instead. The wire carries no field names, so the order and width of the add calls are
// the format itself. Some fields depend on a leading kind byte or on the client version asked from
// g_game at the moment of sending. Nothing is stored between calls, so the methods need no order
// among themselves.
constexpr uint8_t kStashOpcode = 0x28;
constexpr uint8_t kImbuementDurationsOpcode = 0x60;
constexpr uint8_t kQuickLootOpcode = 0x8F;
constexpr uint8_t kQuickLootContainerOpcode = 0x90;
constexpr uint8_t kQuickLootFilterOpcode = 0x91;
constexpr uint8_t kHighscoreOpcode = 0xB1;
constexpr uint8_t kImbuementSelectionOpcode = 0xB2;
constexpr uint8_t kExivaOptionsOpcode = 0xCA;
constexpr uint8_t kBlessOpcode = 0xCF;
constexpr uint8_t kApplyImbuementOpcode = 0xD5;
constexpr uint8_t kClearImbuementOpcode = 0xD6;
constexpr uint8_t kCloseImbuingOpcode = 0xD7;

// Below this client version applying an imbuement carries its flag.
constexpr uint16_t kClientImbuementWithoutFlag = 1510;
// From this client version a quick loot request starts with its variant.
constexpr uint16_t kClientQuickLootVariant = 1332;
// The quick loot variant that names a position only.
constexpr uint8_t kQuickLootPositionOnly = 2;
// The selection that names an item by position.
constexpr uint8_t kSelectItem = 1;
// The stash withdrawal's kind byte, and the stow kind that carries a count.
constexpr uint8_t kStashWithdraw = 3;
constexpr uint8_t kStowWithCount = 0;

// 65535, the largest count a u16 can hold. A list of 65536 would be cast to a count of 0, and its
// entries would then be read as other fields.
constexpr size_t kMaxListEntries = UINT16_MAX;

// What a loot container request carries after its action byte.
enum class LootContainerFields : uint8_t
{
    None,
    CategoryAndItem,
    Flag,
    Category,
};
// Indexed by the action byte, so the order of the entries is the rule: 0 and 4 carry a category
// and an item, 3 a flag, and 1, 2, 5 and 6 a category alone. An entry inserted in the middle would
// change the body of every action after it.
constexpr LootContainerFields kLootContainerFields[] = {
    LootContainerFields::CategoryAndItem, LootContainerFields::Category, LootContainerFields::Category,
    LootContainerFields::Flag,            LootContainerFields::CategoryAndItem, LootContainerFields::Category,
    LootContainerFields::Category,
};

// The opcode goes in as the first byte, so callers only append the body.
OutputMessagePtr newMessage(uint8_t opcode)
{
    auto message = std::make_shared<OutputMessage>();
    message->addU8(opcode);
    return message;
}

} // namespace

// Neither the number of flags nor the number of lists is written, only the length of each list, so
// both ends must agree on how many there are.
void ProtocolGame::sendExivaOptions(const ExivaFlags& flags, const ExivaNameLists& lists)
{
    // The lists are measured in a pass of their own before anything is written, so one oversized
    // list stops the flags and the shorter lists too. Exactly 65535 names still pass.
    for (const auto& names : lists) {
        if (names.size() > kMaxListEntries) {
            g_logger.error("unable to send the exiva options: {} names in one list, at most {} fit", names.size(),
                           kMaxListEntries);
            return;
        }
    }
    const auto message = newMessage(kExivaOptionsOpcode);
    for (const bool flag : flags)
        message->addU8(flag ? 1 : 0);
    for (const auto& names : lists) {
        // An empty list still writes its count of 0, which keeps the lists after it in their
        // place.
        message->addU16(static_cast<uint16_t>(names.size()));
        for (const std::string& name : names)
            message->addString(name);
    }
    send(message);
}

void ProtocolGame::sendApplyImbuement(uint8_t slot, uint32_t imbuementId, bool flag)
{
    const auto message = newMessage(kApplyImbuementOpcode);
    message->addU8(slot);
    message->addU32(imbuementId);
    // The version decides whether the byte exists at all: for client 1509 the message ends with
    // the flag, for 1510 it ends after the imbuement id.
    if (g_game.getClientVersion() < kClientImbuementWithoutFlag)
        message->addU8(flag ? 1 : 0);
    send(message);
}

void ProtocolGame::sendClearImbuement(uint8_t slot)
{
    const auto message = newMessage(kClearImbuementOpcode);
    message->addU8(slot);
    send(message);
}

void ProtocolGame::sendCloseImbuingWindow() { sendOpcode(kCloseImbuingOpcode); }

void ProtocolGame::sendImbuementSelection(uint8_t type, uint16_t itemId, const Position& position, uint8_t stackPos)
{
    const auto message = newMessage(kImbuementSelectionOpcode);
    message->addU8(type);
    // Only type 1 has a body after the type byte. For other types the item id, position and stack
    // position are ignored.
    if (type == kSelectItem) {
        putPosition(*message, position);
        message->addU16(itemId);
        message->addU8(stackPos);
    }
    send(message);
}

void ProtocolGame::sendImbuementDurations(bool flag)
{
    const auto message = newMessage(kImbuementDurationsOpcode);
    message->addU8(flag ? 1 : 0);
    send(message);
}

// Shares its opcode with sendStashStowItem; the byte after the opcode tells the two apart.
void ProtocolGame::sendStashWithdraw(uint16_t itemId, uint32_t count, uint8_t stackPos)
{
    const auto message = newMessage(kStashOpcode);
    message->addU8(kStashWithdraw);
    message->addU16(itemId);
    message->addU32(count);
    message->addU8(stackPos);
    send(message);
}

// stowKind is written where sendStashWithdraw writes its 3, so that value must not be passed here.
void ProtocolGame::sendStashStowItem(const Position& position, uint16_t itemId, uint32_t count, uint8_t stackPos,
                                     uint8_t stowKind)
{
    const auto message = newMessage(kStashOpcode);
    message->addU8(stowKind);
    putPosition(*message, position);
    message->addU16(itemId);
    message->addU8(stackPos);
    // The count goes last and only for kind 0. For other kinds the argument is dropped and the
    // message ends with the stack position.
    if (stowKind == kStowWithCount)
        message->addU32(count);
    send(message);
}

// The eight fields are written unconditionally, in parameter order. Several are plain bytes, so
// the compiler will not notice two swapped arguments.
void ProtocolGame::sendRequestHighscore(uint8_t first, uint8_t second, uint32_t third, const std::string& fourth,
                                        uint8_t fifth, uint8_t sixth, uint16_t seventh, uint8_t eighth)
{
    const auto message = newMessage(kHighscoreOpcode);
    message->addU8(first);
    message->addU8(second);
    message->addU32(third);
    message->addString(fourth);
    message->addU8(fifth);
    message->addU8(sixth);
    message->addU16(seventh);
    message->addU8(eighth);
    send(message);
}

void ProtocolGame::sendRequestBless() { sendOpcode(kBlessOpcode); }

void ProtocolGame::sendQuickLoot(uint8_t variant, const Position& position, uint16_t itemId, uint8_t stackPos)
{
    const auto message = newMessage(kQuickLootOpcode);
    if (g_game.getClientVersion() >= kClientQuickLootVariant)
        message->addU8(variant);
    putPosition(*message, position);
    // Variant 2 ends the message after the position; any other variant needs the item id and stack
    // position as well.
    if (variant != kQuickLootPositionOnly) {
        message->addU16(itemId);
        message->addU8(stackPos);
    }
    send(message);
}

void ProtocolGame::sendQuickLootBlackWhiteList(uint8_t filter, const std::vector<uint16_t>& itemIds)
{
    // Checked before the message is built, so a refusal sends nothing. An empty list passes and
    // goes out as a count of 0.
    if (itemIds.size() > kMaxListEntries) {
        g_logger.error("unable to send the quick loot filter: {} item ids, at most {} fit", itemIds.size(),
                       kMaxListEntries);
        return;
    }
    const auto message = newMessage(kQuickLootFilterOpcode);
    message->addU8(filter);
    message->addU16(static_cast<uint16_t>(itemIds.size()));
    for (const uint16_t id : itemIds)
        message->addU16(id);
    send(message);
}

// The action alone picks the body; the arguments it does not call for are ignored. Action 3, for
// example, sends the action and the flag and leaves out category, position and item.
void ProtocolGame::sendOpenContainerQuickLoot(uint8_t action, uint8_t category, const Position& position,
                                              uint16_t itemId, uint8_t stackPos, bool flag)
{
    const auto message = newMessage(kQuickLootContainerOpcode);
    message->addU8(action);
    // The bound is tested before the table is indexed because action can be any byte. Values from
    // 7 up lie past the table and become None, so only the opcode and the action go out.
    const LootContainerFields fields =
        action < std::size(kLootContainerFields) ? kLootContainerFields[action] : LootContainerFields::None;
    switch (fields) {
        case LootContainerFields::None:
            break;
        case LootContainerFields::CategoryAndItem:
            message->addU8(category);
            putPosition(*message, position);
            message->addU16(itemId);
            message->addU8(stackPos);
            break;
        case LootContainerFields::Flag:
            message->addU8(flag ? 1 : 0);
            break;
        case LootContainerFields::Category:
            message->addU8(category);
            break;
    }
    send(message);
}
