// The game connection's own part: connecting, the first-message check, errors, extended opcodes and
// the small client messages of the session.
#include "client/protocol/protocolgame.h"

#include <boost/asio/error.hpp>
#include <openssl/crypto.h>

#include "client/game/game.h"
#include "client/world/localplayer.h"
#include "core/logger.h"
#include "net/clientversion.h"
#include "script/luainterface.h"
#include "client/script/othergameevents.h"

namespace {

constexpr uint8_t kLogoutOpcode = 0x14;
constexpr uint8_t kEnterGameOpcode = 0x0F;
constexpr uint8_t kPingOpcode = 0x1D;
constexpr uint8_t kPingBackOpcode = 0x1E;
constexpr uint8_t kExtendedOpcode = 0x32;
constexpr uint8_t kChangeMapAwareRangeOpcode = 0x33;

void cleanse(std::string& text)
{
    if (!text.empty())
        OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

} // namespace

ProtocolGame::~ProtocolGame() { cleanseCredentials(); }

bool ProtocolGame::isSessionEndpoint() const { return g_game.getProtocolGame().get() == this; }

void ProtocolGame::setCredentials(std::string_view account, std::string_view password,
                                  std::string_view authenticatorToken, std::string_view sessionKey,
                                  std::string_view characterName)
{
    m_account = account;
    m_password = password;
    m_authenticatorToken = authenticatorToken;
    m_sessionKey = sessionKey;
    m_characterName = characterName;
}

void ProtocolGame::cleanseCredentials()
{
    cleanse(m_account);
    cleanse(m_password);
    cleanse(m_authenticatorToken);
    cleanse(m_sessionKey);
}

void ProtocolGame::onConnect()
{
    m_firstMessage = true;
    // The world line (from client 1200, with sequence numbers from then on) and "onConnect".
    Protocol::onConnect();
    // The handler may have disconnected or logged out: nothing is written to a closed connection, nor
    // by a protocol the game has let go.
    if (isDisconnected() || g_game.getProtocolGame().get() != this)
        return;
    m_localPlayer = g_game.getLocalPlayer();
    if (g_game.getFeature(Vsk::GameProtocolChecksum))
        enableChecksum();
    if (!g_game.getFeature(Vsk::GameChallengeOnLogin))
        writeLoginPacket(0, 0);
    if (!isDisconnected())
        recv();
}

bool ProtocolGame::checkFirstMessage(InputMessage& message)
{
    try {
        if (g_game.getClientVersion() >= kClientVersionNewFraming) {
            message.skipBytes(1);
        } else if (g_game.getFeature(Vsk::GameMessageSizeCheck)) {
            const uint16_t size = message.getU16();
            if (size != message.unreadSize()) {
                g_logger.traceError("invalid message size");
                return false;
            }
        }
    } catch (const std::exception&) {
        // Too short even for its check.
        g_logger.traceError("invalid message size");
        return false;
    }
    return true;
}

void ProtocolGame::onRecv(const InputMessagePtr& message)
{
    // The endpoint outlives a handler that ends the session and releases it.
    const ProtocolGamePtr self = asProtocolGame();
    ++m_receivedMessages;
    m_receivedBytes += message->getMessageSize();

    if (m_firstMessage) {
        m_firstMessage = false;
        // Nothing after a first message that fails its check is read: the session ends as on a lost
        // connection, after the one line that says why, instead of waiting unread for good.
        if (!checkFirstMessage(*message)) {
            onError(badMessageError());
            return;
        }
    }

    dispatchMessage(message);
    if (!isDisconnected())
        recv();
}

void ProtocolGame::onError(const boost::system::error_code& error)
{
    const ProtocolGamePtr self = asProtocolGame();
    // The count of the last burst belongs before the line that the connection is gone.
    m_errorLog.flush();
    if (!isSessionEndpoint()) {
        // A script's own endpoint: its script hears of it; the session is not its to end.
        cleanseCredentials();
        Protocol::onError(error);
        return;
    }
    if (error != boost::asio::error::eof)
        gameevents::onConnectionError(error.message(), error.value());
    g_game.processDisconnect();
    cleanseCredentials();
    disconnect();
}

void ProtocolGame::sendOpcode(uint8_t opcode)
{
    const auto message = std::make_shared<OutputMessage>();
    message->addU8(opcode);
    send(message);
}

void ProtocolGame::sendExtendedOpcode(uint8_t opcode, const std::string& buffer)
{
    if (!m_extendedOpcodesEnabled) {
        g_logger.traceError(
            fmt::format("Unable to send extended opcode {}, extended opcodes are not enabled", opcode));
        return;
    }
    const auto message = std::make_shared<OutputMessage>();
    message->addU8(kExtendedOpcode);
    message->addU8(opcode);
    message->addString(buffer);
    send(message);
}

void ProtocolGame::sendLogout() { sendOpcode(kLogoutOpcode); }
void ProtocolGame::sendPing() { sendOpcode(kPingOpcode); }
void ProtocolGame::sendPingBack() { sendOpcode(kPingBackOpcode); }
void ProtocolGame::sendEnterGame() { sendOpcode(kEnterGameOpcode); }

void ProtocolGame::sendChangeMapAwareRange(uint8_t xRange, uint8_t yRange)
{
    const auto message = std::make_shared<OutputMessage>();
    message->addU8(kChangeMapAwareRangeOpcode);
    message->addU8(xRange);
    message->addU8(yRange);
    send(message);
}
