// The widget system's script interface through the application's whole registration: UIWidget,
// the layouts and g_ui on a real tree, each group as one table of script expressions.
#include <gtest/gtest.h>

#include <string>

#include "script/bindings/bindingstest.h"
#include "resources/resourcemanager.h"
#include "ui/uiboxlayout.h"
#include "ui/uigridlayout.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace {

// A widget class of the program's own, as the client's widgets are: found by scripts as itself.
class ProbeWidget : public UIWidget
{
};

struct Case
{
    const char* expression;
    const char* expected;
};

class UiBindingsTest : public BindingsTest
{
protected:
    void SetUp() override
    {
        BindingsTest::SetUp();
        // Image, icon and font calls look their files up in the virtual file system, as in the program.
        g_resources.init("bindings_tests");
        g_ui.init();
        run(R"(
            function rect(r) return r.x .. ',' .. r.y .. ',' .. r.width .. ',' .. r.height end
            function pair(p) return (p.x or p.width) .. ',' .. (p.y or p.height) end
            function color(c) return c.r .. ',' .. c.g .. ',' .. c.b .. ',' .. c.a end
            function str(v) return tostring(v) end
        )");
    }

    void TearDown() override
    {
        // Widgets with children or layouts hold each other until they are destroyed.
        run(R"(
            for name, value in pairs(_G) do
                if type(value) == 'userdata' and value.isDestroyed and not value:isDestroyed() then
                    value:destroy()
                end
            end
        )");
        g_ui.clearStyles();
        g_ui.terminate();
        BindingsTest::TearDown();
        g_resources.terminate();
    }

    void expectCases(std::initializer_list<Case> cases)
    {
        for (const Case& c : cases)
            EXPECT_EQ(eval<std::string>(c.expression), c.expected) << c.expression;
    }
};

