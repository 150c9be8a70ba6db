// Drawing a creature: its squares and outfit with mount, colour masks, paper dolls and attached
// effects into the map pool; its name, bars and icons into the creature-information pool; its light.
#include <algorithm>
#include <cmath>

#include "app/gameconfig.h"
#include "app/graphicalapplication.h"
#include "client/client.h"
#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/world/creature.h"
#include "client/world/creaturedrawgeometry.h"
#include "client/world/creatureinformation.h"
#include "client/world/map.h"
#include "client/world/maptexts.h"
#include "client/world/worlddrawing.h"
#include "core/clock.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/graphics.h"
#include "graphics/painter.h"
#include "graphics/shadermanager.h"

namespace {

// Draws one creature in separate passes that share its walk offset, outfit and paper dolls. draw()
// puts squares and look into the pool that is current, drawLight() feeds the light view it is
// handed, and drawInformation() selects its own pool and puts the previous one back. draw() sets
// the pool's scale first because drawOutfit() reads it from there, then runs drawOutfit() again in
// a tint colour when the creature is marked or highlighted. Pool scale, composition mode, shader
// and transform are pool state, so whichever method changes one restores or resets it before
// returning.
constexpr uint8_t kNpcCreatureType = 5;
constexpr uint16_t kFirstVersionWithoutDeadDraw = 1273;
constexpr uint16_t kFirstVersionWithoutNpcBar = 1100;
constexpr uint16_t kFirstVersionWithIconList = 1281;
// The icon column starts where the skull is drawn and gives each image a row of its own.
constexpr float kIconListLeft = 27.5f;
constexpr int kIconListTop = 5;
constexpr int kIconListRow = 14;
constexpr uint16_t kFeatureNpcNameColor = 33;
constexpr uint16_t kFeatureNoInformationDisplacement = 116;
// Row 1 tests bit 0 and row 8 tests bit 7.
constexpr int kAddonBits = 8;
constexpr uint32_t kMultiply = 1;
// Covers bits 0x04 to 0x20. drawInformation() leaves early when none of them is set, so an
// information bit outside this mask draws nothing on its own.
constexpr int kInfoFlags = 0x3C;
constexpr int kFlagHealthBar = 0x04;
constexpr int kFlagNames = 0x08;
constexpr uint8_t kDarkMapLight = 64;

const Color kNpcNameColor(102, 204, 255);

// The colour masks of a multi-layer look: mask layer and the outfit colour it is drawn in.
struct OutfitMask
{
    int layer;
    // A getter rather than a colour, so the table stays constant and the colour is read from the
    // outfit at each draw.
    const Color& (Outfit::*color)() const;
};
constexpr OutfitMask kOutfitMasks[] = {
    {4, &Outfit::getHeadColor}, {1, &Outfit::getBodyColor}, {2, &Outfit::getLegsColor}, {3, &Outfit::getFeetColor}};

const GameService* game() { return g_client.getGame(); }
// Without a game the version is 0, so every "from version" test in these methods fails.
uint16_t clientVersion() { return game() ? game()->getClientVersion() : 0; }
bool feature(uint16_t f) { return game() && game()->getFeature(f); }

} // namespace

