// Paper dolls: their settings, copies and drawing over or under the wearer.
#include "client/world/paperdoll.h"

#include <algorithm>
#include <cmath>

#include "client/things/thingtype.h"
#include "client/world/outfit.h"
#include "client/world/percent.h"
#include "client/world/worlddrawing.h"
#include "core/clock.h"
#include "core/logger.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/shadermanager.h"

namespace {

// Holds a paper doll's settings and draws it around its wearer. The setters fill two per-direction
// tables, one on foot and one mounted, and draw picks one entry by the stored direction to decide
// side and offset. It then paints the base row and the worn addon rows, each followed by its
// colour masks, while a guard restores the pool state it changed. The phase comes from the caller
// or, when that is 0, from getCurrentPhase.
constexpr int kCreatureCycleMillis = 1000;
constexpr uint8_t kVisibleOpacity = 100;

// The colour masks of a multi-layer type in drawing order: the mask layer and the colour it carries.
enum class MaskPart : uint8_t { Head, Body, Legs, Feet };
struct Mask
{
    int layer;
    MaskPart part;
};
// The order here is the drawing order, not the layer order: the head mask is layer 4 yet goes
// first.
constexpr Mask kMasks[] = {{4, MaskPart::Head}, {1, MaskPart::Body}, {2, MaskPart::Legs}, {3, MaskPart::Feet}};

// The pool state a paper doll changes while it draws, put back on every way out.
class PoolStateGuard
{
public:
    explicit PoolStateGuard(DrawPool& pool)
        : m_pool(pool), m_saved(pool.getCurrentState()), m_scale(pool.getScaleFactor())
    {
    }
    // Puts back just these five fields and the scale factor. A draw step that changes another part
    // of the pool state must add it here, or the change leaks into whatever is drawn next.
    ~PoolStateGuard()
    {
        DrawPool::PoolState& state = m_pool.getCurrentState();
        state.opacity = m_saved.opacity;
        state.outfitColor = m_saved.outfitColor;
        state.shaderProgram = m_saved.shaderProgram;
        state.action = m_saved.action;
        state.actionId = m_saved.actionId;
        m_pool.setScaleFactor(m_scale);
    }
    // A copy would restore the same pool a second time, so copying is ruled out.
    PoolStateGuard(const PoolStateGuard&) = delete;
    PoolStateGuard& operator=(const PoolStateGuard&) = delete;

    float scale() const { return m_scale; }

private:
    DrawPool& m_pool;
    DrawPool::PoolState m_saved;
    float m_scale;
};

} // namespace

void Paperdoll::setSpeed(float speed) { m_speed = worldpercent::fromFactor(speed, m_speed); }

void Paperdoll::setOpacity(float opacity) { m_opacity = worldpercent::fromFactor(opacity, m_opacity); }

// Row 1 is bit 0, so with m_addons at 5 (binary 101) rows 1 and 3 are drawn and row 2 is not. The
// range test also keeps the shift below 32, past which it would be undefined.
bool Paperdoll::isAddonRowDrawn(int row) const
{
    if (row < 1 || row > kAddonBits)
        return false;
    return (m_addons >> (row - 1)) & 1u;
}

void Paperdoll::setColor(uint8_t index)
{
    m_head = index;
    m_body = index;
    m_legs = index;
    m_feet = index;
}

void Paperdoll::setColorByOutfit(const Outfit& outfit)
{
    m_head = outfit.getHead();
    m_body = outfit.getBody();
    m_legs = outfit.getLegs();
    m_feet = outfit.getFeet();
}

void Paperdoll::setDirection(uint8_t direction)
{
    if (direction < kDirections)
        m_direction = direction;
}

// An out-of-range direction falls back to entry 0, so the index stays inside the table.
const Paperdoll::DirControl& Paperdoll::getDirControl(uint8_t direction, bool mounted) const
{
    const auto& list = mounted ? m_mountDirControl : m_dirControl;
    return list[direction < kDirections ? direction : 0];
}

