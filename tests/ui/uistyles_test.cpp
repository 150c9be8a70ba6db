// The style table and qxui loading: declarations and inheritance, unique styles, device and system
// variants, and widget trees created from markup through real script classes.
#include <gtest/gtest.h>

#include <string>

#include "markup/qxmldocument.h"
#include "platform/tempdir.h"
#include "resources/resourcemanager.h"
#include "support/logmark.h"
#include "ui/uimanager.h"
#include "ui/uitest.h"

namespace {

class StylesTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        g_resources.init("uistyles_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_tmp.path().string()));
        g_ui.init();
        // A script class whose widgets record their creation events in one list.
        run(R"(
            events = {}
            Recorder = {}
            function Recorder.create()
                local widget = UIWidget.create()
                function widget:onCreate()
                    table.insert(events, 'create ' .. self:getStyleName() .. ' parent ' ..
                                 tostring(self:getParent() ~= nil) .. ' x ' .. self:getX())
                end
                function widget:onSetup()
                    table.insert(events, 'setup ' .. self:getStyleName() .. ' children ' .. self:getChildCount() ..
                                 ' x ' .. self:getX())
                end
                return widget
            end
        )");
    }

    void TearDown() override
    {
        g_ui.clearStyles();
        g_ui.terminate();
        UiTest::TearDown();
        g_resources.terminate();
    }

    void write(const std::string& name, const std::string& text) { m_tmp.write(name, text); }

    // Imports the text's declarations as a file of its own; the result of importStyle.
    bool importText(const std::string& text)
    {
        write("ui/styles.qxui", text);
        return g_ui.importStyle("/ui/styles.qxui");
    }

    std::string classOf(const std::string& name) { return g_ui.getStyleClass(name); }

    TempDir m_tmp;
};

} // namespace

TEST_F(StylesTest, DeclarationsReplaceUnlessUnique)
{
    // A "#" begins a comment in the markup, so unique declarations are made as nodes here.
    struct Case
    {
        const char* first;
        const char* second;
        const char* expectedClass;
    };
    const Case cases[] = {
        {"Button < UIWidget", "Button < UILabel", "UILabel"},
        {"#Button < UIWidget", "Button < UILabel", "UIWidget"},
        {"#Button < UIWidget", "#Button < UILabel", "UILabel"},
        {"# Button < UIWidget", "Button < UILabel", "UILabel"},
    };
    for (const Case& c : cases) {
        g_ui.clearStyles();
        const QXMLNodePtr first = QXMLNode::createWithTag(c.first);
        g_ui.importStyleFromNode(first);
        g_ui.importStyleFromNode(QXMLNode::createWithTag(c.second));
        EXPECT_EQ(classOf("Button"), c.expectedClass) << c.first << " / " << c.second;
        // The caller's declaration node is left as it was.
        EXPECT_EQ(first->tag(), c.first);
        EXPECT_FALSE(first->get("__unique"));
    }
}

TEST_F(StylesTest, InheritanceCarriesTheWholeChain)
{
    ASSERT_TRUE(importText("Base < UIWidget\n  width: 10\n  height: 20\n"
                           "Derived < Base\n  height: 30\n  Child\n"
                           "Child < UIWidget\n"));
    const QXMLNodePtr derived = g_ui.getStyle("Derived");
    ASSERT_TRUE(derived);
    EXPECT_EQ(derived->tag(), "Derived");
    EXPECT_EQ(derived->valueAt("width"), "10");
    EXPECT_EQ(derived->valueAt("height"), "30");
    EXPECT_EQ(derived->valueAt("__class"), "UIWidget");
    // The base keeps its own value.
    EXPECT_EQ(g_ui.getStyle("Base")->valueAt("height"), "20");
    // Lower case finds the style, other mixes of case do not.
    EXPECT_EQ(g_ui.getStyle("derived"), derived);
    EXPECT_FALSE(g_ui.getStyle("DERIVED"));
    EXPECT_EQ(g_ui.getStyleName("derived"), "Derived");
    // Every "UI" name is a class style.
    EXPECT_EQ(classOf("UIFoo"), "UIFoo");
    EXPECT_EQ(g_ui.getStyleName("U"), "");
    EXPECT_EQ(classOf("Nothing"), "");
}

