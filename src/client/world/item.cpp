// Items: the pattern choice by count, hook, fluid or position, the shared animation phase, the
// duration clock and the normal and mark draw passes.
#include "client/world/item.h"

#include <algorithm>
#include <array>

#include "app/gameconfig.h"
#include "client/client.h"
#include "client/things/thingtype.h"
#include "client/things/thingtypeanimator.h"
#include "client/things/thingtypemanager.h"
#include "client/world/map.h"
#include "client/world/tile.h"
#include "client/world/tileflags.h"
#include "core/clock.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/painter.h"
#include "graphics/shadermanager.h"

namespace {

// An item stores its id, its count and three pattern indices, and asks the shared type entry
// behind the id for the rest, looking it up anew on each call. updatePatterns fills the indices
// and the draw methods read them as they stand, so a change of count or position has to refresh
// them first. setCount and onPositionChange do that themselves, while setId leaves the indices
// alone. The duration has two forms, stored seconds or an end time on the clock, and
// m_clockRunning tells which one counts.
constexpr uint16_t kFluidPatternFeature = 47;
constexpr uint16_t kSubTypeVersion = 863;
// Below this alpha (of the colour or the type) nothing shows: Thing::canDraw's rule.
constexpr float kMinVisibleAlpha = 0.003f;

// The fluid kinds 0..20 in the order of the fluid patterns; anything above 20 is empty (0).
constexpr std::array<uint8_t, 21> kFluidPatterns{0, 1, 7, 3, 3, 2, 4, 3, 5, 6, 7, 2, 5, 3, 5, 6, 3, 3, 8, 10, 9};

// The remainder in 0..n-1 (x = -1 gives n - 1), with a count of 0 taken as 1.
uint8_t wrapPattern(int64_t value, int count)
{
    // C++ gives a remainder the sign of the dividend, so one % is not enough: for -5 and 4 it
    // gives -1, adding 4 makes 3, and the second % keeps 3 while bringing positive values back
    // below n.
    const int64_t n = std::max(count, 1);
    return static_cast<uint8_t>(((value % n) + n) % n);
}

bool feature(uint16_t number)
{
    const GameService* game = g_client.getGame();
    return game && game->getFeature(number);
}

} // namespace

uint8_t Item::translateFluid(uint16_t fluid)
{
    return fluid < kFluidPatterns.size() ? kFluidPatterns[fluid] : 0;
}

ItemPtr Item::create(uint16_t id)
{
    auto item = std::make_shared<Item>();
    // An id outside the list becomes 0 here, so the caller gets an item and not null even for an
    // unknown id.
    item->setId(id);
    return item;
}

ItemPtr Item::clone() const
{
    // Members are copied one by one: a member added to the class keeps its default in clones until
    // it gets a line here.
    auto copy = std::make_shared<Item>();
    copy->m_markedColor = m_markedColor;
    copy->m_highlightColor = m_highlightColor;
    copy->m_scaleStart = m_scaleStart;
    copy->m_scaleDuration = m_scaleDuration;
    copy->m_scalePercent = m_scalePercent;
    copy->m_position = m_position;
    copy->m_clientId = m_clientId;
    copy->m_stackPos = m_stackPos;
    copy->m_numPatternX = m_numPatternX;
    copy->m_numPatternY = m_numPatternY;
    copy->m_numPatternZ = m_numPatternZ;
    copy->m_shaderId = m_shaderId;
    copy->m_drawable = m_drawable;
    copy->m_canAnimate = m_canAnimate;
    copy->m_tooltip = m_tooltip;
    // The end time and the running flag belong together: the clone of a running item counts down
    // to the same moment as the original.
    copy->m_durationEnd = m_durationEnd;
    copy->m_duration = m_duration;
    copy->m_charges = m_charges;
    copy->m_color = m_color;
    copy->m_countOrSubType = m_countOrSubType;
    copy->m_tier = m_tier;
    copy->m_clockRunning = m_clockRunning;
    // The handler cache, not the script fields table: each object releases its own table.
    copy->fieldPresence() = fieldPresence();
    copy->copyAttachmentsFrom(*this);
    return copy;
}

ThingType* Item::getThingType() const
{
    const auto& list = g_things.getThingTypes(ThingCategoryItem);
    // The bound is tested here as well as in setId, so an id kept from a longer list gives null
    // instead of a read past the end.
    return m_clientId < list.size() ? list[m_clientId].get() : nullptr;
}

void Item::setId(uint16_t id)
{
    const auto& list = g_things.getThingTypes(ThingCategoryItem);
    m_clientId = id >= 1 && id < list.size() ? id : 0;
    // The tile it lies on now answers walk questions by another type.
    Tile::noteChange();
}

void Item::onPositionChange(const Position& /*newPos*/, const Position& /*oldPos*/)
{
    // Plain items choose their pattern by map coordinates and hangable ones by the tile they are
    // on, so a move can change the picture.
    updatePatterns();
}

void Item::setCount(int count)
{
    // The cast keeps the low 16 bits, so 65537 is stored as 1. For splashes and fluid containers
    // the same field holds the fluid kind.
    m_countOrSubType = static_cast<uint16_t>(count);
    updatePatterns();
}

