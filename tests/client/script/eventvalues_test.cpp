// How native event arguments arrive in scripts: one value per argument, by the conversion rules of
// the script engine and the client's own value writers.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "client/script/valuewriters.h"
#include "core/rect.h"
#include "script/luadescribe.h"
#include "script/luatest.h"
#include "script/testobjects.h"

namespace {

// Raises events against a real Lua state and compares a text of what the handler saw with an
// expected text. The set-up stores one Lua handler in g_test, arrived() calls it with native
// values, and the handler leaves its findings in the globals got and count, which are read back
// afterwards. Those globals are shared by all the cases of a test.
class EventValueTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        registerTestClasses();
        run(kDescribeScript);
        // select('#', ...) counts nil arguments, trailing ones too, which the length of a table
        // built from them would not do dependably. So a null object in last place still has to
        // arrive as an argument.
        run("g_test = { onValue = function(...) got = describe(...) count = select('#', ...) end }");
    }

    // What the handler saw for the arguments of one raise; each raise leaves the stack as it was.
    template<class... T>
    std::string arrived(const T&... values)
    {
        // Without this reset a call that never reached the handler would be judged by the result
        // of the case before it.
        run("got, count = '(not called)', -1");
        const int top = g_lua.getTop();
        g_lua.callGlobalField("g_test", "onValue", values...);
        EXPECT_EQ(g_lua.getTop(), top);
        EXPECT_EQ(eval<int>("count"), static_cast<int>(sizeof...(T)));
        return eval<std::string>("got");
    }
};

TEST_F(EventValueTest, EachArgumentBecomesOneScriptValue)
{
    const auto object = std::make_shared<TestWidget>();
    const std::shared_ptr<TestWidget> none;
    struct Case
    {
        const char* name;
        // The raise is deferred so that it runs in the loop below, under the trace that names its
        // case.
        std::function<std::string()> raise;
        const char* expected;
    };
    // Two expected values need arithmetic. 9007199254740993 is 2^53 + 1, which a double cannot
    // hold, so it arrives as 9007199254740992. The rectangle from (3, 4) to (2, 10) counts both
    // edges: 2 - 3 + 1 = 0 wide and 10 - 4 + 1 = 7 high.
    const Case cases[] = {
        {"text with a zero byte", [&] { return arrived(std::string("a\0b", 3)); }, "\"a\\0b\""},
        {"empty text", [&] { return arrived(std::string()); }, "\"\""},
        {"booleans", [&] { return arrived(true, false); }, "true false"},
        {"small and signed integers", [&] { return arrived(uint8_t(255), uint16_t(65535), int32_t(-7)); },
         "255 65535 -7"},
        {"unsigned 32-bit", [&] { return arrived(uint32_t(4294967295u)); }, "4294967295"},
        {"64-bit above 2^53 loses its low bits", [&] { return arrived(uint64_t(9007199254740993ull)); },
         "9007199254740992"},
        {"doubles", [&] { return arrived(0.5, -2.25); }, "0.5 -2.25"},
        {"an object and a null object", [&] { return arrived(object, none); }, "TestWidget nil"},
        {"a null object inside a vector leaves a hole",
         [&] { return arrived(std::vector<std::shared_ptr<TestWidget>>{object, none, object}); },
         "{1=TestWidget,3=TestWidget}"},
        {"an empty vector is an empty table", [&] { return arrived(std::vector<uint16_t>{}); }, "{}"},
        {"a vector of vectors", [&] { return arrived(std::vector<std::vector<uint16_t>>{{1, 2}, {}}); },
         "{1={1=1,2=2},2={}}"},
        {"a vector of texts", [&] { return arrived(std::vector<std::string>{"x", "yz"}); }, "{1=\"x\",2=\"yz\"}"},
        {"a tuple in declaration order",
         [&] { return arrived(std::vector<std::tuple<uint16_t, std::string, uint8_t>>{{7, "seven", 1}}); },
         "{1={1=7,2=\"seven\",3=1}}"},
        {"an ordered map of numbers", [&] { return arrived(std::map<uint8_t, uint8_t>{{9, 1}, {2, 3}}); },
         "{2=3,9=1}"},
        {"an ordered map of texts",
         [&] { return arrived(std::map<std::string, uint32_t>{{"b", 2}, {"a", 4000000000u}}); },
         "{a=4000000000,b=2}"},
        {"a light, colour index first", [&] { return arrived(Light{5, 215}); }, "{color=215,intensity=5}"},
        {"the default light", [&] { return arrived(Light{}); }, "{color=215,intensity=0}"},
        {"a rectangle", [&] { return arrived(Rect(1, 2, 30, 40)); }, "{height=40,width=30,x=1,y=2}"},
        {"a rectangle whose right is left - 1 is 0 wide", [&] { return arrived(Rect(Point(3, 4), Point(2, 10))); },
         "{height=7,width=0,x=3,y=4}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.raise(), c.expected);
    }
    // The zero byte is part of the string, not its end.
    run("g_test.onValue = function(s) n = #s end");
    // The explicit length 3 matters, since a string built from the literal alone would end at the
    // zero byte and hold just "a".
    g_lua.callGlobalField("g_test", "onValue", std::string("a\0b", 3));
    EXPECT_EQ(eval<int>("n"), 3);
}

} // namespace
