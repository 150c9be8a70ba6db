// The item widget: a new widget, its count and duration texts and their corners, the fonts, the
// draw at its natural size and displacement, the tint that never writes the item, ids beyond the
// types, the events and the style keys.
#include "client/view/uiitem.h"
#include "thingwidgetfixture.h"

namespace viewtest {
namespace {

// Drives an item widget through its setters, styles and shared item, then reads the result from
// getters, a script counter or the recorded rectangles. Texts are recognised by glyph size and
// colour: the count uses this grey, duration and charges use white, and the item is a larger
// sprite rectangle. Each drawn frame starts from an empty recording, so a test can change one
// setting and draw again. The widget holds the item by shared pointer, so changes made to the item
// directly must show in the next frame.
constexpr Color kCountGrey(0xffbfbfbfu);

// The glyphs of one font among the recorded rectangles: 10 high, `advance` wide.
std::vector<RecordedRect> glyphs(const std::vector<RecordedRect>& rects, int advance, const Color& color)
{
    // The match on height, width and colour leaves out the 32 × 32 sprite rectangles, and the
    // width tells a 5-pixel font from a 7-pixel one. The drawing order is kept, so callers can
    // rely on the first and last glyph.
    std::vector<RecordedRect> out;
    for (const RecordedRect& r : rects)
        if (r.height == 10 && r.width == advance && r.rgba == color.rgba())
            out.push_back(r);
    return out;
}

class ItemWidgetTest : public ThingWidgetTest
{
protected:
    // The widget is created last, when its default font and the draw pools exist, and is destroyed
    // first in TearDown.
    void SetUp() override
    {
        ThingWidgetTest::SetUp();
        widget = UIItem::create();
        widget->setRect(Rect(0, 0, 32, 32));
    }
    void TearDown() override
    {
        widget->destroy();
        widget.reset();
        ThingWidgetTest::TearDown();
    }
    UIItemPtr widget;
};

TEST_F(ItemWidgetTest, ANewWidget)
{
    EXPECT_TRUE(widget->isDraggable());
    EXPECT_TRUE(widget->isItemVisible());
    EXPECT_TRUE(widget->isShowingCount());
    EXPECT_FALSE(widget->getItem());
    EXPECT_EQ(widget->getItemId(), 0);
    EXPECT_EQ(widget->getItemCount(), 0);
    EXPECT_EQ(widget->getItemSubType(), 0);
    EXPECT_EQ(widget->getItemCountOrSubType(), 0);
    EXPECT_FALSE(widget->hasShader());
    EXPECT_TRUE(drawFrame(widget).empty()) << "nothing to draw";
}

// Needs no fixture: both functions are static and work on plain numbers.
TEST(ItemWidgetTexts, CountsAndDurations)
{
    // Below 10000 the number is written in full with a comma and padded zeros, as in "1,005". From
    // 10000 on it is cut, not rounded, to thousands: 25999 gives "25K".
    const std::pair<int, const char*> counts[] = {{1, "1"},         {100, "100"},     {999, "999"},
                                                  {1000, "1,000"},  {1005, "1,005"},  {1500, "1,500"},
                                                  {9999, "9,999"},  {10000, "10K"},   {12345, "12K"},
                                                  {25999, "25K"},   {65535, "65K"}};
    for (const auto& [count, text] : counts)
        EXPECT_EQ(UIItem::countText(count), text) << count;
    // At most two units are shown and the rest is dropped: 7384 is 2 hours, 3 minutes and 4
    // seconds and reads "2h03m". The second unit has two digits, so 60 is "1m00". Hours do not
    // roll over into days.
    const std::pair<uint32_t, const char*> durations[] = {{1, "1s"},        {59, "59s"},     {60, "1m00"},
                                                          {3599, "59m59"},  {3600, "1h00m"}, {7384, "2h03m"},
                                                          {360000, "100h00m"}};
    for (const auto& [seconds, text] : durations)
        EXPECT_EQ(UIItem::durationText(seconds), text) << seconds;
}

TEST_F(ItemWidgetTest, TheCountTextIsDrawnBottomRightWhenItCounts)
{
    struct Case
    {
        const char* what;
        uint16_t id;
        int count;
        int displayCount;
        bool showCount;
        int glyphCount;
    };
    // The comma counts as a glyph, so 1005 takes five. A display count makes even a single item
    // show its number, and on a type that does not stack it replaces the real count: 25 gives two
    // glyphs, not the one of 7.
    const Case cases[] = {
        {"stackable, one", kStackItem, 1, 0, true, 0},
        {"stackable, one with a display count", kStackItem, 1, 1, true, 1},
        {"stackable, 100", kStackItem, 100, 0, true, 3},
        {"stackable, 1005", kStackItem, 1005, 0, true, 5},
        {"stackable, but the count hidden", kStackItem, 100, 0, false, 0},
        {"not stackable", kSolidItem, 7, 0, true, 0},
        {"not stackable with a display count", kSolidItem, 7, 25, true, 2},
    };
    for (const Case& c : cases) {
        // The id comes first because a new id resets the display count; in the other order the
        // display count would be lost.
        widget->setItemId(c.id);
        widget->setItemCount(c.count);
        widget->setDisplayCount(c.displayCount);
        widget->setShowCount(c.showCount);
        const auto drawn = glyphs(drawFrame(widget), 5, kCountGrey);
        ASSERT_EQ(static_cast<int>(drawn.size()), c.glyphCount) << c.what;
        if (!drawn.empty()) {
            // The last glyph is 5 wide and 10 high, so in a 32 × 32 widget it starts at (27, 22).
            EXPECT_EQ(drawn.back().left + drawn.back().width, 32) << c.what << ": right-aligned";
            EXPECT_EQ(drawn.back().top + drawn.back().height, 32) << c.what << ": on the bottom edge";
        }
    }
}

TEST_F(ItemWidgetTest, DurationBottomLeftAndChargesTopLeftInTheirOwnFlags)
{
    // A type that does not stack draws no count, so the texts here come from the duration and the
    // charges alone.
    auto item = Item::create(kSolidItem);
    item->setDurationTime(75);
    item->setCharges(3);
    widget->setItem(item);
    EXPECT_TRUE(glyphs(drawFrame(widget), 5, Color::white).empty()) << "both flags are off by default";

    widget->setShowDuration(true);
    widget->setShowCharges(true);
    const auto drawn = glyphs(drawFrame(widget), 5, Color::white);
    // 75 seconds read "1m15", four glyphs, and the charges add one. The duration is drawn first,
    // so index 0 is its first glyph and index 4 is the charges' digit.
    ASSERT_EQ(drawn.size(), 5u) << "\"1m15\" and \"3\"";
    EXPECT_EQ(drawn[0].left, 0) << "the duration starts at the left edge";
    // The widget is 32 high and a glyph 10, so the bottom line starts at 22.
    EXPECT_EQ(drawn[0].top, 22) << "on the bottom edge";
    EXPECT_EQ(drawn[4].left, 2) << "the charges two pixels in";
    EXPECT_EQ(drawn[4].top, 2);

    // The item is changed directly, without another setItem, and both flags stay on: a value of
    // zero alone is enough to hide its text.
    item->setDurationTime(0);
    item->setCharges(0);
    EXPECT_TRUE(glyphs(drawFrame(widget), 5, Color::white).empty()) << "nothing left to show";
}

TEST_F(ItemWidgetTest, TheItemCountFontElseTheWidgetsFont)
{
    widget->setItemId(kStackItem);
    widget->setItemCount(42);
    EXPECT_EQ(glyphs(drawFrame(widget), 5, kCountGrey).size(), 2u) << "the widget's font";
    g_gameConfig.setFont(GameConfig::ItemCountFont, font(7));
    // Glyphs 7 wide can only come from the new font, and the next check shows that the widget's
    // own font is no longer used for the count.
    EXPECT_EQ(glyphs(drawFrame(widget), 7, kCountGrey).size(), 2u) << "the setup's item-count font";
    EXPECT_TRUE(glyphs(drawFrame(widget), 5, kCountGrey).empty());
    g_gameConfig.setFont(GameConfig::ItemCountFont, nullptr);
    // The default is cleared before a new widget is created, so that this one ends up without any
    // font. Drawing must then skip the count text and still draw the sprite.
    g_fonts.setDefaultWidgetFont(nullptr);
    auto fontless = UIItem::create();
    fontless->setItemId(kStackItem);
    fontless->setItemCount(42);
    ASSERT_FALSE(fontless->getFontPtr());
    EXPECT_EQ(drawFrame(fontless).size(), 1u) << "no font anywhere: the item alone";
}

TEST_F(ItemWidgetTest, TheItemDrawsAtItsNaturalSizeAndDisplacement)
{
    struct Case
    {
        uint16_t id;
        Rect drawn;
    };
    const Case cases[] = {
        {kSolidItem, Rect(0, 0, 32, 32)},
        // The point takes the displacement the type draws with, so the frame holds the item whole.
        {kDisplacedItem, Rect(0, 0, 32, 32)},
        {kBigItem, Rect(0, 0, 64, 64)}, // in a 64 x 64 frame: the whole item
    };
    for (const Case& c : cases) {
        widget->setItemId(c.id);
        const auto rects = drawFrame(widget);
        ASSERT_FALSE(rects.empty()) << c.id;
        // A large item is drawn as several rectangles, so the test compares the box around them
        // all. The 2 × 2 item covers 64 × 64 although the widget is only 32 × 32, which shows that
        // it is not scaled down to fit.
        int left = rects[0].left, top = rects[0].top, right = 0, bottom = 0;
        for (const RecordedRect& r : rects) {
            left = std::min(left, r.left);
            top = std::min(top, r.top);
            right = std::max(right, r.left + r.width);
            bottom = std::max(bottom, r.top + r.height);
        }
        EXPECT_EQ(Rect(left, top, right - left, bottom - top), c.drawn) << c.id;
    }
    widget->setItemVisible(false);
    EXPECT_TRUE(drawFrame(widget).empty()) << "the item hidden";
}

TEST_F(ItemWidgetTest, TheWidgetsColourTintsTheDrawAndNeverTheItem)
{
    // The test keeps its own pointer to the item the widget shows, standing for an item that is on
    // the map at the same time.
    auto onTheMap = Item::create(kSolidItem);
    widget->setItem(onTheMap);
    widget->setColor(Color(0, 255, 0, 255));
    const auto rects = drawFrame(widget);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].rgba, Color(0, 255, 0, 255).rgba());
    EXPECT_EQ(onTheMap->getColor().rgba(), Color::white.rgba()) << "the item the map draws keeps its colour";