int Item::getCount() const
{
    const ThingType* type = getThingType();
    // The stored number is a count for stackable types alone; in another type it may be a fluid
    // kind, so such an item counts as one.
    return type && type->hasBit(ThingBitStackable) ? m_countOrSubType : 1;
}

int Item::getSubType() const
{
    const ThingType* type = getThingType();
    if (type && (type->hasBit(ThingBitSplash) || type->hasBit(ThingBitFluidContainer)))
        return m_countOrSubType;
    // Other types have no sub type to report: the answer is 0 from version 863 on, and 1 below it
    // or without a game.
    const GameService* game = g_client.getGame();
    return game && game->getClientVersion() >= kSubTypeVersion ? 0 : 1;
}

void Item::setColor(const Color& color)
{
    if (color.rgba() != m_color.rgba())
        m_color = color;
}

uint32_t Item::getDurationTime() const
{
    if (!m_clockRunning)
        return m_duration;
    const int64_t left = m_durationEnd - g_clock.millis();
    // Rounded down: 1500 ms left reads as 1 second and 999 ms as 0. stopClock rounds up instead.
    return left > 0 ? static_cast<uint32_t>(std::min<int64_t>(left / 1000, UINT32_MAX)) : 0;
}

// Counts from the stored seconds, which stay unchanged while the clock runs. A second call
// therefore starts the full duration again, and setDurationTime on a running item shows only after
// the next start.
void Item::startClock()
{
    // In 64 bits: a 32-bit duration in seconds times 1000 does not fit 32.
    m_durationEnd = g_clock.millis() + static_cast<int64_t>(m_duration) * 1000;
    m_clockRunning = true;
}

void Item::stopClock()
{
    // Needs a running clock. On a stopped one m_durationEnd is 0, nothing would be left, and the
    // stored seconds would be lost.
    const int64_t left = m_durationEnd - g_clock.millis();
    // Rounded up, so a started second is kept: 1500 ms left is stored as (1500 + 999) / 1000 = 2,
    // and 1 ms as 1.
    m_duration = left > 0 ? static_cast<uint32_t>(std::min<int64_t>((left + 999) / 1000, UINT32_MAX)) : 0;
    m_durationEnd = 0;
    m_clockRunning = false;
}

int Item::getClothSlot() const
{
    const ThingType* type = getThingType();
    return type ? type->getClothSlot() : 0;
}

// Each use defines one getter that forwards to the type's method of the same name, so the names in
// both classes must match. NONE is the answer when there is no type.
#define VESKAR_ITEM_TYPE_QUESTION(TYPE, NAME, NONE)                                                          \
    TYPE Item::NAME() const                                                                                 \
    {                                                                                                       \
        const ThingType* type = getThingType();                                                             \
        return type ? type->NAME() : NONE;                                                                  \
    }
VESKAR_ITEM_TYPE_QUESTION(bool, hasWearOut, false)
VESKAR_ITEM_TYPE_QUESTION(bool, hasClockExpire, false)
VESKAR_ITEM_TYPE_QUESTION(bool, hasExpire, false)
VESKAR_ITEM_TYPE_QUESTION(bool, hasExpireStop, false)
VESKAR_ITEM_TYPE_QUESTION(uint32_t, getCyclopediaType, 0)
VESKAR_ITEM_TYPE_QUESTION(uint32_t, getProficiencyId, 0)
VESKAR_ITEM_TYPE_QUESTION(uint32_t, getWeaponType, 0)
VESKAR_ITEM_TYPE_QUESTION(uint32_t, getMinimumLevel, 0)
VESKAR_ITEM_TYPE_QUESTION(uint32_t, getImbueSlots, 0)
VESKAR_ITEM_TYPE_QUESTION(std::vector<uint32_t>, getRestrictVocation, std::vector<uint32_t>())
#undef VESKAR_ITEM_TYPE_QUESTION

