// Effects and missiles: their lifetimes, the removal events, the patterns by position and direction,
// and the draws with the opacity of their source.
#include "client/world/effect.h"

#include <algorithm>
#include <cmath>

#include "app/gameconfig.h"
#include "client/client.h"
#include "client/things/thingtype.h"
#include "client/things/thingtypeanimator.h"
#include "client/things/thingtypemanager.h"
#include "client/world/map.h"
#include "core/clock.h"
#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "core/timer.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/shadermanager.h"

namespace {

// Read in onAppear() for the lifetime and again in draw() for the phase. Both must take the same
// branch, or an effect is removed on one time scale and animated on another.
constexpr uint16_t kAnimatorFeature = 59;
constexpr uint16_t kSignedEffectPatternFeature = 80;
constexpr float kMinVisibleOpacity = 0.003f;
// Also the default m_source, so a missile whose source was never set takes the missile opacity,
// and every other source takes the effect opacity.
constexpr uint8_t kMissileSource = 0;

// Without a game every feature counts as off, which selects the plain tick timing and the reversed
// x patterns.
bool feature(uint16_t number)
{
    const GameService* game = g_client.getGame();
    return game && game->getFeature(number);
}

// A bare cast would wrap: 70000 would become 4464, while here it becomes 65535.
uint16_t saturate16(int64_t value)
{
    return static_cast<uint16_t>(std::clamp<int64_t>(value, 0, 65535));
}

int32_t clampDelay(int64_t delay)
{
    return static_cast<int32_t>(std::clamp<int64_t>(delay, 0, INT32_MAX));
}

// The draws of the map pool take the source's opacity for one draw.
bool drawingIntoMap()
{
    const DrawPool* pool = g_drawPool.getCurrentPool();
    return pool && pool->getType() == DrawPoolType::MAP;
}

// The removal goes through the dispatcher instead of running inside the caller, and the lambda's
// copy of the pointer keeps the thing alive until then.
void removeFromMap(const ThingPtr& thing)
{
    g_dispatcher.post([thing] { g_map.removeThing(thing); });
}

// The pattern for a count n from an offset: the remainder brought into 0..n-1.
int wrap(int64_t value, int n)
{
    // The remainder of a negative value is negative in C++, hence the second step: for -1 and n =
    // 4, -1 + 4 = 3. n must not be 0, so callers test their pattern counts first.
    return static_cast<int>(((value % n) + n) % n);
}

} // namespace

Effect::Effect() : m_start(g_clock.millis()) {}

ThingType* Effect::getThingType() const
{
    const auto& list = g_things.getThingTypes(ThingCategoryEffect);
    // The list keeps ownership. The result is null for an id past its end, so callers test it.
    return m_clientId < list.size() ? list[m_clientId].get() : nullptr;
}

void Effect::setId(uint16_t id)
{
    const auto& list = g_things.getThingTypes(ThingCategoryEffect);
    if (id >= 1 && id < list.size())
        m_clientId = id;
}

void Effect::setPosition(const Position& position)
{
    // The id has to be set first: with id 0 not even the position is stored.
    if (m_clientId == 0)
        return;
    Thing::setPosition(position);
    const ThingType* type = getThingType();
    const int nx = type ? type->getNumPatternX() : 0;
    const int ny = type ? type->getNumPatternY() : 0;
    if (nx == 0 || ny == 0) {
        g_logger.warning("Failed to send magic effect {}. No sprites declared.", m_clientId);
        return;
    }
    // Taken from the absolute position, x = 10 with 4 patterns giving 2. draw() uses
    // centralPatterns() instead.
    m_numPatternX = static_cast<uint8_t>(wrap(position.x, nx));
    m_numPatternY = static_cast<uint8_t>(wrap(position.y, ny));
}

