// The argument lists of the object events that widgets, the local player and the protocols raise:
// each raised once on a small test class whose handler writes down what it received, the object
// first; the events whose raisers read a result return true through it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/point.h"
#include "core/rect.h"
#include "core/size.h"
#include "core/stats.h"
#include "luadescribe.h"
#include "luatest.h"
#include "markup/qxmlnode.h"

// Outside any namespace: script class names are those of the types.
class EventWidget : public LuaObject
{
public:
    // A rectangle change is reported twice, in the two orders scripts know.
    void geometryChanged(const Rect& oldRect, const Rect& newRect)
    {
        // Both parameters are Rect, so swapping them compiles cleanly and shows up just in what
        // scripts receive: onGeometryChange takes the new rectangle first, onResize the old one.
        callLuaField("onGeometryChange", newRect, oldRect);
        callLuaField("onResize", oldRect, newRect);
    }
};

// Adds no members, because the type itself is what matters: it is registered with EventWidget as
// its base, and the timing test expects calls on it to be listed as EventTextEdit:onKeyPress.
class EventTextEdit : public EventWidget
{
};

class EventPlayer : public LuaObject
{
};

namespace {

// The codes of input events pass through as their 8-bit values.
enum TestKey : uint8_t
{
    // Tied to script text as well as to C++: the key handler in the subclass test compares with a
    // literal 5, and the expected texts spell the number out.
    KeyEnter = 5,
    // Lies above 127, so a conversion through a signed 8-bit type would reach the script as -56
    // instead of 200.
    KeyF12 = 200,
};
enum TestMouseButton : uint8_t
{
    ButtonRight = 2,
};
enum TestFocusReason : uint8_t
{
    ReasonKeyboard = 1,
};

// Fixture that checks an event in a round trip: record installs a script handler on a global
// object, a C++ call raises the event, the handler stores a text form of its arguments in the
// script table got, and the method got reads that text back for comparison.
class EventSignatureTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        // EventWidget is registered before EventTextEdit, which names it as its base, and all
        // three classes are registered before any object of them is pushed to the script side.
        g_lua.registerScriptClass<EventWidget>();
        g_lua.registerScriptClass<EventTextEdit, EventWidget>();
        g_lua.registerScriptClass<EventPlayer>();
        run(kDescribeScript);
        widget = std::make_shared<EventWidget>();
        other = std::make_shared<EventWidget>();
        player = std::make_shared<EventPlayer>();
        // The global names must match the strings given to check and record, which build script
        // code from them. The object in other gets no global, as it is used just as an event
        // argument.
        setGlobal("widget", widget);
        setGlobal("player", player);
        // Statistics start out stopped and empty, so that a test that resumes them counts nothing
        // but its own calls.
        g_stats.pause();
        g_stats.clearAll();
    }

    void TearDown() override
    {
        // Pausing again covers a test that was left between its resume and pause calls. The
        // fixture then gives up its object references before the base class tears down.
        g_stats.pause();
        g_stats.clearAll();
        widget.reset();
        other.reset();
        player.reset();
        LuaTest::TearDown();
    }

    // The push and the assignment balance out, leaving the script stack as it was; the geometry
    // test relies on this when it expects a top of 0.
    void setGlobal(const char* name, const LuaObjectPtr& object)
    {
        g_lua.pushScriptObject(object);
        g_lua.setGlobal(name);
    }

    // Makes the field of the global object a handler that records its arguments under the field's
    // name and returns true.
    void record(const char* object, const std::string& field)
    {
        // For widget and onClick this runs: widget['onClick'] = function(...) got['onClick'] =
        // describe(...) return true end. The table got is looked up when the handler runs, so it
        // may be created or replaced after recording. Names are pasted in unescaped and must not
        // contain a single quote.
        run(std::string(object) + "['" + field + "'] = function(...) got['" + field +
            "'] = describe(...) return true end");
    }

    // A handler that never ran yields the text (not called), so the comparison fails with a
    // readable message. The script table got must exist by then, since indexing nil would be a
    // script error.
    std::string got(const std::string& field) { return eval<std::string>("got['" + field + "'] or '(not called)'"); }

    struct Case
    {
        const char* field;
        // Runs later, inside check. The lambdas in the tests capture by reference, so the locals
        // they use must outlive that call.
        std::function<void()> raise;
        const char* expected; // the arguments as the handler saw them, the object first
    };

    // Raises each case once on the object held by the global of that name; each leaves the stack
    // as it was.
    void check(const char* object, const std::vector<Case>& cases)
    {
        // A fresh table keeps records of an earlier check from passing for results of this one.
        run("got = {}");
        for (const Case& c : cases)
            record(object, c.field);
        for (const Case& c : cases) {
            // Adds the event name to each failure message below, including one from the
            // EXPECT_TRUE inside a raise wrapped by handled.
            SCOPED_TRACE(c.field);
            // Measured anew for each case, so a value left on the stack is blamed on the event
            // that left it and not on those after it.
            const int top = g_lua.getTop();
            c.raise();
            EXPECT_EQ(g_lua.getTop(), top);
            EXPECT_EQ(got(c.field), c.expected);
        }
    }

    std::shared_ptr<EventWidget> widget;
    std::shared_ptr<EventWidget> other;
    std::shared_ptr<EventPlayer> player;
};

