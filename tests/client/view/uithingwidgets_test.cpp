// The effect, missile, creature and sprite widgets: ids beyond the types, the missile's south reset
// and patterns, the creature's frame and size, its mark drawn without writing the creature, the
// sprites' lazy texture, and each widget's style keys.
#include <limits>

#include "client/view/uicreature.h"
#include "client/view/uiitem.h"
#include "client/view/uieffect.h"
#include "client/view/uisprite.h"
#include "thingwidgetfixture.h"

namespace viewtest {
namespace {

// One widget is taken through valid, too large, hidden and zero ids, and a second starts with a
// bad id. What an unusable id does depends on whether an effect is already there, so both starts
// are needed.
TEST_F(ThingWidgetTest, EffectIdsBeyondTheTypesKeepThePreviousOne)
{
    auto widget = UIEffect::create();
    widget->setRect(Rect(0, 0, 32, 32));
    EXPECT_TRUE(widget->isDraggable());
    EXPECT_EQ(widget->getEffectId(), 0);
    widget->setEffectId(kEffect);
    EXPECT_EQ(widget->getEffectId(), kEffect);
    // The pointer is held so that the later comparison can tell the untouched effect from a new
    // one made with the same id.
    const EffectPtr effect = widget->getEffect();
    widget->setEffectId(500);
    EXPECT_EQ(widget->getEffectId(), kEffect) << "kept";
    // 65536 is 0x10000, so its low 16 bits are 0. It must still not act like a plain 0, which
    // removes the effect further down: the decision to clear has to be made on the whole int,
    // before any narrowing.
    widget->setEffectId(65536);
    EXPECT_EQ(widget->getEffectId(), kEffect) << "low bits 0: kept";
    EXPECT_EQ(widget->getEffect(), effect) << "the same effect object";
    EXPECT_EQ(drawFrame(widget).size(), 1u);
    widget->setEffectVisible(false);
    EXPECT_TRUE(drawFrame(widget).empty());
    widget->setEffectId(0);
    EXPECT_FALSE(widget->getEffect());

    // Without an earlier effect there is nothing to keep, so id 500 leaves an effect object whose
    // id is 0. A non-null getEffect() is therefore no proof of a usable id.
    auto fresh = UIEffect::create();
    fresh->setEffectId(500);
    ASSERT_TRUE(fresh->getEffect()) << "made, with no id";
    EXPECT_EQ(fresh->getEffectId(), 0);
}

TEST_F(ThingWidgetTest, TheMissileFacesSouthAfterEveryIdAndTakesDirections)
{
    auto widget = UIMissile::create();
    EXPECT_TRUE(widget->isDraggable());
    EXPECT_EQ(widget->getDirection(), Vsk::InvalidDirection) << "without a missile";
    // The direction is dropped here, not stored for later: the missile made next faces south, not
    // west. The creature widget differs, as it remembers a direction given before its creature.
    widget->setDirection(Vsk::West);
    EXPECT_FALSE(widget->getMissile()) << "nothing to turn";

    widget->setMissileId(kMissile);
    ASSERT_TRUE(widget->getMissile());
    EXPECT_EQ(widget->getDirection(), Vsk::South);
    // The pattern picks the picture by direction, as a column and a row around the middle (1, 1).
    // South is one row down, giving (1, 2), and west is one column left, giving (0, 1).
    EXPECT_EQ(widget->getMissile()->getNumPatternX(), 1);
    EXPECT_EQ(widget->getMissile()->getNumPatternY(), 2);
    widget->setDirection(Vsk::West);
    EXPECT_EQ(widget->getMissile()->getNumPatternX(), 0);
    EXPECT_EQ(widget->getMissile()->getNumPatternY(), 1);
    // Even the id already shown turns the missile south again, so a caller that wants another
    // direction must set it after the id.
    widget->setMissileId(kMissile);
    EXPECT_EQ(widget->getDirection(), Vsk::South) << "reset whatever it was";

    // An id beyond the types replaces the old one with 0, where the effect widget would keep it.
    // The missile object stays, which is why the direction still reads south and not invalid.
    widget->setMissileId(500);
    EXPECT_EQ(widget->getMissileId(), 0) << "beyond the types: 0";
    EXPECT_EQ(widget->getDirection(), Vsk::South);
    widget->clearMissile();
    EXPECT_FALSE(widget->getMissile());

    // The direction key has to take effect after the id key, because setting the id would turn the
    // missile south and lose the 3, which is west.
    widget->applyStyle(styleOf("S\n  missile-id: 1\n  direction: 3\n  missile-visible: false\n  virtual: true\n"));
    EXPECT_EQ(widget->getMissileId(), kMissile);
    EXPECT_EQ(widget->getDirection(), Vsk::West);
    EXPECT_FALSE(widget->isMissileVisible());
    EXPECT_TRUE(widget->isVirtual());
}

TEST_F(ThingWidgetTest, TheCreatureSitsInItsDoubleSpriteFrame)
{
    auto widget = UICreature::create();
    widget->setRect(Rect(10, 10, 64, 64));
    EXPECT_FALSE(widget->isDraggable());
    EXPECT_TRUE(widget->isCentered());
    EXPECT_EQ(widget->getDirection(), Vsk::InvalidDirection);
    EXPECT_TRUE(drawFrame(widget).empty()) << "no creature";

    // No creature exists yet, so the value can only be stored in the widget. It shows once
    // setOutfit has made the creature.
    widget->setDirection(Vsk::East);
    Outfit outfit;
    outfit.setCategory(ThingCategoryCreature);
    outfit.setId(kLook);
    widget->setOutfit(outfit);
    ASSERT_TRUE(widget->getCreature());
    EXPECT_EQ(widget->getDirection(), Vsk::East) << "the stored direction reaches the new creature";

    auto rects = drawFrame(widget);
    ASSERT_EQ(rects.size(), 1u);
    // The frame is two 32-pixel sprites wide, so centring gives (64 - 32) / 2 = 16, and the
    // uncentred case below gives 64 - 32 = 32. The widget's own corner (10, 10) is not part of
    // these points: they are measured inside the frame.
    EXPECT_EQ(Point(rects[0].left, rects[0].top), Point(16, 16)) << "centred in the 64 x 64 frame";
    widget->setCenter(false);
    rects = drawFrame(widget);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(Point(rects[0].left, rects[0].top), Point(32, 32)) << "the bottom-right sprite cell";

    widget->setCreatureSize(40);
    EXPECT_EQ(widget->getRect(), Rect(10, 10, 40, 40)) << "resized at its corner";
    EXPECT_EQ(widget->getCreatureSize(), 40);
}

TEST_F(ThingWidgetTest, TheImageColourMarksTheDrawOnlyAndAShownCreatureKeepsItsOutfit)
{
    auto creature = std::make_shared<Creature>();
    Outfit outfit;
    outfit.setCategory(ThingCategoryCreature);
    outfit.setId(kLook);
    creature->setOutfit(outfit);
    // The creature gets a red mark of its own before the widget sees it, so that a draw which
    // cleared or overwrote the mark would show up below.
    creature->setMarked("#ff0000");
    auto widget = UICreature::create();
    widget->setRect(Rect(0, 0, 64, 64));
    widget->setCreature(creature);
    EXPECT_EQ(widget->getOutfit().getId(), kLook);

    // A single rectangle also means that the red mark is not drawn in the widget: what is marked
    // there depends on the image colour, not on the creature.
    EXPECT_EQ(drawFrame(widget).size(), 1u) << "a white image colour adds no mark";
    EXPECT_TRUE(creature->isMarked()) << "and leaves the creature's own red mark on the map";

    widget->setImageColor(Color(0, 0, 255, 255));
    const auto rects = drawFrame(widget);
    ASSERT_EQ(rects.size(), 2u) << "the outfit and its mark";
    // Red sits in the lowest byte and alpha in the highest, so opaque blue is 0xFFFF0000. The mask
    // drops the alpha, which changes with time, and leaves 0x00FF0000.
    EXPECT_EQ(rects[1].rgba & 0x00FFFFFFu, 0x00FF0000u) << "blue, with a pulsing alpha";
    EXPECT_EQ(creature->getMarkedColor().rgba() & 0x00FFFFFFu, 0x000000FFu) << "the creature's mark is its own";

    // The outfit is changed between two draws of the same creature. A widget that kept a copy of
    // the outfit and wrote it back around its draw would undo the change to head 7.
    Outfit changed = outfit;
    changed.setHead(7);
    creature->setOutfit(changed);
    drawFrame(widget);
    EXPECT_EQ(creature->getOutfit().getHead(), 7) << "a new outfit is never reverted by the widget";

    widget->setCreature(nullptr);
    EXPECT_EQ(widget->getOutfit().getCategory(), ThingInvalidCategory) << "the empty outfit";
}

TEST_F(ThingWidgetTest, CreatureStyleKeys)
{
    auto widget = UICreature::create();
    setGlobal("w", widget);
    // The direction is stored first and reaches the creature that the outfit keys make. Each
    // outfit key changes one part of the outfit, and the head index must also update the head
    // colour derived from it. The size 300 does not fit in 8 bits and becomes 300 - 256 = 44.
    widget->applyStyle(styleOf("S\n  outfit-direction: 1\n  outfit-id: 12\n  outfit-head: 5\n  creature-center: false\n"
                               "  creature-size: 300\n"));
    ASSERT_TRUE(widget->getCreature());
    const Outfit& outfit = widget->getCreature()->getOutfit();
    EXPECT_EQ(outfit.getCategory(), ThingCategoryCreature);
    EXPECT_EQ(outfit.getId(), kLook);
    EXPECT_EQ(outfit.getHead(), 5);
    EXPECT_EQ(outfit.getHeadColor().rgba(), getOutfitColor(5).rgba());
    EXPECT_EQ(widget->getDirection(), Vsk::East);
    EXPECT_FALSE(widget->isCentered());
    EXPECT_EQ(widget->getCreatureSize(), 44) << "kept in 8 bits";

    widget->applyStyle(styleOf("S\n  outfit-direction: 3\n"));
    EXPECT_EQ(widget->getDirection(), Vsk::East) << "stored for the next outfit only";
    // Changing the feet builds a new outfit from the one shown, so head 5 survives. It is also the
    // moment when the stored direction 3, west, is applied.
    widget->applyStyle(styleOf("S\n  outfit-feet: 2\n"));
    EXPECT_EQ(widget->getDirection(), Vsk::West);
    EXPECT_EQ(widget->getCreature()->getOutfit().getHead(), 5) << "the shown outfit is the base";
}

TEST_F(ThingWidgetTest, SpritesOnlyOnceLoaded)
{
    auto widget = UISprite::create();
    widget->setRect(Rect(0, 0, 20, 20));
    EXPECT_FALSE(widget->isDraggable());
    widget->setSpriteId(1);
    EXPECT_TRUE(widget->hasSprite());
    widget->setSpriteColor(Color(0, 255, 0, 255));
    auto rects = drawFrame(widget);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].width, 20) << "stretched into the padding rectangle";
    EXPECT_EQ(rects[0].rgba, Color(0, 255, 0, 255).rgba());
    widget->setSpriteVisible(false);
    EXPECT_TRUE(drawFrame(widget).empty());