TEST_F(UiBindingsTest, WidgetOperationsOfTheScriptInterface)
{
    run(R"(
        w = UIWidget.create()
        g_ui.getRootWidget():addChild(w)
        w:setRect({x=0, y=0, width=10, height=10})
    )");
    expectCases({
        {"(function() w:setDisplay(4) w:setConditionIf(false) return w:getDisplay() .. str(w:isVisible()) end)()", "0false"},
        {"(function() w:setConditionIf(true) return w:getDisplay() .. str(w:isVisible()) end)()", "4true"},
        // Hidden by setVisible but not by display: the condition leaves it alone.
        {"(function() w:setDisplay(1) w:setVisible(false) w:setConditionIf(true) return w:getDisplay() .. str(w:isVisible()) end)()",
         "1false"},
        {"str(w:isEffectivelyVisible())", "true"},
        {"(function() w:setDisplay(0) return str(w:isEffectivelyVisible()) end)()", "false"},
        // Called again while hidden, the condition still remembers the type it hid.
        {"(function() w:setDisplay(4) w:setConditionIf(false) w:setConditionIf(false) w:setConditionIf(true) "
         "return w:getDisplay() .. str(w:isVisible()) end)()",
         "4true"},
        {"(function() w:setAutoRepeatDelay(70000) return w:getAutoRepeatDelay() end)()", "4464"},
        {"(function() w:setAutoRepeatDelay(-1) return w:getAutoRepeatDelay() end)()", "65535"},
        {"w:getCenter().x", "4"},
        {"(function() w:setRect({x=-3, y=0, width=2, height=1}) return w:getCenter().x end)()", "-2"},
        {"(function() w:setRect({x=0, y=0, width=10, height=10}) return str(w:intersects({x=9, y=0, width=5, height=5})) end)()",
         "true"},
        {"str(w:intersects({x=10, y=0, width=5, height=5}))", "false"},
        {"(function() w:setMargin(2) return str(w:intersectsMargin({x=11, y=0, width=5, height=5})) end)()", "true"},
        {"(function() w:setPadding(2) return str(w:intersectsPadding({x=8, y=0, width=5, height=5})) end)()", "false"},
        {"(function() w:setBackgroundRect({x=1, y=2, width=10, height=10}) w:setBackgroundOffsetY(7) "
         "return rect(w:getBackgroundRect()) end)()",
         "1,7,10,5"},
        {"(function() w:setIconRect({x=1, y=2, width=3, height=4}) w:setIconOffset({x=5, y=5}) "
         "return pair(w:getIconOffset()) .. ' ' .. w:getIconOffsetX() .. ' ' .. pair(w:getIconSize()) end)()",
         "1,2 1 3,4"},
        {"(function() w:setWidgetId('a') local x = w:getId() w:setId('b') return x .. w:getId() end)()", "ab"},
        {"(function() w:rotate(30) local x = w:getRotation() w:setRotation(45) return x .. ' ' .. w:getRotation() end)()",
         "30 45"},
        {"(function() w:setOverflow(' Scroll ') local a = w:getOverflow() w:setOverflow('odd') return a .. w:getOverflow() end)()",
         "20"},
        {"(function() w:grabMouse() local a = str(g_ui.isMouseGrabbed()) w:ungrabMouse() return a .. str(g_ui.isMouseGrabbed()) end)()",
         "truefalse"},
        {"(function() w:disable() local a = str(w:isEnabled()) w:enable() return a .. str(w:isEnabled()) end)()",
         "falsetrue"},
        {"(function() w:setMarginHorizontal(3) w:setMarginVertical(4) "
         "return w:getMarginLeft() .. w:getMarginRight() .. w:getMarginTop() .. w:getMarginBottom() end)()",
         "3344"},
        {"(function() w:setPaddingHorizontal(5) w:setPaddingVertical(6) "
         "return w:getPaddingLeft() .. w:getPaddingRight() .. w:getPaddingTop() .. w:getPaddingBottom() end)()",
         "5566"},
        {"(function() w:setEventListener(3) local a = str(w:hasEventListener(2)) w:removeEventListener(2) "
         "return a .. str(w:hasEventListener(2)) .. str(w:hasEventListener(1)) end)()",
         "truefalsetrue"},
        {"(function() local p = UIWidget.create() local c = {} for i = 1, 3 do c[i] = UIWidget.create() c[i]:setId('c' .. i) p:addChild(c[i]) end "
         "local r = p:getReverseChildren() local out = r[1]:getId() .. r[3]:getId() .. p:getChildren()[1]:getId() p:destroy() return out end)()",
         "c3c1c1"},
        {"(function() local e = UIWidget.create() local out = #e:getReverseChildren() .. str(e:getFirstChild()) .. str(e:hasChildren()) "
         "e:destroy() return out end)()",
         "0nilfalse"},
    });
    // The member refuses scales that text drawing cannot divide by.
    run("w:setFontScale(2)");
    for (const char* scale : {"0/0", "1/0", "0", "-1"}) {
        LogCapture log;
        run(std::string("w:setFontScale(") + scale + ")");
        EXPECT_EQ(eval<UIWidgetPtr>("w")->getFontScale(), 2.0f) << scale;
        EXPECT_EQ(log.count(Fw::LogWarning, "invalid font scale"), 1) << scale;
    }
    // The extreme size wraps in the conversions rather than overflowing.
    run("w:resize(2147483647, 2147483647)");
    EXPECT_EQ(eval<std::string>("pair(w:getSize())"), "2147483647,2147483647");
    EXPECT_EQ(eval<int>("w:getCenter().x"), 1073741823);
}