void Creature::draw(const Point& dest, bool drawThings, LightView* lightView)
{
    // An invisible player is still drawn; any other invisible creature is not.
    if (!drawThings || (isInvisible() && !isPlayer()) || !canDraw())
        return;
    // From version 1273 a creature at 0 % health vanishes at once, except one of the NPC type,
    // whose health does not count here.
    if (m_healthPercent == 0 && m_type != kNpcCreatureType && clientVersion() >= kFirstVersionWithoutDeadDraw)
        return;
    DrawPool* pool = g_drawPool.getCurrentPool();
    if (!pool)
        return;
    // Kept for the squares and for restoring the pool at the end.
    const float s = pool->getScaleFactor();
    const Point displacement = getDisplacement();
    if (m_showTimedSquare) {
        const auto square = creaturedraw::timedSquare(dest, m_walkOffset, displacement, s);
        g_drawPool.addBoundingRect(square.rect, m_timedSquareColor, static_cast<uint16_t>(square.thickness));
    }
    if (m_showStaticSquare) {
        const auto square = creaturedraw::staticSquare(dest, m_walkOffset, displacement, s, g_gameConfig.getSpriteSize());
        g_drawPool.addBoundingRect(square.rect, m_staticSquareColor, static_cast<uint16_t>(square.thickness));
    }

    Point q(static_cast<int>(m_walkOffset.x * s) + dest.x, static_cast<int>(m_walkOffset.y * s) + dest.y);
    // The creature's own enlargement is added to the pool's scale, not multiplied: a creature at
    // 1.5 in a pool at 2.0 is drawn at 2.5. A creature at 1.0 keeps the pool's scale and skips the
    // shift below.
    const float scale = getScaleFactor() + (s - 1.0f);
    if (scale != s) {
        // The look grows around its centre.
        const int spriteSize = g_gameConfig.getSpriteSize();
        // With displacement 8, sprite size 32 and a scale 0.5 above the pool's, half of 40 is 20
        // and the look moves 10 pixels left.
        q.x -= static_cast<int>(static_cast<int>((displacement.x + spriteSize) * 0.5) * (scale - s));
        q.y -= static_cast<int>(static_cast<int>((displacement.y + spriteSize) * 0.5) * (scale - s));
    }
    pool->setScaleFactor(scale);
    // Only this first pass gets the light view, so the tinted pass over it cannot add the same
    // light twice. A mark wins over a highlight; the two are not drawn together.
    drawOutfit(q, Color::white, lightView);
    if (isMarked())
        drawOutfit(q, getMarkedColor(), nullptr);
    else if (isHighlighted())
        drawOutfit(q, getHighlightColor(), nullptr);
    // Whatever is drawn into this pool next must not inherit the creature's scale.
    pool->setScaleFactor(s);
}

// Draws the look row by row: row 0 is the body, each later row one addon. The caller must have
// checked that a current pool exists, since the mask step uses it without asking.
void Creature::drawLayers(ThingType& type, const Point& at, int phase, const Color& color, bool tinted)
{
    const int xPattern = m_numPatternX;
    const int zPattern = m_numPatternZ;
    // Looked up once and set again for each row. An unknown id gives null, and the rows are then
    // drawn without a shader.
    const PainterShaderProgramPtr shader = (!tinted && m_shaderId != 0) ? g_shaders.getShaderById(m_shaderId) : nullptr;
    // A tinted pass skips the masks, as the outfit colours would spoil its single colour.
    const bool masks = m_drawOutfitColor && !tinted && type.getLayers() > 1;
    for (int row = 0; row < type.getNumPatternY(); ++row) {
        // Addon rows past the outfit's 8 addon bits have no bit: absent, and no shift past the width.
        if (row > 0 && (row > kAddonBits || !(m_outfit.getAddons() & (1u << (row - 1)))))
            continue;
        if (shader)
            g_drawPool.setShaderProgram(shader, true);
        // Layer 0 goes first because the masks multiply onto it.
        type.draw(at, 0, xPattern, row, zPattern, phase, color);
        if (!masks)
            continue;
        DrawPool* pool = g_drawPool.getCurrentPool();
        // Put back after the masks, or layer 0 of the next addon row would be multiplied as well.
        const uint32_t previous = pool->getCurrentState().compositionMode;
        pool->getCurrentState().compositionMode = kMultiply;
        for (const OutfitMask& mask : kOutfitMasks)
            type.draw(at, mask.layer, xPattern, row, zPattern, phase, (m_outfit.*mask.color)());
        pool->getCurrentState().compositionMode = previous;
    }
}

