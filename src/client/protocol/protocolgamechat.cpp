// Chat, channel and text messages: creature speech, the channel list, opened and closed channels,
// channel events, the rule-violation channel, server texts (some with floating numbers over a tile),
// the NPC chat window and tutorial hints. The handlers keep no chat state: each reads its fields and
// hands them to the scripts on g_game.
#include "client/protocol/protocolgame.h"

#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "client/game/game.h"
#include "client/game/npcchatwindow.h"
#include "client/protocol/messagemodes.h"
#include "client/script/gamevalues.h"
#include "client/script/worldvalues.h"
#include "client/world/map.h"
#include "client/world/maptexts.h"
#include "core/exception.h"
#include "core/logger.h"
#include "net/inputmessage.h"
#include "script/luainterface.h"
#include "client/script/sessionevents.h"
#include "client/script/chatevents.h"

namespace {

constexpr uint8_t kFeatureChannelPlayerLists = 11;
constexpr uint8_t kFeatureStatementIds = 45;
constexpr uint8_t kFeatureSpeakerLevel = 46;
constexpr uint16_t kClientStatementTrailer = 1281;
constexpr uint16_t kClientRuleViolationIds = 1200;
constexpr uint16_t kClientWideValues = 1332;
constexpr uint8_t kNpcChatWindowOpen = 0;

// What follows the mode byte of a talk message.
enum class TalkField : uint8_t
{
    Invalid,
    Position,
    Nothing,
    Channel,
    DroppedU32,
};

// Per client mode (0 to 56); every mode not listed is one talk never carries.
constexpr auto kTalkFields = [] {
    std::array<TalkField, Vsk::MessageModeCount> fields{};
    for (const uint8_t mode : {1, 2, 3, 9, 11, 34, 35, 43, 44, 51, 56})
        fields[mode] = TalkField::Position;
    for (const uint8_t mode : {4, 5, 10, 12, 14, 48, 49})
        fields[mode] = TalkField::Nothing;
    for (const uint8_t mode : {6, 7, 8, 13})
        fields[mode] = TalkField::Channel;
    fields[47] = TalkField::DroppedU32;
    return fields;
}();

TalkField talkField(uint8_t mode) { return mode < kTalkFields.size() ? kTalkFields[mode] : TalkField::Invalid; }

// What precedes the text of a text message.
enum class TextField : uint8_t
{
    TextOnly,
    Channel,
    TwoValues,
    OneValue,
    WideValue,
};

// Per client mode (0 to 56); every mode not listed carries the text alone.
constexpr auto kTextFields = [] {
    std::array<TextField, Vsk::MessageModeCount> fields{};
    for (const uint8_t mode : {6, 31, 32, 33})
        fields[mode] = TextField::Channel;
    for (const uint8_t mode : {21, 22, 25})
        fields[mode] = TextField::TwoValues;
    for (const uint8_t mode : {23, 26, 41})
        fields[mode] = TextField::OneValue;
    for (const uint8_t mode : {24, 27})
        fields[mode] = TextField::WideValue;
    return fields;
}();

// A floating number over the tile, in the colour index the server chose.
void addValueText(uint64_t value, uint8_t color, const Position& position)
{
    g_map.addAnimatedText(std::make_shared<AnimatedText>(std::to_string(value), color), position);
}

// The two player-name lists of a channel the server opens: nothing uses them, so their counts only
// steer the reading and never size a buffer.
void skipChannelPlayerLists(InputMessage& msg)
{
    if (!g_game.getFeature(kFeatureChannelPlayerLists))
        return;
    for (int list = 0; list < 2; ++list) {
        const uint16_t count = msg.getU16();
        for (uint16_t i = 0; i < count; ++i)
            msg.skipBytes(msg.getU16());
    }
}

} // namespace

void ProtocolGame::parseTalk(InputMessage& msg)
{
    const uint32_t statementId = g_game.getFeature(kFeatureStatementIds) ? msg.getU32() : 0;
    const std::string name = g_game.formatCreatureName(msg.getString());
    // Only a real statement carries the extra byte.
    if (statementId != 0 && g_game.getClientVersion() >= kClientStatementTrailer)
        msg.getU8();
    const uint16_t level = g_game.getFeature(kFeatureSpeakerLevel) ? msg.getU16() : 0;
    const uint8_t byte = msg.getU8();
    const uint8_t mode = MessageModeTable::translateFromServer(byte);

    uint16_t channelId = 0;
    Position position;
    switch (talkField(mode)) {
        case TalkField::Position:
            position = getPosition(msg);
            break;
        case TalkField::Nothing:
            break;
        case TalkField::Channel:
            channelId = msg.getU16();
            break;
        case TalkField::DroppedU32:
            msg.getU32();
            break;
        case TalkField::Invalid:
            throw stdext::exception("ProtocolGame::parseTalk: unknown message mode {}", static_cast<int>(byte));
    }
    const std::string text = msg.getString();
    gameevents::onTalk(name, level, mode, text, channelId, position);
}