// Takes an int so that negative and large script values are caught before they index a table. The
// operation name goes into the log to show which setter was called.
bool Paperdoll::validDirection(int direction, const char* operation)
{
    if (direction >= 0 && direction < kDirections)
        return true;
    g_logger.error("Paperdoll::{}({}): invalid direction.", operation, direction);
    return false;
}

void Paperdoll::setOnTop(bool onTop)
{
    for (DirControl& control : m_dirControl)
        control.onTop = onTop;
    for (DirControl& control : m_mountDirControl)
        control.onTop = onTop;
}

void Paperdoll::setOnTopByDir(int direction, bool onTop)
{
    if (validDirection(direction, "setOnTopByDir"))
        m_dirControl[direction].onTop = onTop;
}

void Paperdoll::setMountOnTopByDir(int direction, bool onTop)
{
    if (validDirection(direction, "setMountOnTopByDir"))
        m_mountDirControl[direction].onTop = onTop;
}

// Changes the on-foot table alone and leaves each entry's onTop as it was; setMountOffset does the
// same for the mounted one.
void Paperdoll::setOffset(int16_t x, int16_t y)
{
    for (DirControl& control : m_dirControl) {
        control.x = x;
        control.y = y;
    }
}

void Paperdoll::setMountOffset(int16_t x, int16_t y)
{
    for (DirControl& control : m_mountDirControl) {
        control.x = x;
        control.y = y;
    }
}

// Replaces the whole entry, side included. As onTop defaults to false, a call that gives just the
// offset also moves this direction below the wearer.
void Paperdoll::setDirOffset(int direction, int8_t x, int8_t y, bool onTop)
{
    if (validDirection(direction, "setDirOffset"))
        m_dirControl[direction] = {onTop, x, y};
}

void Paperdoll::setMountDirOffset(int direction, int8_t x, int8_t y, bool onTop)
{
    if (validDirection(direction, "setMountDirOffset"))
        m_mountDirControl[direction] = {onTop, x, y};
}

void Paperdoll::setShader(const std::string& name) { m_shader = g_shaders.getShader(name); }

// Every direction returns to offset 0, 0 and to the side over the wearer, in both tables.
void Paperdoll::reset()
{
    m_onlyAddon = false;
    m_canDrawOnUI = true;
    m_addons = 0;
    m_sizeFactor = 1.0f;
    m_dirControl.fill(DirControl{});
    m_mountDirControl.fill(DirControl{});
}

PaperdollPtr Paperdoll::clone() const
{
    auto copy = std::make_shared<Paperdoll>(*this);
    copy->fieldPresence() = fieldPresence();
    return copy;
}

int Paperdoll::getCurrentPhase(int64_t now) const
{
    const ThingType* type = m_thingType.get();
    if (!type)
        return 0;
    const float speed = m_speed / 100.0f;
    const int phases = type->getAnimationPhases();
    // Speed 0 and types without phases stand still: the animator and the cycle below divide by both.
    if (m_speed == 0 || phases <= 0)
        return 0;
    // A type's own animator wins; the idle one is asked for only when there is none and the type
    // is always animated.
    ThingTypeAnimator* animator = type->getAnimator();
    if (!animator && type->isAnimateAlways())
        animator = type->getIdleAnimator();
    if (animator)
        return animator->getPhaseAt(m_animationTimer, speed, now);
    if (type->getCategory() == ThingCategoryCreature && type->isAnimateAlways()) {
        // Time per phase: 4 phases at speed 1 get 250 ms each, so now = 1600 gives 600 within the
        // cycle and phase 2. The minimum of 1 keeps the division below from dividing by zero when
        // many phases at high speed round to 0.
        const int64_t ticks = std::max<int64_t>(1, std::llround(kCreatureCycleMillis / (speed * static_cast<float>(phases))));
        return static_cast<int>((now % (phases * ticks)) / ticks);
    }
    return 0;
}

