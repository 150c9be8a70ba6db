// The traced "__index" of class metatables: the same lookup order as the native handler, also once
// LuaJIT has compiled the loop that reads (each loop runs well past the compiler's hot-loop count, and
// the lookup's outcome changes midway, so a compiled trace must notice the change).
#include <gtest/gtest.h>

#include "luatest.h"
#include "testobjects.h"

namespace {

// Iterations of each loop: enough for a compiled trace to run before and after the change at half.
constexpr int kLoops = 400;

class ObjectIndexTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        registerTestClasses();
        widget = std::make_shared<TestWidget>();
        widget->setId(7);
        g_lua.pushScriptObject(widget);
        g_lua.setGlobal("widget");
        run("jit.on() jit.flush()");
    }

    void TearDown() override
    {
        widget.reset();
        LuaTest::TearDown();
    }

    // Runs a loop of kLoops rounds; body sees i and half (kLoops / 2) and appends to seen.
    std::string loop(const std::string& body)
    {
        run("seen = {} local half = " + std::to_string(kLoops / 2) + " for i = 1, " + std::to_string(kLoops) +
            " do " + body + " end");
        return eval<std::string>("table.concat(seen, ',', " + std::to_string(kLoops / 2 - 1) + ", " +
                                 std::to_string(kLoops / 2 + 2) + ")");
    }

    std::shared_ptr<TestWidget> widget;
};

} // namespace

TEST_F(ObjectIndexTest, ClassMetatablesReadThroughAScriptFunction)
{
    // The native handler stays behind it for what the script form hands over.
    EXPECT_EQ(eval<std::string>("debug.getinfo(TestWidget_mt.__index, 'S').what"), "Lua");
    EXPECT_EQ(eval<std::string>("debug.getinfo(LuaObject_mt.__index, 'S').what"), "Lua");
}

TEST_F(ObjectIndexTest, OwnFieldsHideMethodsFromTheMomentTheyAreSet)
{
    // A field set from a script, then removed again.
    EXPECT_EQ(loop("if i == half then widget.getId = function() return 'own' end end "
                   "if i == half + 2 then widget.getId = nil end seen[i] = widget:getId()"),
              "7,own,own,7");

    // A field set from native code, on an object that had no fields table before.
    auto fresh = std::make_shared<TestWidget>();
    g_lua.pushScriptObject(fresh);
    g_lua.setGlobal("fresh");
    g_lua.bindScriptGlobalFunction("setNativeField", [fresh] {
        g_lua.pushString("native");
        fresh->setFieldByName("getText");
    });
    EXPECT_EQ(loop("if i == half then setNativeField() end "
                   "seen[i] = fresh.getText == TestWidget.getText and 'method' or fresh.getText"),
              "method,native,native,native");

    // Keys that are not strings go the native way: a number key reads as its text, as it was stored.
    run("widget[5] = 'five'");
    EXPECT_EQ(loop("seen[i] = widget[5] .. widget['5']"), "fivefive,fivefive,fivefive,fivefive");
}

TEST_F(ObjectIndexTest, ClassMembersAreReadWhereTheyAreNowWithoutStaleCopies)
{
    run("button = TestButton.create() button:setId(2)");
    // A derived class gains a member of the same name midway, then loses it.
    EXPECT_EQ(loop("if i == half then TestButton.getId = function() return 'derived' end end "
                   "if i == half + 2 then TestButton.getId = nil end seen[i] = button:getId()"),
              "2,derived,derived,2");
    // A member replaced in the class that defines it, and one added to the root class.
    EXPECT_EQ(loop("if i == half then TestWidget.getId = function() return 'replaced' end "
                   "LuaObject.extra = function() return 'extra' end end "
                   "seen[i] = button:getId() .. (button.extra and button:extra() or '-')"),
              "2-,replacedextra,replacedextra,replacedextra");
}

TEST_F(ObjectIndexTest, GettersAddedLaterComeBeforeFieldsAndMethods)
{
    run("widget.level = 'field'");
    EXPECT_EQ(loop("if i == half then TestWidget_fieldmethods.get_level = function(self) return 'getter' end end "
                   "if i == half + 2 then LuaObject_fieldmethods.get_getId = function() return function() "
                   "return 'root getter' end end end "
                   "seen[i] = widget.level .. ' ' .. widget:getId()"),
              "field 7,getter 7,getter 7,getter root getter");
}

TEST_F(ObjectIndexTest, UnknownMembersAndForeignValuesAreAsBefore)
{
    EXPECT_EQ(loop("seen[i] = tostring(widget.nothing)"), "nil,nil,nil,nil");
    run("ok, message = pcall(function() return widget:nothing() end)");
    EXPECT_FALSE(eval<bool>("ok"));
    EXPECT_NE(eval<std::string>("message").find("attempt to call method 'nothing' (a nil value)"), std::string::npos)
        << eval<std::string>("message");
    // The function of one class given a value of another, a table, a file: no object, nothing found.
    run("other = TestOther.create()");
    EXPECT_EQ(loop("seen[i] = tostring(TestWidget_mt.__index(other, 'getId')) .. tostring(TestWidget_mt.__index({}, "
                   "'getId')) .. tostring(TestWidget_mt.__index(io.stdout, 'getId'))"),
              "nilnilnil,nilnilnil,nilnilnil,nilnilnil");
}

TEST_F(ObjectIndexTest, FieldsOfAnEarlierStateAreNotFound)
{
    run("widget.getId = function() return 'old state' end");
    g_lua.terminate();
    g_lua.init();
    registerTestClasses();
    run("jit.on()");
    g_lua.pushScriptObject(widget);
    g_lua.setGlobal("widget");
    EXPECT_EQ(loop("if i == half then widget.getId = function() return 'new state' end end seen[i] = widget:getId()"),
              "7,new state,new state,new state");
}
