// Client messages of the bestiary, its charms, the cyclopedia's character pages and house auctions,
// the bosstiary, the bestiary and quest trackers, the reward wall, the wheel and weapon proficiency.
// A list whose count does not fit its count field is refused whole, never sent with a count the
// server would misread.
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "client/game/game.h"
#include "client/protocol/protocolgame.h"
#include "core/logger.h"
#include "net/outputmessage.h"

namespace {

// Each call turns its arguments into one message, opcode first, and hands it to send; nothing is
// remembered between calls. Requests without fields go through sendOpcode, while the others start
// from newMessage and append their fields in wire order. In several requests a value already
// written, such as an action or an info type, decides which arguments follow, and the remaining
// arguments are ignored. Race ids, reward entries and perks are checked against their count field
// before a message is built, whereas quest ids are cut to the limit.
constexpr uint8_t kTrackerBestiaryOpcode = 0x2A;
constexpr uint8_t kOpenWheelOpcode = 0x61;
constexpr uint8_t kWheelPointsOpcode = 0x62;
constexpr uint8_t kHouseAuctionOpcode = 0xAD;
constexpr uint8_t kBosstiaryInfoOpcode = 0xAE;
constexpr uint8_t kBossSlotInfoOpcode = 0xAF;
constexpr uint8_t kBossSlotActionOpcode = 0xB0;
constexpr uint8_t kWeaponProficiencyOpcode = 0xB3;
constexpr uint8_t kTrackerQuestLogOpcode = 0xD0;
constexpr uint8_t kRewardWallOpcode = 0xD8;
constexpr uint8_t kRewardHistoryOpcode = 0xD9;
constexpr uint8_t kRewardDailyOpcode = 0xDA;
constexpr uint8_t kBestiaryOpcode = 0xE1;
constexpr uint8_t kBestiaryOverviewOpcode = 0xE2;
constexpr uint8_t kBestiarySearchOpcode = 0xE3;
constexpr uint8_t kCharmRuneOpcode = 0xE4;
constexpr uint8_t kCharacterInfoOpcode = 0xE5;
constexpr uint8_t kGemActionOpcode = 0xE7;

// From this client version the quest tracker request ends in its two flags and last value.
constexpr uint16_t kClientQuestLogFlags = 1410;
// The largest number the one-byte count of the request can hold.
constexpr size_t kMaxQuestLogIds = UINT8_MAX;

// Info types whose page carries two numbers.
constexpr uint8_t kInfoFirstPaged = 3;
constexpr uint8_t kInfoLastPaged = 4;

constexpr size_t kWheelSlots = 36;
// Marks an empty gem place. Gem id 0 is not empty: it is sent like any other id.
constexpr uint16_t kNoGem = 0xFFFF;

// The gem action whose parameter is a byte and that names a position.
constexpr uint8_t kGemActionByteParam = 1;
constexpr uint8_t kGemActionWithPosition = 4;

// Weapon proficiency actions that carry a value, and the one that applies perks.
constexpr uint8_t kProficiencyFirstValued = 0;
constexpr uint8_t kProficiencySecondValued = 2;
// This action has its own method, sendWeaponProficiencyApply, because it carries a weapon id and a
// list. Passed to sendWeaponProficiencyAction, it would send only the opcode and the action byte.
constexpr uint8_t kProficiencyApply = 3;

// What a house auction request carries after its action byte.
enum class AuctionFields : uint8_t
{
    // The fallback for actions beyond the table.
    None,
    Text,
    FirstAmount,
    BothNumbers,
    BothNumbersTextAmount,
    FirstNumber,
};
// Indexed by the action byte, so the order matters: action 0 sends the text, 1 the first number
// and the amount, 2 both numbers, 3 all four values, and 4 to 7 the first number alone.
constexpr AuctionFields kAuctionFields[] = {
    AuctionFields::Text,        AuctionFields::FirstAmount, AuctionFields::BothNumbers,
    AuctionFields::BothNumbersTextAmount, AuctionFields::FirstNumber, AuctionFields::FirstNumber,
    AuctionFields::FirstNumber, AuctionFields::FirstNumber,
};

OutputMessagePtr newMessage(uint8_t opcode)
{
    auto message = std::make_shared<OutputMessage>();
    message->addU8(opcode);
    return message;
}

} // namespace

void ProtocolGame::sendRequestBestiary() { sendOpcode(kBestiaryOpcode); }

