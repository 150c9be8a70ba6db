// The session's life: logging in to a world or replaying a recording, game start, the ping cycle, the
// connection check, logging out, disconnecting and resetting.
#include "client/game/game.h"

#include <cctype>

#include "app/gameconfig.h"
#include "app/graphicalapplication.h"
#include "client/protocol/protocolgame.h"
#include "client/world/container.h"
#include "client/world/creature.h"
#include "client/world/localplayer.h"
#include "client/world/map.h"
#include "core/clock.h"
#include "core/eventdispatcher.h"
#include "core/exception.h"
#include "core/logger.h"
#include "net/packetplayer.h"
#include "net/packetrecorder.h"
#include "script/luainterface.h"
#include "client/script/sessionevents.h"
#include "client/script/othergameevents.h"

// Holds the one global session and moves it between offline, logging in and online. loginWorld or
// playRecord resets old state, creates the player and protocol, and starts the connection;
// processGameStart then marks the session online and starts the ping and connection-check timers.
// processDisconnect undoes this from either stage, using resetSessionState for what belongs to one
// session. m_protocol is set from the login on while m_online waits for game start, so code must
// test the one it really needs.
Game g_game;

namespace {

constexpr uint16_t kOnlineTargetFps = 60;

} // namespace

// A protocol alone is enough to refuse, so a second login is stopped while the first is still
// connecting. Both checks throw before any state has changed.
void Game::checkLoginAllowed() const
{
    if (m_protocol || m_online)
        throw stdext::exception("Unable to login into a world while already online or logging.");
    if (m_protocolVersion == 0)
        throw stdext::exception("Must set a valid game protocol version before logging.");
}

void Game::loginWorld(std::string_view account, std::string_view password, std::string_view worldName,
                      std::string_view worldHost, int64_t worldPort, std::string_view characterName,
                      std::string_view authenticatorToken, std::string_view sessionKey, std::string_view recordTo)
{
    checkLoginAllowed();
    // The world line ends at the first line feed: a name holding one would end it early and send the
    // rest as the start of the login frame.
    if (worldName.find('\n') != std::string_view::npos)
        throw stdext::exception("The world name may not hold a line feed.");

    // Must come before the player is created, because the reset drops m_localPlayer.
    resetSessionState();

    m_localPlayer = std::make_shared<LocalPlayer>();
    m_localPlayer->callLuaField("onCreate");
    m_localPlayer->setName(std::string(characterName));

    m_protocol = ProtocolGame::create();
    if (!recordTo.empty())
        m_protocol->setRecorder(std::make_shared<PacketRecorder>(recordTo));
    m_protocol->setCredentials(account, password, authenticatorToken, sessionKey, characterName);

    // Stored before connecting: a relayed connect makes the connection (and sends the world line)
    // at once.
    m_characterName.assign(characterName);
    m_worldName.assign(worldName);

    // The local copy keeps the protocol alive through connect: if the attempt ends at once and
    // processDisconnect empties m_protocol, the object is still held here.
    const ProtocolGamePtr protocol = m_protocol;
    protocol->connect(std::string(worldHost), worldPort);
}

void Game::playRecord(const std::string& file)
{
    checkLoginAllowed();
    // Opened before the reset, so an exception from the player leaves the session as it was.
    const auto player = std::make_shared<PacketPlayer>(file);

    resetSessionState();
    m_localPlayer = std::make_shared<LocalPlayer>();
    m_localPlayer->setName("Player");
    m_protocol = ProtocolGame::create();
    m_characterName = "Player";
    m_worldName = "Record";

    // The replay start makes the connection itself (onConnect), as a connect would.
    const ProtocolGamePtr protocol = m_protocol;
    protocol->playRecord(player);
}

// Needs no game start: processDisconnect also clears up a protocol that never got online.
// forceLogout does the same work but returns at once when offline.
void Game::cancelLogin()
{
    if (m_protocol)
        m_protocol->sendLogout();
    processDisconnect();
}

void Game::forceLogout()
{
    if (!m_online)
        return;
    if (m_protocol)
        m_protocol->sendLogout();
    processDisconnect();
}

// Only asks the server; the session stays online locally until processDisconnect runs.
void Game::safeLogout()
{
    if (m_online && m_protocol)
        m_protocol->sendLogout();
}

void Game::processEnterGame() { gameevents::onEnterGame(); }

void Game::processGameStart()
{
    // Set before the events below, so handlers of onGameStart already find the session online.
    m_online = true;
    g_app.resetTargetFps();
    if (m_actionSeams.sendCombatModes && m_protocol)
        m_actionSeams.sendCombatModes(*m_protocol, m_fightMode, m_chaseMode, m_safeFight, m_pvpMode);
    if (getFeature(Vsk::GameClientPing) || getFeature(Vsk::GameExtendedClientPing))
        schedulePing();
    // A cycle left from an earlier start is cancelled, or two checks would run side by side.
    if (m_connectionCheckEvent)
        m_connectionCheckEvent->cancel();
    m_connectionCheckEvent = g_dispatcher.cycleEvent([this] { checkConnection(); }, m_connectionCheckPeriod);
    gameevents::onGameStart();
}

