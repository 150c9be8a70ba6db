// Auto-walk of the local player: the destination, the asynchronous path search that serves it, the
// handling of its answer, and the retries after a refused step. The local player owns one and lends
// it the few things of its own that auto-walk needs through AutoWalkPlayer.
#pragma once

#include <cstdint>
#include <memory>

#include "client/world/pathfinding.h"
#include "client/world/position.h"
#include "core/scheduledevent.h"

// What auto-walk reads and calls of the player that owns it.
class AutoWalkPlayer
{
public:
    virtual ~AutoWalkPlayer() = default;
    // The position the server last confirmed: every search starts there.
    virtual Position getServerPosition() const = 0;
    // The walk lock becomes at least now + milliseconds.
    virtual void lockWalk(uint16_t milliseconds) = 0;
    // Raises "onAutoWalkFail" (status) on the player's script object.
    virtual void onAutoWalkFail(uint8_t status) = 0;
    // The player itself: a pending search keeps it alive, a pending retry only watches it.
    virtual std::shared_ptr<void> autoWalkOwner() = 0;
};

// Logic thread only, like the player it belongs to.
class AutoWalk
{
public:
    // Refused steps retried in a row before auto-walking ends.
    static constexpr uint8_t kMaxRetries = 3;
    static constexpr int kRetryDelayMs = 200;
    static constexpr uint16_t kWalkLockMs = 250;
    // Game::autoWalk refuses 128 steps or more.
    static constexpr size_t kMaxSteps = 127;

    explicit AutoWalk(AutoWalkPlayer& player) : m_player(player) {}
    ~AutoWalk();
    AutoWalk(const AutoWalk&) = delete;
    AutoWalk& operator=(const AutoWalk&) = delete;

    // Starts or restarts auto-walking to the destination; always true.
    bool autoWalk(const Position& destination, bool retry = false);
    void stopAutoWalk();
    // Part of the walk cancellation: whether a retry was scheduled.
    bool retryAutoWalk();
    bool isAutoWalking() const { return !m_destination.isInvalidMarker(); }
    const Position& getDestination() const { return m_destination; }
    uint8_t getRetries() const { return m_retries; }
    // Every step the server confirms or makes ends a retry phase.
    void resetRetries() { m_retries = 0; }
    // The game's reset at login and logout: stops, and answers of earlier searches are dropped.
    void reset();

private:
    void onResult(uint64_t request, const PathFindResultPtr& result);
    void fail(uint8_t status);
    void scheduleRetry(const Position& destination, int delay);
    void cancelRetry();

    AutoWalkPlayer& m_player;
    Position m_destination;
    ScheduledEventPtr m_retryEvent;
    // Bumped by every request and stop: a search answers only the request that asked it, so two
    // requests for one destination both walk.
    uint64_t m_request = 0;
    uint8_t m_retries = 0;
};
