// g_game as the client's game service (start-up, shut-down, drawing and the thing catalogue ask it).
#pragma once

#include "client/clientservices.h"

class GameSessionService : public GameService
{
public:
    bool isOnline() const override;
    void resetSessionState() override;
    void releaseProtocol() override;
    uint16_t getClientVersion() const override;
    uint16_t getProtocolVersion() const override;
    bool getFeature(uint16_t feature) const override;
    bool isTileThingLuaCallbackEnabled() const override;
    void autoWalk(const std::vector<Vsk::Direction>& directions, const Position& start) override;
    void stop() override;
};