    widget->setSpriteId(99);
    // The widget keeps the id it was given even when no picture belongs to it, so hasSprite() is
    // the test for something to draw, not a non-zero id.
    EXPECT_EQ(widget->getSpriteId(), 99);
    EXPECT_FALSE(widget->hasSprite()) << "an id without a picture";

    // The good id must be set again before the unload. Afterwards both the id 0 and the clear are
    // ignored, and the widget goes on holding the texture it already had.
    widget->setSpriteId(1);
    g_sprites.unload();
    widget->setSpriteId(0);
    widget->clearSprite();
    EXPECT_EQ(widget->getSpriteId(), 1) << "nothing changes while no sprites are loaded";
    EXPECT_TRUE(widget->hasSprite());
}

TEST_F(ThingWidgetTest, SpriteStyleKeysComeAfterTheBaseKeys)
{
    auto widget = UISprite::create();
    widget->applyStyle(styleOf("S\n  sprite-id: 1\n  sprite-visible: false\n  sprite-color: #00ff00\n"));
    EXPECT_EQ(widget->getSpriteId(), 1);
    EXPECT_FALSE(widget->isSpriteVisible());
    EXPECT_EQ(widget->getSpriteColor().rgba(), Color(0, 255, 0, 255).rgba());

    auto other = UISprite::create();
    // The value of x is not a number, so applying the base keys fails. The sprite id is valid but
    // is not reached and stays 0, which leaves the widget only partly styled.
    other->applyStyle(styleOf("S\n  x: ten\n  sprite-id: 1\n"));
    EXPECT_EQ(other->getSpriteId(), 0) << "a bad base key ends the style before the sprite keys";
}

