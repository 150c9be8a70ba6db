// Attached effects: their settings, copies and drawing of one effect.
#include "client/world/attachedeffect.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "app/gameconfig.h"
#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/world/percent.h"
#include "client/world/worlddrawing.h"
#include "core/clock.h"
#include "core/logger.h"
#include "graphics/animatedtexture.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/shadermanager.h"
#include "graphics/texturemanager.h"
#include "script/luainterface.h"

namespace {

// The largest value m_duration can hold as a uint16_t, so the cast after the clamp in setDuration
// loses nothing. kMaxLoop does the same for the int8_t loop count.
constexpr int kMaxDuration = 0xFFFF;
constexpr int kMaxLoop = 127;
constexpr uint8_t kLastDirection = 7;
constexpr int kCreatureCycleMillis = 1000;
constexpr float kVisibleOpacity = 100.0f;

// Copies the string-keyed fields of one object's table into a new table of another (Lua thread).
void copyScriptFields(const LuaObject& from, LuaObject& to)
{
    // Copies nothing when the source has no fields table, and touches the Lua state only on the
    // thread that owns it.
    if (from.getFieldsTableRef() < 0 || !g_lua.isOwnerThread() || !g_lua.isInitialized())
        return;
    lua_State* state = g_lua.getState();
    const_cast<LuaObject&>(from).pushFieldsTable();
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    const int table = lua_gettop(state);
    lua_pushnil(state);
    // lua_next needs the previous key on top of the stack, so each pass has to remove just the
    // value: the loop relies on setFieldByName to take it, and the other branch pops it.
    while (lua_next(state, table) != 0) {
        // The type is tested before lua_tolstring because that call turns a number key into a
        // string in place, which would confuse the next lua_next.
        if (lua_type(state, -2) == LUA_TSTRING) {
            size_t length = 0;
            const char* key = lua_tolstring(state, -2, &length);
            to.setFieldByName(std::string(key, length));
        } else {
            lua_pop(state, 1);
        }
    }
    lua_pop(state, 1);
}

} // namespace

// Folds the elapsed time into one period of 2 * h and measures the distance from its middle. With
// scale 1, minHeight 5, height 20 and speed 100 the period is 40 ms: 5 at the start, 15 after 10
// ms, 25 after 20 ms, 15 after 30 ms. A larger speed is slower, so 200 stretches the period to 80
// ms.
int AttachedEffect::Oscillation::value(float scale, int64_t now) const
{
    const float h = static_cast<float>(height) * scale;
    const float base = static_cast<float>(minHeight) * scale;
    const int64_t span = static_cast<int64_t>(2.0f * h);
    // Guards the remainder and the division below against zero. A small scale can also bring the
    // span to 0 although height is set.
    if (span <= 0 || speed == 0)
        return static_cast<int>(base);
    // Floating point: an integer 100 / speed would stop every speed above 100.
    const double stepped = static_cast<double>(now - start) * (100.0 / static_cast<double>(speed));
    int64_t w = static_cast<int64_t>(stepped) % span;
    // The remainder takes the sign of the dividend, so a `now` earlier than start gives a negative
    // w that is moved back into 0..span.
    if (w < 0)
        w += span;
    return static_cast<int>(h - std::abs(h - static_cast<float>(w)) + base);
}

AttachedEffectPtr AttachedEffect::create(uint16_t thingId, ThingCategory category)
{
    // The category is tested first because it selects the list whose size bounds the id. Id 0 is
    // refused since getThingType reads it as "no thing".
    if (category >= ThingLastCategory || thingId == 0 || thingId >= g_things.getThingTypes(category).size()) {
        g_logger.error("AttachedEffectManager::getInstance({}, {}): invalid thing with id or category.", thingId,
                       static_cast<int>(category));
        return nullptr;
    }
    auto effect = std::make_shared<AttachedEffect>();
    effect->m_thingId = thingId;
    effect->m_thingCategory = category;
    return effect;
}

AttachedEffectPtr AttachedEffect::clone() const
{
    std::shared_ptr<AttachedEffect> copy;
    {
        // Drawing threads change the timers, frame and loop count under this lock, so holding it
        // copies one consistent state. The copy gets its own unlocked DrawLock.
        std::lock_guard guard(m_lock.lock);
        copy = std::make_shared<AttachedEffect>(*this);
    }
    // The copy is a script identity of its own (the LuaObject copy leaves it without table and
    // cache); it starts with this one's handlers, so handlers set on a template reach every copy.
    copy->fieldPresence() = fieldPresence();
    copyScriptFields(*this, *copy);
    copy->restartTimers(g_clock.millis());
    copy->m_frame = 0;
    // setImagePath stores just the path; the image is loaded here, with the smooth setting of that
    // moment. An effect set up by path therefore has a texture in its clones.
    if (!copy->m_texturePath.empty()) {
        copy->m_texture = g_textures.getTexture(copy->m_texturePath, copy->m_smooth);
        // The copy keeps its own frame and timer; the shared texture's state is left alone.
    }
    return copy;
}