TEST_F(StylesTest, BadDeclarationsStopTheImportAndKeepWhatCameBefore)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"Kept < UIWidget\nX < Y < Z\n", "not a valid style declaration"},
        {"Kept < UIWidget\nX <\n", "not a valid style declaration"},
        {"Kept < UIWidget\n< Y\n", "not a valid style declaration"},
        {"Kept < UIWidget\nEarly < Late\nLate < UIWidget\n", "base style 'Late', is not defined"},
        {"Kept < UIWidget\n", nullptr},
    };
    for (const Case& c : cases) {
        g_ui.clearStyles();
        const LogMark mark;
        const bool ok = importText(c.text);
        EXPECT_EQ(ok, c.error == nullptr) << c.text;
        EXPECT_TRUE(g_ui.getStyle("Kept")) << c.text;
        if (c.error) {
            EXPECT_EQ(mark.count(Fw::LogError, "Failed to import UI styles from '/ui/styles.qxui'"), 1) << c.text;
            EXPECT_EQ(mark.count(Fw::LogError, c.error), 1) << c.text;
        }
    }
    // The import stopped at the undefined base: the later declaration was never read.
    g_ui.clearStyles();
    importText("Early < Late\nLate < UIWidget\n");
    EXPECT_FALSE(g_ui.getStyle("Late"));
}

TEST_F(StylesTest, AFailedDeclarationLeavesTheTableAsItWas)
{
    EXPECT_FALSE(importText("UIWindow < Missing\n"));
    // The class style of the name is still made on demand.
    EXPECT_EQ(classOf("UIWindow"), "UIWindow");
    ASSERT_TRUE(importText("Panel < UIWidget\n  width: 5\n"));
    EXPECT_FALSE(importText("Panel < Missing\n"));
    EXPECT_EQ(g_ui.getStyle("Panel")->valueAt("width"), "5");
}

TEST_F(StylesTest, ImportVariantsOverrideTheBaseFile)
{
    write("ui/buttons.qxui", "Button < UIWidget\n  width: 1\n");
    {
        // Without variant files the base file alone loads, and nothing is reported.
        const LogMark mark;
        EXPECT_TRUE(g_ui.importStyle("/ui/buttons.qxui", true));
        EXPECT_EQ(g_ui.getStyle("Button")->valueAt("width"), "1");
        EXPECT_EQ(mark.count(Fw::LogError, "Failed to import"), 0);
    }
    write("ui/desktop.buttons.qxui", "Button < UIWidget\n  width: 2\n  height: 2\n");
    write("ui/linux.buttons.qxui", "Button < UIWidget\n  width: 3\n");
    EXPECT_TRUE(g_ui.importStyle("/ui/buttons.qxui", true));
    EXPECT_EQ(g_ui.getStyle("Button")->valueAt("width"), "3");
    // Each variant replaces the style: the system's does not carry the device's height.
    EXPECT_EQ(g_ui.getStyle("Button")->valueAt("height"), "");
    EXPECT_TRUE(g_ui.importStyle("/ui/buttons.qxui", false));
    EXPECT_EQ(g_ui.getStyle("Button")->valueAt("width"), "1");

    // A variant that exists but is broken still reports; the result stays true.
    write("ui/linux.buttons.qxui", "Button < Missing\n");
    const LogMark mark;
    EXPECT_TRUE(g_ui.importStyle("/ui/buttons.qxui", true));
    EXPECT_EQ(mark.count(Fw::LogError, "Failed to import UI styles from '/ui/linux.buttons.qxui'"), 1);
}