// Asks either by a list of ids or by a name. The flag byte written first tells the server which
// follows, and the argument not chosen is ignored.
void ProtocolGame::sendRequestBestiaryOverview(const std::string& name, bool list, const std::vector<uint16_t>& ids)
{
    // Tested before the cast to u16 below: 65535 ids still fit, while 65536 would be written as a
    // count of 0. The name form is not affected by the size of ids.
    if (list && ids.size() > UINT16_MAX) {
        g_logger.error("unable to request the bestiary overview: {} race ids, at most {} fit", ids.size(), UINT16_MAX);
        return;
    }
    const auto message = newMessage(kBestiaryOverviewOpcode);
    message->addU8(list ? 1 : 0);
    if (list) {
        message->addU16(static_cast<uint16_t>(ids.size()));
        for (const uint16_t id : ids)
            message->addU16(id);
    } else {
        message->addString(name);
    }
    send(message);
}

void ProtocolGame::sendRequestBestiarySearch(uint16_t id)
{
    const auto message = newMessage(kBestiarySearchOpcode);
    message->addU16(id);
    send(message);
}

void ProtocolGame::sendBuyCharmRune(uint8_t rune, uint8_t value, uint16_t id)
{
    const auto message = newMessage(kCharmRuneOpcode);
    message->addU8(rune);
    message->addU8(value);
    message->addU16(id);
    send(message);
}

void ProtocolGame::sendRequestCharacterInfo(uint32_t id, uint8_t infoType, uint16_t first, uint16_t second)
{
    const auto message = newMessage(kCharacterInfoOpcode);
    message->addU32(id);
    message->addU8(infoType);
    // Only info types 3 and 4 carry the two numbers; for other types the message ends after the
    // type byte.
    if (infoType >= kInfoFirstPaged && infoType <= kInfoLastPaged) {
        message->addU16(first);
        message->addU16(second);
    }
    send(message);
}

void ProtocolGame::sendCyclopediaHouseAuction(uint8_t action, uint32_t first, uint32_t second, uint64_t amount,
                                              const std::string& text)
{
    const auto message = newMessage(kHouseAuctionOpcode);
    message->addU8(action);
    // The range test keeps the index inside the table. Action 8 is past its end, so only the
    // opcode and the action byte are sent.
    const AuctionFields fields = action < std::size(kAuctionFields) ? kAuctionFields[action] : AuctionFields::None;
    switch (fields) {
    case AuctionFields::None:
        break;
    case AuctionFields::Text:
        message->addString(text);
        break;
    case AuctionFields::FirstAmount:
        message->addU32(first);
        message->addU64(amount);
        break;
    case AuctionFields::BothNumbers:
        message->addU32(first);
        message->addU32(second);
        break;
    // The text stands between the numbers and the amount here, so this case is not simply
    // BothNumbers with a tail.
    case AuctionFields::BothNumbersTextAmount:
        message->addU32(first);
        message->addU32(second);
        message->addString(text);
        message->addU64(amount);
        break;
    case AuctionFields::FirstNumber:
        message->addU32(first);
        break;
    }
    send(message);
}

void ProtocolGame::sendRequestBosstiaryInfo() { sendOpcode(kBosstiaryInfoOpcode); }

void ProtocolGame::sendRequestBossSlootInfo() { sendOpcode(kBossSlotInfoOpcode); }

void ProtocolGame::sendRequestBossSlotAction(uint8_t action, uint32_t id)
{
    const auto message = newMessage(kBossSlotActionOpcode);
    message->addU8(action);
    message->addU32(id);
    send(message);
}

void ProtocolGame::sendStatusTrackerBestiary(uint16_t id, bool flag)
{
    const auto message = newMessage(kTrackerBestiaryOpcode);
    message->addU16(id);
    message->addU8(flag ? 1 : 0);
    send(message);
}

void ProtocolGame::sendOpenRewardWall() { sendOpcode(kRewardWallOpcode); }

void ProtocolGame::sendOpenRewardHistory() { sendOpcode(kRewardHistoryOpcode); }

void ProtocolGame::sendGetRewardDaily(uint8_t first, const std::map<uint16_t, uint8_t>& entries)
{
    // The count is a single byte, so 255 entries are the most that can be sent; above that the
    // error is logged and nothing goes out.
    if (entries.size() > UINT8_MAX) {
        g_logger.error("unable to collect the daily reward: {} entries, at most {} fit", entries.size(), UINT8_MAX);
        return;
    }
    const auto message = newMessage(kRewardDailyOpcode);
    message->addU8(first);
    message->addU8(static_cast<uint8_t>(entries.size()));
    // The map yields its keys in ascending order and each key once, so the order of insertion does
    // not reach the server. Each entry takes three bytes.
    for (const auto& [key, value] : entries) {
        message->addU16(key);
        message->addU8(value);
    }
    send(message);
}