void Effect::onAppear()
{
    const ThingType* type = getThingType();
    // At least 1, because draw() divides by the same expression; change both together. With 75
    // ticks and 8 phases an effect lasts 600 ms, and kSlowEffectId 2400 ms.
    const int ticks = std::max<int>(1, g_gameConfig.getEffectTicksPerFrame()) * (m_clientId == kSlowEffectId ? 4 : 1);
    const int64_t plainDuration = static_cast<int64_t>(ticks) * getAnimationPhases();
    int64_t duration = plainDuration;
    if (feature(kAnimatorFeature)) {
        // A type without animator is never drawn under animators: it goes after the plain duration
        // instead of piling up on its tile unseen.
        if (const ThingTypeAnimator* animator = type ? type->getAnimator() : nullptr) {
            int64_t sum = 0;
            for (const auto& phase : animator->getDurations())
                sum += phase.maximum;
            // Sums the longest time of each phase, so the removal does not cut a slow run short:
            // maxima of 100, 100 and 200 with 3 loops give 1200 ms. A loop count of 0 or less
            // counts as one loop here and makes the effect permanent below.
            duration = sum * std::max<int>(1, animator->getLoopCount());
            if (animator->getLoopCount() <= 0)
                m_permanent = true;
        }
    }
    m_duration = saturate16(duration);
    m_start = g_clock.millis();
    if (m_permanent)
        return;
    // Needs an effect already owned by a shared pointer. No handle to the event is kept, so a
    // second onAppear() does not cancel the first removal.
    auto self = std::static_pointer_cast<Thing>(shared_from_this());
    g_dispatcher.scheduleEvent([self] { g_map.removeThing(self); }, m_duration);
}

// Leaves x and y untouched when it returns false.
bool Effect::centralPatterns(int& x, int& y) const
{
    const ThingType* type = getThingType();
    const int nx = type ? type->getNumPatternX() : 0;
    const int ny = type ? type->getNumPatternY() : 0;
    if (nx == 0 || ny == 0)
        return false;
    const Position& centre = g_map.getCentralPosition();
    const int64_t dx = static_cast<int64_t>(m_position.x) - centre.x;
    const int64_t dy = static_cast<int64_t>(m_position.y) - centre.y;
    y = wrap(dy, ny);
    if (feature(kSignedEffectPatternFeature)) {
        x = wrap(dx, nx);
        return true;
    }
    // Without the feature the x patterns run backwards from the central column: 1 - r, brought into
    // 0..nx-1 so three or more patterns never index outside the row.
    const int r = wrap(dx, nx);
    // With nx = 4, the offsets 0, 1, 2, 3 from the centre give the patterns 1, 0, 3, 2.
    x = wrap(1 - r, nx);
    if (nx == 1)
        x = 0;
    return true;
}

void Effect::draw(const Point& dest, bool drawThings, LightView* lightView)
{
    ThingType* type = getThingType();
    if (!type || !m_drawable || m_clientId == 0 || type->getOpacity() <= kMinVisibleOpacity || isOwnerHidden())
        return;
    const int64_t elapsed = g_clock.millis() - m_start;
    if (elapsed < m_startDelay)
        return;

    int phase = 0;
    if (canAnimate()) {
        if (feature(kAnimatorFeature)) {
            const ThingTypeAnimator* animator = type->getAnimator();
            // Matches onAppear(), which gives such a type only the plain duration.
            if (!animator)
                return;
            // A timer started now, asked at now + elapsed: the phase for the time since the start.
            Timer timer;
            phase = animator->getPhaseAt(timer, 1.0f, g_clock.millis() + elapsed);
        } else {
            const int ticks = std::max<int>(1, g_gameConfig.getEffectTicksPerFrame()) * (m_clientId == kSlowEffectId ? 4 : 1);
            // Holds the last phase if the removal comes late: 4 phases of 100 ticks at 1000 ms
            // give 3, not 10.
            phase = static_cast<int>(std::min<int64_t>(getAnimationPhases() - 1, elapsed / ticks));
        }
    }
    int px = 0;
    int py = 0;
    if (!centralPatterns(px, py) || type->getPhases() == 0 || type->isNull())
        return;

    // Every early return lies above, so an opacity or shader meant for one draw is not left over
    // for another thing's draw.
    if (drawThings) {
        const float alpha = g_client.getEffectAlpha(m_source);
        if (drawingIntoMap() && alpha < 1.0f)
            g_drawPool.setOpacity(alpha, true);
        if (m_shaderId != 0)
            g_drawPool.setShaderProgram(g_shaders.getShaderById(m_shaderId), true);
    }
    type->draw(dest, 0, px, py, 0, std::max(phase, 0), Color::white, drawThings, lightView);
}

Missile::Missile() : m_start(g_clock.millis()) {}

ThingType* Missile::getThingType() const
{
    const auto& list = g_things.getThingTypes(ThingCategoryMissile);
    return m_clientId < list.size() ? list[m_clientId].get() : nullptr;
}

void Missile::setId(uint16_t id)
{
    const auto& list = g_things.getThingTypes(ThingCategoryMissile);
    // Unlike an effect, a missile loses its previous id here, and draw() skips id 0.
    m_clientId = id >= 1 && id < list.size() ? id : 0;
}

