// The local player's walking ahead of the server: the pre-walk queue and its confirmation, the walk
// lock, the correction timer, the cancellation of a refused step and the destination check.
#include <algorithm>

#include "client/client.h"
#include "client/world/localplayer.h"
#include "client/world/map.h"
#include "client/world/tile.h"
#include "core/clock.h"
#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "script/luaeventcalls.h"
#include "client/script/worldvalues.h"

namespace {

constexpr int kCancelLockMillis = 250;
constexpr int kCorrectionSlack = 100;
constexpr int kMaxCorrectionDelay = 1000;
constexpr uint64_t kStateWalkUpdate = 0x20;
constexpr uint8_t kLastDirection = 7;

} // namespace

const Position& LocalPlayer::getPosition() const
{
    // The last predicted step counts as the position, so a further step starts where the previous
    // one will end. With an empty queue it is the confirmed m_position.
    return m_preWalks.empty() ? m_position : m_preWalks.back();
}

void LocalPlayer::lockWalk(uint16_t millis)
{
    // A new lock can extend the running one but not shorten it: with a lock until 1000, a 250 ms
    // lock asked for at 700 would end at 950, so 1000 stays.
    m_walkLockExpiration = std::max<int64_t>(m_walkLockExpiration, g_clock.millis() + millis);
}

bool LocalPlayer::isWalkLocked() const
{
    return m_walkLockExpiration != 0 && g_clock.millis() < m_walkLockExpiration;
}

bool LocalPlayer::canWalk(bool ignoreLock)
{
    if (m_healthPercent == 0)
        return false;
    if (!ignoreLock && isWalkLocked())
        return false;
    const GameService* game = g_client.getGame();
    const int maxSteps = game ? game->getWalkMaxSteps() : 1;
    // With no steps allowed ahead, a pending prediction that leads away from m_position refuses
    // the next step. Otherwise the queue may hold up to maxSteps entries when asked: with 1, one
    // pending step passes this test and two do not.
    if (maxSteps <= 0) {
        if (getPosition() != m_position)
            return false;
    } else if (m_preWalks.size() > static_cast<std::size_t>(maxSteps)) {
        return false;
    }
    // An auto walk may go on while the creature still moves, without the timer test below. A
    // manual step has to wait until its predictions are confirmed or dropped.
    if (m_walking) {
        if (isAutoWalking())
            return true;
        if (!m_preWalks.empty())
            return false;
    }
    return m_walkTimer.ticksElapsed() >= getStepDuration(false, Vsk::InvalidDirection);
}

bool LocalPlayer::preWalk(uint8_t direction)
{
    // A diagonal is the last direction a step can take: anything above is a step no server confirms.
    if (direction > kLastDirection) {
        g_logger.error("LocalPlayer::preWalk({}): invalid direction.", direction);
        return false;
    }
    // Read before the push, because afterwards getPosition answers with the new step.
    const Position from = getPosition();
    const Position to = from.translatedToDirection(direction);
    // Queued before the walk starts, so whatever Creature::walk triggers already sees the
    // predicted position. LocalPlayer::onPositionChange returns early while the queue is filled,
    // which is why the script event is raised here instead.
    m_preWalks.push_back(to);
    Creature::walk(from, to);
    // Uncached, as every position change of a creature.
    if (const int results = luaCallLuaField("onPositionChange", to, from); results > 0)
        g_lua.pop(results);
    registerAdjustInvalidPosEvent();
    return true;
}

// Takes a step reported by the server. If it equals the oldest prediction, that entry is removed
// and nothing moves, since preWalk has already started the movement. Any other position drops all
// predictions and walks for real: with A and B queued, a report of A leaves B, and a report of C
// then empties the queue and walks to C.
void LocalPlayer::walk(const Position& oldPos, const Position& newPos)
{
    m_autoWalk.resetRetries();
    if (!m_preWalks.empty() && newPos == m_preWalks.front()) {
        m_preWalks.pop_front();
        return;
    }
    if (m_adjustEvent) {
        m_adjustEvent->cancel();
        m_adjustEvent = nullptr;
    }
    // Emptied before the walk, otherwise onPositionChange would ignore the step and getPosition
    // would still give the prediction.
    m_preWalks.clear();
    m_serverWalking = true;
    Creature::walk(oldPos, newPos);
}