// A raise whose raiser reads a boolean result: the recording handler returns true.
std::function<void()> handled(std::function<bool()> raise)
{
    // The callable is copied into the closure, so the result stays usable after the parameter is
    // gone. The check proves that the handler's true travelled back through callLuaField<bool>,
    // which comparing arguments alone would not show.
    return [raise] { EXPECT_TRUE(raise()); };
}

TEST_F(EventSignatureTest, WidgetEventsReceiveTheirArguments)
{
    auto style = QXMLNode::createWithTag("Button");
    // The value is written as text, yet the expected form is {width=10}, without the quotes that a
    // plain string argument gets.
    style->writeAt("width", "10");
    const QXMLNodePtr noStyle;
    // A null pointer with a concrete object type, so the call takes the same template path as a
    // real widget pointer; the handler is expected to see nil in that position.
    const std::shared_ptr<EventWidget> none;
    EventWidget& w = *widget;
    // Expected texts list table fields in alphabetical order, so Size(30, 40) reads
    // {height=40,width=30}. Enum values and the uint8_t wheel direction must arrive as numbers,
    // not characters. The text given to onKeyText is one character in two UTF-8 bytes and must
    // come through as both bytes.
    const std::vector<Case> cases = {
        {"onTextAreaUpdate", [&] { w.callLuaField("onTextAreaUpdate", Point(1, -2), Size(30, 40), Size(300, 400)); },
         "EventWidget {x=1,y=-2} {height=40,width=30} {height=400,width=300}"},
        {"onStyleApply", [&] { w.callLuaField("onStyleApply", std::string("Button"), style); },
         "EventWidget \"Button\" {width=10}"},
        {"onFontChange", [&] { w.callLuaField("onFontChange", std::string("verdana-11px")); },
         "EventWidget \"verdana-11px\""},
        {"onIdChange", [&] { w.callLuaField("onIdChange", std::string("okButton")); }, "EventWidget \"okButton\""},
        {"onKeyText", handled([&] { return w.callLuaField<bool>("onKeyText", std::string("\xc3\xa9")); }),
         "EventWidget \"\xc3\xa9\""},
        {"onFocusChange", [&] { w.callLuaField("onFocusChange", true, ReasonKeyboard); }, "EventWidget true 1"},
        {"onChildFocusChange", [&] { w.callLuaField("onChildFocusChange", other, none, ReasonKeyboard); },
         "EventWidget EventWidget nil 1"},
        {"onTextHoverChange", [&] { w.callLuaField("onTextHoverChange", std::string("link"), false); },
         "EventWidget \"link\" false"},
        {"onClick", handled([&] { return w.callLuaField<bool>("onClick", Point(3, 4)); }), "EventWidget {x=3,y=4}"},
        {"onDoubleClick", handled([&] { return w.callLuaField<bool>("onDoubleClick", Point(5, 6)); }),
         "EventWidget {x=5,y=6}"},
        {"onDragEnter", handled([&] { return w.callLuaField<bool>("onDragEnter", Point(7, 8)); }),
         "EventWidget {x=7,y=8}"},
        {"onDragLeave", handled([&] { return w.callLuaField<bool>("onDragLeave", none, Point(1, 1)); }),
         "EventWidget nil {x=1,y=1}"},
        {"onDrop", handled([&] { return w.callLuaField<bool>("onDrop", other, Point(2, 2)); }),
         "EventWidget EventWidget {x=2,y=2}"},
        {"onMouseMove", handled([&] { return w.callLuaField<bool>("onMouseMove", Point(10, 20), Point(-1, 0)); }),
         "EventWidget {x=10,y=20} {x=-1,y=0}"},
        {"onDragMove", handled([&] { return w.callLuaField<bool>("onDragMove", Point(11, 21), Point(1, 1)); }),
         "EventWidget {x=11,y=21} {x=1,y=1}"},
        {"onKeyDown", handled([&] { return w.callLuaField<bool>("onKeyDown", KeyEnter, 2); }), "EventWidget 5 2"},
        {"onKeyUp", handled([&] { return w.callLuaField<bool>("onKeyUp", KeyF12, 0); }), "EventWidget 200 0"},
        {"onKeyPress", handled([&] { return w.callLuaField<bool>("onKeyPress", KeyEnter, 1, 350); }),
         "EventWidget 5 1 350"},
        {"onMousePress", handled([&] { return w.callLuaField<bool>("onMousePress", Point(4, 4), ButtonRight); }),
         "EventWidget {x=4,y=4} 2"},
        {"onMouseRelease", handled([&] { return w.callLuaField<bool>("onMouseRelease", Point(4, 5), ButtonRight); }),
         "EventWidget {x=4,y=5} 2"},
        {"onMouseWheel", handled([&] { return w.callLuaField<bool>("onMouseWheel", Point(4, 6), uint8_t(1)); }),
         "EventWidget {x=4,y=6} 1"},
        {"onTextClick", [&] { w.callLuaField("onTextClick", std::string("npc:1"), Point(9, 9)); },
         "EventWidget \"npc:1\" {x=9,y=9}"},
        {"setStep", [&] { w.callLuaField("setStep", 48); }, "EventWidget 48"},
        {"onTextChange", [&] { w.callLuaField("onTextChange", std::string("new"), std::string("old")); },
         "EventWidget \"new\" \"old\""},
    };
    check("widget", cases);

    // A style node that is not there arrives as nil.
    record("widget", "onStyleApply");
    // The record from the check above is still in the table, with {width=10} as its last part; the
    // nil can appear just if this second call reaches the handler and overwrites it.
    widget->callLuaField("onStyleApply", std::string("Button"), noStyle);
    EXPECT_EQ(got("onStyleApply"), "EventWidget \"Button\" nil");
}