void Missile::setDirection(uint8_t direction)
{
    struct Pattern { uint8_t x, y; };
    static constexpr Pattern kPatterns[9] = {{1, 0}, {2, 1}, {1, 2}, {0, 1}, {2, 0}, {2, 2}, {0, 2}, {0, 0}, {1, 1}};
    m_direction = direction;
    // Values above 8 share the centre entry, {1, 1}, while m_direction keeps the value as given.
    const Pattern& p = kPatterns[std::min<uint8_t>(direction, 8)];
    m_numPatternX = p.x;
    m_numPatternY = p.y;
}

// The missile must already be owned by a shared pointer, even when from and to coincide.
void Missile::setPath(const Position& from, const Position& to)
{
    setPosition(from);
    // In 64 bits: the difference of two 32-bit coordinates.
    const int64_t dx = static_cast<int64_t>(to.x) - from.x;
    const int64_t dy = static_cast<int64_t>(to.y) - from.y;
    // Squared as doubles: differences of two 32-bit coordinates need 33 bits, their squares 66.
    const double squared = static_cast<double>(dx) * static_cast<double>(dx) + static_cast<double>(dy) * static_cast<double>(dy);
    const float distance = std::sqrt(static_cast<float>(squared));
    auto self = std::static_pointer_cast<Thing>(shared_from_this());
    // No flight without a distance in x or y: the duration stays as it was and only the removal is
    // posted.
    if (distance == 0.0f) {
        removeFromMap(self);
        return;
    }
    setDirection(getDirectionFromPos(from, to));
    // Grows with the root of the distance, so four times as far takes twice as long: with 75
    // ticks, 4 tiles take 300 ms and 16 tiles 600 ms.
    m_duration = std::sqrt(distance) * (2.0f * g_gameConfig.getMissileTicksPerFrame());
    const int64_t size = g_gameConfig.getSpriteSize();
    // The whole flight in unscaled pixels: 3 tiles of 32 pixels give 96.
    m_deltaX = static_cast<int32_t>(std::clamp<int64_t>(dx * size, INT32_MIN, INT32_MAX));
    m_deltaY = static_cast<int32_t>(std::clamp<int64_t>(dy * size, INT32_MIN, INT32_MAX));
    m_start = g_clock.millis();
    // Whole tiles, rounded down and capped for the 8-bit field: 4 by 4 tiles give 5, and 300 tiles
    // give 255.
    m_distance = static_cast<uint8_t>(std::min(std::sqrt(squared), 255.0));
    g_dispatcher.scheduleEvent([self] { g_map.removeThing(self); }, clampDelay(static_cast<int64_t>(m_duration)));
}

void Missile::draw(const Point& dest, bool drawThings, LightView* lightView)
{
    ThingType* type = getThingType();
    if (!type || !m_drawable || m_clientId == 0 || type->getOpacity() <= kMinVisibleOpacity || isOwnerHidden() ||
        type->getPhases() == 0 || type->isNull())
        return;
    // The share of the flight already covered. A zero duration would divide by zero, so it counts
    // as arrived.
    const float progress = m_duration > 0.0f ? static_cast<float>(g_clock.millis() - m_start) / m_duration : 1.0f;

    DrawPool* pool = g_drawPool.getCurrentPool();
    // Tested once, so the draw order set here is reset after the draw under the same condition. A
    // return added in between would leave it set for later draws.
    const bool intoMap = drawingIntoMap();
    if (intoMap)
        g_drawPool.setDrawOrder(DrawOrder::FOURTH);
    if (drawThings) {
        const float alpha = m_source == kMissileSource ? g_client.getMissileAlpha() : g_client.getEffectAlpha(m_source);
        if (intoMap && alpha < 1.0f)
            g_drawPool.setOpacity(alpha, true);
        if (m_shaderId != 0)
            g_drawPool.setShaderProgram(g_shaders.getShaderById(m_shaderId), true);
    }
    const float scale = pool ? pool->getScaleFactor() : 1.0f;
    // Cut to whole pixels before scaling and again after: a delta of 96 at progress 0.4 gives 38,
    // and at scale 1.5 the shift is 57.
    const Point shift(static_cast<int>(static_cast<float>(static_cast<int>(m_deltaX * progress)) * scale),
                      static_cast<int>(static_cast<float>(static_cast<int>(m_deltaY * progress)) * scale));
    type->draw(dest + shift, 0, m_numPatternX, m_numPatternY, 0, 0, Color::white, drawThings, lightView);
    if (intoMap)
        g_drawPool.resetDrawOrder();
}