// Puts all three waves at their minimum and the animation at its beginning. Takes no lock: clone
// calls it on a copy that no other thread can reach yet.
void AttachedEffect::restartTimers(int64_t now)
{
    m_animationTimer.restart();
    m_frameTimer = now;
    m_bounce.start = now;
    m_pulse.start = now;
    m_fade.start = now;
}

void AttachedEffect::setDuration(int duration)
{
    m_duration = static_cast<uint16_t>(std::clamp(duration, 0, kMaxDuration));
}

void AttachedEffect::setSpeed(float speed) { m_speed = worldpercent::fromFactor(speed, m_speed); }

void AttachedEffect::setOpacity(float opacity) { m_opacity = worldpercent::fromFactor(opacity, m_opacity); }

// Gives the loops still left, not the number set, because advanceAnimation counts m_loop down.
int8_t AttachedEffect::getLoop() const
{
    std::lock_guard guard(m_lock.lock);
    return m_loop;
}

// A count of 0 stops the effect from being drawn at all, since advanceAnimation then answers -1.
void AttachedEffect::setLoop(int loop)
{
    std::lock_guard guard(m_lock.lock);
    m_loop = static_cast<int8_t>(std::clamp(loop, -1, kMaxLoop));
}

// Moves only while a positive loop count is running; with -1 loops it keeps its old value.
uint8_t AttachedEffect::getLastPhase() const
{
    std::lock_guard guard(m_lock.lock);
    return m_lastAnimation;
}

int64_t AttachedEffect::getTimerStart() const
{
    std::lock_guard guard(m_lock.lock);
    return m_animationTimer.startTicks();
}

uint32_t AttachedEffect::getImageFrame() const
{
    std::lock_guard guard(m_lock.lock);
    return m_frame;
}

// Keeps m_direction a valid index into m_dirControl, which draw and drawLight use without a check.
void AttachedEffect::setDirection(int direction)
{
    m_direction = (direction < 0 || direction > kLastDirection) ? kLastDirection : static_cast<uint8_t>(direction);
}

void AttachedEffect::setOnTop(bool onTop)
{
    for (DirControl& control : m_dirControl)
        control.onTop = onTop;
}

void AttachedEffect::setOnTopByDir(int direction, bool onTop)
{
    if (direction < 0 || direction > kLastDirection) {
        g_logger.error("AttachedEffect::setOnTopByDir({}): invalid direction.", direction);
        return;
    }
    m_dirControl[direction].onTop = onTop;
}

// Changes the offsets alone; each direction keeps its on-top flag, unlike setDirOffset.
void AttachedEffect::setOffset(int16_t x, int16_t y)
{
    for (DirControl& control : m_dirControl) {
        control.x = x;
        control.y = y;
    }
}

void AttachedEffect::setDirOffset(int direction, int8_t x, int8_t y, bool onTop)
{
    if (direction < 0 || direction > kLastDirection) {
        g_logger.error("AttachedEffect::setDirOffset({}): invalid direction.", direction);
        return;
    }
    // Replaces the whole entry, so a call that leaves out onTop also clears a flag set earlier.
    m_dirControl[direction] = {onTop, x, y};
}

// Restarts the wave, so even setting the same values again makes it begin at its minimum.
void AttachedEffect::setOscillation(Oscillation& o, uint8_t minimum, uint8_t height, uint16_t speed)
{
    o.minHeight = minimum;
    o.height = height;
    o.speed = speed;
    o.start = g_clock.millis();
}

void AttachedEffect::setShader(const std::string& name) { m_shader = g_shaders.getShader(name); }

// Searches depth first. The recursion ends because attachEffect refuses every link that would
// close a ring.
bool AttachedEffect::contains(const AttachedEffect* effect) const
{
    if (effect == this)
        return true;
    return std::any_of(m_effects.begin(), m_effects.end(),
                       [effect](const AttachedEffectPtr& nested) { return nested && nested->contains(effect); });
}

void AttachedEffect::attachEffect(const AttachedEffectPtr& effect)
{
    if (!effect)
        return;
    // If A holds B, attaching A to B asks whether A contains B and is refused. contains also
    // answers true for the effect itself, which covers self-attachment. A duplicate is accepted
    // and drawn once per entry.
    if (effect->contains(this)) {
        g_logger.error("AttachedEffect::attachEffect({}): an effect cannot hold itself.", effect->getId());
        return;
    }
    m_effects.push_back(effect);
}

