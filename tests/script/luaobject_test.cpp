// Script objects: their own fields, the lookup order of "__index", the handler-presence cache, class
// registration and names, and the release of fields tables from other threads.
#include <gtest/gtest.h>

#include <thread>

#include "core/event.h"
#include "core/scheduledevent.h"
#include "luatest.h"
#include "testobjects.h"

namespace {

// Each test starts with one object that has two owners: the member `widget` and the userdata
// behind the script global of the same name. A test about destruction has to drop both, and
// collect garbage for the second.
class LuaObjectTest : public LuaTest
{
protected:
    // The order matters: the classes are registered before the object is pushed, because pushing
    // an object whose class has no metatable logs an error and falls back to another class.
    void SetUp() override
    {
        LuaTest::SetUp();
        registerTestClasses();
        widget = std::make_shared<TestWidget>();
        setGlobal("widget", widget);
    }

    void TearDown() override
    {
        // The native owner goes first, before the base fixture tears down.
        widget.reset();
        LuaTest::TearDown();
    }

    // Leaves the stack as it was: the push adds one userdata and setting the global takes it off
    // again. Each call makes a further userdata for the same object.
    void setGlobal(const char* name, const LuaObjectPtr& object)
    {
        g_lua.pushScriptObject(object);
        g_lua.setGlobal(name);
    }

    // True when the registry still holds a table under the reference (not yet released).
    bool registryHoldsTable(int ref)
    {
        // A released slot holds no table, but its number can be handed out again by a later
        // reference. Ask before anything else stores a table in the registry, or the answer may be
        // about that newer table.
        g_lua.getRef(ref);
        const bool held = g_lua.isTable();
        g_lua.pop();
        return held;
    }