TEST_F(StylesTest, LoadUITakesTheDeviceVariantsMainWidget)
{
    write("ui/window.qxui", "Window < UIWidget\nWindow\n  id: base\n");
    UIWidgetPtr widget = g_ui.loadUI("/ui/window.qxui", g_ui.getRootWidget());
    ASSERT_TRUE(widget);
    EXPECT_EQ(widget->getParent(), g_ui.getRootWidget());
    widget->destroy();

    write("ui/window.desktop.qxui", "Window\n  id: desktop\n");
    const LogMark mark;
    widget = g_ui.displayUI("/ui/window.qxui");
    ASSERT_TRUE(widget);
    EXPECT_EQ(widget->getStyle()->valueAt("id"), "desktop");
    EXPECT_EQ(mark.count(Fw::LogInfo, "Found device style 'desktop' for '/ui/window.qxui'"), 1);
    widget->destroy();

    write("ui/empty.qxui", "Only < UIWidget\n");
    EXPECT_FALSE(g_ui.loadUI("/ui/empty.qxui", nullptr));
    EXPECT_FALSE(g_ui.loadUI("/ui/missing.qxui", nullptr));
    write("ui/two.qxui", "UIWidget\nUIWidget\n");
    const LogMark twoMark;
    EXPECT_FALSE(g_ui.loadUI("/ui/two.qxui", nullptr));
    EXPECT_EQ(twoMark.count(Fw::LogError, "cannot have multiple main widgets in qxui files"), 1);
}

TEST_F(StylesTest, CreationRunsInOrderAndTheStoredStyleKeepsNoChildren)
{
    ASSERT_TRUE(importText("Item < UIWidget\n  __class: Recorder\n"
                           "First < Item\nSecond < Item\n"
                           "Box < Item\n  x: 4\n  First\n  Second\n"));
    const UIWidgetPtr box = g_ui.createWidget("Box", g_ui.getRootWidget());
    ASSERT_TRUE(box);
    setGlobal("box", box);
    EXPECT_EQ(eval<std::string>("table.concat(events, ', ')"),
              "create  parent true x 0, create  parent true x 0, setup First children 0 x 0, "
              "create  parent true x 0, setup Second children 0 x 0, setup Box children 2 x 4");
    ASSERT_EQ(box->getChildCount(), 2u);
    EXPECT_EQ(box->getChildren()[0]->getStyleName(), "First");
    EXPECT_EQ(box->getChildren()[1]->getStyleName(), "Second");
    EXPECT_EQ(box->getStyle()->valueAt("x"), "4");
    for (const QXMLNodePtr& child : box->getStyle()->children())
        EXPECT_TRUE(child->isUnique()) << child->tag();
    // The table's style is untouched.
    EXPECT_EQ(g_ui.getStyle("Box")->children().size(), 4u);
}

TEST_F(StylesTest, CreationErrorsLeaveNothingBehind)
{
    ASSERT_TRUE(importText("Item < UIWidget\n  __class: Recorder\n"
                           "Broken < Item\n  Item\n  Unknown\n"
                           "Self < Item\n  Self\n"
                           "A < Item\n  B\nB < Item\n  A\n"));
    struct Case
    {
        const char* style;
        const char* error;
    };
    const Case cases[] = {
        {"Nothing", "'Nothing' is not a defined style"},
        {"UIFoo", "unable to create widget of type 'UIFoo'"},
        {"Broken", "'Unknown' is not a defined style"},
        {"Self", "style 'Self' contains itself through its child 'Self'"},
        {"A", "style 'B' contains itself through its child 'A'"},
    };
    for (const Case& c : cases) {
        const LogMark mark;
        EXPECT_FALSE(g_ui.createWidget(c.style, g_ui.getRootWidget())) << c.style;
        EXPECT_EQ(mark.count(Fw::LogError, std::string("Failed to create widget from style '") + c.style + "'"), 1)
            << c.style;
        EXPECT_EQ(mark.count(Fw::LogError, c.error), 1) << c.style;
        // The half-built widget is gone from the root.
        EXPECT_EQ(g_ui.getRootWidget()->getChildCount(), 0u) << c.style;
    }
    // A widget node may hold a child of its own style: only a style declaring itself recurses.
    const UIWidgetPtr nested = g_ui.loadUIFromString("Item\n  Item\n    Item\n", g_ui.getRootWidget());
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->getChildCount(), 1u);
    EXPECT_EQ(nested->getChildren()[0]->getChildCount(), 1u);
    nested->destroy();

    const LogMark mark;
    EXPECT_FALSE(g_ui.loadUIFromString("Item\nItem\n", g_ui.getRootWidget()));
    EXPECT_EQ(mark.count(Fw::LogError, "Failed to load UI from string: cannot have multiple main widgets"), 1);
    EXPECT_EQ(g_ui.getRootWidget()->getChildCount(), 0u);
}