TEST_F(EventSignatureTest, GeometryChangesPassTheNewRectangleFirstAndResizesTheOld)
{
    record("widget", "onGeometryChange");
    record("widget", "onResize");
    run("got = {}");
    // The two rectangles differ in x alone, 0 before and 5 after, so x is what tells the argument
    // orders apart in the expected texts.
    widget->geometryChanged(Rect(0, 0, 10, 10), Rect(5, 0, 10, 10));
    EXPECT_EQ(got("onGeometryChange"),
              "EventWidget {height=10,width=10,x=5,y=0} {height=10,width=10,x=0,y=0}");
    EXPECT_EQ(got("onResize"), "EventWidget {height=10,width=10,x=0,y=0} {height=10,width=10,x=5,y=0}");
    EXPECT_EQ(g_lua.getTop(), 0);
}

TEST_F(EventSignatureTest, ASubclassTimesItsEventsUnderItsOwnName)
{
    auto edit = std::make_shared<EventTextEdit>();
    setGlobal("edit", edit);
    // The loop burns about 2 ms of processor time so that each call has a measurable duration. The
    // result depends on the key, 5 giving true and 200 giving false, so both boolean results are
    // seen to pass. The two further arguments are dropped, as Lua does with surplus ones.
    run("function edit:onKeyPress(key) local t = os.clock() while os.clock() - t < 0.002 do end return key == 5 end");
    // Statistics run for just these two calls, which makes the count of 2 in the report exact.
    g_stats.resume();
    EXPECT_TRUE(edit->callLuaField<bool>("onKeyPress", KeyEnter, 0, 0));
    EXPECT_FALSE(edit->callLuaField<bool>("onKeyPress", KeyF12, 0, 0));
    g_stats.pause();
    const std::string report = g_stats.get(Fw::StatsScriptCalls, 100, false);
    // The leading line break ties the name to the start of a report line, and the 2 between the
    // bars is the number of calls. The next check makes sure that the time was not booked under
    // the base class.
    EXPECT_NE(report.find("\nEventTextEdit:onKeyPress|2|"), std::string::npos) << report;
    EXPECT_EQ(report.find("EventWidget:onKeyPress"), std::string::npos);
}

