// g_game as the client's game service (start-up, shut-down, drawing and the thing catalogue ask it).
#pragma once

#include "client/clientservices.h"

// Lets layers that know only GameService query and steer the running session. The overrides hold
// no session data of their own and reach the global g_game, so two instances would show the same
// session but keep separate walk response times.
class GameSessionService : public GameService
{
public:
    bool isOnline() const override;
    void resetSessionState() override;
    void releaseProtocol() override;
    uint16_t getClientVersion() const override;
    uint16_t getProtocolVersion() const override;
    // Takes a wider number than Game::getFeature does; numbers outside Game's range answer false.
    bool getFeature(uint16_t feature) const override;
    bool isTileThingLuaCallbackEnabled() const override;
    void autoWalk(const std::vector<Vsk::Direction>& directions, const Position& start) override;
    void stop() override;

    uint16_t getServerBeat() const override;
    int getPing() const override;
    bool isDead() const override;
    bool isProtocolConnected() const override;
    bool hasLocalPlayer() const override;
    std::shared_ptr<Creature> getAttackingCreature() const override;
    std::shared_ptr<Creature> getFollowingCreature() const override;
    void attack(const std::shared_ptr<Creature>& creature) override;
    void follow(const std::shared_ptr<Creature>& creature) override;
    // The body is sent as raw bytes; an empty one, or one given without a connected protocol, is
    // dropped silently.
    void sendMessage(const std::vector<uint8_t>& body) override;
    int getWalkMaxSteps() const override;
    int getWalkResponseTime() const override;
    void setWalkResponseTime(int millis) override;
    std::vector<std::shared_ptr<Container>> getContainers() const override;
    // Unlike getContainers, which skips empty entries, this looks up a single id.
    std::shared_ptr<Container> findContainer(int id) const override;

private:
    // Only the local player's walking writes it, on the logic thread.
    int m_walkResponseTime = 0;
};