TEST_F(StylesTest, ScriptsReachTheStyleTable)
{
    ASSERT_TRUE(importText("Panel < UIWidget\n  width: 7\n"));
    const UIWidgetPtr widget = makeWidget();
    widget->setStyle("Panel");
    EXPECT_EQ(widget->getStyleName(), "Panel");
    // setStyle works on a copy.
    EXPECT_NE(widget->getStyle(), g_ui.getStyle("Panel"));
    const LogMark mark;
    widget->setStyle("Nope");
    EXPECT_EQ(mark.count(Fw::LogError, "unable to retrieve style 'Nope': not a defined style"), 1);
    EXPECT_EQ(widget->getStyleName(), "Panel");
}

TEST_F(StylesTest, ScriptsLoadAndCreateThroughGui)
{
    write("ui/panel.qxui", "Panel < UIWidget\n  &kind: 'panel'\n");
    run(R"(
        imported = g_ui.importStyle('/ui/panel.qxui')
        panel = g_ui.createWidget('Panel', g_ui.getRootWidget())
        missing = g_ui.createWidget('Missing', g_ui.getRootWidget())
        fromText = g_ui.loadUIFromString('Panel\n  id: text', g_ui.getRootWidget())
    )");
    EXPECT_TRUE(eval<bool>("imported"));
    EXPECT_EQ(eval<std::string>("panel.kind"), "panel");
    EXPECT_EQ(eval<std::string>("g_ui.getStyleClass('panel')"), "UIWidget");
    EXPECT_TRUE(eval<bool>("missing == nil"));
    EXPECT_EQ(eval<std::string>("fromText:getId()"), "text");
    EXPECT_EQ(eval<std::string>("g_ui.getStyleName('panel')"), "Panel");
    run("w = UIWidget.create() w:setStyle('Panel')");
    EXPECT_EQ(eval<std::string>("w:getStyleName() .. w.kind"), "Panelpanel");
}

TEST_F(StylesTest, ARootClassWidgetIsMadeByWhatTheScriptCreateIsNow)
{
    ASSERT_TRUE(importText("Plain < UIWidget\n  width: 7\n"));
    // The bound create leaves no script object behind for a widget only native code holds.
    run("collectgarbage()");
    const int live = g_lua.getLiveObjectCount();
    const UIWidgetPtr plain = g_ui.createWidget("Plain", g_ui.getRootWidget());
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->getWidth(), 7);
    EXPECT_EQ(g_lua.getLiveObjectCount(), live);

    // A create the script put in its place is the one called, and a nil from it is an error.
    run("made = 0 bound = UIWidget.create "
        "UIWidget.create = function() made = made + 1 local w = bound() w:setId('scripted') return w end");
    const UIWidgetPtr scripted = g_ui.createWidget("Plain", g_ui.getRootWidget());
    ASSERT_TRUE(scripted);
    EXPECT_EQ(scripted->getId(), "scripted");
    EXPECT_EQ(eval<int>("made"), 1);
    run("UIWidget.create = function() return nil end");
    {
        const LogMark mark;
        EXPECT_FALSE(g_ui.createWidget("Plain", g_ui.getRootWidget()));
        EXPECT_EQ(mark.count(Fw::LogError, "unable to create widget of type 'UIWidget'"), 1);
    }
    run("UIWidget.create = bound");
    const UIWidgetPtr again = g_ui.createWidget("Plain", g_ui.getRootWidget());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->getId().rfind("widget", 0), 0u) << again->getId();
}

