// g_game behind the seams of the layers below it: the client's game service, the application's game
// state, the client version of the message buffers and the world name of the world line.
#include "client/game/gameservice.h"

#include "app/graphicalapplication.h"
#include "client/client.h"
#include "client/game/game.h"
#include "client/protocol/protocolgame.h"
#include "client/world/container.h"
#include "client/world/creature.h"
#include "client/world/position.h"
#include "net/clientversion.h"
#include "net/outputmessage.h"
#include "net/protocol.h"

// Forwards the calls of lower layers to g_game, so they can use the session through an interface
// without including Game. Most methods pass straight through; a few narrow a number, change a
// list's element type or turn a missing object into false. The walk response time is the one value
// held in the service itself. installGameSession connects the service and two value sources to
// their users, and must run before those users can reach the session this way.
bool GameSessionService::isOnline() const { return g_game.isOnline(); }
void GameSessionService::resetSessionState() { g_game.resetSessionState(); }
void GameSessionService::releaseProtocol() { g_game.releaseProtocol(); }
uint16_t GameSessionService::getClientVersion() const { return g_game.getClientVersion(); }
uint16_t GameSessionService::getProtocolVersion() const { return g_game.getProtocolVersion(); }

bool GameSessionService::getFeature(uint16_t feature) const
{
    // The range is tested before the cast, since eight bits cannot hold each uint16_t: 280 would
    // become 24 and answer for a different feature. A number out of range simply reads as off.
    return feature < Game::kFeatureCount && g_game.getFeature(static_cast<uint8_t>(feature));
}

bool GameSessionService::isTileThingLuaCallbackEnabled() const { return g_game.isTileThingLuaCallbackEnabled(); }

void GameSessionService::autoWalk(const std::vector<Vsk::Direction>& directions, const Position& start)
{
    // Game takes the path as bytes, so each direction is converted to one byte, in the same order.
    g_game.autoWalk(std::vector<uint8_t>(directions.begin(), directions.end()), start);
}

void GameSessionService::stop() { g_game.stop(); }

uint16_t GameSessionService::getServerBeat() const { return g_game.getServerBeat(); }
int GameSessionService::getPing() const { return g_game.getPing(); }
bool GameSessionService::isDead() const { return g_game.isDead(); }
bool GameSessionService::isProtocolConnected() const { return g_game.connectedProtocol() != nullptr; }
bool GameSessionService::hasLocalPlayer() const { return g_game.getLocalPlayer() != nullptr; }
std::shared_ptr<Creature> GameSessionService::getAttackingCreature() const { return g_game.getAttackingCreature(); }
std::shared_ptr<Creature> GameSessionService::getFollowingCreature() const { return g_game.getFollowingCreature(); }
void GameSessionService::attack(const std::shared_ptr<Creature>& creature) { g_game.attack(creature); }
void GameSessionService::follow(const std::shared_ptr<Creature>& creature) { g_game.follow(creature); }

void GameSessionService::sendMessage(const std::vector<uint8_t>& body)
{
    // An empty body is dropped here, so no message without content is built. A body given while no
    // protocol is connected is dropped too, and the caller is not told.
    if (body.empty())
        return;
    if (const ProtocolGamePtr protocol = g_game.connectedProtocol()) {
        const auto message = std::make_shared<OutputMessage>();
        message->addBytes(body.data(), static_cast<uint32_t>(body.size()));
        protocol->send(message);
    }
}

int GameSessionService::getWalkMaxSteps() const { return g_game.getWalkMaxSteps(); }
// Kept here and not in g_game, so resetSessionState leaves it alone: the last value outlives a
// logout until the walking code writes another.
int GameSessionService::getWalkResponseTime() const { return m_walkResponseTime; }
void GameSessionService::setWalkResponseTime(int millis) { m_walkResponseTime = millis; }

std::vector<std::shared_ptr<Container>> GameSessionService::getContainers() const
{
    std::vector<std::shared_ptr<Container>> containers;
    for (const auto& [id, container] : g_game.getContainers()) {
        // The map may hold ids with an empty pointer, because Game::getContainer and
        // nextFreeContainerId insert one when they look up an unknown id. Callers of this list get
        // open entries without such gaps.
        if (container)
            containers.push_back(container);
    }
    return containers;
}

std::shared_ptr<Container> GameSessionService::findContainer(int id) const { return g_game.findContainer(id); }

void installGameSession()
{
    // One object serves both the client and the application, so they share the same walk response
    // time.
    const auto service = std::make_shared<GameSessionService>();
    g_client.setGame(service);
    g_app.setGameState(service);
    // The sources are functions and not values: each call reads g_game anew, so a version or world
    // name set after installation is still seen.
    ClientVersion::setSource([] { return g_game.getClientVersion(); });
    Protocol::setWorldNameSource([] { return g_game.getWorldName(); });
    installGameActions();
}
