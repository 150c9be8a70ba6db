// The server's side of the wheel window, weapon proficiency, passive data, the highscore page and
// client events. Nothing is kept: each message becomes one event for the scripts, on the local
// player for a screenshot request and on g_game otherwise.
#include "client/protocol/protocolgame.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "client/game/game.h"
#include "client/game/wheeldata.h"
#include "client/script/characterevents.h"
#include "client/script/sessionevents.h"
#include "client/script/trackerevents.h"
#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/world/localplayer.h"
#include "core/logger.h"
#include "core/stringutils.h"
#include "net/inputmessage.h"

namespace {

// From this protocol version each wheel scroll is followed by its extra points.
constexpr uint16_t kProtocolScrollPoints = 1500;
// From this protocol version the wheel ends in one more byte.
constexpr uint16_t kProtocolWheelTail = 1510;
// The wheel's two optional fields after the scrolls.
constexpr uint8_t kFeatureWheelScrollByte = 130;
constexpr uint8_t kFeatureWheelScrollWord = 134;
// The slots arrive without a count, so this number alone decides how many u16 values are read: 36
// slots take 72 bytes.
constexpr size_t kWheelSlots = 36;
// Gems of these types and above carry the regular and the supreme bonus.
constexpr uint8_t kGemTypeRegular = 1;
constexpr uint8_t kGemTypeSupreme = 2;

// Without a market name the proficiency's item counts as this category.
constexpr uint16_t kNoMarketCategory = 32;

constexpr uint8_t kPassiveValues = 0;
constexpr uint8_t kPassivePair = 1;

// The first byte of a highscore message must have this value for the page to be read.
constexpr uint8_t kHighscorePage = 0;

// From this client version a client event starts with its type.
constexpr uint16_t kClientTypedEvents = 1521;
// The screenshot event's values up to this one name a screenshot kind; later ones are plain events.
constexpr uint8_t kLastScreenshotKind = 8;

// What a typed client event carries after its type.
enum class EventFields : uint8_t
{
    // Also stands for types beyond the end of the table; nothing after the type is read for it.
    Unknown,
    Screenshot,
    Text,
    Word,
    ByteWord,
    WordByte,
    TextByte,
    WordTextByte,
    WordText,
    DoubleWord,
};
// Indexed by the event type, so the order of the entries is part of the protocol. Type 5 gives
// ByteWord, a u8 followed by a u16, while type 6 gives WordByte, the same widths the other way
// round. A new type goes at the end, with the array size raised to match.
constexpr std::array<EventFields, 14> kEventFields = {
    EventFields::Unknown,  EventFields::Screenshot, EventFields::Text,     EventFields::Text,
    EventFields::Word,     EventFields::ByteWord,   EventFields::WordByte, EventFields::WordByte,
    EventFields::TextByte, EventFields::WordTextByte, EventFields::WordText, EventFields::Word,
    EventFields::Word,     EventFields::DoubleWord,
};

// Position -> value; a position sent again keeps its later value.
std::map<uint8_t, uint8_t> readUpgrades(InputMessage& msg)
{
    std::map<uint8_t, uint8_t> upgrades;
    const uint8_t count = msg.getU8();
    for (uint8_t i = 0; i < count; ++i) {
        // The position is read in its own statement because C++17 evaluates the right side of an
        // assignment first: with both reads in one statement, the value would be taken from the
        // position's byte.
        const uint8_t position = msg.getU8();
        upgrades[position] = msg.getU8();
    }
    return upgrades;
}

// The left-over bytes a line shows; a whole frame of them would say no more.
constexpr size_t kShownLeftOverBytes = 64;

std::string hexBytes(const std::vector<uint8_t>& bytes)
{
    return stdext::hexDump(bytes.data(), bytes.size(), kShownLeftOverBytes, false);
}

// Looks the category up in the client's own item table. Id 0, an id past the table, a null type
// and a type without a market name all give kNoMarketCategory.
uint16_t marketCategory(uint16_t itemId)
{
    // The id comes straight from the message, so it is tested against the table's size before it
    // is used for the lookup.
    if (itemId == 0 || itemId >= g_things.getThingTypes(ThingCategoryItem).size())
        return kNoMarketCategory;
    const ThingTypePtr& type = g_things.getThingType(itemId, ThingCategoryItem);
    if (!type || type->isNull() || type->getMarketData().name.empty())
        return kNoMarketCategory;
    return type->getMarketData().category;
}

} // namespace