    // The id changes behind the widget's back. The widget has to take its id from the item when
    // asked, not write a remembered one over it.
    onTheMap->setId(kBigItem);
    drawFrame(widget);
    EXPECT_EQ(onTheMap->getId(), kBigItem) << "a transformed item is not reset to the widget's old id";
    EXPECT_EQ(widget->getItemId(), kBigItem);

    widget->setColor(Color(0, 255, 0, 0));
    EXPECT_TRUE(drawFrame(widget).empty()) << "a transparent colour draws nothing";
}

TEST_F(ItemWidgetTest, IdsCountsAndTheirEvents)
{
    setGlobal("item", widget);
    // The handler counts its calls in a script global. The total of 9 at the end is made up of
    // five id changes, two count changes, clearItem and setItem(nullptr); setDisplayCount raises
    // nothing.
    runLua("changes = 0 item.onItemChange = function(self) changes = changes + 1 end");
    widget->setItemCount(5);
    EXPECT_EQ(luaGlobal("changes"), "1") << "raised without an item too";
    EXPECT_FALSE(widget->getItem()) << "and nothing else changes";

    // An id with no type still creates an item, which reports id 0 and draws nothing. Having an
    // item and having a valid id are therefore separate questions.
    widget->setItemId(500);
    EXPECT_EQ(luaGlobal("changes"), "2");
    ASSERT_TRUE(widget->getItem()) << "an item beyond the types is still shown";
    EXPECT_EQ(widget->getItemId(), 0);
    EXPECT_TRUE(drawFrame(widget).empty()) << "as nothing";

    // 65536 + 100 = 65636, whose low 16 bits are 100 again. 65536 alone leaves 0, yet the widget
    // still holds an item.
    widget->setItemId(65536 + kSolidItem);
    EXPECT_EQ(widget->getItemId(), kSolidItem) << "the low 16 bits";
    widget->setItemId(65536);
    EXPECT_EQ(widget->getItemId(), 0) << "low bits 0";
    ASSERT_TRUE(widget->getItem());

    widget->setItemId(kStackItem);
    widget->setDisplayCount(4);
    widget->setItemCount(30);
    EXPECT_EQ(widget->getItemCount(), 30);
    EXPECT_EQ(widget->getItemCountOrSubType(), 30);
    EXPECT_EQ(widget->getDisplayCount(), 4);
    widget->setItemId(kSolidItem);
    EXPECT_EQ(widget->getDisplayCount(), 0) << "a new id drops the display count";

    widget->clearItem();
    EXPECT_FALSE(widget->getItem());
    // The widget is already empty here, and the event is raised all the same.
    widget->setItem(nullptr);
    EXPECT_EQ(luaGlobal("changes"), "9");
}

