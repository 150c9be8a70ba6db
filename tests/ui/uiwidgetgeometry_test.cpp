// Widget geometry: size limits, the coalesced change events, moves, CSS lengths and the property
// setters with their limits.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/logmark.h"
#include "ui/stubhtmlnode.h"
#include "ui/uitest.h"

namespace {

class GeometryTest : public UiTest
{
protected:
    // A widget whose geometry events are written to the script table `events` as text lines.
    UIWidgetPtr watched()
    {
        const UIWidgetPtr widget = makeWidget("watched");
        setGlobal("watched", widget);
        run(R"(
            events = {}
            local function r(x) return string.format('%d,%d,%d,%d', x.x, x.y, x.width, x.height) end
            watched.onWidthChange = function(self, new, old) table.insert(events, 'width ' .. new .. ' ' .. old) end
            watched.onHeightChange = function(self, new, old) table.insert(events, 'height ' .. new .. ' ' .. old) end
            watched.onResize = function(self, old, new) table.insert(events, 'resize ' .. r(old) .. ' ' .. r(new)) end
            watched.onGeometryChange = function(self, new, old) table.insert(events, 'geometry ' .. r(new) .. ' ' .. r(old)) end
        )");
        return widget;
    }

    std::vector<std::string> events()
    {
        std::vector<std::string> lines;
        const int count = eval<int>("#events");
        for (int i = 1; i <= count; ++i)
            lines.push_back(eval<std::string>("events[" + std::to_string(i) + "]"));
        run("events = {}");
        return lines;
    }
};

using Lines = std::vector<std::string>;

} // namespace

TEST_F(GeometryTest, SizeLimitsApplyTheMinimumFirst)
{
    struct Case
    {
        Size min;
        Size max;
        Rect requested;
        Rect expected;
    };
    const std::vector<Case> cases = {
        {{-1, -1}, {-1, -1}, Rect::fromCoords(5, 5, 2, 2), Rect::fromCoords(5, 5, 2, 2)},
        {{50, -1}, {-1, -1}, Rect(3, 4, 10, 10), Rect(3, 4, 50, 10)},
        {{50, -1}, {40, -1}, Rect(3, 4, 10, 10), Rect(3, 4, 40, 10)},
        {{-1, -1}, {20, 20}, Rect(0, 0, 30, 30), Rect(0, 0, 20, 20)},
        // With any limit set, a reversed rectangle comes out with width and height 0.
        {{-1, -1}, {100, -1}, Rect::fromCoords(5, 5, 2, 2), Rect::fromCoords(5, 5, 4, 4)},
        // Far edges past the end of int are clamped, never wrapped.
        {{-1, -1}, {-1, 1000},
         Rect::fromCoords(std::numeric_limits<int>::min(), 0, std::numeric_limits<int>::max(), 10),
         Rect::fromCoords(std::numeric_limits<int>::min(), 0, -2, 10)},
    };
    for (const Case& c : cases) {
        const UIWidgetPtr widget = makeWidget();
        widget->setMinSize(c.min);
        widget->setMaxSize(c.max);
        widget->setRect(c.requested);
        EXPECT_EQ(widget->getRect(), c.expected) << "min " << c.min.width() << " max " << c.max.width();
    }
}

TEST_F(GeometryTest, ChangesBeforeAPollRaiseOneSetOfEventsAgainstTheFirstRectangle)
{
    const UIWidgetPtr widget = watched();
    widget->setRect(Rect(0, 0, 10, 10));
    poll();
    events();

    EXPECT_FALSE(widget->setRect(Rect(0, 0, 10, 10)));
    widget->setRect(Rect(5, 0, 10, 10));
    widget->setRect(Rect(6, 0, 10, 10));
    widget->setRect(Rect(6, 0, 20, 10));
    poll();
    EXPECT_EQ(events(), (Lines{"width 20 10", "resize 0,0,10,10 6,0,20,10", "geometry 6,0,20,10 0,0,10,10"}));

    // Back to where it was before the poll: nothing to report.
    widget->setRect(Rect(1, 1, 5, 5));
    widget->setRect(Rect(6, 0, 20, 10));
    poll();
    EXPECT_EQ(events(), Lines{});

    // A pure move through setRect: no width or height event.
    widget->setRect(Rect(9, 9, 20, 10));
    poll();
    EXPECT_EQ(events(), (Lines{"resize 6,0,20,10 9,9,20,10", "geometry 9,9,20,10 6,0,20,10"}));
}

TEST_F(GeometryTest, MovesReportAgainstTheRectangleBeforeTheFirstMove)
{
    const UIWidgetPtr widget = watched();
    widget->setRect(Rect(0, 0, 10, 10));
    poll();
    events();

    widget->setX(5);
    widget->setY(7);
    EXPECT_EQ(widget->getRect(), Rect(5, 7, 10, 10));
    widget->setPosition({8, 9});
    poll();
    EXPECT_EQ(events(), (Lines{"resize 0,0,10,10 8,9,10,10", "geometry 8,9,10,10 0,0,10,10"}));

    // A move and a resize before the same poll: one set of events against the rectangle before both.
    widget->move(1, 1);
    widget->resize(30, 10);
    poll();
    EXPECT_EQ(events(), (Lines{"width 30 10", "resize 8,9,10,10 1,1,30,10", "geometry 1,1,30,10 8,9,10,10"}));

    // Moved away and back: nothing.
    widget->move(50, 50);
    widget->move(1, 1);
    poll();
    EXPECT_EQ(events(), Lines{});
}

