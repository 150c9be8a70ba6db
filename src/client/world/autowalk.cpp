#include "client/world/autowalk.h"

#include <algorithm>
#include <vector>

#include "client/client.h"
#include "client/world/map.h"
#include "core/eventdispatcher.h"

AutoWalk::~AutoWalk()
{
    cancelRetry();
}

bool AutoWalk::autoWalk(const Position& destination, bool retry)
{
    m_destination = Position();
    cancelRetry();
    ++m_request;
    if (!retry)
        m_retries = 0;
    const Position start = m_player.getServerPosition();
    if (destination == start)
        return true;

    m_destination = destination;
    const uint64_t request = m_request;
    g_map.findPathAsync(start, destination, [this, request, owner = m_player.autoWalkOwner()](const PathFindResultPtr& result) {
        (void)owner;
        onResult(request, result);
    });
    if (!retry)
        m_player.lockWalk(kWalkLockMs);
    return true;
}

void AutoWalk::stopAutoWalk()
{
    m_destination = Position();
    ++m_request;
    cancelRetry();
}

void AutoWalk::reset()
{
    stopAutoWalk();
    m_retries = 0;
}

bool AutoWalk::retryAutoWalk()
{
    if (!isAutoWalking())
        return false;
    if (GameService* game = g_client.getGame())
        game->stop();
    if (m_retries <= kMaxRetries) {
        scheduleRetry(m_destination, kRetryDelayMs);
        ++m_retries;
        return true;
    }
    // Refusals may come faster than the retries they schedule: the one still pending would start
    // the walk again after it was given up.
    m_destination = Position();
    cancelRetry();
    return false;
}

void AutoWalk::onResult(uint64_t request, const PathFindResultPtr& result)
{
    if (request != m_request || !result)
        return;
    if (result->status != Vsk::PATH_FOUND) {
        if (m_retries >= 1 && m_retries <= kMaxRetries)
            scheduleRetry(result->destination, 100 * m_retries + kRetryDelayMs);
        else
            fail(result->status);
        return;
    }
    // The server takes the steps from where it has the player now; a path from elsewhere would lead
    // it astray, so the search is made again from there.
    if (result->start != m_player.getServerPosition()) {
        autoWalk(result->destination, true);
        return;
    }
    std::vector<Vsk::Direction> directions(result->path.begin(),
                                           result->path.begin() + std::min(result->path.size(), kMaxSteps));
    if (directions.empty()) {
        fail(Vsk::PATH_FOUND);
        return;
    }
    if (GameService* game = g_client.getGame())
        game->autoWalk(directions, result->start);
}

void AutoWalk::fail(uint8_t status)
{
    m_destination = Position();
    m_player.onAutoWalkFail(status);
}

void AutoWalk::scheduleRetry(const Position& destination, int delay)
{
    cancelRetry();
    // The event only watches the player: the player holds the event, and a strong reference back
    // would keep both forever when the dispatcher is shut down with the retry pending.
    std::weak_ptr<void> owner = m_player.autoWalkOwner();
    m_retryEvent = g_dispatcher.scheduleEvent(
        [this, owner = std::move(owner), destination] {
            if (const auto alive = owner.lock()) {
                m_retryEvent.reset();
                autoWalk(destination, true);
            }
        },
        delay);
}

void AutoWalk::cancelRetry()
{
    if (m_retryEvent) {
        m_retryEvent->cancel();
        m_retryEvent.reset();
    }
}