TEST_F(ThingWidgetTest, EffectStyleKeys)
{
    auto widget = UIEffect::create();
    widget->applyStyle(styleOf("S\n  effect-id: 1\n  effect-visible: false\n  virtual: true\n"));
    EXPECT_EQ(widget->getEffectId(), kEffect);
    EXPECT_FALSE(widget->isEffectVisible());
    EXPECT_TRUE(widget->isVirtual());
}

TEST_F(ThingWidgetTest, ShadersWithoutAnObjectOrProgram)
{
    auto item = UIItem::create();
    item->setShader("outline");
    EXPECT_FALSE(item->hasShader()) << "no item";
    item->setItemId(kSolidItem);
    EXPECT_EQ(item->getItem()->getShaderId(), 0) << "an unknown program name gives 0";
    EXPECT_FALSE(item->hasShader());
    // Code that holds plain UIWidget pointers must get the same answer as code that knows the item
    // widget.
    UIWidgetPtr base = item;
    EXPECT_FALSE(base->hasShader()) << "through the widget's own slot";
}

} // namespace
} // namespace viewtest

namespace viewtest {
namespace {

// Few results are compared here. The test mainly asks that each call returns, with a crash or an
// exception as the failure.
TEST_F(ThingWidgetTest, MisuseAtTheTypeLimitsDoesNothingHarmful)
{
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr int kMax = std::numeric_limits<int>::max();
    auto item = UIItem::create();
    item->setRect(Rect(0, 0, 32, 32));
    // The values meet at both ends of the 16-bit range once narrowed: the minimum and 65536 have
    // low bits 0, while -1, the maximum and 65535 have low bits 0xFFFF. Duration and charges are
    // switched on so that their texts are also built from these counts.
    for (int value : {kMin, -1, kMax, 65535, 65536}) {
        item->setItemId(value);
        item->setItemCount(value);
        item->setDisplayCount(value);
        item->setShowDuration(true);
        item->setShowCharges(true);
        drawFrame(item);
    }
    // With the item gone, the count has no object to go to, and the draw must cope with the empty
    // widget.
    item->setItem(nullptr);
    item->setItemCount(3);
    drawFrame(item);

    auto effect = UIEffect::create();
    auto missile = UIMissile::create();
    auto creature = UICreature::create();
    auto sprite = UISprite::create();
    for (int value : {kMin, -1, kMax}) {
        effect->setEffectId(value);
        missile->setMissileId(value);
        // The cast turns the minimum into 0 and both other values into 255, so the setters see the
        // two ends of the 8-bit range.
        missile->setDirection(static_cast<uint8_t>(value));
        creature->setDirection(static_cast<uint8_t>(value));
        sprite->setSpriteId(value);
    }
    effect->setEffect(nullptr);
    missile->setMissile(nullptr);
    creature->setCreature(nullptr);
    // 255 is the largest size that 8 bits hold, so it must come through unchanged. The 0 that
    // follows leaves the creature widget without any area.
    creature->setCreatureSize(255);
    EXPECT_EQ(creature->getRect().size(), Size(255, 255));
    creature->setCreatureSize(0);
    for (const UIWidgetPtr& widget : std::vector<UIWidgetPtr>{effect, missile, creature, sprite}) {
        // First a rectangle without area, then one reaching from -100000 to 100000 on both axes,
        // far beyond any surface. By now the widgets hold no effect, missile or creature.
        widget->setRect(Rect(0, 0, 0, 0));
        drawFrame(widget);
        widget->setRect(Rect(-100000, -100000, 200000, 200000));
        drawFrame(widget);
    }
    // The directions set in the loop went to the missile, so they disappeared with it.
    EXPECT_EQ(missile->getDirection(), Vsk::InvalidDirection);
}

} // namespace
} // namespace viewtest