void Creature::drawOutfit(const Point& dest, const Color& color, LightView* lightView)
{
    DrawPool* pool = g_drawPool.getCurrentPool();
    if (!pool)
        return;
    // White stands for the normal pass; any other colour makes a flat silhouette without attached
    // effects, particles or the creature's own shaders.
    const bool tinted = color.rgba() != Color::white.rgba();
    const float s = pool->getScaleFactor();
    const int64_t now = g_clock.millis();
    Point q = dest;
    const PointF jump = getJumpOffset();
    // A jump takes precedence: the bounce is only looked at while the jump offset is zero on both
    // axes.
    if (jump.x != 0.0f || jump.y != 0.0f) {
        q.x -= static_cast<int>(std::lround(s * jump.x));
        q.y -= static_cast<int>(std::lround(s * jump.y));
    } else if (m_bounceHeight != 0 && m_bounceSpeed != 0) {
        const int lift = creaturedraw::bounceOffset(m_bounceMinHeight, m_bounceHeight, m_bounceSpeed,
                                                    now - m_bounceTimer.startTicks(), s);
        // The same lift comes off both axes, so the look moves up and to the left, as it does for
        // elevation in the information anchor.
        q.x -= lift;
        q.y -= lift;
    }

    if (tinted) {
        if (g_painter)
            g_drawPool.setShaderProgram(g_painter->getReplaceColorShader());
    } else {
        // Called with false before the look and with true after it, so effects can lie behind or
        // in front of the creature.
        drawAttachedEffect(q, q, lightView, false);
    }

    // Hiding the owner leaves out the look, mount and paper dolls only; attached effects and
    // particles are still drawn.
    if (!isOwnerHidden()) {
        const int phase = getAnimationPhase(false);
        const bool mounted = m_outfit.getMount() != 0;
        // A copy, so both loops run over the same paper dolls and keep them alive even if the
        // creature's list changes during drawing.
        const std::vector<PaperdollPtr> paperdolls = m_paperdolls;
        for (const PaperdollPtr& paperdoll : paperdolls)
            paperdoll->draw(q, phase, mounted, false, true, color, lightView);

        if (m_outfit.getCategory() == ThingCategoryCreature) {
            ThingType* mountType = mounted ? g_things.getThingTypeChecked(m_outfit.getMount(), ThingCategoryCreature) : nullptr;
            if (mountType) {
                // q is moved for the mount and then partly back for the rider. With a mount
                // displacement of 10, getDisplacement() at 8 and scale 1, the mount is drawn at q
                // - 10 and the rider at q - 2. The later paper dolls use the moved point too. If
                // the mount's type is not found, q stays put and the rider is drawn alone.
                q.x -= static_cast<int>(mountType->getDisplacementX() * s);
                q.y -= static_cast<int>(mountType->getDisplacementY() * s);
                if (!tinted && m_mountShaderId != 0)
                    if (const auto shader = g_shaders.getShaderById(m_mountShaderId))
                        g_drawPool.setShaderProgram(shader, true);
                // The mount has its own phase, since its type may have other animators than the
                // rider's.
                mountType->draw(q, 0, m_numPatternX, 0, 0, getAnimationPhase(true), color);
                const Point displacement = getDisplacement();
                q.x += static_cast<int>(displacement.x * s);
                q.y += static_cast<int>(displacement.y * s);
            }
            if (ThingType* type = getThingType())
                drawLayers(*type, q, phase, color, tinted);
            for (const PaperdollPtr& paperdoll : paperdolls)
                paperdoll->draw(q, phase, mounted, true, true, color, lightView);
        } else if (ThingType* type = getThingType()) {
            // Looks that are not creatures have no mount, addons or masks: one image with pattern
            // 0, animated by the item's idle animator or else by the clock.
            const bool invisibleLook = m_outfit.getCategory() == ThingCategoryEffect;
            int lookPhase = 0;
            if (type->getIdleAnimator() && m_outfit.getCategory() == ThingCategoryItem) {
                lookPhase = type->getIdleAnimator()->getPhase();
            } else {
                const int ticks = invisibleLook ? g_gameConfig.getInvisibleTicksPerFrame() : g_gameConfig.getItemTicksPerFrame();
                lookPhase = creaturedraw::otherLookPhase(invisibleLook, type->getAnimationPhases(), ticks, now);
            }
            if (!tinted && m_shaderId != 0)
                if (const auto shader = g_shaders.getShaderById(m_shaderId))
                    g_drawPool.setShaderProgram(shader, true);
            const Point displacement = getDisplacement();
            type->draw(Point(q.x - static_cast<int>(displacement.x * s), q.y - static_cast<int>(displacement.y * s)), 0, 0, 0, 0,
                       lookPhase, color);
        }
    }

    if (tinted) {
        // Ends the replace-colour shader set above, which would otherwise colour whatever is drawn
        // next.
        g_drawPool.resetShaderProgram();
    } else {
        drawAttachedEffect(q, q, lightView, true);
        drawAttachedParticlesEffect(q);
    }
}