TEST_F(StylesTest, RowsMadeAfterTheirClassGainsAHandlerCallIt)
{
    ASSERT_TRUE(importText("Row < UIWidget\n  height: 20\n"));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(g_ui.createWidget("Row", g_ui.getRootWidget()));
    run("setups = 0 function UIWidget:onSetup() setups = setups + 1 end");
    const UIWidgetPtr row = g_ui.createWidget("Row", g_ui.getRootWidget());
    run("UIWidget.onSetup = nil");
    ASSERT_TRUE(row);
    EXPECT_EQ(eval<int>("setups"), 1);
}

// Rows made by name keep the table's style node itself; whatever changes a widget's style works on a
// copy of its own, so no row sees another's change.
TEST_F(StylesTest, RowsByNameShareTheTableStyleUntilOneChangesIt)
{
    ASSERT_TRUE(importText("Row < UIWidget\n  height: 20\n  text: row\n  &kind: 'k'\n  $on:\n    color: red\n"));
    const QXMLNodePtr table = g_ui.getStyle("Row");
    const std::string tableText = table->emit();
    const UIWidgetPtr first = g_ui.createWidget("Row", g_ui.getRootWidget());
    const UIWidgetPtr second = g_ui.createWidget("Row", g_ui.getRootWidget());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->getStyle(), table);
    EXPECT_EQ(second->getStyle(), table);
    EXPECT_EQ(second->getHeight(), 20);
    EXPECT_EQ(second->getText(), "row");
    EXPECT_EQ(second->getStyleName(), "Row");
    setGlobal("second", second);
    EXPECT_EQ(eval<std::string>("second.kind"), "k");
    second->setOn(true);
    EXPECT_EQ(second->getColor(), Color::red) << "the state blocks of a shared style apply";

    // A merge changes only the merging widget's style, which keeps its name and has no source, as a
    // copy merged with the widget's name would.
    const QXMLNodePtr extra = QXMLDocument::parseText("Extra\n  width: 9\n", "extra.qxui")->children().front();
    second->mergeStyle(extra);
    EXPECT_EQ(second->getWidth(), 9);
    EXPECT_NE(second->getStyle(), table);
    EXPECT_EQ(second->getStyle()->tag(), "Row");
    EXPECT_EQ(second->getStyle()->source(), "");
    EXPECT_EQ(second->getStyle()->valueAt("width"), "9");
    EXPECT_EQ(first->getStyle(), table);
    EXPECT_EQ(table->emit(), tableText);

    // A style declared again is a new node: rows made before keep the one they were made from.
    ASSERT_TRUE(importText("Row < UIWidget\n  height: 30\n"));
    const UIWidgetPtr third = g_ui.createWidget("Row", g_ui.getRootWidget());
    EXPECT_EQ(third->getStyle(), g_ui.getStyle("Row"));
    EXPECT_EQ(third->getHeight(), 30);
    EXPECT_EQ(first->getStyle(), table);
}

TEST_F(StylesTest, StylesThatChangeAsTheyApplyGetACopyPerWidget)
{
    ASSERT_TRUE(importText("Plain < UIWidget\n  height: 20\n"
                           "Computed < UIWidget\n  !text: 'a' .. 'b'\n"
                           "Holder < UIWidget\n  UIWidget\n    id: inner\n"));
    for (const char* name : {"Computed", "Holder"}) {
        const UIWidgetPtr widget = g_ui.createWidget(name, g_ui.getRootWidget());
        ASSERT_TRUE(widget) << name;
        EXPECT_NE(widget->getStyle(), g_ui.getStyle(name)) << name;
    }
    EXPECT_EQ(g_ui.getStyle("Computed")->valueAt("!text"), "'a' .. 'b'");
    EXPECT_TRUE(g_ui.getStyle("Holder")->hasChildren());
    // Another letter case, or a widget node of its own, makes a copy merged with it.
    EXPECT_NE(g_ui.createWidget("plain", g_ui.getRootWidget())->getStyle(), g_ui.getStyle("Plain"));
    const UIWidgetPtr fromText = g_ui.loadUIFromString("Plain\n  id: p\n", g_ui.getRootWidget());
    ASSERT_TRUE(fromText);
    EXPECT_NE(fromText->getStyle(), g_ui.getStyle("Plain"));
    EXPECT_EQ(fromText->getStyle()->valueAt("id"), "p");
}

