// A creature's steps: the speed law, the step timing of the destination's ground, the per-pixel walk
// update loop with its walking tile and animation, walking in place, and the jump arc.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "app/gameconfig.h"
#include "client/client.h"
#include "client/script/worldvalues.h"
#include "client/things/thingtype.h"
#include "client/things/thingtypeanimator.h"
#include "client/things/thingtypemanager.h"
#include "client/world/creature.h"
#include "client/world/map.h"
#include "client/world/tile.h"
#include "core/eventdispatcher.h"
#include "script/luainterface.h"

namespace {

// Speed coefficients of the logarithmic speed law (login message); all 0 while the law is off.
double g_k1 = 0;
double g_k2 = 0;
double g_k3 = 0;

constexpr uint16_t kSpeedLawFeature = 36;
constexpr uint16_t kAnimatorFeature = 59;
constexpr uint16_t kWalkElevationFeature = 115;
constexpr uint16_t kSignedDisplacementFeature = 116;
constexpr uint16_t kNewWalkingVersion = 860;
constexpr uint16_t kDiagonalFactorVersion = 810;
constexpr double kOldDiagonalFactor = 2.0;

uint16_t saturate16(double value)
{
    if (!(value > 0))
        return 0;
    return value >= 65535.0 ? 65535 : static_cast<uint16_t>(value);
}

uint16_t saturate16(uint64_t value)
{
    return static_cast<uint16_t>(std::min<uint64_t>(value, 65535));
}

int32_t clampDelay(int64_t delay)
{
    return static_cast<int32_t>(std::clamp<int64_t>(delay, 0, std::numeric_limits<int32_t>::max()));
}

const GameService* game()
{
    return g_client.getGame();
}

bool feature(uint16_t number)
{
    const GameService* g = game();
    return g && g->getFeature(number);
}

// A pixel count or divisor from the setup; 0 would divide by zero.
int spriteSize()
{
    return std::max<int>(1, g_gameConfig.getSpriteSize());
}

bool isDiagonal(uint8_t direction)
{
    return direction >= Vsk::NorthEast && direction <= Vsk::NorthWest;
}

bool isValidMapPosition(const Position& pos)
{
    return pos.x >= 0 && pos.x <= 0xFFFE && pos.y >= 0 && pos.y <= 0xFFFE && pos.z <= g_gameConfig.getMapMaxZ();
}

// Rounds to the nearest whole number, halves away from zero, into 64 bits; false when not finite.
bool roundToInt(double value, int64_t& out)
{
    if (!std::isfinite(value) || std::fabs(value) > 9.0e15)
        return false;
    out = static_cast<int64_t>(std::llround(value));
    return true;
}

} // namespace

void Creature::setSpeedFormula(double k1, double k2, double k3)
{
    g_k1 = k1;
    g_k2 = k2;
    g_k3 = k3;
}

bool Creature::hasSpeedFormula()
{
    return g_k1 != 0 && g_k2 != 0 && g_k3 != 0 && feature(kSpeedLawFeature);
}

void Creature::setSpeed(uint16_t speed)
{
    if (speed == m_speed)
        return;
    const uint16_t old = m_speed;
    m_speed = speed;

    if (hasSpeedFormula()) {
        const double x = static_cast<double>(static_cast<uint16_t>(2 * speed));
        const double argument = x * 0.5 + g_k2;
        uint16_t stepSpeed = 1;
        // NaN or infinite coefficients fail these tests and give 1, like an out-of-range floor; a floor
        // above 65535 is kept at 65535 instead of its low 16 bits (0 would be divided by).
        if (argument > 0) {
            const double floored = std::floor(g_k1 * std::log(argument) + g_k3 + 0.5);
            if (std::isfinite(floored) && floored >= std::numeric_limits<int32_t>::min() &&
                floored <= std::numeric_limits<int32_t>::max())
                stepSpeed = static_cast<uint16_t>(std::clamp<int64_t>(static_cast<int64_t>(floored), 1, 65535));
        }
        m_stepSpeed = stepSpeed;
    }

    onSpeedChanged();
    if (m_walking)
        nextWalkUpdate();
    callLuaField("onSpeedChange", speed, old);
}