// Reads the wheel strictly in wire order, with some fields present only from a certain protocol
// version or with a feature. A field read under the wrong condition shifts everything after it, so
// each condition has to stay next to its read.
void ProtocolGame::parseOpenWheelWindow(InputMessage& msg)
{
    const uint32_t playerId = msg.getU32();
    const uint8_t canView = msg.getU8();
    // A refusal ends after these five bytes. The scripts still get the event, but with the player
    // id and the zero flag only.
    if (canView == 0) {
        g_logger.debug("[ProtocolGame::parseOpenWheelWindow] player {} cannot open the wheel", playerId);
        gameevents::onDestinyWheel(playerId, canView);
        return;
    }
    const uint8_t changeState = msg.getU8();
    const uint8_t vocationId = msg.getU8();
    const uint16_t points = msg.getU16();
    const uint16_t extraPoints = msg.getU16();
    WheelGemData data;
    // Sized before the loop, because the loop fills the existing elements by reference and would
    // read nothing from an empty vector.
    data.pointInvested.resize(kWheelSlots);
    for (uint16_t& slot : data.pointInvested)
        slot = msg.getU16();

    const bool scrollPoints = g_game.getProtocolVersion() >= kProtocolScrollPoints;
    std::vector<uint16_t>& scrolls = data.scrolls;
    const uint16_t scrollCount = msg.getU16();
    for (uint16_t i = 0; i < scrollCount; ++i) {
        scrolls.push_back(msg.getU16());
        // The extra points byte is consumed as an argument of the log call. Removing this line as
        // mere logging would leave the byte in the message, and the next scroll id would start one
        // byte too early.
        if (scrollPoints && !msg.eof())
            g_logger.debug("[ProtocolGame::parseOpenWheelWindow] scroll {} extra points {}", scrolls.back(),
                           msg.getU8());
    }
    // Both optional fields are read only to move past them; their values are dropped. The byte
    // comes before the word when both features are on.
    if (g_game.getFeature(kFeatureWheelScrollByte) && !msg.eof())
        msg.getU8();
    if (g_game.getFeature(kFeatureWheelScrollWord))
        msg.getU16();

    // The active gems are counted by one byte, the revealed gems below by two.
    const uint8_t activeCount = msg.getU8();
    for (uint8_t i = 0; i < activeCount; ++i)
        data.activeGems.push_back(msg.getU16());

    const uint16_t revealedCount = msg.getU16();
    for (uint16_t i = 0; i < revealedCount; ++i) {
        // A new gem for each round, so that bonuses missing from the message are not carried over
        // from the gem before.
        WheelGem gem;
        gem.gemID = msg.getU16();
        gem.locked = msg.getU8();
        gem.gemDomain = msg.getU8();
        gem.gemType = msg.getU8();
        gem.lesserBonus = msg.getU8();
        // The two tests are cumulative, which makes an entry's length depend on its type: type 0
        // takes 6 bytes, type 1 takes 7 with the regular bonus, and type 2 or above takes 8 with
        // both.
        if (gem.gemType >= kGemTypeRegular)
            gem.regularBonus = msg.getU8();
        if (gem.gemType >= kGemTypeSupreme)
            gem.supremeBonus = msg.getU8();
        data.revealedGems.push_back(gem);
    }

    // Both maps have the same form on the wire, so only the order of these two calls tells the
    // basic upgrades from the supreme ones.
    data.basicUpgraded = readUpgrades(msg);
    data.supremeUpgraded = readUpgrades(msg);
    if (g_game.getProtocolVersion() >= kProtocolWheelTail && !msg.eof())
        msg.getU8();

    // Whatever a newer server adds is dropped here, all of it, so that none of it is read as opcodes.
    if (!msg.eof()) {
        // The bytes are copied out for the log before they are skipped. With 200 bytes left, the
        // first warning gives the full 200 and the second shows no more than kShownLeftOverBytes
        // of them.
        const int left = msg.getUnreadSize();
        const std::vector<uint8_t> bytes = msg.getNextUnreadBytes(left);
        msg.skipBytes(static_cast<uint32_t>(left));
        g_logger.warning("[ProtocolGame::parseOpenWheelWindow] {} bytes left over", left);
        g_logger.warning("[ProtocolGame::parseOpenWheelWindow] left-over bytes: {}", hexBytes(bytes));
    }

    // Raised only after the whole message has been consumed, so the scripts see a complete wheel.
    gameevents::onDestinyWheel(playerId, canView, changeState, vocationId, points, extraPoints, data);
}