TEST_F(ItemWidgetTest, FlipDirectionsAreStoredAsGiven)
{
    widget->setItemId(kSolidItem);
    // 255 checks that a large value is stored without being clamped and still does not stop the
    // draw.
    for (int flip : {0, 1, 2, 3, 255}) {
        widget->setFlipDirection(static_cast<uint8_t>(flip));
        EXPECT_EQ(widget->getFlipDirection(), flip);
        EXPECT_EQ(drawFrame(widget).size(), 1u) << "every flip draws the item once";
    }
}

TEST_F(ItemWidgetTest, StyleKeysAndTheirOrderAgainstTheBaseKeys)
{
    setGlobal("item", widget);
    runLua("changes = 0 item.onItemChange = function(self) changes = changes + 1 end");
    // item-id stands before item-count because a count set while there is no item is not kept. 258
    // is 256 + 2, so 8 bits leave 2.
    widget->applyStyle(styleOf("S\n  item-id: 122\n  item-count: 12\n  item-visible: false\n  virtual: true\n"
                               "  always-show-count: false\n  flip-direction: 258\n"));
    EXPECT_EQ(widget->getItemId(), kStackItem);
    EXPECT_EQ(widget->getItemCount(), 12);
    EXPECT_FALSE(widget->isItemVisible());
    EXPECT_TRUE(widget->isVirtual());
    EXPECT_FALSE(widget->isShowingCount());
    EXPECT_EQ(widget->getFlipDirection(), 2) << "kept in 8 bits";
    // The other keys in the style, such as item-visible and flip-direction, do not count as item
    // changes.
    EXPECT_EQ(luaGlobal("changes"), "2") << "item-id and item-count";

    // The mark is set after the first style, so only messages from the failing styles below are
    // counted.
    const LogMark mark;
    auto other = UIItem::create();
    other->setId("other");
    // "ten" is no number, so the base key x fails and the error is logged. The item id is still
    // set because it was applied before that failure.
    other->applyStyle(styleOf("S\n  x: ten\n  item-id: 100\n"));
    EXPECT_EQ(other->getItemId(), kSolidItem) << "the widget's own keys come before the base keys";
    EXPECT_EQ(mark.count(Fw::LogError, "failed to apply style to widget 'other'"), 1);
    // This time the widget's own key fails: the bad value is reported in the log, and the call
    // returns without throwing.
    other->applyStyle(styleOf("S\n  item-id: many\n"));
    EXPECT_EQ(mark.count(Fw::LogError, "failed to cast node value 'many'"), 1);
}

} // namespace
} // namespace viewtest
