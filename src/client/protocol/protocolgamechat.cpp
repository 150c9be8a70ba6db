// Chat messages: creature speech. The handlers keep no chat state: each reads its fields and hands them
// to the scripts on g_game.
#include "client/protocol/protocolgame.h"

#include <array>

#include "client/game/game.h"
#include "client/protocol/messagemodes.h"
#include "client/script/worldvalues.h"
#include "core/exception.h"
#include "net/inputmessage.h"
#include "script/luainterface.h"

namespace {

constexpr uint8_t kFeatureStatementIds = 45;
constexpr uint8_t kFeatureSpeakerLevel = 46;
constexpr uint16_t kClientStatementTrailer = 1281;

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

template<typename... T>
void raise(std::string_view event, const T&... args)
{
    g_lua.callGlobalField("g_game", event, args...);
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
    raise("onTalk", name, level, mode, text, channelId, position);
}