void ProtocolGame::parseWeaponProficiencyExperience(InputMessage& msg)
{
    const uint16_t id = msg.getU16();
    const uint32_t experience = msg.getU32();
    const bool flag = msg.getU8() != 0;
    gameevents::onWeaponProficiencyExperience(id, experience, flag);
}

// Each pair reaches the scripts as a vector of two bytes in wire order. The market category is not
// in the message; it is worked out here from the item id.
void ProtocolGame::parseWeaponProficiency(InputMessage& msg)
{
    const uint16_t itemId = msg.getU16();
    const uint32_t value = msg.getU32();
    std::vector<std::vector<uint8_t>> pairs;
    const uint8_t count = msg.getU8();
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t first = msg.getU8();
        const uint8_t second = msg.getU8();
        pairs.push_back({first, second});
    }
    gameevents::onWeaponProficiency(itemId, value, pairs, marketCategory(itemId));
}

void ProtocolGame::parsePassiveData(InputMessage& msg)
{
    // Dropped for every kind, since it stands before the byte that selects the layout.
    msg.getU8();
    const uint8_t kind = msg.getU8();
    if (kind == kPassiveValues) {
        const uint32_t first = msg.getU32();
        const uint32_t second = msg.getU32();
        const bool flag = msg.getU8() != 0;
        gameevents::onPassiveData(first, second, flag);
    } else if (kind == kPassivePair) {
        // The pair is read to step over it, and no event is raised. A kind other than these two
        // reads nothing further.
        msg.getU8();
        msg.getU8();
    }
}

void ProtocolGame::parseHighscores(InputMessage& msg)
{
    // Any other value ends the parse here without an event.
    if (msg.getU8() != kHighscorePage)
        return;
    msg.getU8();
    const std::string firstText = msg.getString();
    const std::string secondText = msg.getString();
    const uint8_t firstByte = msg.getU8();
    const uint8_t secondByte = msg.getU8();

    // The first list's first entry never reaches the scripts; its count includes it.
    const uint8_t firstCount = msg.getU8();
    // The first entry is read outside the loop and dropped, which is why the loop starts at 1: a
    // count of 5 gives the scripts 4 entries.
    msg.getU32();
    msg.getString();
    std::vector<std::tuple<uint32_t, std::string>> firstList;
    for (int i = 1; i < firstCount; ++i) {
        // The id gets its own statement because C++ does not fix the order in which function
        // arguments are evaluated; two reads inside one call could swap the fields.
        const uint32_t id = msg.getU32();
        firstList.emplace_back(id, msg.getString());
    }
    msg.getU32();

    std::vector<std::tuple<uint8_t, std::string>> secondList;
    const uint8_t secondCount = msg.getU8();
    for (uint8_t i = 0; i < secondCount; ++i) {
        const uint8_t id = msg.getU8();
        secondList.emplace_back(id, msg.getString());
    }
    msg.getU8();
    const uint16_t firstNumber = msg.getU16();
    const uint16_t secondNumber = msg.getU16();

    std::vector<HighscoreEntry> entries;
    const uint8_t entryCount = msg.getU8();
    for (uint8_t i = 0; i < entryCount; ++i) {
        // The tuple's positions follow the wire order, and one statement per field keeps the reads
        // in that order.
        HighscoreEntry entry;
        std::get<0>(entry) = msg.getU32();
        std::get<1>(entry) = msg.getString();
        std::get<2>(entry) = msg.getString();
        std::get<3>(entry) = msg.getU8();
        std::get<4>(entry) = msg.getString();
        std::get<5>(entry) = msg.getU16();
        std::get<6>(entry) = msg.getU8();
        std::get<7>(entry) = msg.getU64();
        entries.push_back(std::move(entry));
    }
    // These three bytes are dropped, but they must be consumed for the last value to start at the
    // right place.
    msg.getU8();
    msg.getU8();
    msg.getU8();
    const uint32_t lastValue = msg.getU32();
    gameevents::onProcessHighscores(firstText, secondText, firstByte, secondByte, firstList, secondList, firstNumber,
          secondNumber, entries, lastValue);
}

