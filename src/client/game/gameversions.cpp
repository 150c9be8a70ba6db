// Protocol and client versions, the feature set (the scripts' and the effective one) and the
// operating-system code of the login packet.
#include "client/game/game.h"

#include <stdexcept>

#include "app/gameconfig.h"
#include "client/protocol/messagemodes.h"
#include "core/exception.h"
#include "script/luainterface.h"
#include "client/script/sessionevents.h"

namespace {

constexpr uint16_t kFirstSupportedVersion = 740;
constexpr uint16_t kProtobufFromProtocol = 1281;
// The codes the server knows the client platform by.
constexpr uint16_t kOsLinux = 10;

// Version 0 passes as well, so a version can be set back to the value both fields may hold before
// a choice. With a last supported version of 1300, 740 and 1300 pass while 739 and 1301 fail.
bool isSupported(uint16_t version)
{
    return version == 0 || (version >= kFirstSupportedVersion && version <= g_gameConfig.getLastSupportedVersion());
}


} // namespace

void Game::setProtocolVersion(uint16_t version)
{
    // Setting the current version again is a no-op, even while online, because this test comes
    // before the throwing ones.
    if (version == m_protocolVersion)
        return;
    if (m_online)
        throw stdext::exception("Unable to change protocol version while online");
    if (!isSupported(version))
        throw stdext::exception("Protocol version {} not supported", version);
    m_protocolVersion = version;
    // The raised generation makes OpcodeTable::resolve choose its rows again.
    ++m_settingsGeneration;
    // The mode table is rebuilt before the event, so handlers already translate with the new
    // version's bytes.
    MessageModeTable::build(version);
    gameevents::onProtocolVersionChange(version);
}

void Game::setClientVersion(uint16_t version)
{
    if (version == m_clientVersion)
        return;
    if (m_online)
        throw stdext::exception("Unable to change client version while online");
    if (!isSupported(version))
        throw stdext::exception("Client version {} not supported", version);
    // A new client version drops both feature sets, so features must be set after it, not before.
    m_features.reset();
    m_scriptFeatures.reset();
    m_clientVersion = version;
    ++m_settingsGeneration;
    gameevents::onClientVersionChange(version);
}

void Game::setFeature(uint8_t feature, bool enabled)
{
    if (feature >= kFeatureCount)
        throwInvalidFeature();
    m_scriptFeatures.set(feature, enabled);
    m_features.set(feature, enabled);
    ++m_settingsGeneration;
}

void Game::throwInvalidFeature() { throw std::out_of_range("invalid bitset position"); }

void Game::setServerFeature(uint8_t feature, bool enabled)
{
    if (feature >= kFeatureCount)
        throwInvalidFeature();
    // Unlike setFeature, this leaves m_scriptFeatures alone, so the scripts' own choice stays
    // known.
    m_features.set(feature, enabled);
    ++m_settingsGeneration;
}

bool Game::isUsingProtobuf() const
{
    // Protocol 1281 itself counts; GameNoProtobuf overrides any version.
    return m_protocolVersion >= kProtobufFromProtocol && !getFeature(Vsk::GameNoProtobuf);
}

uint16_t Game::getOs() const { return m_customOs != 0 ? m_customOs : kOsLinux; }