uint16_t Creature::getStepDuration(bool ignoreDiagonal, uint8_t direction)
{
    if (m_speed == 0)
        return 0;

    Position tilePos = direction == Vsk::InvalidDirection ? m_lastStepTo : getPosition().translatedToDirection(direction);
    if (tilePos.isInvalidMarker())
        tilePos = getPosition();
    uint16_t groundSpeed = kDefaultGroundSpeed;
    if (const TilePtr& tile = g_map.getTile(tilePos); tile && tile->getGroundSpeed() != 0)
        groundSpeed = tile->getGroundSpeed();

    if (groundSpeed != m_cachedGroundSpeed || m_speed != m_cachedSpeed) {
        m_cachedGroundSpeed = groundSpeed;
        m_cachedSpeed = m_speed;
        const GameService* g = game();
        const uint16_t version = g ? g->getClientVersion() : 0;
        const bool forceNew = g_gameConfig.isForcingNewWalkingFormula();

        const uint32_t velocity = hasSpeedFormula() ? m_stepSpeed : m_speed;
        // A step speed of 0 gives a step of no duration, which ends at its first update.
        uint64_t interval = velocity == 0 ? 0 : static_cast<uint64_t>(groundSpeed) * 1000 / velocity;
        if (forceNew || version >= kNewWalkingVersion) {
            const uint64_t beat = g ? g->getServerBeat() : 50;
            if (beat != 0)
                interval = (interval + beat - 1) / beat * beat;
        }
        m_stepInterval = saturate16(interval);
        m_walkTickPerPixel = static_cast<uint16_t>(std::min<int>(m_stepInterval / spriteSize(), kMaxWalkTickPerPixel));

        double factor = kOldDiagonalFactor;
        if (version > kDiagonalFactorVersion || forceNew)
            factor = isPlayer() ? g_gameConfig.getPlayerDiagonalWalkSpeed() : g_gameConfig.getCreatureDiagonalWalkSpeed();
        // Saturated: a wrapped diagonal would be shorter than the straight step.
        m_diagonalStepInterval = saturate16(std::trunc(m_stepInterval * factor));
    }

    return cachedStepDuration(ignoreDiagonal);
}

uint16_t Creature::cachedStepDuration(bool ignoreDiagonal) const
{
    uint64_t duration = ignoreDiagonal ? m_stepInterval
                                       : (isDiagonal(m_lastStepDirection) ? m_diagonalStepInterval : m_stepInterval);
    if (m_cameraFollowing && isLocalPlayer())
        duration += 10 * static_cast<uint64_t>(std::max(1, getQueuedStepCount()));
    return saturate16(duration);
}

float Creature::getStepProgress() const
{
    if (m_stepInterval == 0)
        return 1.0f;
    return static_cast<float>(m_walkTimer.ticksElapsed()) / static_cast<float>(m_stepInterval);
}

float Creature::getStepTicksLeft()
{
    return static_cast<float>(getStepDuration(false, Vsk::InvalidDirection)) -
           static_cast<float>(m_walkTimer.ticksElapsed());
}

int64_t Creature::getWalkTicksElapsed() const
{
    return m_walkTimer.ticksElapsed();
}

void Creature::startStep(const Position& from, const Position& to, int stepInterval)
{
    m_lastStepFrom = from;
    m_lastStepTo = to;
    m_stepInterval = static_cast<uint16_t>(std::clamp(stepInterval, 0, 65535));
    m_walkTimer.restart();
    m_walking = true;
}

void Creature::walk(const Position& oldPos, const Position& newPos)
{
    if (oldPos == newPos)
        return;
    m_lastStepDirection = getDirectionFromPos(oldPos, newPos);
    m_lastStepFrom = oldPos;
    m_lastStepTo = newPos;
    setDirection(m_lastStepDirection);

    m_walking = true;
    m_walkTimer.restart();
    m_walkedPixels = 0;
    m_queuedDirection = Vsk::InvalidDirection;
    // The animation phase carries over between chained steps.
    if (m_walkFinishEvent) {
        m_walkFinishEvent->cancel();
        m_walkFinishEvent.reset();
    }
    nextWalkUpdate();
}