// Restarts the single timer that gives up on unconfirmed predictions. It waits for the longer of
// ping and step duration plus 100 ms, at most 1000: ping 80 and step 300 give 400, ping 950 gives
// 1000.
void LocalPlayer::registerAdjustInvalidPosEvent()
{
    if (m_adjustEvent) {
        m_adjustEvent->cancel();
        m_adjustEvent = nullptr;
    }
    const GameService* game = g_client.getGame();
    // Signed: a ping of −1 (none measured yet) must not turn into a huge unsigned delay.
    const int64_t ping = game ? game->getPing() : -1;
    const int64_t step = getStepDuration(false, Vsk::InvalidDirection);
    const int64_t delay = std::min<int64_t>(std::max(ping, step) + kCorrectionSlack, kMaxCorrectionDelay);
    // Held weakly, so a pending timer does not keep the player alive.
    const std::weak_ptr<LuaObject> weakSelf = asLuaObject();
    m_adjustEvent = g_dispatcher.scheduleEvent(
        [weakSelf] {
            const auto self = std::static_pointer_cast<LocalPlayer>(weakSelf.lock());
            if (!self)
                return;
            // With the queue empty, getPosition falls back to the last confirmed position.
            self->m_preWalks.clear();
            if (GameService* game = g_client.getGame())
                game->setWalkResponseTime(0);
            self->m_adjustEvent = nullptr;
        },
        static_cast<int>(delay));
}

void LocalPlayer::checkPrewalkDestination()
{
    if (m_preWalks.empty())
        return;
    const Position destination = m_preWalks.back();
    const TilePtr tile = g_map.getTile(destination);
    if (!tile)
        return;
    // Found first, acted on after: cancelWalk's handlers and terminateWalk change the walking list.
    bool blocked = false;
    for (const CreaturePtr& creature : tile->getWalkingCreatures()) {
        if (creature.get() == this)
            continue;
        if (creature->getPosition() == destination && !creature->isPassable()) {
            blocked = true;
            break;
        }
    }
    if (!blocked)
        return;
    // The invalid direction leaves the player facing as before. The tile pointer and the
    // destination are copies, so both stay usable whatever the cancellation changes.
    cancelWalk(Vsk::InvalidDirection);
    if (!destination.isInvalidMarker() && destination.x >= 0 && destination.y >= 0 && destination.x < Position::kInvalidXY && destination.y < Position::kInvalidXY)
        g_map.refreshViewsForWalkingTile(tile.get());
}

void LocalPlayer::cancelWalk(uint8_t direction)
{
    if (m_walking && !m_preWalks.empty())
        terminateWalk();
    g_map.repaint();
    if (m_adjustEvent)
        m_adjustEvent->cancel();
    // Locked before the retry, so the lock holds whether or not the auto walk takes over. When it
    // does, the player is not turned and scripts get no onCancelWalk.
    lockWalk(kCancelLockMillis);
    if (retryAutoWalk())
        return;
    if (direction != Vsk::InvalidDirection)
        setDirection(direction);
    callLuaField("onCancelWalk", direction);
}

void LocalPlayer::terminateWalk()
{
    Creature::terminateWalk();
    m_serverWalking = false;
    callLuaField("onWalkFinish");
}

void LocalPlayer::onPositionChange(const Position& newPos, const Position& oldPos)
{
    if (!m_preWalks.empty())
        return;
    // Reached just with an empty queue, so scripts hear of a predicted step once, from preWalk.
    if (const int results = luaCallLuaField("onPositionChange", newPos, oldPos); results > 0)
        g_lua.pop(results);
    if (newPos == m_autoWalk.getDestination())
        stopAutoWalk();
    m_serverWalking = false;
}

// The timer's delay depends on the step duration, so it is measured again.
void LocalPlayer::onSpeedChanged() { registerAdjustInvalidPosEvent(); }

void LocalPlayer::onAutoWalkFail(uint8_t status) { callLuaField("onAutoWalkFail", status); }

void LocalPlayer::onStatesChanging(uint64_t states)
{
    if ((states & kStateWalkUpdate) && m_walking && m_serverWalking)
        updateWalk();
}

void LocalPlayer::onHealthChanged()
{
    // Acts on death alone: a predicted walk is ended and walking is locked for a moment. canWalk
    // refuses at zero health even when told to ignore the lock.
    if (m_healthPercent != 0)
        return;
    if (m_walking && !m_preWalks.empty())
        terminateWalk();
    lockWalk(kCancelLockMillis);
}
