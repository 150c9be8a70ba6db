// The names the session types let reach their private parts: tests, benchmarks and fuzz targets give
// g_game an endpoint without a connection and hand the endpoint messages as the framing would.
#pragma once

#include "client/game/game.h"
#include "client/protocol/protocolgame.h"
#include "client/world/localplayer.h"
#include "net/inputmessage.h"

class GameTestAccess
{
public:
    static void setProtocol(const ProtocolGamePtr& protocol) { g_game.m_protocol = protocol; }
    static void setLocalPlayer(const LocalPlayerPtr& player) { g_game.m_localPlayer = player; }
};

class ProtocolGameTestAccess
{
public:
    static void receive(ProtocolGame& protocol, const InputMessagePtr& message) { protocol.onRecv(message); }
    static void connect(ProtocolGame& protocol) { protocol.onConnect(); }
    static void setLocalPlayer(ProtocolGame& protocol, const LocalPlayerPtr& player) { protocol.m_localPlayer = player; }
};