// Raises an event on a change of state, not on each check: three failing checks in a row give one
// onConnectionFailing(true), and the next good one gives one onConnectionFailing(false).
void Game::checkConnection()
{
    const bool ok = isConnectionOk();
    if (!ok && !m_connectionFailing) {
        m_connectionFailing = true;
        gameevents::onConnectionFailing(true);
    } else if (ok && m_connectionFailing) {
        m_connectionFailing = false;
        gameevents::onConnectionFailing(false);
    }
}

bool Game::isConnectionOk() const
{
    if (!m_protocol)
        return false;
    const ConnectionPtr& connection = m_protocol->getConnection();
    // A protocol that has no connection object yet counts as ok, so connecting does not raise the
    // failing event.
    if (!connection)
        return true;
    const int64_t idle = connection->isConnected() ? connection->getElapsedSinceActivity() : -1;
    // The limit itself already fails: with a limit of 5000, an idle time of 4999 is ok and 5000 is
    // not.
    return idle < m_connectionFailingAfter;
}

// A period of zero or less falls back to the default. A running cycle keeps its old period until
// the next game start, while the failing limit is read at each check and applies at once.
void Game::setConnectionCheckTiming(int periodMs, int failingAfterMs)
{
    m_connectionCheckPeriod = periodMs > 0 ? periodMs : kDefaultConnectionCheckPeriod;
    m_connectionFailingAfter = failingAfterMs;
}

void Game::processDisconnect()
{
    if (m_online) {
        if (g_app.getTargetFps() != kOnlineTargetFps)
            g_app.setTargetFps(kOnlineTargetFps);
        // Cleared before onGameEnd, so a handler that calls forceLogout returns at once and does
        // not end the game twice. The reset follows the event, which lets handlers still read the
        // player, the containers and the names.
        m_online = false;
        gameevents::onGameEnd();
        if (m_connectionFailing) {
            gameevents::onConnectionFailing(false);
            m_connectionFailing = false;
        }
        resetSessionState();
        m_worldName.clear();
        m_characterName.clear();
        g_map.cleanDynamicThings();
    }
    m_connectionFailing = false;
    restoreScriptFeatures();
    // Moved out first, so anything that re-enters during disconnect finds no protocol and does not
    // close it again. The credentials are wiped before the connection is closed.
    if (const ProtocolGamePtr protocol = std::move(m_protocol)) {
        protocol->cleanseCredentials();
        protocol->disconnect();
    }
}

// Returns the session to its offline defaults but leaves m_protocol, the names and
// m_connectionFailing to its callers. It can run while already offline, as each login does.
void Game::resetSessionState()
{
    m_online = false;
    m_dead = false;
    m_serverBeat = kDefaultServerBeat;
    m_ping = -1;
    m_attackSequence = 0;
    m_canReportBugs = false;
    m_canUseExivaOptions = false;
    m_fightMode = kDefaultFightMode;
    m_chaseMode = 0;
    m_pvpMode = 0;
    m_safeFight = true;

    m_followingCreature.reset();
    m_attackingCreature.reset();
    m_localPlayer.reset();

    m_unjustifiedPoints = {};
    m_pingsSent = 0;
    m_pingsReceived = 0;

    // Copied first: a handler may open or close containers while it runs.
    const auto containers = m_containers;
    for (const auto& [id, container] : containers) {
        if (container) {
            // Marked closed before the script call, so onClose sees the container in its final
            // state. The map itself is emptied only after these calls.
            container->setClosed(true);
            container->callLuaField("onClose");
        }
    }

    if (m_pingEvent) {
        m_pingEvent->cancel();
        m_pingEvent.reset();
    }
    if (m_connectionCheckEvent) {
        m_connectionCheckEvent->cancel();
        m_connectionCheckEvent.reset();
    }

    m_containers.clear();
    m_vips.clear();
    m_gmActions.clear();
    restoreScriptFeatures();

    const Size& viewport = g_gameConfig.getMapViewPort();
    // The last two sides get one more than the first two: a viewport of 8 by 6 gives {8, 6, 9, 7}.
    // The range is set before removeUnawareThings, which depends on it.
    g_map.setAwareRange({viewport.width(), viewport.height(), viewport.width() + 1, viewport.height() + 1});
    g_map.removeUnawareThings();
}

// ---- pings ----

void Game::schedulePing()
{
    // Replaces a waiting ping, so at most one is scheduled.
    if (m_pingEvent)
        m_pingEvent->cancel();
    m_pingEvent = g_dispatcher.scheduleEvent([this] { ping(); }, m_pingDelay);
}

