// Session and login messages: login answers, the challenge, entering the game, pings, death, extended
// opcodes, server errors, and the small messages the dispatcher reads and drops.
#include "client/protocol/protocolgame.h"

#include "client/game/game.h"
#include "client/world/localplayer.h"
#include "client/world/speedformula.h"
#include "core/logger.h"
#include "script/luainterface.h"
#include "client/script/sessionevents.h"
#include "client/script/othergameevents.h"

namespace {

// From this client version the GM actions message holds one string in place of the action bytes.
constexpr uint16_t kClientGmActionsString = 1200;
constexpr uint16_t kClientLoginSkippedByte = 1054;
constexpr uint16_t kClientLoginSecondByte = 1058;
constexpr uint16_t kClientExivaOptions = 1281;
// Equal to the exiva threshold, but it gates a different message, so the two can be changed
// independently.
constexpr uint16_t kClientDeathTrailingByte = 1281;
constexpr uint16_t kClientLoginErrorTrailingByte = 1523;
constexpr uint16_t kClientChallengeTrailingByte = 1405;
constexpr uint8_t kExtendedOpcodeEnable = 0;
constexpr uint8_t kExtendedOpcodePing = 2;
constexpr uint8_t kDefaultDeathPenalty = 100;

// Number of action bytes in the message before version 1200. The limits are tested in rising
// order: 839 gives 32, 840 and 849 give 23, and 850 gives 20.
int gmActionCount(uint16_t client)
{
    if (client < 840)
        return 32;
    if (client < 850)
        return 23;
    return 20;
}

} // namespace

// The scripts hear of the pending state before the request to enter the game is sent.
void ProtocolGame::parsePendingGame(InputMessage& /*msg*/)
{
    gameevents::onPendingGame();
    sendEnterGame();
}

// Reads the login answer field by field. Many fields exist only for some versions or features and
// nothing in the message marks them, so each condition must match what the server wrote or the
// remaining fields are read from the wrong place.
void ProtocolGame::parseLogin(InputMessage& msg)
{
    const uint16_t client = g_game.getClientVersion();
    const uint32_t playerId = msg.getU32();
    const uint16_t serverBeat = msg.getU16();

    if (g_game.getFeature(Vsk::GameNewSpeedLaw)) {
        // Read as three statements so that the order is fixed, and stored in the shared speed
        // formula only after all three have been read.
        const double a = msg.getDouble();
        const double b = msg.getDouble();
        const double c = msg.getDouble();
        SpeedFormula::a = a;
        SpeedFormula::b = b;
        SpeedFormula::c = c;
    }

    // Without the byte the permission is false, and that false is still stored below, replacing an
    // earlier value. parseCanReportBugs can change it later.
    bool canReportBugs = false;
    if (!g_game.getFeature(Vsk::GameNoBugReport))
        canReportBugs = msg.getU8() != 0;

    // The two skips add up: client 1053 drops no byte, 1054 to 1057 drop one, and from 1058 on two
    // are dropped.
    if (client >= kClientLoginSkippedByte)
        msg.getU8();
    if (client >= kClientLoginSecondByte)
        msg.getU8();

    // This event fires in the middle of the message, before the player id is stored and before
    // onLogin, so its handlers cannot count on either.
    if (g_game.getFeature(Vsk::GameIngameStore)) {
        const std::string url = msg.getString();
        const uint16_t packageSize = msg.getU16();
        gameevents::onStoreInit(url, packageSize);
    }

    if (client >= kClientExivaOptions) {
        g_game.setExivaOptions(msg.getU8() != 0);
        // Nested in the version check: the tournament feature alone adds no byte here for clients
        // below 1281.
        if (g_game.getFeature(Vsk::GameTournamentPackets))
            msg.getU8();
    }

    if (m_localPlayer)
        m_localPlayer->setCreatureId(playerId);
    else
        g_logger.warning("login message without a local player: player id {} not stored", playerId);
    // State is written before onLogin, so handlers of that event already see the new beat and the
    // report permission.
    g_game.setServerBeat(serverBeat);
    g_game.setCanReportBugs(canReportBugs);
    gameevents::onLogin();
}

void ProtocolGame::parseGMActions(InputMessage& msg)
{
    const uint16_t client = g_game.getClientVersion();
    // The string is read only to move past it. In this case the stored actions stay as they were
    // and no event is raised.
    if (client >= kClientGmActionsString) {
        msg.getString();
        return;
    }
    const int count = gmActionCount(client);
    std::vector<uint8_t> actions;
    actions.reserve(count);
    for (int i = 0; i < count; ++i)
        actions.push_back(msg.getU8());
    g_game.setGMActions(actions);
    gameevents::onGMActions(actions);
}

void ProtocolGame::parseEnterGame(InputMessage& /*msg*/)
{
    g_game.processEnterGame();
    // processEnterGame runs for each such message, but the game start runs only while the flag is
    // unset. If this connection is not the session endpoint the flag stays unset, so a later
    // message can still start the game.
    if (!m_gameInitialized && isSessionEndpoint()) {
        m_gameInitialized = true;
        g_game.processGameStart();
    }
}