TEST_F(EventSignatureTest, PlayerAndProtocolEventsReceiveTheirArguments)
{
    EventPlayer& p = *player;
    const std::shared_ptr<EventWidget> noItem;
    // Several values sit at the edges of number conversion: 1 shifted left by 40 is 1099511627776
    // and needs more than 32 bits, 4000000000 exceeds a signed 32-bit integer, and 4294967295
    // would turn into -1 in one. Whole doubles are expected without a fraction, 2.0 as 2. The
    // onExtendedOpcode text is built with an explicit length of 3, since it would otherwise end at
    // its zero byte.
    const std::vector<Case> cases = {
        {"onStatesChange", [&] { p.callLuaField("onStatesChange", uint64_t(1) << 40, uint64_t(3)); },
         "EventPlayer 1099511627776 3"},
        {"onExperienceChange", [&] { p.callLuaField("onExperienceChange", uint64_t(4000000000ull), uint64_t(0)); },
         "EventPlayer 4000000000 0"},
        {"onSkillChange",
         [&] { p.callLuaField("onSkillChange", uint8_t(3), uint16_t(80), uint16_t(50), uint16_t(79), uint16_t(99)); },
         "EventPlayer 3 80 50 79 99"},
        {"onBaseSkillChange", [&] { p.callLuaField("onBaseSkillChange", uint8_t(1), uint16_t(20), uint16_t(19)); },
         "EventPlayer 1 20 19"},
        {"onHealthChange",
         [&] { p.callLuaField("onHealthChange", uint32_t(4294967295u), uint32_t(200), uint32_t(150), uint32_t(200)); },
         "EventPlayer 4294967295 200 150 200"},
        {"onFreeCapacityChange", [&] { p.callLuaField("onFreeCapacityChange", uint32_t(1000), uint32_t(900)); },
         "EventPlayer 1000 900"},
        {"onBaseCapacityChange", [&] { p.callLuaField("onBaseCapacityChange", uint32_t(4000)); }, "EventPlayer 4000"},
        {"onLevelChange",
         [&] { p.callLuaField("onLevelChange", uint16_t(100), uint16_t(5), uint16_t(99), uint16_t(95)); },
         "EventPlayer 100 5 99 95"},
        {"onInventoryChange", [&] { p.callLuaField("onInventoryChange", uint8_t(6), noItem, other); },
         "EventPlayer 6 nil EventWidget"},
        {"onPremiumChange", [&] { p.callLuaField("onPremiumChange", true); }, "EventPlayer true"},
        {"onSpellsChange",
         [&] { p.callLuaField("onSpellsChange", std::vector<uint16_t>{1, 2}, std::vector<uint16_t>{}); },
         "EventPlayer {1=1,2=2} {}"},
        {"onBlessingsChange", [&] { p.callLuaField("onBlessingsChange", uint16_t(31), uint16_t(7), uint8_t(2)); },
         "EventPlayer 31 7 2"},
        {"onAttackInfoChange", [&] { p.callLuaField("onAttackInfoChange", uint16_t(42), uint8_t(4)); },
         "EventPlayer 42 4"},
        {"onConvertedDamageChange", [&] { p.callLuaField("onConvertedDamageChange", 12.5, uint8_t(3)); },
         "EventPlayer 12.5 3"},
        {"onImbuementsChange", [&] { p.callLuaField("onImbuementsChange", 1.5, 2.5, 0.0, -1.0, 100.25); },
         "EventPlayer 1.5 2.5 0 -1 100.25"},
        {"onDefenseInfoChange",
         [&] {
             // Integers and doubles are mixed to show that each keeps its place and kind. The
             // fractions used in these cases, such as 0.5 and 0.25, are exact in binary, so their
             // text form has no rounding noise.
             p.callLuaField("onDefenseInfoChange", uint16_t(10), uint16_t(20), uint16_t(30), 0.5, 0.25, uint16_t(40));
         },
         "EventPlayer 10 20 30 0.5 0.25 40"},
        {"onCombatAbsorbValuesChange",
         [&] { p.callLuaField("onCombatAbsorbValuesChange", std::map<uint8_t, double>{{4, 0.5}, {1, 0.25}}); },
         "EventPlayer {1=0.25,4=0.5}"},
        {"onForgeBonusesChange", [&] { p.callLuaField("onForgeBonusesChange", 1.0, 2.0, 3.5); },
         "EventPlayer 1 2 3.5"},
        {"onExperienceRateChange", [&] { p.callLuaField("onExperienceRateChange", uint8_t(2), uint16_t(150)); },
         "EventPlayer 2 150"},
        {"onOpcode", handled([&] { return p.callLuaField<bool>("onOpcode", int32_t(-5), other); }),
         "EventPlayer -5 EventWidget"},
        {"onExtendedOpcode",
         [&] { p.callLuaField("onExtendedOpcode", uint8_t(50), std::string("\x01\0\xff", 3)); },
         "EventPlayer 50 \"\x01\\0\xff\""},
        {"onVisibilityChange", [&] { p.callLuaField("onVisibilityChange", false); }, "EventPlayer false"},
        {"setPixelsScroll", [&] { p.callLuaField("setPixelsScroll", true); }, "EventPlayer true"},
        {"onWidthChange", [&] { p.callLuaField("onWidthChange", int32_t(-3), int32_t(7)); }, "EventPlayer -3 7"},
        {"onProgressUpdate", [&] { p.callLuaField("onProgressUpdate", 0.5f, int32_t(500), uint32_t(1000)); },
         "EventPlayer 0.5 500 1000"},
    };
    check("player", cases);

    // No absorb values: an empty table.
    record("player", "onCombatAbsorbValuesChange");
    player->fieldPresence().clear();
    player->callLuaField("onCombatAbsorbValuesChange", std::map<uint8_t, double>{});
    EXPECT_EQ(got("onCombatAbsorbValuesChange"), "EventPlayer {}");
}

} // namespace