void ProtocolGame::sendRequestTrackerQuestLog(const std::vector<uint16_t>& ids, bool first, bool second, uint8_t last)
{
    const auto message = newMessage(kTrackerQuestLogOpcode);
    // The same bound serves the count byte and the loop, so the two always agree. With 300 ids,
    // the count is 255 and the first 255 ids are sent.
    const size_t count = std::min(ids.size(), kMaxQuestLogIds);
    message->addU8(static_cast<uint8_t>(count));
    for (size_t i = 0; i < count; ++i)
        message->addU16(ids[i]);
    // The tail depends on the client version: at 1409 the message ends with the ids, and first,
    // second and last are ignored.
    if (g_game.getClientVersion() >= kClientQuestLogFlags) {
        message->addU8(first ? 1 : 0);
        message->addU8(second ? 1 : 0);
        message->addU8(last);
    }
    send(message);
}

void ProtocolGame::sendOpenWheel(uint32_t id)
{
    const auto message = newMessage(kOpenWheelOpcode);
    message->addU32(id);
    send(message);
}

void ProtocolGame::sendApplyWheelPoints(const std::vector<uint16_t>& points, const std::array<uint16_t, 4>& gems)
{
    const auto message = newMessage(kWheelPointsOpcode);
    // The slots go out without a count, so exactly 36 values must be written. With 10 points
    // given, the other 26 slots are sent as 0; points past the 36th are left out.
    for (size_t slot = 0; slot < kWheelSlots; ++slot)
        message->addU16(slot < points.size() ? points[slot] : 0);
    // Each gem place starts with a presence byte, and the id follows only when that byte is 1. An
    // empty place therefore takes one byte and a filled one three.
    for (const uint16_t gem : gems) {
        message->addU8(gem != kNoGem ? 1 : 0);
        if (gem != kNoGem)
            message->addU16(gem);
    }
    message->addU8(0);
    // The number logged is the size of the vector passed in, not the 36 slots written.
    g_logger.debug("sendApplyWheelPoints: {} points, gems {} {} {} {}", points.size(), gems[0], gems[1], gems[2],
                   gems[3]);
    send(message);
}

void ProtocolGame::sendGemAction(uint8_t actionType, uint16_t param, uint8_t pos)
{
    const auto message = newMessage(kGemActionOpcode);
    message->addU8(actionType);
    // Actions 0, 2 and 3 send the parameter as two bytes; action 1 and those from 4 up send one
    // byte, which keeps only values up to 255 intact. The position is added for action 4 alone.
    if (actionType == kGemActionByteParam || actionType >= kGemActionWithPosition)
        message->addU8(static_cast<uint8_t>(param));
    else
        message->addU16(param);
    if (actionType == kGemActionWithPosition)
        message->addU8(pos);
    g_logger.debug("gemAction: type {} param {} pos {}", actionType, param, pos);
    send(message);
}

void ProtocolGame::sendWeaponProficiencyAction(uint8_t action, uint16_t value)
{
    const auto message = newMessage(kWeaponProficiencyOpcode);
    message->addU8(action);
    // Only actions 0 and 2 carry the value; for any other action it is ignored.
    if (action == kProficiencyFirstValued || action == kProficiencySecondValued)
        message->addU16(value);
    send(message);
}

void ProtocolGame::sendWeaponProficiencyApply(uint16_t weaponId, const std::vector<uint8_t>& first,
                                              const std::vector<uint8_t>& second)
{
    // The two vectors are read in parallel, so the shorter one sets the number of perks: sizes 3
    // and 5 give 3 pairs. The limit is tested on this number, so 300 and 200 still pass as 200.
    const size_t count = std::min(first.size(), second.size());
    if (count > UINT8_MAX) {
        g_logger.error("unable to apply the weapon proficiency: {} perks, at most {} fit", count, UINT8_MAX);
        return;
    }
    const auto message = newMessage(kWeaponProficiencyOpcode);
    message->addU8(kProficiencyApply);
    message->addU16(weaponId);
    message->addU8(static_cast<uint8_t>(count));
    // The vectors are interleaved, first[0], second[0], first[1] and so on, rather than written
    // one after the other.
    for (size_t i = 0; i < count; ++i) {
        message->addU8(first[i]);
        message->addU8(second[i]);
    }
    send(message);
}