void Game::ping()
{
    if (!m_protocol || !m_protocol->isConnected())
        return;
    // Unequal counters mean an answer is still due. Nothing is sent or rescheduled then;
    // processPingBack plans the next ping when the answer comes.
    if (m_pingsSent != m_pingsReceived)
        return;
    // With both ping features on, the extended form is used.
    if (getFeature(Vsk::GameExtendedClientPing))
        m_protocol->sendExtendedOpcode(2, "");
    else
        m_protocol->sendPing();
    ++m_pingsSent;
    m_pingTimerStart = Clock::realMicros();
}

void Game::processPingBack()
{
    ++m_pingsReceived;
    if (m_pingsReceived == m_pingsSent) {
        const int64_t previous = m_ping;
        // Microseconds are cut to whole milliseconds: 45900 becomes 45. An unchanged result raises
        // no event.
        m_ping = (Clock::realMicros() - m_pingTimerStart) / 1000;
        if (m_ping != previous)
            gameevents::onPingBack(m_ping);
    } else {
        g_logger.error("Got an invalid ping from server");
    }
    schedulePing();
}

void Game::changeMapAwareRange(uint8_t xRange, uint8_t yRange)
{
    // Outside a live, connected game with a living player and the feature on, the request is
    // dropped and not kept for later.
    if (!m_online || !m_localPlayer || m_dead || !m_protocol || !m_protocol->isConnected() ||
        !getFeature(Vsk::GameChangeMapAwareRange))
        return;
    m_protocol->sendChangeMapAwareRange(xRange, yRange);
}

// ---- creatures, modes, containers ----

void Game::setAttackingCreature(const CreaturePtr& creature)
{
    if (creature == m_attackingCreature)
        return;
    // The old creature is held locally so the event can name both, and the new one is stored
    // first, so handlers reading the session see it.
    const CreaturePtr previous = m_attackingCreature;
    m_attackingCreature = creature;
    gameevents::onAttackingCreatureChange(creature, previous);
}

void Game::setFollowingCreature(const CreaturePtr& creature)
{
    if (creature == m_followingCreature)
        return;
    const CreaturePtr previous = m_followingCreature;
    m_followingCreature = creature;
    gameevents::onFollowingCreatureChange(creature, previous);
}

// Goes through the attack seam when one is set; without it only the local target is cleared.
void Game::cancelAttack()
{
    if (m_actionSeams.attack)
        m_actionSeams.attack(nullptr);
    else
        setAttackingCreature(nullptr);
}

void Game::cancelFollow()
{
    if (m_actionSeams.follow)
        m_actionSeams.follow(nullptr);
    else
        setFollowingCreature(nullptr);
}

// Takes the server's values, so nothing is sent back. All four are stored before the first event,
// and the events are raised even for values that did not change.
void Game::processPlayerModes(uint8_t fightMode, uint8_t chaseMode, bool safeFight, uint8_t pvpMode)
{
    m_fightMode = fightMode;
    m_chaseMode = chaseMode;
    m_safeFight = safeFight;
    m_pvpMode = pvpMode;
    gameevents::onFightModeChange(fightMode);
    gameevents::onChaseModeChange(chaseMode);
    gameevents::onSafeFightChange(safeFight);
    gameevents::onPVPModeChange(pvpMode);
}

// Capitalises the first letter and each one after a space: "cave rat" becomes "Cave Rat", while
// "half-orc" becomes "Half-orc". Without the feature the name is returned unchanged.
std::string Game::formatCreatureName(std::string_view name) const
{
    std::string formatted(name);
    if (!getFeature(Vsk::GameFormatCreatureName) || formatted.empty())
        return formatted;
    for (size_t i = 0; i < formatted.size(); ++i) {
        if (i != 0 && formatted[i - 1] != ' ')
            continue;
        // Only ASCII letters change: bytes of a multi-byte character stay as they are.
        const auto byte = static_cast<unsigned char>(formatted[i]);
        if (byte < 0x80)
            formatted[i] = static_cast<char>(std::toupper(byte));
    }
    return formatted;
}

// An unknown id returns null and also leaves an empty entry in the map, so loops over m_containers
// must test the pointer.
ContainerPtr Game::getContainer(int id) { return m_containers[id]; }

// Finds the lowest id without a container; an empty entry counts as free. With 0, 1 and 3 in use
// it returns 2. The id is not reserved: a second call gives the same one until a container is
// stored there.
int Game::nextFreeContainerId()
{
    for (int id = 0;; ++id) {
        if (!m_containers[id])
            return id;
    }
}

uint32_t Game::getRecivedPacketsCount() const { return m_protocol ? m_protocol->getReceivedMessages() : 0; }
uint32_t Game::getRecivedPacketsSize() const { return m_protocol ? m_protocol->getReceivedBytes() : 0; }