    std::shared_ptr<TestWidget> widget;
};

TEST_F(LuaObjectTest, FieldsLiveInTheObjectAcrossUserdata)
{
    run("widget.level = 1");
    // A second userdata pushed later for the same object sees the same fields.
    setGlobal("again", widget);
    EXPECT_EQ(eval<int>("again.level"), 1);
    // These are two distinct userdata, so equality has to come from the objects they hold. Lua
    // settles the comparison with a number itself, since the types differ.
    EXPECT_TRUE(eval<bool>("widget == again"));
    EXPECT_FALSE(eval<bool>("widget == 1"));
    EXPECT_TRUE(eval<bool>("widget ~= TestWidget.create()"));
    EXPECT_GE(widget->getFieldsTableRef(), 0);
}

TEST_F(LuaObjectTest, FieldsComeBeforeMethods)
{
    widget->setId(5);
    run("widget.getId = function() return 'own' end");
    EXPECT_EQ(eval<std::string>("widget.getId()"), "own");
    // Assigning nil removes the object's own field, so the next lookup falls through to the class
    // method and finds the native id again.
    run("widget.getId = nil");
    EXPECT_EQ(eval<int>("widget:getId()"), 5);
}

TEST_F(LuaObjectTest, GettersAndSettersComeFirst)
{
    run("TestWidget_fieldmethods.get_label = function(self) return 'label' .. self:getId() end "
        "TestWidget_fieldmethods.set_label = function(self, v) self:setId(v * 2) end "
        "TestWidget_fieldmethods.get_broken = function(self) error('getter failed') end");
    // The write goes through set_label, which stores 21 * 2 = 42 as the id; the read then builds
    // 'label' .. 42. No plain field called label is involved.
    run("widget.label = 21");
    EXPECT_EQ(widget->getId(), 42);
    EXPECT_EQ(eval<std::string>("widget.label"), "label42");
    // Inherited by derived classes through the field-methods chain.
    run("button = TestButton.create() button.label = 1");
    EXPECT_EQ(eval<std::string>("button.label"), "label2");

    LogCapture log;
    // A failing getter does not raise into the reading script: the error is logged and the read
    // yields nil.
    EXPECT_EQ(eval<std::string>("tostring(widget.broken)"), "nil");
    EXPECT_TRUE(log.contains("Protected lua call failed: "));
    EXPECT_TRUE(log.contains("getter failed"));
}

TEST_F(LuaObjectTest, MethodsAreInheritedFromTheBaseClass)
{
    run("button = TestButton.create() button:setId(9)");
    EXPECT_EQ(eval<int>("button:getId()"), 9);
    EXPECT_TRUE(eval<bool>("button:isPressed()"));
    EXPECT_EQ(eval<std::string>("button:getClassName()"), "TestButton");
    EXPECT_EQ(eval<std::string>("TestButton.__baseName"), "TestWidget");
    EXPECT_EQ(eval<std::string>("TestWidget.__baseName"), "LuaObject");
    EXPECT_EQ(eval<std::string>("TestButton_mt.__name"), "TestButton");
    // Inheritance runs one way: a method bound on the derived class stays invisible from the base.
    EXPECT_EQ(eval<std::string>("tostring(widget.isPressed)"), "nil");
    // Two create functions: the derived one shadows the base's.
    EXPECT_FALSE(eval<bool>("TestButton.create == TestWidget.create"));
}

TEST_F(LuaObjectTest, MetamethodsTreatOtherValuesAsNoObject)
{
    // The metamethods are called directly, once with a plain table and once with a userdata that
    // belongs to Lua's io library. Being a userdata is therefore not enough to count as a script
    // object.
    EXPECT_EQ(eval<std::string>("tostring(TestWidget_mt.__index({}, 'getId'))"), "nil");
    EXPECT_EQ(eval<std::string>("tostring(TestWidget_mt.__index(io.stdout, 'getId'))"), "nil");
    // A write to something that is no object is dropped without an error, and it is not stored raw
    // in the table either, so t.x stays nil.
    run("local t = {} TestWidget_mt.__newindex(t, 'x', 1) assert(t.x == nil) "
        "TestWidget_mt.__newindex(io.stdout, 'x', 1)");
    EXPECT_EQ(eval<std::string>("tostring(LuaObject.getFieldsTable(io.stdout))"), "nil");
    EXPECT_EQ(eval<std::string>("tostring(LuaObject.getFieldsTable(nil))"), "nil");
}

TEST_F(LuaObjectTest, FieldsTableAppearsOnFirstWrite)
{
    EXPECT_EQ(eval<std::string>("tostring(widget:getFieldsTable())"), "nil");
    run("widget.colour = 'red'");
    EXPECT_EQ(eval<std::string>("widget:getFieldsTable().colour"), "red");

    // The value to store is taken from the top of the stack and consumed; the final stack check
    // relies on that.
    g_lua.pushInteger(3);
    widget->setFieldByName("count");
    EXPECT_EQ(eval<int>("widget.count"), 3);
    widget->clearField("count");
    EXPECT_EQ(eval<std::string>("tostring(widget.count)"), "nil");
    EXPECT_EQ(g_lua.getTop(), 0);
}

TEST_F(LuaObjectTest, HandlerCacheSkipsUnhandledEvents)
{
    run("clicks = 0");
    // The first event finds no handler and records false under its name. That entry is what lets
    // later clicks skip the lookup.
    widget->click();
    ASSERT_TRUE(widget->fieldPresence().contains("onClick"));
    EXPECT_FALSE(widget->fieldPresence().at("onClick"));

    // Skipped now, even for a handler the class gains later...
    run("TestWidget.onClick = function() clicks = clicks + 1 end");
    widget->click();
    EXPECT_EQ(eval<int>("clicks"), 0);

    // ...until a script assigns the handler on the object.
    run("widget.onClick = function(self) clicks = clicks + 10 end");
    EXPECT_TRUE(widget->fieldPresence().at("onClick"));
    widget->click();
    // 10 and not 11: the object's own handler shadows the one on the class, which still does not
    // run.
    EXPECT_EQ(eval<int>("clicks"), 10);
    EXPECT_EQ(g_lua.getTop(), 0);
}

// The assignment alone sets the entry, whatever the value. A later click that finds nothing to
// call does not turn it back to false, so the cache may say present without a handler, but it
// still leads to a real lookup.
TEST_F(LuaObjectTest, AssigningNilToAHandlerMarksItPresent)
{
    run("widget.onClick = nil");
    EXPECT_TRUE(widget->fieldPresence().at("onClick"));
    widget->click();
    EXPECT_TRUE(widget->fieldPresence().at("onClick"));
    // Single letters and other names are not handlers.
    run("widget.o = 1 widget.value = 2");
    EXPECT_FALSE(widget->fieldPresence().contains("o"));
    EXPECT_FALSE(widget->fieldPresence().contains("value"));
}

TEST_F(LuaObjectTest, ObjectEventsPassTheObjectFirstAndKeepResults)
{
    run("function widget:onText(a, b) return self:getClassName() .. a .. b end");
    EXPECT_EQ(widget->callLuaField<std::string>("onText", 1, std::string("x")), "TestWidget1x");
    EXPECT_EQ(widget->callLuaField<std::string>("onMissing"), "");
    // -1 means that no handler was called, which differs from 0, a count of results.
    EXPECT_EQ(widget->luaCallLuaField("onMissing"), -1);
    EXPECT_EQ(g_lua.getTop(), 0);
}

TEST_F(LuaObjectTest, ObjectEventHandlerTablesGetTheObjectAndTheirOwnArguments)
{
    // The first handler returns nothing, so the run goes on; the second returns true, which ends
    // it and becomes the result of the call. The third must leave no trace in `seen`.
    run("seen = {} widget.onMove = { function(self, x) seen[#seen + 1] = self:getClassName() .. x end, "
        "                          function(self, x) seen[#seen + 1] = 'second' .. x return true end, "
        "                          function() seen[#seen + 1] = 'never' end }");
    EXPECT_TRUE(widget->callLuaField<bool>("onMove", 4));
    EXPECT_EQ(eval<std::string>("table.concat(seen, ',')"), "TestWidget4,second4");
    EXPECT_EQ(g_lua.getTop(), 0);
}

TEST_F(LuaObjectTest, ObjectEventsNeedAnOwnerAndTheLuaThread)
{
    // It lives on the stack, so no shared pointer owns it, which is also the state of an object
    // still under construction.
    TestWidget unowned;
    LogCapture log;
    EXPECT_EQ(unowned.luaCallLuaField("onClick"), -1);
    EXPECT_TRUE(log.contains("(TestWidget):luaCallLuaField: Calling lua during object construction is not allowed."));
    // Nothing is learnt while there is no owner.
    unowned.click();
    EXPECT_FALSE(unowned.fieldPresence().contains("onClick"));

    designateLuaThread(stdext::getThreadId());
    // Starts at a value the call does not return, so the 0 checked below must come from the
    // refused call.
    int result = 99;
    std::thread other([&] {
        result = widget->luaCallLuaField("onHealthChange", 1);
        // A refused event must not be cached as unhandled, or the handler would be skipped later
        // on the right thread too.
        widget->click();
    });
    other.join();
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(widget->fieldPresence().contains("onClick"));
    // The other thread's warning is handled only when the dispatcher is polled, so it is captured
    // around the poll.
    LogCapture refused;
    g_dispatcher.poll();
    EXPECT_TRUE(refused.contains("LuaCallLuaField(onHealthChange) is being called outside the context of the lua call."));
}

TEST_F(LuaObjectTest, ClassNamesComeFromTheNativeType)
{
    EXPECT_EQ(widget->getClassName(), "TestWidget");
    EXPECT_EQ(std::make_shared<Event>("Event", nullptr)->getClassName(), "Event");
    EXPECT_EQ(eval<std::string>("widget:getClassName()"), "TestWidget");
    // Called with nil the method is skipped with a warning; with another value it fails.
    LogCapture log;
    EXPECT_EQ(eval<std::string>("LuaObject.getClassName(nil)"), "");
    EXPECT_TRUE(log.contains("Lua warning: member function call skipped because the passed object is nil"));
    EXPECT_NE(errorOf("LuaObject.getClassName(5)").find("attempt to cast a 'number' lua value to"), std::string::npos);
}

// The keyword counts only with the space after it and is removed once, so "class classic" gives
// "classic". Namespaces are cut at the last "::" outside template arguments, which is why
// "Holder<class ns::Item>" keeps its inner text.
TEST_F(LuaObjectTest, ClassNameRuleStripsOnlyARealClassKeyword)
{
    struct Case
    {
        std::string_view display;
        std::string_view script;
    };
    constexpr Case cases[] = {
        {"class UIWidget", "UIWidget"},
        {"UIWidget", "UIWidget"},
        {"classic", "classic"},
        {"class classic", "classic"},
        {"ScheduledEvent", "ScheduledEvent"},
        {"class ui::UITextEdit", "UITextEdit"},
        {"ui::detail::Thing", "Thing"},
        {"class Holder<class ns::Item>", "Holder<class ns::Item>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scriptClassName(c.display), c.script) << c.display;
    EXPECT_EQ(classDisplayName<ScheduledEvent>(), "ScheduledEvent");
}

TEST_F(LuaObjectTest, UserdataOwnsTheObjectUntilCollected)
{
    std::weak_ptr<TestWidget> watched = widget;
    // Counts userdata, not distinct objects: pushing the same widget again adds one. Starting from
    // 1 it goes to 2, and collecting both userdata brings it to 0, one below the start.
    const int live = g_lua.getLiveObjectCount();
    setGlobal("second", widget);
    EXPECT_EQ(g_lua.getLiveObjectCount(), live + 1);
    widget.reset();
    EXPECT_FALSE(watched.expired());
    EXPECT_EQ(watched.lock()->getUseCount(), 3); // two userdata and the lock
    run("widget = nil second = nil");
    g_lua.collectGarbage();
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(g_lua.getLiveObjectCount(), live - 1);
}

TEST_F(LuaObjectTest, ReleasedFieldsTableGoesBackToTheRegistry)
{
    run("widget.x = 1");
    // Read while the object still exists; afterwards the number is the only way to look at the
    // slot.
    const int ref = widget->getFieldsTableRef();
    ASSERT_TRUE(registryHoldsTable(ref));
    run("widget = nil");
    widget.reset();
    g_lua.collectGarbage();
    EXPECT_FALSE(registryHoldsTable(ref));
}

TEST_F(LuaObjectTest, ReleaseOnAnotherThreadWaitsForTheLuaThread)
{
    designateLuaThread(stdext::getThreadId());
    // Dropping the global and collecting leaves the member as the sole owner, so the move below
    // carries the object's last reference to the other thread.
    run("widget.x = 1 widget = nil");
    g_lua.collectGarbage();
    const int ref = widget->getFieldsTableRef();
    std::thread other([owned = std::move(widget)]() mutable { owned.reset(); });
    other.join();
    // The last owner went on the other thread: the registry was not touched there.
    EXPECT_TRUE(registryHoldsTable(ref));
    // The poll runs the postponed release on the designated thread.
    g_dispatcher.poll();
    EXPECT_FALSE(registryHoldsTable(ref));
}

TEST_F(LuaObjectTest, ReferencesOfAClosedStateAreNeverReleasedIntoANewOne)
{
    // Gives the object a fields table in the first state. The object itself outlives that state
    // through the member.
    run("widget.x = 1 widget = nil");
    g_lua.terminate();
    g_lua.init();
    // A new state starts without the test classes, so they are registered again before the object
    // is pushed.
    registerTestClasses();
    // The old reference number means nothing here: the object has no fields in this state...
    setGlobal("widget", widget);
    EXPECT_EQ(eval<std::string>("tostring(widget.x)"), "nil");
    run("placeholder = {}");
    run("widget.y = 2");
    EXPECT_EQ(eval<int>("widget.y"), 2);
    const int ref = widget->getFieldsTableRef();
    // ...and destroying it releases only its reference of this state.
    run("widget = nil");
    widget.reset();
    g_lua.collectGarbage();
    EXPECT_FALSE(registryHoldsTable(ref));
}

// A widget kind the script interface does not know.
class UnregisteredWidget : public TestWidget
{
};

TEST_F(LuaObjectTest, UnregisteredClassesArePushedAsTheirStaticClassWithOneError)
{
    LogCapture log;
    // The pointer's static type matters: it is the registered class whose metatable stands in for
    // the missing one. The native type still supplies the class name.
    const std::shared_ptr<TestWidget> widget = std::make_shared<UnregisteredWidget>();
    widget->setId(7);
    pushScriptValue(widget);
    g_lua.setGlobal("w");
    pushScriptValue(widget);
    g_lua.setGlobal("w2");
    // The static class's methods serve it.
    EXPECT_EQ(eval<int>("w:getId()"), 7);
    EXPECT_EQ(eval<std::string>("w2:getClassName()"), "UnregisteredWidget");
    int errors = 0;
    for (const std::string& message : log.messages())
        errors += countOf(message, "Metatable for class 'UnregisteredWidget' not found, did you bind the C++ class?");
    // Two pushes, one message: the missing class is reported the first time only.
    EXPECT_EQ(errors, 1);
    // Without a static class it falls back to the root class.
    g_lua.pushScriptObject(std::make_shared<Unregistered>());
    g_lua.setGlobal("u");
    EXPECT_EQ(eval<std::string>("u:getClassName()"), "Unregistered");
    EXPECT_TRUE(log.contains("Metatable for class 'Unregistered' not found"));
}

TEST_F(LuaObjectTest, ClassWithAnUnregisteredBaseIsAnError)
{
    LogCapture log;
    // The failed definition must also leave the stack balanced.
    g_lua.defineClass("Orphan", "NoSuchBase");
    EXPECT_TRUE(log.contains("Base class 'NoSuchBase' of script class 'Orphan' is not registered"));
    EXPECT_EQ(g_lua.getTop(), 0);
}

} // namespace
