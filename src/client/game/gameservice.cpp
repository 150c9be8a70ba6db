// g_game behind the seams of the layers below it: the client's game service, the application's game
// state, the client version of the message buffers and the world name of the world line.
#include "client/game/gameservice.h"

#include "app/graphicalapplication.h"
#include "client/client.h"
#include "client/game/game.h"
#include "client/world/position.h"
#include "net/clientversion.h"
#include "net/protocol.h"

bool GameSessionService::isOnline() const { return g_game.isOnline(); }
void GameSessionService::resetSessionState() { g_game.resetSessionState(); }
void GameSessionService::releaseProtocol() { g_game.releaseProtocol(); }
uint16_t GameSessionService::getClientVersion() const { return g_game.getClientVersion(); }
uint16_t GameSessionService::getProtocolVersion() const { return g_game.getProtocolVersion(); }

bool GameSessionService::getFeature(uint16_t feature) const
{
    return feature < Game::kFeatureCount && g_game.getFeature(static_cast<uint8_t>(feature));
}

bool GameSessionService::isTileThingLuaCallbackEnabled() const { return g_game.isTileThingLuaCallbackEnabled(); }

void GameSessionService::autoWalk(const std::vector<Vsk::Direction>& directions, const Position& start)
{
    g_game.autoWalk(std::vector<uint8_t>(directions.begin(), directions.end()), start);
}

void GameSessionService::stop() { g_game.stop(); }

void installGameSession()
{
    const auto service = std::make_shared<GameSessionService>();
    g_client.setGame(service);
    g_app.setGameState(service);
    ClientVersion::setSource([] { return g_game.getClientVersion(); });
    Protocol::setWorldNameSource([] { return g_game.getWorldName(); });
    installGameActions();
}