void AttachedEffect::move(const Position& from, const Position& to)
{
    // 64-bit arithmetic keeps the difference and the product from overflowing before the cast.
    // With 32-pixel sprites, going from x 100 to x 103 gives 96 pixels.
    const int64_t size = g_gameConfig.getSpriteSize();
    m_toPoint = Point(static_cast<int>((static_cast<int64_t>(to.x) - from.x) * size),
                      static_cast<int>((static_cast<int64_t>(to.y) - from.y) * size));
    std::lock_guard guard(m_lock.lock);
    m_animationTimer.restart();
}

ThingType* AttachedEffect::getThingType() const
{
    if (m_thingId == 0)
        return nullptr;
    return g_things.getThingTypeChecked(m_thingId, m_thingCategory);
}

// Finds the phase first, from the image frames or the thing type, and counts loops afterwards.
// Cases that match no branch stay at phase 0.
int AttachedEffect::advanceAnimation(const ThingType* type, int64_t now)
{
    std::lock_guard guard(m_lock.lock);
    // A count that reached 0 is final: the owner detaches the effect, and a second draw before that
    // must not turn 0 into -1 (forever).
    if (m_loop == 0)
        return -1;

    int phase = 0;
    const float speed = m_speed / 100.0f;
    if (!type) {
        if (m_texture && m_texture->isAnimatedTexture()) {
            auto* animated = static_cast<AnimatedTexture*>(m_texture.get());
            const std::size_t frames = animated->getFrameCount();
            if (frames > 0) {
                // Clones share a texture but not m_frame, so the index is checked before it is
                // used on the delays.
                if (m_frame >= frames)
                    m_frame = 0;
                // Advances by one frame at most per call and restarts the wait from now, so a long
                // pause in drawing doesn't skip frames.
                if (now - m_frameTimer >= animated->getDelays()[m_frame]) {
                    m_frameTimer = now;
                    m_frame = (m_frame + 1) % static_cast<uint32_t>(frames);
                }
            }
            phase = static_cast<int>(m_frame);
        }
    } else {
        ThingTypeAnimator* animator = type->getAnimator();
        if (!animator && type->isAnimateAlways())
            animator = type->getIdleAnimator();
        const int phases = type->getAnimationPhases();
        if (animator) {
            phase = animator->getPhaseAt(m_animationTimer, speed, now);
        } else if (phases > 0 && speed > 0.0f && m_thingCategory == ThingCategoryEffect) {
            // A higher speed shortens each phase: 100 ms at speed 2 becomes 50 ms. The minimum of
            // 1 prevents a division by zero below.
            const int64_t ticks = std::max<int64_t>(1, static_cast<int64_t>(g_gameConfig.getEffectTicksPerFrame() / speed));
            // The cap holds a late draw at the last phase: with 4 phases of 100 ms, 250 ms gives 2
            // and 900 ms gives 3. Reaching the last phase restarts the timer, so counting begins
            // again from 0.
            phase = static_cast<int>(std::min<int64_t>(phases - 1, (now - m_animationTimer.startTicks()) / ticks));
            if (phase == phases - 1)
                m_animationTimer.restart();
        } else if (phases > 0 && speed > 0.0f && m_thingCategory == ThingCategoryCreature && type->isAnimateAlways()) {
            // The cycle length is divided among the phases: 4 phases at speed 2 get 125 ms each.
            // The phase follows the clock rather than the effect's timer, so equal effects move in
            // step; at 1300 ms it is 300 / 125 = 2.
            const int64_t ticks =
                std::max<int64_t>(1, std::llround(kCreatureCycleMillis / (speed * static_cast<float>(phases))));
            phase = static_cast<int>((now % (phases * ticks)) / ticks);
        }
    }

    // A loop ends when the phase returns to 0 from another one. With 3 phases and 2 loops, the
    // sequence 0, 1, 2, 0 leaves 1 loop, and the next return to 0 gives -1. A repeated draw of the
    // same phase counts nothing, and a single-phase effect never counts down.
    if (m_loop > 0 && phase != m_lastAnimation) {
        m_lastAnimation = static_cast<uint8_t>(phase);
        if (phase == 0 && --m_loop == 0)
            return -1;
    }
    return phase;
}

