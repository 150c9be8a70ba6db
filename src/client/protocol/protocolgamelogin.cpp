// The login packet: versions, checksum or content revision, the RSA block with the XTEA key, the
// credentials, the challenge and the script's extended data, in this version's exact form.
#include "client/protocol/protocolgame.h"

#include <charconv>

#include <openssl/crypto.h>

#include "client/game/game.h"
#include "client/things/thingtypemanager.h"
#include "core/logger.h"
#include "net/crypt.h"
#include "script/luainterface.h"
#include "client/script/sessionevents.h"

namespace {

constexpr uint8_t kLoginOpcode = 0x0A;
constexpr uint16_t kClientVersionText = 1281;
constexpr uint16_t kClientAssetsChecksum = 1334;

// The whole text as a decimal number that fits 32 bits; 0 otherwise.
uint32_t accountNumber(const std::string& account)
{
    uint32_t number = 0;
    const char* end = account.data() + account.size();
    const auto [at, error] = std::from_chars(account.data(), end, number);
    return error == std::errc() && at == end ? number : 0;
}

// The plain copy of the credentials left in the buffer once it went out.
void wipe(OutputMessage& message)
{
    uint8_t* start = message.getHeaderBuffer() - message.getHeaderPos();
    OPENSSL_cleanse(start, OutputMessage::kBufferSize);
}

} // namespace

void ProtocolGame::refuseLogin(const std::string& reason)
{
    g_logger.error(reason);
    cleanseCredentials();
    gameevents::onLoginError(reason);
    if (isSessionEndpoint())
        g_game.processDisconnect();
    else
        disconnect();
}

void ProtocolGame::writeLoginPacket(uint32_t challengeTimestamp, uint8_t challengeRandom)
{
    if (m_loginSent) {
        // A second challenge would send a packet with wiped credentials, under XTEA by then.
        g_logger.warning("login packet already sent on this connection; challenge ignored");
        return;
    }

    const bool encrypt = g_game.getFeature(Vsk::GameLoginPacketEncryption);
    if (encrypt && !g_crypt.rsaHasPublicKey()) {
        refuseLogin("Unable to log in: no RSA public key is set.");
        return;
    }

    const uint16_t client = g_game.getClientVersion();
    const auto message = std::make_shared<OutputMessage>();
    message->addU8(kLoginOpcode);
    message->addU16(g_game.getOs());
    message->addU16(g_game.getProtocolVersion());
    if (g_game.getFeature(Vsk::GameClientVersion))
        message->addU32(client);
    if (client >= kClientVersionText)
        message->addString(std::to_string(client));
    if (client >= kClientAssetsChecksum)
        message->addString(g_things.getAssetHash());
    else if (g_game.getFeature(Vsk::GameContentRevision))
        message->addU16(g_things.getContentRevision());
    if (g_game.getFeature(Vsk::GameLoginPacketZeroByte))
        message->addU8(0);

    const uint32_t blockStart = message->getMessageSize();
    if (encrypt) {
        message->addU8(0);
        generateXteaKey();
        for (const uint32_t word : getXteaKey())
            message->addU32(word);
    }
    message->addU8(0);

    if (g_game.getFeature(Vsk::GameSessionKey)) {
        message->addString(m_sessionKey);
        message->addString(m_characterName);
    } else {
        if (g_game.getFeature(Vsk::GameAccountNames))
            message->addString(m_account);
        else
            message->addU32(accountNumber(m_account));
        message->addString(m_characterName);
        message->addString(m_password);
        if (g_game.getFeature(Vsk::GameAuthenticator))
            message->addString(m_authenticatorToken);
    }

    if (g_game.getFeature(Vsk::GameChallengeOnLogin)) {
        message->addU32(challengeTimestamp);
        message->addU8(challengeRandom);
    }

    const std::string extended = callLuaField<std::string>("getLoginExtendedData");
    if (!extended.empty())
        message->addString(extended);

    cleanseCredentials();

    const int blockSize = static_cast<int>(message->getMessageSize() - blockStart);
    const int modulus = g_crypt.rsaGetSize();
    if (encrypt && blockSize > modulus) {
        // Encrypting only the last modulus-size bytes would send the front of the block in the clear.
        wipe(*message);
        refuseLogin("Unable to log in: the login data does not fit the RSA block.");
        return;
    }
    if (modulus > blockSize)
        message->addPaddingBytes(modulus - blockSize);

    try {
        if (encrypt)
            message->encryptRsa();
    } catch (...) {
        wipe(*message);
        throw;
    }

    if (g_game.getFeature(Vsk::GameProtocolChecksum))
        enableChecksum();
    m_loginSent = true;
    send(message);
    wipe(*message);
    if (encrypt)
        enableXteaEncryption();
    if (g_game.getFeature(Vsk::GameSequencedPackets))
        enabledSequencedPackets();
}