void Paperdoll::drawLight(const Point& dest, bool mounted, LightView* lightView)
{
    const std::shared_ptr<ThingType> type = m_thingType;
    if (!type || !lightView || (mounted && !m_showOnMount))
        return;
    worlddrawing::drawThingType(*type, dest, 0, m_direction, 0, 0, 0, false, lightView);
}

// Each call draws one side only and returns when the current direction's entry is on the other, so
// showing the doll in whichever place it is set to takes a call with onTop false and one with
// true.
void Paperdoll::draw(const Point& dest, int animationPhase, bool mounted, bool onTop, bool drawThings,
                     const Color& color, LightView* lightView)
{
    // A local reference: a script that drops the type while this draw runs must not free it under us.
    const std::shared_ptr<ThingType> type = m_thingType;
    if (!type || (mounted && !m_showOnMount))
        return;
    const DirControl& control = getDirControl(m_direction, mounted);
    if (control.onTop != onTop)
        return;
    DrawPool* pool = g_drawPool.getCurrentPool();
    if (pool && g_drawPool.getCurrentType() == DrawPoolType::FOREGROUND && !m_canDrawOnUI)
        return;
    // The light-only pass comes before the null-pool test, so it also runs when there is no
    // current pool.
    if (!drawThings) {
        worlddrawing::drawThingType(*type, dest, 0, m_direction, 0, 0, 0, false, lightView);
        return;
    }
    if (!pool)
        return;

    // The static initialiser installs the resolver once, on the first draw that gets this far and
    // before any mask is drawn.
    static const bool resolverInstalled = [] {
        DrawPool::setOutfitColorResolver(&getOutfitColor);
        return true;
    }();
    (void)resolverInstalled;

    // Shader and opacity hold for every sprite and mask of this paper doll, not for one draw: the
    // base row, each addon row and their masks all show them.
    const PoolStateGuard guard(*pool);
    const float scale = guard.scale();
    if (m_shader)
        g_drawPool.setShaderProgram(m_shader);
    // At 100 percent or more the pool's opacity is left as it is.
    if (m_opacity < kVisibleOpacity)
        pool->getCurrentState().opacity = m_opacity / 100.0f;

    // Offsets are subtracted, so positive ones move the doll left and up: x = 5 at scale 1.5 turns
    // dest.x 100 into 93. The scale is the one the pool had on entry, read before m_sizeFactor
    // replaces it below.
    const Point point(dest.x - static_cast<int>(control.x * scale), dest.y - static_cast<int>(control.y * scale));
    const int phase = animationPhase != 0 ? animationPhase : getCurrentPhase(g_clock.millis());
    const int zPattern = (m_useMountPattern && mounted) ? 1 : 0;
    pool->setScaleFactor(m_sizeFactor);

    // Must stay in the order of MaskPart, whose values index it.
    const uint8_t indices[] = {m_head, m_body, m_legs, m_feet};
    const bool masks = type->getLayers() > 1;
    for (int row = 0; row < type->getNumPatternY(); ++row) {
        // With m_onlyAddon set, row 0 is skipped and the light passed with it is not drawn here
        // either.
        if (row == 0 ? m_onlyAddon : !isAddonRowDrawn(row))
            continue;
        // Row 0 is the base sprite: drawn once, with the light, in the mounted pattern when asked.
        type->draw(point, 0, m_direction, row, zPattern, phase, color, true, row == 0 ? lightView : nullptr);
        if (!masks)
            continue;
        DrawPool::PoolState& state = pool->getCurrentState();
        const bool previousMode = state.outfitColor;
        // In this mode the masks pass a bare colour index in place of a colour, for the resolver
        // to turn into the real one.
        state.outfitColor = true;
        for (const Mask& mask : kMasks) {
            const uint8_t index = indices[static_cast<int>(mask.part)];
            type->draw(point, mask.layer, m_direction, row, zPattern, phase, Color(static_cast<uint32_t>(index)), true, nullptr);
        }
        // Back to the earlier mode before the next addon row, whose base sprite is drawn with the
        // caller's plain colour.
        pool->getCurrentState().outfitColor = previousMode;
    }
}