void Item::updatePatterns()
{
    // Zeroed first because the early returns below (no type, count 0, no tile) rely on pattern 0
    // being in place.
    m_numPatternX = m_numPatternY = m_numPatternZ = 0;
    const ThingType* type = g_things.getThingTypeChecked(m_clientId, ThingCategoryItem);
    if (!type)
        return;
    const int nx = type->getNumPatternX();
    const int ny = type->getNumPatternY();

    // Just the 4 by 2 layout shows the count; a stackable type with another layout goes on to the
    // rules below.
    if (type->hasBit(ThingBitStackable) && nx == 4 && ny == 2) {
        const int c = m_countOrSubType;
        if (c == 0)
            return;
        if (c <= 4)
            m_numPatternX = static_cast<uint8_t>(c - 1);
        else {
            m_numPatternY = 1;
            // The second row starts at 5, 10, 25 and 50: a count of 30 gives x 2 and y 1, while a
            // count of 3 took x 2 in the first row.
            m_numPatternX = c < 10 ? 0 : (c < 25 ? 1 : (c < 50 ? 2 : 3));
        }
        return;
    }
    if (type->hasBit(ThingBitHangable)) {
        const TilePtr& tile = g_map.getTile(m_position);
        if (!tile)
            return;
        // South is asked first and wins on a tile with both hooks. A type with too few patterns
        // for its hook stays at 0.
        if (tile->hasFlag(HOOK_SOUTH))
            m_numPatternX = nx > 1 ? 1 : 0;
        else if (tile->hasFlag(HOOK_EAST))
            m_numPatternX = nx >= 3 ? 2 : 0;
        return;
    }
    if (!type->hasBit(ThingBitSplash) && !type->hasBit(ThingBitFluidContainer)) {
        // Neighbouring tiles take neighbouring patterns, so a larger picture repeats over the map:
        // with 4 patterns, x = 101 gives 1 and x = 102 gives 2.
        m_numPatternX = wrapPattern(m_position.x, nx);
        m_numPatternY = wrapPattern(m_position.y, ny);
        m_numPatternZ = wrapPattern(m_position.z, type->getNumPatternZ());
        return;
    }
    int fluid = m_countOrSubType;
    if (feature(kFluidPatternFeature))
        fluid = translateFluid(m_countOrSubType);
    // Fluid patterns lie four to a row: 10 gives x 2 and y 2, and a type with two rows wraps that
    // y to 0.
    m_numPatternX = wrapPattern(fluid % 4, nx);
    m_numPatternY = wrapPattern(fluid / 4, ny);
}

int Item::getAnimationPhase() const
{
    return phaseOf(getThingType());
}

int Item::phaseOf(ThingType* type) const
{
    if (!type || !canAnimate())
        return 0;
    ThingTypeAnimator* animator = type->getAnimator();
    const int phases = animator ? animator->getPhaseCount() : type->getPhases();
    if (phases <= 1)
        return 0;
    if (animator)
        return animator->getPhase();
    // At least 1, since the phase is found by dividing by it.
    const int64_t ticks = std::max<int>(1, g_gameConfig.getItemTicksPerFrame());
    // The clock is the sole input, which keeps items of one type in step. With 4 phases of 100
    // ticks at 1350, 1350 % 400 = 150 and 150 / 100 = phase 1.
    return static_cast<int>((g_clock.millis() % (phases * ticks)) / ticks);
}

int Item::getExactSize(int layer, int /*xPattern*/, int /*yPattern*/, int /*zPattern*/, int /*phase*/)
{
    ThingType* type = getThingType();
    // The pattern and phase arguments are ignored; the size is that of the picture the item shows
    // now.
    return type ? type->getExactSize(layer, m_numPatternX, m_numPatternY, m_numPatternZ, getAnimationPhase()) : 0;
}

void Item::draw(const Point& dest, bool drawThings, LightView* lightView)
{
    drawTinted(dest, m_color, drawThings, lightView);
}

void Item::drawTinted(const Point& dest, const Color& color, bool drawThings, LightView* lightView)
{
    // One type lookup for the whole draw: this runs for every item on every visible tile.
    ThingType* type = getThingType();
    // This return comes before the attached effects, so a hidden item shows none of them either.
    if (!type || !m_drawable || m_clientId == 0 || color.aF() <= kMinVisibleAlpha ||
        type->getOpacity() <= kMinVisibleAlpha || isOwnerHidden())
        return;
    const int phase = phaseOf(type);
    const bool attached = hasAttachedEffects();

    if (attached)
        drawAttachedEffect(dest, dest, lightView, false);
    const bool shaded = m_shaderId != 0;
    if (shaded)
        g_drawPool.setShaderProgram(g_shaders.getShaderById(m_shaderId));
    type->draw(dest, 0, m_numPatternX, m_numPatternY, m_numPatternZ, phase, color, drawThings, lightView);
    // Reset before the attached effects and the mark, which would otherwise be drawn with the
    // item's shader.
    if (shaded)
        g_drawPool.resetShaderProgram();
    if (attached)
        drawAttachedEffect(dest, dest, lightView, true);
    drawAttachedParticlesEffect(dest);

    Color mark;
    // A mark wins over a highlight, and an item with neither is finished here.
    if (isMarked())
        mark = getMarkedColor();
    else if (isHighlighted())
        mark = getHighlightColor();
    else
        return;
    if (g_painter)
        g_drawPool.setShaderProgram(g_painter->getReplaceColorShader(), true);
    // The patterns and phase of the first draw are reused so that the mark fits the picture
    // exactly. No light view is passed, or the item's light would be added twice.
    type->draw(dest, 0, m_numPatternX, m_numPatternY, m_numPatternZ, phase, mark, drawThings, nullptr);
}

void Item::drawLight(const Point& dest, LightView* lightView)
{
    if (!lightView)
        return;
    // With drawThings false this asks the type for its light alone. The lights of attached effects
    // follow even when the id names no type.
    if (ThingType* type = getThingType())
        type->draw(dest, 0, m_numPatternX, m_numPatternY, m_numPatternZ, 0, Color::white, false, lightView);
    drawAttachedLightEffect(dest, lightView);
}