// Picks the frame by precedence: idle animator, then always-animated type, then plain walk phase.
// Returns 0 when the creature cannot animate or the type is missing.
int Creature::getAnimationPhase(bool mount) const
{
    if (!canAnimate())
        return 0;
    ThingType* type = nullptr;
    if (mount)
        type = m_outfit.getMount() != 0 ? g_things.getThingTypeChecked(m_outfit.getMount(), ThingCategoryCreature) : nullptr;
    else
        type = getThingType();
    if (!type)
        return 0;
    if (ThingTypeAnimator* idle = type->getIdleAnimator()) {
        if (m_walkAnimationPhase == 0)
            return idle->getPhase();
        // Walk frames follow the idle ones: with 4 idle phases, walk phase 1 gives frame 4 and
        // walk phase 3 gives frame 6.
        return idle->getPhaseCount() + m_walkAnimationPhase - 1;
    }
    if (type->isAnimateAlways()) {
        // The animator's frames are the last ones of the type: with 10 phases and an animator of
        // 8, its phase 0 is frame 2.
        if (ThingTypeAnimator* animator = type->getAnimator())
            return animator->getPhase() + std::max(0, type->getAnimationPhases() - animator->getPhaseCount());
        const int n = type->getAnimationPhases();
        if (n <= 0)
            return 0;
        // One cycle lasts about a second. With 3 phases a frame takes 333 ms, so clock 700 gives
        // frame 2. The minimum of 1 prevents a division by zero for very large phase counts.
        const int64_t tick = std::max<int64_t>(1, std::lround(1000.0 / n));
        return static_cast<int>((g_clock.millis() % (n * tick)) / tick);
    }
    return isDisabledWalkAnimation() ? 0 : m_walkAnimationPhase;
}

// Ignores its arguments and measures the standing look once, as the largest of its layers. The
// result is reused for as long as the stored value is not 0.
int Creature::getExactSize(int /*layer*/, int /*xPattern*/, int /*yPattern*/, int /*zPattern*/, int /*phase*/)
{
    if (const uint8_t cached = m_exactSize.load(std::memory_order_relaxed); cached != 0)
        return cached;
    ThingType* type = getThingType();
    int size = 0;
    if (type) {
        if (m_outfit.getCategory() == ThingCategoryCreature) {
            const int zPattern = m_outfit.getMount() != 0 ? 1 : 0;
            for (int layer = 0; layer < type->getLayers(); ++layer)
                size = std::max(size, type->getExactSize(layer, 0, 0, zPattern, 0));
        } else {
            size = type->getExactSize();
        }
    }
    // At least one sprite: with sprite size 32, a look of 20 counts as 32. The upper limit of 255
    // keeps the result within the 8-bit cache.
    size = std::max(size, static_cast<int>(g_gameConfig.getSpriteSize()));
    // Two drawers measuring at once store the same value.
    const auto measured = static_cast<uint8_t>(std::min(size, 255));
    m_exactSize.store(measured, std::memory_order_relaxed);
    return measured;
}