void ProtocolGame::parseClientEvent(InputMessage& msg)
{
    // Held across the event: a script may end the session from its handler.
    const LocalPlayerPtr player = m_localPlayer;
    // Older clients get a lone byte without a type, and it goes to the player's handler without
    // the range test used below. Client version 1520 still takes this branch, 1521 does not.
    if (g_game.getClientVersion() < kClientTypedEvents) {
        const uint8_t value = msg.getU8();
        if (player)
            player->callLuaField("onTakeScreenshot", value);
        return;
    }

    const uint8_t type = msg.getU8();
    // The bounds test comes before the indexing, as the type can be any byte: 13 is the last
    // entry, and 14 falls back to Unknown.
    const EventFields fields = type < kEventFields.size() ? kEventFields[type] : EventFields::Unknown;
    switch (fields) {
    case EventFields::Unknown:
        g_logger.warning("[ProtocolGame::parseClientEvent] Unknown event type {}", type);
        break;
    case EventFields::Screenshot: {
        const uint8_t value = msg.getU8();
        // A value of 8 goes to the player's handler and 9 becomes a plain client event. Without a
        // local player, a value up to 8 is read and then dropped.
        if (value > kLastScreenshotKind)
            gameevents::onClientEvent(type, value);
        else if (player)
            player->callLuaField("onTakeScreenshot", value);
        break;
    }
    case EventFields::Text:
        // A single field can be read inside the call; the cases with several fields read them into
        // locals first, because the evaluation order of arguments is not fixed.
        gameevents::onClientEvent(type, msg.getString());
        break;
    case EventFields::Word:
        gameevents::onClientEvent(type, msg.getU16());
        break;
    case EventFields::ByteWord: {
        const uint8_t first = msg.getU8();
        const uint16_t second = msg.getU16();
        gameevents::onClientEvent(type, first, second);
        break;
    }
    // The mirror of ByteWord: the same three bytes, but with the word first, so the two cases
    // cannot be merged.
    case EventFields::WordByte: {
        const uint16_t first = msg.getU16();
        const uint8_t second = msg.getU8();
        gameevents::onClientEvent(type, first, second);
        break;
    }
    case EventFields::TextByte: {
        const std::string text = msg.getString();
        const uint8_t value = msg.getU8();
        gameevents::onClientEvent(type, text, value);
        break;
    }
    case EventFields::WordTextByte: {
        const uint16_t first = msg.getU16();
        const std::string text = msg.getString();
        const uint8_t value = msg.getU8();
        gameevents::onClientEvent(type, first, text, value);
        break;
    }
    case EventFields::WordText: {
        const uint16_t first = msg.getU16();
        const std::string text = msg.getString();
        gameevents::onClientEvent(type, first, text);
        break;
    }
    case EventFields::DoubleWord:
        gameevents::onClientEvent(type, msg.getU32());
        break;
    }
}