TEST_F(GeometryTest, CssLengthsApplyPixelsAndStoreTheOtherModes)
{
    struct Case
    {
        const char* text;
        SizeMode mode;
        int width;
    };
    const std::vector<Case> cases = {
        {"100", SizeMode::Px, 100},       {" 12.5PX ", SizeMode::Px, 13}, {"2em", SizeMode::Em, 2},
        {"nothing", SizeMode::Px, 0},     {"50%", SizeMode::Percent, 7},  {"auto", SizeMode::FitContent, 7},
        {"fit-content", SizeMode::FitContent, 7},
    };
    for (const Case& c : cases) {
        const UIWidgetPtr widget = makeWidget({}, Rect(0, 0, 7, 7));
        widget->setPaddingLeft(3);
        widget->setWidth(c.text);
        EXPECT_EQ(widget->getWidthSpec().mode, c.mode) << c.text;
        EXPECT_EQ(widget->getWidth(), c.width) << c.text;
        EXPECT_EQ(widget->getHeight(), 7) << c.text;
    }
    const UIWidgetPtr widget = makeWidget({}, Rect(0, 0, 7, 7));
    widget->setHeight("40px");
    EXPECT_EQ(widget->getRect(), Rect(0, 0, 7, 40));
    EXPECT_FALSE(widget->getHeightSpec().pending);
    EXPECT_EQ(widget->getHeightSpec().resolved, 40);
}

TEST_F(GeometryTest, PropertySettersStoreWithinTheirLimits)
{
    const UIWidgetPtr widget = makeWidget();
    widget->setBackgroundRect(Rect(0, 0, 10, 10));
    widget->setBackgroundOffsetY(5);
    EXPECT_EQ(widget->getBackgroundRect(), Rect::fromCoords(0, 5, 9, 9));
    widget->setBackgroundRect(Rect(0, 0, 10, 10));
    widget->setBackgroundOffset({5, 5});
    EXPECT_EQ(widget->getBackgroundRect(), Rect::fromCoords(5, 5, 14, 14));
    widget->setBackgroundWidth(3);
    EXPECT_EQ(widget->getBackgroundRect().right(), 7);

    struct OpacityCase
    {
        float given;
        float stored;
    };
    for (const OpacityCase& c : std::vector<OpacityCase>{{1.5f, 1.0f}, {-0.5f, 0.0f}, {0.25f, 0.25f},
                                                          {std::nanf(""), 0.25f},
                                                          {std::numeric_limits<float>::infinity(), 0.25f}}) {
        widget->setOpacity(c.given);
        EXPECT_EQ(widget->getOpacity(), c.stored) << c.given;
    }
    widget->setRotation(90.0f);
    widget->setRotation(std::nanf(""));
    EXPECT_EQ(widget->getRotation(), 90.0f);

    widget->setBackgroundDrawOrder(9);
    widget->setTextDrawOrder(3);
    EXPECT_EQ(widget->getBackgroundDrawOrder(), 4);
    EXPECT_EQ(widget->getTextDrawOrder(), 3);
}

TEST_F(GeometryTest, BindRectToParentKeepsTheSizeInsideThePaddingRectangle)
{
    struct Case
    {
        Rect child;
        Rect expected;
    };
    const std::vector<Case> cases = {
        // Wider than the bound: the left edge ends on the bound's.
        {Rect(50, 0, 20, 5), Rect(0, 0, 20, 5)},
        {Rect(-5, -5, 4, 4), Rect(0, 0, 4, 4)},
        {Rect(8, 8, 4, 4), Rect(6, 6, 4, 4)},
    };
    for (const Case& c : cases) {
        const UIWidgetPtr parent = makeWidget("parent", Rect(0, 0, 10, 10));
        const UIWidgetPtr child = makeWidget("child", c.child);
        parent->addChild(child);
        child->bindRectToParent();
        EXPECT_EQ(child->getRect(), c.expected);
    }
    const UIWidgetPtr parent = makeWidget("parent", Rect(0, 0, 20, 20));
    parent->setPaddingLeft(5);
    parent->setPaddingTop(5);
    const UIWidgetPtr child = makeWidget("child", Rect(0, 0, 4, 4));
    parent->addChild(child);
    child->bindRectToParent();
    EXPECT_EQ(child->getRect(), Rect(5, 5, 4, 4));
}