void Creature::drawLight(const Point& dest, LightView* lightView)
{
    if (!lightView)
        return;
    DrawPool* pool = g_drawPool.getCurrentPool();
    // Light can be placed without a pool; the scale is then 1.
    const float s = pool ? pool->getScaleFactor() : 1.0f;
    Light light = getLight();
    if (isLocalPlayer()) {
        // Dark means a map light of 63 or less, or a floor below the sea floor whatever the map
        // light is.
        const bool dark = g_map.getLight().intensity < kDarkMapLight || m_position.z > g_gameConfig.getMapSeaFloor();
        light = creaturedraw::localPlayerLight(light, dark);
    }
    const int half = g_gameConfig.getSpriteSize() / 2;
    // The creature's own light sits at the centre of its sprite, half a sprite from the corner
    // that attached effects and paper dolls start from. Those are asked for their light even when
    // this one is 0.
    if (light.intensity > 0)
        worlddrawing::addLightSource(lightView,
                                     Point(static_cast<int>((m_walkOffset.x + half) * s) + dest.x,
                                           static_cast<int>((m_walkOffset.y + half) * s) + dest.y),
                                     light);
    const Point at(static_cast<int>(m_walkOffset.x * s) + dest.x, static_cast<int>(m_walkOffset.y * s) + dest.y);
    drawAttachedLightEffect(at, lightView);
    const bool mounted = m_outfit.getMount() != 0;
    for (const PaperdollPtr& paperdoll : m_paperdolls)
        paperdoll->drawLight(at, mounted, lightView);
}

void Creature::drawInformation(const MapPosInfo& info, const Point& dest, int flags)
{
    if (m_type == kNpcCreatureType || m_healthPercent == 0 || (isInvisible() && !isPlayer()) || !(flags & kInfoFlags))
        return;
    if (!isInAwareRange(info.camera, info.awareRange, getPosition()))
        return;
    // The information widget draws itself with the widget tree instead.
    if (g_gameConfig.isDrawingInformationByWidget())
        return;

    // Every way out after the select below must return to this pool, including the one without a
    // pool.
    const DrawPoolType previousPool = g_drawPool.getCurrentType();
    g_drawPool.select(DrawPoolType::CREATURE_INFORMATION);
    DrawPool* pool = g_drawPool.getCurrentPool();
    if (!pool) {
        g_drawPool.select(previousPool);
        return;
    }

    creatureinfo::AnchorInput anchorIn;
    anchorIn.walkOffset = m_walkOffset;
    anchorIn.elevation = getDrawElevation();
    if (!feature(kFeatureNoInformationDisplacement))
        anchorIn.displacement = getDisplacement();
    const PointF jump = getJumpOffset();
    anchorIn.jump = Point(static_cast<int>(std::lround(jump.x)), static_cast<int>(std::lround(jump.y)));
    anchorIn.dest = dest;
    // Sanitized before use because the anchor is divided by it and the transform multiplied by it.
    const float m = creatureinfo::sanitizeScale(g_app.getCreatureInformationScale());
    const Point at = creatureinfo::anchor(info, anchorIn, m);

    // One colour serves both the health fill and the name.
    Color fillColor = m_informationColor;
    if (feature(kFeatureNpcNameColor) && isNpc() && m_healthPercent == 100)
        fillColor = kNpcNameColor;

    creatureinfo::LayoutInput layoutIn;
    layoutIn.anchor = at;
    layoutIn.nameSize = m_nameText.getTextSize();
    // For a drawn size of 64 and a name 14 high, the name is lifted by 64 and the bar by 50, which
    // puts the bar right under the name.
    if (g_gameConfig.isAdjustCreatureInformationBasedCropSize()) {
        layoutIn.nameLift = getExactSize();
        layoutIn.barLift = layoutIn.nameLift - layoutIn.nameSize.height();
    }
    layoutIn.scaled = m != 1.0f;
    layoutIn.localPlayer = isLocalPlayer();

    pool->pushTransformMatrix();
    // The transform multiplies what the anchor divided: a view point of 300 at scale 2 becomes 150
    // in the layout and lands on 300 again.
    if (layoutIn.scaled)
        g_drawPool.scale(m);
    const creatureinfo::Layout layout = creatureinfo::layout(info, layoutIn);

    // The bar's rectangle is laid out even when the bar is not drawn, since the player bars and
    // icons are placed from it.
    if (flags & kFlagHealthBar && !(isNpc() && clientVersion() >= kFirstVersionWithoutNpcBar)) {
        // The black rectangle is the frame and the empty part at once; the fill leaves one pixel
        // of it around.
        g_drawPool.addFilledRect(layout.bar, Color::black);
        const Rect fill = creatureinfo::healthFill(layout.bar, m_healthPercent);
        if (fill.isValid())
            g_drawPool.addFilledRect(fill, fillColor);
    }
    drawPlayerBars(layout.bar, flags);

    // The name flag also governs the creature's own text and all icons.
    if (flags & kFlagNames) {
        const PainterShaderProgramPtr nameShader = m_nameShader.empty() ? nullptr : g_shaders.getShader(m_nameShader);
        if (nameShader)
            g_drawPool.setShaderProgram(nameShader);
        m_nameText.draw(layout.name, fillColor);
        if (nameShader)
            g_drawPool.resetShaderProgram();
        if (m_text) {
            // The creature's own text sits under its name, centred on the anchor.
            const Size size = m_text->getCachedText().getTextSize();
            const Rect textRect(static_cast<int>(at.x - size.width() * 0.5), at.y + 15, size.width(), size.height());
            m_text->draw(textRect.center(), textRect);
        }
        drawIcons(layout.bar, layout.name, at);
    }

    // Undone before leaving the pool, so the next creature starts without this one's transform or
    // shader.
    pool->popTransformMatrix();
    pool->resetOnlyOnceParameters();
    g_drawPool.resetShaderProgram();
    g_drawPool.select(previousPool);
}