void ProtocolGame::parseChannelList(InputMessage& msg)
{
    const uint8_t count = msg.getU8();
    std::vector<std::tuple<uint16_t, std::string>> channels;
    for (uint8_t i = 0; i < count; ++i) {
        const uint16_t id = msg.getU16();
        channels.emplace_back(id, msg.getString());
    }
    gameevents::onChannelList(channels);
}

void ProtocolGame::parseOpenChannel(InputMessage& msg)
{
    const uint16_t channelId = msg.getU16();
    const std::string name = msg.getString();
    skipChannelPlayerLists(msg);
    gameevents::onOpenChannel(channelId, name);
}

void ProtocolGame::parseOpenPrivateChannel(InputMessage& msg)
{
    gameevents::onOpenPrivateChannel(g_game.formatCreatureName(msg.getString()));
}

void ProtocolGame::parseRuleViolationChannel(InputMessage& msg) { gameevents::onRuleViolationChannel(msg.getU16()); }

void ProtocolGame::parseRuleViolationRemove(InputMessage& msg)
{
    if (g_game.getClientVersion() >= kClientRuleViolationIds) {
        msg.getU64();
        msg.getU64();
        return;
    }
    gameevents::onRuleViolationRemove(msg.getString());
}

void ProtocolGame::parseRuleViolationCancel(InputMessage& msg) { gameevents::onRuleViolationCancel(msg.getString()); }

void ProtocolGame::parseRuleViolationLock(InputMessage&) { gameevents::onRuleViolationLock(); }

void ProtocolGame::parseOpenOwnPrivateChannel(InputMessage& msg)
{
    const uint16_t channelId = msg.getU16();
    const std::string name = msg.getString();
    skipChannelPlayerLists(msg);
    gameevents::onOpenOwnPrivateChannel(channelId, name);
}

void ProtocolGame::parseCloseChannel(InputMessage& msg) { gameevents::onCloseChannel(msg.getU16()); }

void ProtocolGame::parseTextMessage(InputMessage& msg)
{
    const uint8_t code = msg.getU8();
    const uint8_t mode = MessageModeTable::translateFromServer(code);
    g_logger.debug("[ProtocolGame::parseTextMessage] code: {}, mode: {}", static_cast<int>(code),
                   static_cast<int>(mode));

    // A code without a mode is an error of the message, not a text to show.
    if (mode >= Vsk::MessageModeCount)
        throw stdext::exception("ProtocolGame::parseTextMessage: unknown message mode {}", static_cast<int>(code));

    std::string text;
    switch (kTextFields[mode]) {
        case TextField::Channel:
            msg.getU16();
            text = msg.getString();
            break;
        case TextField::TwoValues: {
            const Position position = getPosition(msg);
            const uint32_t first = msg.getU32();
            const uint8_t firstColor = msg.getU8();
            const uint32_t second = msg.getU32();
            const uint8_t secondColor = msg.getU8();
            text = msg.getString();
            // A zero is no change worth showing (a heal of 0, no mana drained).
            if (first != 0)
                addValueText(first, firstColor, position);
            if (second != 0)
                addValueText(second, secondColor, position);
            break;
        }
        case TextField::OneValue: {
            const Position position = getPosition(msg);
            const uint32_t value = msg.getU32();
            const uint8_t color = msg.getU8();
            text = msg.getString();
            addValueText(value, color, position);
            break;
        }
        case TextField::WideValue: {
            const Position position = getPosition(msg);
            const uint64_t value = g_game.getClientVersion() >= kClientWideValues ? msg.getU64() : msg.getU32();
            const uint8_t color = msg.getU8();
            text = msg.getString();
            addValueText(value, color, position);
            break;
        }
        case TextField::TextOnly:
            text = msg.getString();
            break;
    }
    gameevents::onTextMessage(mode, text);
}

void ProtocolGame::parseNpcChatWindow(InputMessage& msg)
{
    if (msg.getU8() != kNpcChatWindowOpen) {
        gameevents::onNpcChatWindowClose();
        return;
    }
    NpcChatWindowData data;
    const uint8_t npcCount = msg.getU8();
    for (uint8_t i = 0; i < npcCount; ++i)
        data.npcIds.push_back(msg.getU32());
    const uint8_t buttonCount = msg.getU8();
    for (uint8_t i = 0; i < buttonCount; ++i) {
        NpcChatWindowButton button;
        button.id = msg.getU8();
        button.text = msg.getString();
        data.buttons.push_back(std::move(button));
    }
    gameevents::onNpcChatWindow(data);
}

void ProtocolGame::parseTutorialHint(InputMessage& msg) { gameevents::onTutorialHint(msg.getU8()); }

void ProtocolGame::parseChannelEvent(InputMessage& msg)
{
    const uint16_t channelId = msg.getU16();
    const std::string name = msg.getString();
    const uint8_t type = msg.getU8();
    gameevents::onChannelEvent(channelId, name, type);
}