TEST_F(GeometryTest, AParentResizeClampsFreeChildrenButNotAnchoredOnes)
{
    const UIWidgetPtr parent = makeWidget("parent", Rect(0, 0, 100, 100));
    const UIWidgetPtr anchored = makeWidget("anchored", Rect(0, 0, 10, 10));
    const UIWidgetPtr free = makeWidget("free", Rect(90, 90, 10, 10));
    parent->addChild(anchored);
    parent->addChild(free);
    anchored->setMarginLeft(-20);
    anchored->addAnchor(Fw::AnchorLeft, "parent", Fw::AnchorLeft);
    anchored->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorTop);
    EXPECT_TRUE(anchored->isAnchored());
    EXPECT_FALSE(free->isAnchored());
    poll();
    parent->resize(50, 50);
    poll();
    EXPECT_EQ(free->getRect(), Rect(40, 40, 10, 10));
    EXPECT_EQ(anchored->getX(), -20);
}

// A box built from HTML binds the plain widgets a script put in it, and those alone: its HTML
// children are placed by its layouts. A child counts as HTML once its node arrives, though it was
// listed before that, and a plain child that leaves or is destroyed counts no more.
TEST_F(GeometryTest, AnHtmlBoxBindsThePlainChildrenAScriptPutInIt)
{
    const UIWidgetPtr box = makeWidget("box", Rect(0, 0, 100, 100));
    box->setHtmlNode(StubHtmlNode::create());
    const UIWidgetPtr html = makeWidget("html", Rect(150, 150, 10, 10));
    box->addChild(html);
    html->setHtmlNode(StubHtmlNode::create());
    const UIWidgetPtr plain = makeWidget("plain", Rect(90, 90, 10, 10));
    box->addChild(plain);
    const UIWidgetPtr leaving = makeWidget("leaving", Rect(90, 0, 10, 10));
    box->addChild(leaving);
    poll();
    box->resize(50, 50);
    poll();
    EXPECT_EQ(plain->getRect(), Rect(40, 40, 10, 10));
    EXPECT_EQ(leaving->getRect(), Rect(40, 0, 10, 10));
    EXPECT_EQ(html->getRect(), Rect(150, 150, 10, 10));

    // The last plain child leaves, the other is destroyed: nothing is bound any more.
    box->removeChild(leaving);
    plain->destroy();
    const UIWidgetPtr late = makeWidget("late", Rect(45, 45, 10, 10));
    box->addChild(late);
    late->setHtmlNode(StubHtmlNode::create());
    box->resize(30, 30);
    poll();
    EXPECT_EQ(late->getRect(), Rect(45, 45, 10, 10));
    // And one put in again is bound again.
    const UIWidgetPtr again = makeWidget("again", Rect(25, 25, 10, 10));
    box->addChild(again);
    box->resize(32, 32);
    poll();
    EXPECT_EQ(again->getRect(), Rect(22, 22, 10, 10));
}

// Image sizes from a script: a far edge that no int holds stops at the limit with a warning; every
// size that fits is stored as it always was, silently. An int parameter keeps the low 32 bits of
// the script's number, so 2^31 arrives as the smallest int.
TEST_F(GeometryTest, ImageSizesThatOverflowTheRectangleClampWithAWarning)
{
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    const struct
    {
        Point offset;
        const char* call;
        Rect rect;
        int warnings;
    } cases[] = {
        {{0, 0}, "w:setImageHeight(2^31)", Rect::fromCoords(0, 0, -1, kMin), 1},
        {{0, 0}, "w:setImageWidth(2^31)", Rect::fromCoords(0, 0, kMin, -1), 1},
        {{100, 100}, "w:setImageHeight(2^31)", Rect::fromCoords(100, 100, 99, kMin + 99), 0},
        {{100, 100}, "w:setImageWidth(2^31 - 1)", Rect::fromCoords(100, 100, kMax, 99), 1},
        {{2, 3}, "w:setImageSize({width = 2^31 - 1, height = 2^31 - 1})", Rect::fromCoords(2, 3, kMax, kMax), 2},
        {{0, 0}, "w:setImageSize({width = 2^31, height = 40})", Rect::fromCoords(0, 0, kMin, 39), 1},
        {{5, 5}, "w:setImageWidth(1e308)", Rect::fromCoords(5, 5, 3, 4), 0},
        {{5, 5}, "w:setImageSize({width = 30, height = 20})", Rect(5, 5, 30, 20), 0},
        {{kMax, 0}, "w:setImageWidth(2)", Rect::fromCoords(kMax, 0, kMax, -1), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        const UIWidgetPtr widget = makeWidget("w");
        setGlobal("w", widget);
        widget->setImageOffset(c.offset);
        const LogMark mark;
        run(c.call);
        EXPECT_EQ(widget->getImageRect(), c.rect);
        EXPECT_EQ(mark.count(Fw::LogWarning, "does not fit a coordinate and is clamped"), c.warnings);
    }

    // The offset moves the far edges along, clamped the same way.
    const UIWidgetPtr widget = makeWidget("w");
    setGlobal("w", widget);
    run("w:setImageSize({width = 10, height = 10}) w:setImageOffset({x = 2^31 - 1, y = -2^31})");
    EXPECT_EQ(widget->getImageRect(), Rect::fromCoords(kMax, kMin, kMax, kMin + 9));
}