TEST_F(UiBindingsTest, ArgumentsAndResultsConvertByTheirWidths)
{
    run(R"(
        w = UIWidget.create()
        g_ui.getRootWidget():addChild(w)
        w:setRect({x=0, y=0, width=10, height=10})
        child = UIWidget.create()
        child:setId('12')
        w:addChild(child)
        other = UIWidget.create()
        other:setId('other')
        w:addChild(other)
    )");
    expectCases({
        {"(function() w:setText(42) return w:getText() end)()", "42"},
        {"(function() w:setText({}) return w:getText() end)()", ""},
        {"(function() w:setText('a\\0b') return w:getText() end)()", "a"},
        {"(function() w:setBackgroundColor({r=255}) return color(w:getBackgroundColor()) end)()", "255,0,0,0"},
        {"(function() w:setOpacity('0.5') return w:getOpacity() end)()", "0.5"},
        {"(function() child:addAnchor(259, 'parent', 3) return table.concat(child:getAnchors(), ',') end)()", "3"},
        {"(function() w:setSize({width=10}) return pair(w:getSize()) end)()", "10,0"},
        {"(function() w:setWidth(100) return w:getWidth() end)()", "100"},
        {"rect(w.getRect())", "0,0,0,0"},
        {"pair(w.getSize())", "-1,-1"},
        {"color(w.getColor())", "255,255,255,255"},
        {"#w.getChildren()", "0"},
        {"str(w:getChildById(12) == child)", "true"},
        {"(function() w:setVisible(false) w:setVisible(0) return str(w:isVisible()) end)()", "true"},
        {"(function() w:setLastFocusReason(258) return w:getLastFocusReason() end)()", "2"},
        {"(function() w:setId('x\\0y') return w:getId() end)()", "x"},
        {"str(g_ui.getStyle('NoSuchStyle'))", "nil"},
    });
    // Draw orders keep their low 8 bits.
    run("w:setImageDrawOrder(257)");
    EXPECT_EQ(eval<UIWidgetPtr>("w")->getImageDrawOrder(), 1);
    // The overflow text is kept whole, zero byte included, and the length keeps its low 16 bits: 65540
    // cuts to 4 bytes, three of them the overflow text; 65537 leaves no room, so the text stays whole.
    run("w:setTextOverflowCharacter('.\\0.') w:setTextOverflowLength(65540) w:setText('abcdef')");
    EXPECT_EQ(eval<std::string>("w:getDrawText()"), std::string("a.\0.", 4));
    run("w:setTextOverflowLength(65537)");
    EXPECT_EQ(eval<std::string>("w:getDrawText()"), std::string("abcdef.\0.", 9));

    // A number among the widgets is left out; what stays must be the children, else nothing changes.
    run("w:reorderChildren({other, 5, child})");
    EXPECT_EQ(eval<std::string>("w:getChildren()[1]:getId() .. w:getChildren()[2]:getId()"), "other12");
    {
        LogCapture log;
        run("w:reorderChildren({other, other})");
        EXPECT_TRUE(log.contains("Invalid parameter for reorderChildren"));
        EXPECT_EQ(eval<std::string>("w:getChildren()[1]:getId() .. w:getChildren()[2]:getId()"), "other12");
        EXPECT_TRUE(eval<bool>("child:getParent() == w"));
    }
    expectCastError("w:reorderChildren(nil)");
    expectCastError("w:mergeStyle(nil)");
    expectCastError("w:setIconAlign({})");
    expectCastError("g_ui.createWidgetFromQXML(nil)");
    {
        LogCapture log;
        EXPECT_TRUE(eval<bool>("g_ui.createWidget(nil, w) == nil"));
        EXPECT_TRUE(log.contains("'' is not a defined style"));
    }

    // A widget of a registered class of the program comes back to scripts as that class.
    g_lua.registerScriptClass<ProbeWidget, UIWidget>();
    const auto probe = std::make_shared<ProbeWidget>();
    eval<UIWidgetPtr>("w")->addChild(probe);
    EXPECT_EQ(eval<std::string>("w:getChildren()[3]:getClassName()"), "ProbeWidget");
    EXPECT_EQ(eval<std::string>("w:getLastChild():getClassName()"), "ProbeWidget");
}

TEST_F(UiBindingsTest, LayoutsThroughTheirClassTables)
{
    run(R"(
        w = UIWidget.create()
        g_ui.getRootWidget():addChild(w)
        w:setRect({x=0, y=0, width=100, height=100})
        v = UIVerticalLayout.create(w)
        g = UIGridLayout.create(w)
        a = UIAnchorLayout.create(w)
    )");
    expectCases({
        {"(function() v:setSpacing(200) return 0 end)()", "0"},
        {"(function() g:setNumColumns(260) return g:getNumColumns() end)()", "4"},
        {"(function() g:setNumColumns(256) return g:getNumColumns() end)()", "0"},
        {"(function() g:setCellSize({width=32}) return pair(g:getCellSize()) end)()", "32,0"},
        {"pair(UIGridLayout.getCellSize(a))", "-1,-1"},
        {"str(v:isUIBoxLayout()) .. str(UILayout.isUIBoxLayout(v))", "truetrue"},
        {"str(UILayout.isUIGridLayout(v)) .. str(UIGridLayout.isUIGridLayout(v))", "falsefalse"},
        {"str(g:isUIGridLayout()) .. str(UIGridLayout.isUIGridLayout(g))", "truetrue"},
        {"v:getClassName() .. ' ' .. g:getClassName()", "UIVerticalLayout UIGridLayout"},
        {"(function() local n = UIVerticalLayout.create(nil) n:update() return str(n:getParentWidget()) end)()", "nil"},
        {"(function() w:setLayout(v) return w:getLayout():getClassName() end)()", "UIVerticalLayout"},
    });
    EXPECT_EQ(eval<UIVerticalLayoutPtr>("v")->getSpacing(), -56);
    {
        LogCapture log;
        run("UIGridLayout.getCellSize(a)");
        EXPECT_TRUE(log.contains(luabinder::kNilObjectWarning));
    }
    const std::string error = errorOf("v:applyStyle(nil)");
    EXPECT_NE(error.find("'nil'"), std::string::npos) << error;

    // No columns lay out as one: the children are stacked.
    run(R"(
        w2 = UIWidget.create()
        g_ui.getRootWidget():addChild(w2)
        w2:setRect({x=0, y=0, width=100, height=100})
        grid = UIGridLayout.create(w2)
        w2:setLayout(grid)
        grid:setCellSize({width=10, height=10})
        grid:setNumColumns(256)
        c1 = UIWidget.create() w2:addChild(c1)
        c2 = UIWidget.create() w2:addChild(c2)
        grid:update()
    )");
    EXPECT_EQ(eval<std::string>("rect(c1:getRect()) .. ' ' .. rect(c2:getRect())"), "0,0,10,10 0,10,10,10");
}