void Creature::stopWalk()
{
    if (m_walking)
        terminateWalk();
}

void Creature::cancelWalkUpdate()
{
    m_walkUpdateIsStep = false;
    if (m_walkUpdateEvent) {
        m_walkUpdateEvent->cancel();
        m_walkUpdateEvent.reset();
    }
}

void Creature::nextWalkUpdate()
{
    // A step's update still pending serves the step that starts now: it reads the walk as it stands
    // when it runs. Replacing it would leave one cancelled event behind in the dispatcher per step until
    // its due time, and a server streaming moves starts steps far faster than they fall due.
    const bool pending = m_walkUpdateIsStep && m_walkUpdateEvent && !m_walkUpdateEvent->isCanceled() &&
                         !m_walkUpdateEvent->isExecuted();
    if (!pending)
        cancelWalkUpdate();
    updateWalk();
    checkPrewalkDestination();
    if (!m_walking) {
        cancelWalkUpdate();
        return;
    }
    if (m_walkUpdateIsStep && m_walkUpdateEvent)
        return;
    auto creature = self();
    auto next = [creature] {
        creature->m_walkUpdateEvent.reset();
        creature->m_walkUpdateIsStep = false;
        creature->nextWalkUpdate();
    };
    // A followed creature moves every pass, so the camera scrolls smoothly. That pass is a scheduled
    // event due at once, not an immediate one: the dispatcher's shutdown runs immediate events and
    // whatever they post until none is left, and a step whose clock stands still would post for ever.
    const int32_t delay = m_cameraFollowing ? 0 : m_walkTickPerPixel;
    m_walkUpdateEvent = g_dispatcher.scheduleEvent(std::move(next), delay);
    m_walkUpdateIsStep = true;
}

void Creature::updateWalk()
{
    const int size = spriteSize();
    const uint16_t duration = getStepDuration(true, Vsk::InvalidDirection);
    int pixels = size;
    if (duration != 0) {
        const float walked = std::min(static_cast<float>(size), static_cast<float>(m_walkTimer.ticksElapsed()) *
                                                                    static_cast<float>(size) / static_cast<float>(duration));
        pixels = walked > 0 ? static_cast<int>(walked) : 0;
    }
    m_walkedPixels = static_cast<uint8_t>(std::max<int>(m_walkedPixels, pixels));

    const Point previous = m_walkOffset;
    // The timing cache was refreshed above for this destination: the animation reads it as it is.
    animateWalk(m_speed == 0 ? 0 : cachedStepDuration(false));

    const int w = m_walkedPixels;
    m_walkOffset = Point(0, 0);
    switch (m_direction) {
        case Vsk::North: m_walkOffset.y = size - w; break;
        case Vsk::South: m_walkOffset.y = w - size; break;
        case Vsk::East: m_walkOffset.x = w - size; break;
        case Vsk::West: m_walkOffset.x = size - w; break;
        case Vsk::NorthEast: m_walkOffset = Point(w - size, size - w); break;
        case Vsk::SouthEast: m_walkOffset = Point(w - size, w - size); break;
        case Vsk::SouthWest: m_walkOffset = Point(size - w, w - size); break;
        case Vsk::NorthWest: m_walkOffset = Point(size - w, size - w); break;
        default: break;
    }

    updateWalkingTile();
    if (m_cameraFollowing && previous != m_walkOffset)
        g_map.repaint();
    if (m_walkedPixels >= size)
        terminateWalk();
}