void Creature::drawIcons(const Rect& bar, const Rect& name, const Point& at)
{
    const int L = bar.left();
    const int T = bar.top();
    struct Icon
    {
        uint8_t value;
        // A reference to the creature's member, which is fine because the table lives only for
        // this call.
        const TexturePtr& texture;
        float x;
        int y;
        bool shown;
    };
    // Offsets count from the bar's top left corner, and the half pixels are cut off after adding:
    // a bar at 100 puts the skull at 127. Later entries cover earlier ones, so m_icon lies over
    // the skull at the same spot. Type 255 counts as none.
    const Icon icons[] = {
        {m_skull, m_skullTexture, 27.5f, 5, true},
        {m_shield, m_shieldTexture, 15.5f, 5, m_showShieldTexture},
        {m_emblem, m_emblemTexture, 27.5f, 16, true},
        {static_cast<uint8_t>(m_type != 255 ? m_type : 0), m_typeTexture, 39.5f, 16, true},
        {m_icon, m_iconTexture, 27.5f, 5, true},
    };
    for (const Icon& icon : icons)
        if (icon.value != 0 && icon.texture && icon.shown)
            g_drawPool.addTexturedPos(icon.texture, static_cast<int>(L + icon.x), T + icon.y);
    // Starts 2 pixels past the name's right half: a name 60 wide on an anchor at 200 gives 232.
    if (g_gameConfig.isDrawingTyping() && m_typing && m_typingIconTexture)
        g_drawPool.addTexturedPos(m_typingIconTexture, static_cast<int>(name.width() * 0.5 + at.x + 2.0), name.top() - 4);
    if (m_icons && clientVersion() >= kFirstVersionWithIconList)
        drawIconList(static_cast<int>(L + kIconListLeft), T + kIconListTop);
}

// Needs m_icons to be set, which drawIcons() checks before calling.
void Creature::drawIconList(int left, int top)
{
    CachedText& countText = m_icons->countText;
    int row = 0;
    for (const CreatureIconTexture& icon : m_icons->textures) {
        if (!icon.texture)
            continue;
        // The row advances only for images that are drawn, so an entry without a texture leaves no
        // gap. The third image drawn starts 28 pixels below the first.
        const Rect entry(Point(left, top + kIconListRow * row++), icon.clip.size());
        g_drawPool.addTexturedRect(entry, icon.texture, icon.clip);
        if (icon.count == 0)
            continue;
        countText.setText(std::to_string(icon.count));
        const Size size = countText.getTextSize();
        // Centres the count on the image: rows 100 to 111 and a text 8 high give 102, two pixels
        // free on either side.
        const int countTop = entry.top() + (entry.bottom() - size.height() - entry.top() + 1) / 2;
        countText.draw(Rect(Point(entry.right() + 2, countTop), size), Color::white);
    }
}