// Scripts receive nodes as tables: what a handler does to its table leaves the shared node alone.
TEST_F(StylesTest, AScriptStyleHandlerOfASharedStyleChangesOnlyItsTable)
{
    ASSERT_TRUE(importText("Row < UIWidget\n  height: 20\n"));
    const QXMLNodePtr table = g_ui.getStyle("Row");
    const std::string tableText = table->emit();
    run("seen = {} function UIWidget:onStyleApply(name, node) "
        "table.insert(seen, name .. ' ' .. node.height) node.height = '5' end");
    const UIWidgetPtr handled = g_ui.createWidget("Row", g_ui.getRootWidget());
    run("UIWidget.onStyleApply = nil");
    ASSERT_TRUE(handled);
    EXPECT_EQ(eval<std::string>("seen[1]"), "Row 20");
    EXPECT_EQ(handled->getStyle(), table);
    EXPECT_EQ(handled->getHeight(), 20);
    EXPECT_EQ(table->emit(), tableText);
}

// A row made by name applies its style from a plan of the style's keys; a widget given a copy of the
// same style applies it key by key. Both must come out alike, whatever families of keys it holds.
TEST_F(StylesTest, APlannedStyleAppliesAsAStyleCopyDoes)
{
    ASSERT_TRUE(importText("Row < UIWidget\n"
                           "  id: planned\n"
                           "  size: 40 20\n"
                           "  margin-top: 3\n"
                           "  opacity: 0.5\n"
                           "  background: #102030\n"
                           "  text: hello\n"
                           "  text-align: left\n"
                           "  image-source: none\n"
                           "  image-color: red\n"
                           "  anchors.left: parent.left\n"
                           "  &kind: 'k' .. 1\n"
                           "  @onClick: return 2\n"
                           "  inherit-text: true\n"
                           "  unknown-key: 1\n"));
    const UIWidgetPtr host = makeWidget("host");
    host->setLayout(UIAnchorLayout::create(host));
    const UIWidgetPtr planned = g_ui.createWidget("Row", host);
    ASSERT_TRUE(planned);
    ASSERT_EQ(planned->getStyle(), g_ui.getStyle("Row"));
    const UIWidgetPtr copied = makeWidget("other");
    host->addChild(copied);
    copied->setStyleFromNode(g_ui.getStyle("Row")->clone());

    for (const UIWidgetPtr& widget : {planned, copied}) {
        SCOPED_TRACE(widget == planned ? "planned" : "copied");
        EXPECT_EQ(widget->getId(), "planned");
        EXPECT_EQ(widget->getWidth(), 40);
        EXPECT_EQ(widget->getMarginTop(), 3);
        EXPECT_FLOAT_EQ(widget->getOpacity(), 0.5f);
        EXPECT_EQ(widget->getBackgroundColor(), Color(0x10, 0x20, 0x30));
        EXPECT_EQ(widget->getText(), "hello");
        EXPECT_EQ(widget->getTextAlign(), Fw::translateAlignment("left"));
        EXPECT_EQ(widget->getImageSource(), "");
        EXPECT_EQ(widget->getImageColor(), Color::red);
        const UIAnchorLayoutPtr anchors = widget->getAnchoredLayout();
        ASSERT_TRUE(anchors);
        EXPECT_TRUE(anchors->getAnchorGroup(widget.get()));
        setGlobal("w", widget);
        EXPECT_EQ(eval<std::string>("w.kind"), "k1");
        EXPECT_EQ(eval<int>("w:onClick()"), 2);
    }
}
