// The shared operations of world objects.
#include "client/world/thing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>

#include "client/client.h"
#include "client/things/thingtype.h"
#include "client/world/container.h"
#include "client/world/map.h"
#include "core/clock.h"
#include "core/logger.h"
#include "graphics/paintershaderprogram.h"
#include "graphics/shadermanager.h"

namespace {

// Answers questions about a world object from its ThingType and manages the object's own position,
// shader, colours and scale. The type getters ask getThingType on each call and fall back to a
// neutral value such as 0, false or an empty object when there is none, so callers need no check
// of their own. The setters store plain state; pulsing and getScaleFactor derive the current value
// from the clock when asked, so no timer has to update the object.
constexpr int64_t kPulsePeriod = 1000;
// Just under one step of an 8-bit alpha, as 1/255 is about 0.0039.
constexpr float kMinVisibleAlpha = 0.003f;
// This limit and the next are the largest values the uint16_t casts in setScaleFactor can hold;
// 65535 percent is a factor of 655.35.
constexpr int kMaxScalePercent = 0xFFFF;
constexpr int kMaxScaleDuration = 0xFFFF;

// Stacking classes of the tile.
enum StackPriority : int
{
    GroundPriority = 0,
    GroundBorderPriority = 1,
    OnBottomPriority = 2,
    OnTopPriority = 3,
    CreaturePriority = 4,
    CommonPriority = 5,
};

} // namespace

Thing::Thing() : m_scaleStart(g_clock.millis()) {}

// onPositionChange runs only for a real change and after m_position is updated, so the handler
// already sees the new position in the object and gets the old one as an argument.
void Thing::setPosition(const Position& position)
{
    if (m_position == position)
        return;
    const Position oldPosition = m_position;
    m_position = position;
    onPositionChange(position, oldPosition);
}

Point Thing::getDisplacement() const
{
    const ThingType* type = getThingType();
    return type ? type->getDisplacement() : Point(0, 0);
}

int Thing::getDisplacementX() const
{
    const ThingType* type = getThingType();
    return type ? type->getDisplacementX() : 0;
}

int Thing::getDisplacementY() const
{
    const ThingType* type = getThingType();
    return type ? type->getDisplacementY() : 0;
}

int Thing::getExactSize(int layer, int xPattern, int yPattern, int zPattern, int phase)
{
    ThingType* type = getThingType();
    return type ? type->getExactSize(layer, xPattern, yPattern, zPattern, phase) : 0;
}

Light Thing::getLight() const
{
    const ThingType* type = getThingType();
    return type ? type->getLight() : Light{0, 0};
}

bool Thing::hasLight() const
{
    const ThingType* type = getThingType();
    return type && type->hasLight();
}

bool Thing::isContainer() const
{
    const ThingType* type = getThingType();
    return type && type->isContainer();
}

// An object in a container has kNotOnMapX as x, and y holds the container id with kContainerBit
// set: kContainerBit | 3 gives 3. Without that bit, or on the map, the result is -1.
int Thing::getParentContainerId() const
{
    if (m_position.x == kNotOnMapX && (m_position.y & kContainerBit))
        return m_position.y & ~kContainerBit;
    return -1;
}

std::shared_ptr<Tile> Thing::getTile() const
{
    return g_map.getTile(m_position);
}

// The sign test comes first so that the -1 of an object outside containers is never looked up;
// without a game the result is null as well.
std::shared_ptr<Container> Thing::getParentContainer() const
{
    const int id = getParentContainerId();
    const GameService* game = g_client.getGame();
    return id >= 0 && game ? game->findContainer(id) : nullptr;
}

// For an item off the map the position's z serves as its place. Elsewhere m_stackPos is used, and
// a negative one is logged and returned as -1, which callers must not use as an index.
int Thing::getStackPos() const
{
    if (m_position.x == kNotOnMapX && isItem())
        return m_position.z;
    if (m_stackPos >= 0)
        return m_stackPos;
    g_logger.traceError("got a thing with invalid stackpos");
    return -1;
}