void Creature::updateWalkingTile()
{
    const int size = spriteSize();
    const bool signedDisplacement = feature(kSignedDisplacementFeature);
    const int dx = signedDisplacement ? 0 : getDisplacementX();
    const int dy = signedDisplacement ? 0 : getDisplacementY();
    const int px = m_walkOffset.x + 2 * size - dx - 1;
    const int py = m_walkOffset.y + 2 * size - dy - 1;

    const TilePtr current = m_walkingTile.lock();
    TilePtr chosen;
    bool found = false;
    for (int i = 0; i < 3 && !found; ++i) {
        for (int j = 0; j < 3 && !found; ++j) {
            if (px >= i * size && px <= i * size + size - 1 && py >= j * size && py <= j * size + size - 1) {
                const Position pos(m_position.x - 1 + i, m_position.y - 1 + j, m_position.z);
                // Most updates stay on the same tile: no map lookup then.
                chosen = current && current->getPosition() == pos ? current : g_map.getOrCreateTile(pos);
                found = true;
            }
        }
    }
    if (m_walkedPixels < size / 2) {
        if (m_direction == Vsk::NorthWest)
            chosen = current ? current : g_map.getTile(m_position);
        else if (m_direction == Vsk::SouthEast)
            chosen = g_map.getTile(Position(m_position.x - 1, m_position.y - 1, m_position.z));
    }
    if (chosen == current)
        return;

    const CreaturePtr creature = self();
    // With no tile chosen (off the map, or no tile at the origin) the creature only leaves the old one.
    if (current)
        current->removeWalkingCreature(creature);
    if (chosen) {
        chosen->addWalkingCreature(creature);
        if (m_cameraFollowing && isValidMapPosition(chosen->getPosition()))
            g_map.refreshViewsForWalkingTile(chosen.get());
    }
    m_walkingTile = chosen;
}

void Creature::terminateWalk()
{
    cancelWalkUpdate();
    if (m_queuedDirection != Vsk::InvalidDirection) {
        setDirection(m_queuedDirection);
        m_queuedDirection = Vsk::InvalidDirection;
    }
    if (const TilePtr tile = m_walkingTile.lock())
        tile->removeWalkingCreature(self());
    m_walkingTile.reset();
    m_walkedPixels = 0;
    m_walkOffset = Point(0, 0);
    m_walking = false;

    if (m_walkFinishEvent)
        m_walkFinishEvent->cancel();
    auto creature = self();
    const uint16_t beat = game() ? game()->getServerBeat() : 50;
    m_walkFinishEvent = g_dispatcher.scheduleEvent(
        [creature] {
            creature->m_walkAnimationPhase = 0;
            creature->m_walkFinishEvent.reset();
        },
        beat);
}

int Creature::walkAnimationPhases() const
{
    const ThingType* type = nullptr;
    if (m_outfit.getMount() != 0)
        type = g_things.getThingTypeChecked(m_outfit.getMount(), ThingCategoryCreature);
    if (!type)
        type = getThingType();
    if (!type)
        return 0;
    if (const ThingTypeAnimator* animator = type->getAnimator())
        return animator->getPhaseCount();
    return type->getPhases();
}

void Creature::updateWalkAnimation()
{
    if (m_outfit.getCategory() == ThingCategoryCreature)
        animateWalk(getStepDuration(false, Vsk::InvalidDirection));
}

void Creature::animateWalk(uint16_t stepDuration)
{
    if (m_outfit.getCategory() != ThingCategoryCreature)
        return;
    const bool animators = feature(kAnimatorFeature);
    int phases = walkAnimationPhases();
    // Without animators the first phase is the standing one.
    if (!animators && phases >= 3)
        --phases;
    if (phases <= 0)
        return;

    if (m_walkTimer.ticksElapsed() < stepDuration && m_walkedPixels == spriteSize()) {
        m_walkAnimationPhase = 0;
        return;
    }

    int minimum = 20;
    const int maximum = phases <= 2 ? 205 : 80;
    int divisor = phases;
    if (animators && phases > 2) {
        minimum = 30;
        divisor = static_cast<int>(phases * 0.6666666666666666);
    }
    const int base = m_staticWalkInterval != 0 ? m_staticWalkInterval : stepDuration;
    const int interval = base / std::max(1, divisor);
    const int delay = interval > maximum ? maximum : std::max(interval, minimum);
    if (m_walkAnimationTimer.ticksElapsed() >= delay) {
        m_walkAnimationPhase = static_cast<uint8_t>(m_walkAnimationPhase >= phases ? 1 : m_walkAnimationPhase + 1);
        m_walkAnimationTimer.restart();
    }
}