bool AttachedEffect::draw(const Point& dest, bool isOnTop, LightView* lightView, bool drawThing)
{
    // Returns before the nested loop, so a transforming effect draws neither itself nor its nested
    // effects.
    if (m_transform)
        return false;

    ThingType* type = getThingType();
    bool drawn = false;
    if (type || m_texture) {
        const DirControl& control = m_dirControl[m_direction];
        DrawPool* pool = g_drawPool.getCurrentPool();
        const bool onUi = pool && g_drawPool.getCurrentType() == DrawPoolType::FOREGROUND;
        // A type without phases draws nothing, and is never asked for a phase (no modulo by 0).
        const bool drawable = (!type || type->getAnimationPhases() > 0) && control.onTop == isOnTop &&
                              !(onUi && !m_canDrawOnUI);
        const int64_t now = g_clock.millis();
        // The animation advances only in a pass that can draw it, so the pass for the other on-top
        // state uses up no frames or loops.
        const int phase = drawable ? advanceAnimation(type, now) : -1;
        if (phase >= 0) {
            drawn = true;
            const float scale = pool ? pool->getScaleFactor() : 1.0f;
            const bool fading = m_fade.isActive();
            if (drawThing && pool) {
                if (m_shader)
                    g_drawPool.setShaderProgram(m_shader, true);
                if (m_opacity < kVisibleOpacity)
                    g_drawPool.setOpacity(m_opacity / 100.0f, true);
                // The wave is a percentage added to the scale: at scale 1 a value of 20 gives 1.2.
                // The local `scale` stays unpulsed for the position and for the restore at the
                // end.
                if (m_pulse.isActive())
                    pool->setScaleFactor(scale + m_pulse.value(scale, now) / 100.0f);
                // A value of 50 gives opacity 0.5. Minimum plus height can exceed 100, hence the
                // clamp.
                if (fading)
                    pool->getCurrentState().opacity = std::clamp(m_fade.value(scale, now) / 100.0f, 0.0f, 1.0f);
            }

            // Offsets are subtracted, so positive ones move the effect left and up.
            Point point(dest.x - static_cast<int>(control.x * scale), dest.y - static_cast<int>(control.y * scale));
            // Travels along the move delta in step with the time since the timer started: 96
            // pixels over 300 ms gives 48 after 150 ms, then stays at 96. Without a duration the
            // effect is at the end point at once.
            if (m_toPoint.x != 0 || m_toPoint.y != 0) {
                float f = 1.0f;
                if (m_duration > 0) {
                    f = std::min(static_cast<float>(now - getTimerStart()) / static_cast<float>(m_duration), 1.0f);
                }
                point.x += static_cast<int>(static_cast<int>(m_toPoint.x * f) * scale);
                point.y += static_cast<int>(static_cast<int>(m_toPoint.y * f) * scale);
            }
            if (m_bounce.isActive()) {
                const int bounce = m_bounce.value(scale, now);
                point.x -= bounce;
                point.y -= bounce;
            }

            // The light is placed at dest, without the offset, travel and bounce applied to point.
            if (lightView && (m_light.intensity != 0))
                worlddrawing::addLightSource(lightView, dest, m_light);

            const bool mapPool = pool && g_drawPool.getCurrentType() == DrawPoolType::MAP;
            const DrawOrder previousOrder = pool ? pool->getDrawOrder() : DrawOrder::FIRST;
            if (mapPool)
                pool->setDrawOrder(static_cast<DrawOrder>(m_drawOrder));

            if (type) {
                worlddrawing::drawThingType(*type, point, 0, m_direction, 0, 0, phase, drawThing, lightView);
            } else if (drawThing && pool) {
                TexturePtr texture = m_texture;
                if (m_texture->isAnimatedTexture()) {
                    auto* animated = static_cast<AnimatedTexture*>(m_texture.get());
                    if (static_cast<std::size_t>(phase) < animated->getFrameCount())
                        texture = animated->getFrame(phase);
                }
                // Only -1 in both dimensions selects the texture's own size.
                const Size size = (m_size.width() == -1 && m_size.height() == -1) ? texture->getSize() : m_size;
                g_drawPool.addTexturedRect(Rect(point, Size(static_cast<int>(size.width() * scale),
                                                            static_cast<int>(size.height() * scale))),
                                           texture, Rect(Point(0, 0), texture->getSize()));
            }

            if (mapPool)
                pool->setDrawOrder(previousOrder);
            // Undoes the pulse and fade before the nested effects are drawn, so they don't inherit
            // them.
            if (drawThing && pool) {
                pool->setScaleFactor(scale);
                if (fading)
                    pool->getCurrentState().opacity = 1.0f;
            }
        }
    }

    // Nested effects start from dest, not from this effect's shifted point, and are visited even
    // when this one was not drawn, for example after its loops ran out.
    for (const AttachedEffectPtr& nested : m_effects)
        nested->draw(dest, isOnTop, lightView, drawThing);
    return drawn;
}

void AttachedEffect::drawLight(const Point& dest, LightView* lightView)
{
    if (!lightView)
        return;
    // Passing the effect's own flag makes its on-top test in draw succeed; nested effects are
    // tested against that same value.
    draw(dest, m_dirControl[m_direction].onTop, lightView, false);
}