// Every bound row on a live object: nil for every argument, then each wrong kind in each of the
// first four places. Warnings, cast errors and the rows' own errors are all fine; a crash is not.
TEST_F(UiBindingsTest, SweepOfNilAndWrongKindArguments)
{
    run(R"(
        local wrong = {true, {}, 'x', 1.5, function() end, UIWidget.create(), -1}
        local function fresh()
            local w = UIWidget.create()
            g_ui.getRootWidget():addChild(w)
            w:setRect({x=0, y=0, width=20, height=20})
            local c = UIWidget.create()
            c:setId('c')
            w:addChild(c)
            return w
        end
        local function layoutFor(class, w)
            local l = class.create(w)
            w:setLayout(l)
            return l
        end
        local owners = {
            {UIWidget, function(w) return w end},
            {UILayout, function(w) return layoutFor(UIAnchorLayout, w) end},
            {UIBoxLayout, function(w) return layoutFor(UIVerticalLayout, w) end},
            {UIVerticalLayout, function(w) return layoutFor(UIVerticalLayout, w) end},
            {UIHorizontalLayout, function(w) return layoutFor(UIHorizontalLayout, w) end},
            {UIGridLayout, function(w) return layoutFor(UIGridLayout, w) end},
            {UIAnchorLayout, function(w) return layoutFor(UIAnchorLayout, w) end},
            {UITextEdit, function(w)
                local e = UITextEdit.create()
                w:addChild(e)
                e:setRect({x=0, y=0, width=20, height=20})
                e:setText('ab cd')
                return e
            end},
        }
        sweepCalls = 0
        for _, owner in ipairs(owners) do
            local class, objectFor = owner[1], owner[2]
            for name, f in pairs(class) do
                if type(f) == 'function' and name ~= 'create' then
                    local w = fresh()
                    pcall(f, objectFor(w), nil, nil, nil, nil)
                    sweepCalls = sweepCalls + 1
                    for place = 1, 4 do
                        for _, value in ipairs(wrong) do
                            local args = {nil, nil, nil, nil}
                            args[place] = value
                            pcall(f, objectFor(w), args[1], args[2], args[3], args[4])
                            sweepCalls = sweepCalls + 1
                        end
                    end
                    if not w:isDestroyed() then w:destroy() end
                end
            end
        end
        for name, f in pairs(g_ui) do
            if name ~= 'clearStyles' then
                pcall(f, nil, nil, nil)
                for place = 1, 3 do
                    for _, value in ipairs(wrong) do
                        local args = {nil, nil, nil}
                        args[place] = value
                        local ok, result = pcall(f, args[1], args[2], args[3])
                        if ok and type(result) == 'userdata' and result.destroy then result:destroy() end
                    end
                end
            end
        end
        for _, value in ipairs(wrong) do
            if type(value) == 'userdata' then value:destroy() end
        end
        for _, class in ipairs({UIVerticalLayout, UIHorizontalLayout, UIGridLayout, UIAnchorLayout}) do
            for _, value in ipairs(wrong) do pcall(class.create, value) end
        end
    )");
    EXPECT_GT(eval<int>("sweepCalls"), 348 * 29);
    EXPECT_TRUE(eval<bool>("g_ui.getRootWidget() ~= nil"));
}

} // namespace