int Creature::getDrawElevation() const
{
    const TilePtr walkingTile = m_walkingTile.lock();
    if (!walkingTile) {
        const TilePtr& tile = g_map.getTile(m_position);
        return tile ? tile->getElevation() : 0;
    }
    const int elevation = walkingTile->getElevation();
    if (!feature(kWalkElevationFeature))
        return elevation;

    // getStepDuration refreshes a cache; the elevation is asked from const drawing code.
    const uint16_t duration = const_cast<Creature*>(this)->getStepDuration(false, Vsk::InvalidDirection);
    const float fraction = duration == 0 ? 1.0f
                                         : std::clamp(static_cast<float>(m_walkTimer.ticksElapsed()) /
                                                          static_cast<float>(duration), 0.0f, 1.0f);
    const TilePtr& from = g_map.getTile(m_lastStepFrom);
    const TilePtr& to = g_map.getTile(m_lastStepTo);
    if (!from || !to)
        return elevation;
    const int a = from->getElevation();
    const int b = to->getElevation();
    if (a == b)
        return elevation;
    return static_cast<int>(static_cast<float>(b - a) * fraction + static_cast<float>(a));
}

void Creature::setStaticWalking(uint16_t interval)
{
    if (!canDraw())
        return;
    // The step's only update event is about to be replaced: end the step, else it freezes mid-way.
    if (m_walking)
        terminateWalk();
    cancelWalkUpdate();
    m_staticWalkInterval = interval;
    if (interval == 0) {
        m_walkAnimationPhase = 0;
        return;
    }
    const int period = std::min<int>(interval / spriteSize(), kMaxWalkTickPerPixel);
    auto creature = self();
    m_walkUpdateEvent = g_dispatcher.cycleEvent(
        [creature] {
            creature->updateWalkAnimation();
            // Only this event still holds the creature: stop, so the two do not keep each other alive.
            if (creature.use_count() == 1 && creature->m_walkUpdateEvent) {
                creature->m_walkUpdateEvent->cancel();
                creature->m_walkUpdateEvent.reset();
            }
        },
        period);
}

void Creature::jump(int height, int duration)
{
    if (m_jumpOffset != 0.0f)
        return;
    m_jumpTimer.restart();
    m_jumpHeight = static_cast<float>(height);
    m_jumpDuration = static_cast<float>(duration);
    updateJump();
}

void Creature::updateJump()
{
    m_jumpEvent.reset();
    const float elapsed = static_cast<float>(m_jumpTimer.ticksElapsed());
    const float h = m_jumpHeight;
    const float d = m_jumpDuration;
    // A flat or instant jump has no arc (0.5 / a would be NaN): it ends at once.
    if (h == 0.0f || !(d > 0.0f) || !std::isfinite(h) || !std::isfinite(d) || elapsed >= d) {
        m_jumpOffset = 0.0f;
        return;
    }
    const float af = -4.0f * h / (d * d);
    const float bf = 4.0f * h / d;
    const double a = af;
    const double b = bf;
    if (a == 0.0) {
        m_jumpOffset = 0.0f;
        return;
    }
    const auto t = static_cast<int32_t>(elapsed);
    const double z = (a * t + b) * t;
    m_jumpOffset = static_cast<float>(z);
    const double zRounded = std::round(z);
    if (m_cameraFollowing)
        g_map.repaint();

    const int64_t half = static_cast<int64_t>(d * 0.5);
    int v = t < half ? 1 : (t > half ? -1 : 0);
    int64_t next = t;
    for (int k = 1; k <= 2; ++k) {
        const double target = zRounded + v * k;
        const double discriminant = std::max(4.0 * a * target + b * b, 0.0);
        if (!roundToInt((std::sqrt(discriminant) * v - b) * (0.5 / a), next)) {
            m_jumpOffset = 0.0f;
            return;
        }
        if (next < half)
            v = 1;
        else if (next > half)
            v = -1;
        if (next != t)
            break;
    }
    auto creature = self();
    m_jumpEvent = g_dispatcher.scheduleEvent([creature] { creature->updateJump(); }, clampDelay(next - t));
}