// The order of the tests decides. Splashes come first because up to kLastSplashOnGroundVersion
// they rank as ground whatever their other flags say; with no game the version is 0, so that rule
// applies then too.
int Thing::getStackPriority() const
{
    const ThingType* type = getThingType();
    const GameService* game = g_client.getGame();
    const uint16_t version = game ? game->getClientVersion() : 0;
    if (type && version <= kLastSplashOnGroundVersion && type->isSplash())
        return GroundPriority;
    if (isGround())
        return GroundPriority;
    if (isGroundBorder())
        return GroundBorderPriority;
    if (isOnBottom())
        return OnBottomPriority;
    if (isOnTop())
        return OnTopPriority;
    return isCreature() ? CreaturePriority : CommonPriority;
}

// The id is reset first, so an empty or unknown name leaves the object without a shader instead of
// keeping the previous one. Only the id is stored, so the shader must be known before this call.
void Thing::setShader(const std::string& name)
{
    m_shaderId = 0;
    if (name.empty())
        return;
    if (const PainterShaderProgramPtr program = g_shaders.getShader(name))
        m_shaderId = program->getId();
}

// Text that Color rejects by throwing becomes white, the value pulsing returns unchanged, so a bad
// colour name results in no pulse.
Color Thing::parseColor(const std::string& text)
{
    try {
        return Color(text);
    } catch (const std::exception&) {
        return Color::white;
    }
}

void Thing::setMarked(const std::string& color)
{
    const Color parsed = parseColor(color);
    if (parsed.rgba() != m_markedColor.rgba())
        m_markedColor = parsed;
}

void Thing::setHighlight(const std::string& color) { setHighlightColor(parseColor(color)); }

void Thing::setHighlightColor(const Color& color)
{
    if (color.rgba() != m_highlightColor.rgba())
        m_highlightColor = color;
}

// Replaces the alpha with a triangle wave of one second: 0.6 at t = 0, 0.1 at t = 500, then back
// up towards 0.6. White is exempt and keeps its alpha.
Color Thing::pulsing(const Color& stored)
{
    if (stored.rgba() == Color::white.rgba())
        return Color::white;
    // The remainder of a negative number is negative in C++, so a clock value of -300 is brought
    // to 700.
    int64_t t = g_clock.millis() % kPulsePeriod;
    if (t < 0)
        t += kPulsePeriod;
    Color color = stored;
    color.setAlphaF(static_cast<float>(std::abs(500 - t)) * 0.001f + 0.1f);
    return color;
}

// Restarts the growth on each call, even with the same scale. A NaN scale keeps the stored
// percentage but still replaces the duration and the start time.
void Thing::setScaleFactor(float scale, int duration)
{
    if (!std::isnan(scale)) {
        const float percent = scale * 100.0f;
        // Clamped before the cast, because converting an out-of-range float to uint16_t is
        // undefined. A scale of 1.5 is stored as 150; zero and below become 0.
        m_scalePercent = !(percent > 0.0f) ? 0
                         : percent >= static_cast<float>(kMaxScalePercent) ? kMaxScalePercent
                                                                            : static_cast<uint16_t>(percent);
    }
    m_scaleDuration = static_cast<uint16_t>(std::clamp(duration, 0, kMaxScaleDuration));
    m_scaleStart = g_clock.millis();
}

float Thing::getScaleFactor() const
{
    // Normal size skips the growth, so a duration has no effect at 100 percent.
    if (m_scalePercent == 100)
        return 1.0f;
    float progress = 1.0f;
    if (m_scaleDuration > 0)
        progress = static_cast<float>(g_clock.millis() - m_scaleStart) / static_cast<float>(m_scaleDuration);
    const float percent = m_scalePercent;
    return std::min(percent * progress, percent) * 0.01f;
}

// Both the given colour and the type's own opacity must be visible; a client id of 0 is not drawn
// even if a type is found.
bool Thing::canDraw(const Color& color) const
{
    const ThingType* type = getThingType();
    return type && m_drawable && m_clientId != 0 && color.aF() > kMinVisibleAlpha && type->getOpacity() > kMinVisibleAlpha;
}

// An animator's phase count takes precedence over the type's own number of phases.
int Thing::getAnimationPhases() const
{
    const ThingType* type = getThingType();
    if (!type)
        return 0;
    if (const ThingTypeAnimator* animator = type->getAnimator())
        return animator->getPhaseCount();
    return type->getPhases();
}

#define VESKAR_THING_FLAG(name, predicate)      \
    bool Thing::name() const                    \
    {                                           \
        const ThingType* type = getThingType(); \
        return type && type->predicate();       \
    }