void ProtocolGame::parseUpdateNeeded(InputMessage& msg)
{
    const std::string text = msg.getString();
    gameevents::onUpdateNeeded(text);
}

void ProtocolGame::parseLoginError(InputMessage& msg)
{
    const std::string error = msg.getString();
    // The byte is optional even for these versions, so the remaining size is tested before
    // reading.
    if (g_game.getClientVersion() >= kClientLoginErrorTrailingByte && msg.getUnreadSize() > 0)
        msg.getU8();
    gameevents::onLoginError(error);
}

void ProtocolGame::parseLoginAdvice(InputMessage& msg)
{
    const std::string message = msg.getString();
    gameevents::onLoginAdvice(message);
}

void ProtocolGame::parseLoginWait(InputMessage& msg)
{
    const std::string message = msg.getString();
    const uint8_t time = msg.getU8();
    gameevents::onLoginWait(message, time);
}

void ProtocolGame::parseSessionEnd(InputMessage& msg)
{
    const uint8_t reason = msg.getU8();
    gameevents::onSessionEnd(reason);
}

void ProtocolGame::parseCanReportBugs(InputMessage& msg) { g_game.setCanReportBugs(msg.getU8() != 0); }

void ProtocolGame::parseMultiOfflineTrainingDialog(InputMessage& /*msg*/)
{
    if (m_localPlayer)
        m_localPlayer->callLuaField("onMultiOfflineTrainingDialog");
    else
        g_logger.warning("offline training dialog without a local player: not shown");
}

void ProtocolGame::parsePing(InputMessage& /*msg*/)
{
    gameevents::onPing();
    // Answered on the connection that asked.
    sendPingBack();
}

void ProtocolGame::parsePingBack(InputMessage& /*msg*/) { g_game.processPingBack(); }

// The login packet is written here because it needs both challenge values, which the server has to
// send first.
void ProtocolGame::parseChallenge(InputMessage& msg)
{
    const uint32_t timestamp = msg.getU32();
    const uint8_t random = msg.getU8();
    // Not every server sends the trailing byte: it is skipped only when present.
    if (g_game.getClientVersion() >= kClientChallengeTrailingByte && msg.getUnreadSize() > 0)
        msg.getU8();
    writeLoginPacket(timestamp, random);
}

void ProtocolGame::parseDeath(InputMessage& msg)
{
    uint8_t deathType = 0;
    if (g_game.getFeature(Vsk::GameDeathType))
        deathType = msg.getU8();
    uint8_t penalty = kDefaultDeathPenalty;
    // A penalty byte follows only death type 0. With both features on and type 1, nothing is read
    // and 100 is reported. Without the death type feature the type stays 0, so the penalty feature
    // decides alone.
    if (g_game.getFeature(Vsk::GamePenalityOnDeath) && deathType == 0)
        penalty = msg.getU8();
    if (g_game.getClientVersion() >= kClientDeathTrailingByte)
        msg.getU8();

    // Set before the walk is ended and before the event, so whatever those trigger already finds
    // the player dead.
    g_game.setDead(true);
    if (m_localPlayer) {
        if (m_localPlayer->isWalking())
            m_localPlayer->terminateWalk();
    } else {
        g_logger.warning("death message without a local player: no walk to end");
    }
    gameevents::onDeath(deathType, penalty);
}

// Opcode and buffer are both read before the choice, so the message is consumed whole even when
// the buffer is not used. Opcode 0 enables the extension, 2 is handled like parsePingBack, and the
// rest go to the Lua field.
void ProtocolGame::parseExtendedOpcode(InputMessage& msg)
{
    const uint8_t opcode = msg.getU8();
    const std::string buffer = msg.getString();
    if (opcode == kExtendedOpcodeEnable)
        m_extendedOpcodesEnabled = true;
    else if (opcode == kExtendedOpcodePing)
        g_game.processPingBack();
    else
        callLuaField("onExtendedOpcode", opcode, buffer);
}

void ProtocolGame::parseServerError(InputMessage& msg)
{
    const uint8_t code = msg.getU8();
    const std::string message = msg.getString();
    gameevents::onServerError(code, message);
}

// ---- read and dropped ----

void ProtocolGame::skipOpcode19(InputMessage& msg) { msg.skipBytes(2); }

// Drops five bytes, a u32 and a u8.
void ProtocolGame::skipOpcode98(InputMessage& msg)
{
    msg.getU32();
    msg.getU8();
}

void ProtocolGame::skipOpcode9D(InputMessage& msg) { msg.getU32(); }
void ProtocolGame::skipOpcodeA8(InputMessage& msg) { msg.getU8(); }
void ProtocolGame::skipOpcodeE6(InputMessage& msg) { msg.getU32(); }
// Leaves the read position untouched, for a message with nothing after its opcode.
void ProtocolGame::skipNothing(InputMessage& /*msg*/) {}