// Creatures answer false before their type is consulted, so a creature's type flags cannot place
// it in a ground, border, bottom or top layer. getStackPriority depends on this to reach its
// creature case.
#define VESKAR_THING_FLAG_NO_CREATURE(name, predicate) \
    bool Thing::name() const                           \
    {                                                  \
        if (isCreature())                              \
            return false;                              \
        const ThingType* type = getThingType();        \
        return type && type->predicate();              \
    }

// These four layer tests use the creature-free form; the flags after them report what the type
// says for creatures too.
VESKAR_THING_FLAG_NO_CREATURE(isGround, isGround)
VESKAR_THING_FLAG_NO_CREATURE(isGroundBorder, isGroundBorder)
VESKAR_THING_FLAG_NO_CREATURE(isOnBottom, isOnBottom)
VESKAR_THING_FLAG_NO_CREATURE(isOnTop, isOnTop)
VESKAR_THING_FLAG(isStackable, isStackable)
VESKAR_THING_FLAG(isForceUse, isForceUse)
VESKAR_THING_FLAG(isMultiUse, isMultiUse)
VESKAR_THING_FLAG(isFluidContainer, isFluidContainer)
VESKAR_THING_FLAG(isSplash, isSplash)
VESKAR_THING_FLAG(isNotMoveable, isNotMoveable)
VESKAR_THING_FLAG(isPickupable, isPickupable)
VESKAR_THING_FLAG(isHookSouth, isHookSouth)
VESKAR_THING_FLAG(isRotateable, isRotateable)
VESKAR_THING_FLAG(isTranslucent, isTranslucent)
VESKAR_THING_FLAG(isLyingCorpse, isLyingCorpse)
VESKAR_THING_FLAG(isFullGround, isFullGround)
VESKAR_THING_FLAG(isIgnoreLook, isIgnoreLook)
VESKAR_THING_FLAG(isMarketable, isMarketable)
VESKAR_THING_FLAG(isUsable, isUsable)
VESKAR_THING_FLAG(isWrapable, isWrapable)
VESKAR_THING_FLAG(isUnwrapable, isUnwrapable)
VESKAR_THING_FLAG(isTopEffect, isTopEffect)
VESKAR_THING_FLAG(isAmmo, isAmmo)
VESKAR_THING_FLAG(hasExpireStop, hasExpireStop)
VESKAR_THING_FLAG(hasWearout, hasWearOut)
VESKAR_THING_FLAG(isDualWield, isDualWield)

#undef VESKAR_THING_FLAG
#undef VESKAR_THING_FLAG_NO_CREATURE

bool Thing::isSingleGround() const
{
    // The width and height product of 1 limits this to ground that covers a single tile.
    const ThingType* type = getThingType();
    return !isCreature() && type && type->isGround() && type->getWidth() * type->getHeight() == 1;
}

bool Thing::isSingleGroundBorder() const
{
    const ThingType* type = getThingType();
    return !isCreature() && type && type->isGroundBorder() && type->getWidth() * type->getHeight() == 1;
}

// Matches CommonPriority except for old splashes: one without any layer flag is common here, while
// getStackPriority ranks it as ground.
bool Thing::isCommon() const
{
    return !isGround() && !isGroundBorder() && !isOnTop() && !isCreature() && !isOnBottom();
}

uint8_t Thing::getDefaultAction() const
{
    const ThingType* type = getThingType();
    return type ? type->getDefaultAction() : 0;
}

uint16_t Thing::getClassification() const
{
    const ThingType* type = getThingType();
    return type ? type->getClassification() : 0;
}

uint32_t Thing::getCyclopediaType() const
{
    const ThingType* type = getThingType();
    return type ? type->getCyclopediaType() : 0;
}

uint32_t Thing::getProficiencyId() const
{
    const ThingType* type = getThingType();
    return type ? type->getProficiencyId() : 0;
}

MarketData Thing::getMarketData() const
{
    const ThingType* type = getThingType();
    return type ? type->getMarketData() : MarketData{};
}

// Returned by value, so the caller may sort or trim the list without changing the type's.
std::vector<NPCData> Thing::getNpcSaleData() const
{
    const ThingType* type = getThingType();
    return type ? type->getNpcSaleData() : std::vector<NPCData>{};
}

// A result of 0 can also mean that there is no type, so it does not prove a price of zero.
int32_t Thing::getMeanPrice() const
{
    const ThingType* type = getThingType();
    return type ? type->getMeanPrice() : 0;
}
