// Every parameter type of the call bodies against the same row of awkward script values: what each
// one gives (or the exact cast error it raises). This is the bad-input table of the binder; it runs
// under the sanitizers with the rest of the script tests.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "luatest.h"
#include "testobjects.h"

namespace {

enum class Small : uint8_t
{
};

// The value a parameter received, as one short text.
std::string describe(bool value)
{
    return value ? "true" : "false";
}
template<luabinder::Integer T>
std::string describe(T value)
{
    return std::to_string(+value);
}
std::string describe(Small value)
{
    return "enum " + std::to_string(static_cast<int>(value));
}
template<std::floating_point T>
std::string describe(T value)
{
    return fmt::format("{}", value);
}
std::string describe(std::string_view text)
{
    return "'" + std::string(text) + "'";
}
std::string describe(const Point& p)
{
    return fmt::format("point {} {}", p.x, p.y);
}
std::string describe(const Size& s)
{
    return fmt::format("size {} {}", s.width(), s.height());
}
std::string describe(const Rect& r)
{
    return fmt::format("rect {} {} {} {}", r.left(), r.top(), r.right(), r.bottom());
}
std::string describe(const Color& c)
{
    return fmt::format("color {} {} {} {}", c.r(), c.g(), c.b(), c.a());
}
std::string describe(const std::shared_ptr<TestWidget>& object)
{
    return object ? "object" : "null";
}
std::string describe(const std::function<void()>& function)
{
    return function ? "callable" : "empty";
}
template<class Container>
std::string describeAll(const Container& values)
{
    std::string text = "[";
    for (const auto& value : values) {
        if (text.size() > 1)
            text += ",";
        text += describe(value);
    }
    return text + "]";
}
std::string describe(const std::vector<std::string>& values)
{
    return describeAll(values);
}
std::string describe(const std::set<std::string>& values)
{
    return "set" + describeAll(values);
}
std::string describe(const std::map<std::string, std::string>& values)
{
    std::string text = "map[";
    for (const auto& [key, value] : values)
        text += key + "=" + value + ";";
    return text + "]";
}
std::string describe(const std::vector<std::shared_ptr<TestWidget>>& values)
{
    return fmt::format("widgets {}", values.size());
}
std::string describe(const QXMLNodePtr& node)
{
    return node ? fmt::format("node {}", node->size()) : "no node";
}

// The script values every parameter type meets, in the columns' order.
constexpr std::array<const char*, 13> kInputs = {
    "nil", "false", "0", "2.9", "-2.9", "'7'", "'0x10'", "'12abc'", "'nan'", "{}", "function() end",
    "TestOther.create()", "io.stdout",
};

struct Row
{
    const char* function;
    // The type named in this row's cast errors.
    const char* typeName;
    // What each input gives: the description of the value received, or "!" and the refused value's
    // script type for the cast error "attempt to cast a '<type>' lua value to '<typeName>'".
    std::array<const char*, 13> results;
};

// clang-format off
const Row kRows[] = {
    {"bool", "bool",
     {"false", "false", "true", "true", "true", "true", "true", "true", "true", "true", "true", "true", "true"}},
    {"int8", "signed char",
     {"0", "!boolean", "0", "2", "-2", "7", "16", "!string", "0", "!table", "!function", "!userdata", "!userdata"}},
    {"uint8", "unsigned char",
     {"0", "!boolean", "0", "2", "254", "7", "16", "!string", "0", "!table", "!function", "!userdata", "!userdata"}},
    {"int16", "short",
     {"0", "!boolean", "0", "2", "-2", "7", "16", "!string", "0", "!table", "!function", "!userdata", "!userdata"}},
    {"uint16", "unsigned short",
     {"0", "!boolean", "0", "2", "65534", "7", "16", "!string", "0", "!table", "!function", "!userdata", "!userdata"}},
    {"int32", "int",
     {"0", "!boolean", "0", "2", "-2", "7", "16", "!string", "0", "!table", "!function", "!userdata", "!userdata"}},
    {"uint32", "unsigned int",
     {"0", "!boolean", "0", "2", "4294967294", "7", "16", "!string", "0", "!table", "!function", "!userdata", "!userdata"}},
    {"uint64", "unsigned __int64",
     {"0", "!boolean", "0", "!number", "!number", "7", "16", "!string", "!string", "!table", "!function", "!userdata", "!userdata"}},
    {"enum8", "enum (anonymous namespace)::Small",
     {"enum 0", "!boolean", "enum 0", "enum 2", "enum 254", "enum 7", "enum 16", "!string", "enum 0", "!table", "!function", "!userdata", "!userdata"}},
    {"float", "float",
     {"0", "!boolean", "0", "2.9", "-2.9", "7", "16", "!string", "nan", "!table", "!function", "!userdata", "!userdata"}},
    {"double", "double",
     {"0", "!boolean", "0", "2.9", "-2.9", "7", "16", "!string", "-nan", "!table", "!function", "!userdata", "!userdata"}},
    {"string", "",
     {"''", "''", "'0'", "'2.9'", "'-2.9'", "'7'", "'0x10'", "'12abc'", "'nan'", "''", "''", "''", "''"}},
    {"view", "",
     {"''", "''", "'0'", "'2.9'", "'-2.9'", "'7'", "'0x10'", "'12abc'", "'nan'", "''", "''", "''", "''"}},
    {"point", "class TPoint<int>",
     {"point 0 0", "!boolean", "!number", "!number", "!number", "!string", "!string", "!string", "!string", "point 0 0", "!function", "!userdata", "!userdata"}},
    {"size", "class TSize<int>",
     {"size 0 0", "!boolean", "!number", "!number", "!number", "!string", "!string", "!string", "!string", "size 0 0", "!function", "!userdata", "!userdata"}},
    {"rect", "class TRect<int>",
     {"rect 0 0 -1 -1", "!boolean", "!number", "!number", "!number", "!string", "!string", "!string", "!string", "rect 0 0 -1 -1", "!function", "!userdata", "!userdata"}},
    {"color", "class Color",
     {"color 255 255 255 255", "!boolean", "!number", "!number", "!number", "!string", "!string", "!string", "!string", "color 0 0 0 0", "!function", "!userdata", "!userdata"}},
    {"object", "class std::shared_ptr<class TestWidget>",
     {"null", "!boolean", "!number", "!number", "!number", "!string", "!string", "!string", "!string", "!table", "!function", "null", "null"}},
    {"callable", "class std::function<void ()>",
     {"empty", "!boolean", "!number", "!number", "!number", "!string", "!string", "!string", "!string", "!table", "callable", "!userdata", "!userdata"}},
    {"texts", "class std::vector<class std::basic_string<char,struct std::char_traits<char>,class std::allocator<char> >,class std::allocator<class std::basic_string<char,struct std::char_traits<char>,class std::allocator<char> > > >",
     {"!nil", "!boolean", "!number", "!number", "!number", "!string", "!string", "!string", "!string", "[]", "!function", "!userdata", "!userdata"}},
    {"textSet", "class std::set<class std::basic_string<char,struct std::char_traits<char>,class std::allocator<char> >,struct std::less<class std::basic_string<char,struct std::char_traits<char>,class std::allocator<char> > >,class std::allocator<class std::basic_string<char,struct std::char_traits<char>,class std::allocator<char> > > >",
     {"!nil", "!boolean", "!number", "!number", "!number", "!string", "!string", "!string", "!string", "set[]", "!function", "!userdata", "!userdata"}},
    {"textMap", "",
     {"!nil", "!boolean", "!number", "!number", "!number", "!string", "!string", "!string", "!string", "map[]", "!function", "!userdata", "!userdata"}},
    {"widgets", "",
     {"!nil", "!boolean", "!number", "!number", "!number", "!string", "!string", "!string", "!string", "widgets 0", "!function", "!userdata", "!userdata"}},
    {"node", "class std::shared_ptr<class QXMLNode>",
     {"!nil", "!boolean", "!number", "!number", "!number", "!string", "!string", "!string", "!string", "node 0", "!function", "!userdata", "!userdata"}},
};
// clang-format on

class LuaValueTableTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        registerTestClasses();
        bind<bool>("bool");
        bind<int8_t>("int8");
        bind<uint8_t>("uint8");
        bind<int16_t>("int16");
        bind<uint16_t>("uint16");
        bind<int32_t>("int32");
        bind<uint32_t>("uint32");
        bind<uint64_t>("uint64");
        bind<Small>("enum8");
        bind<float>("float");
        bind<double>("double");
        bind<std::string>("string");
        g_lua.bindScriptGlobalFunction("view", [](std::string_view text) { return describe(text); });
        bind<Point>("point");
        bind<Size>("size");
        bind<Rect>("rect");
        bind<Color>("color");
        bind<std::shared_ptr<TestWidget>>("object");
        bind<std::function<void()>>("callable");
        bind<std::vector<std::string>>("texts");
        bind<std::set<std::string>>("textSet");
        bind<std::map<std::string, std::string>>("textMap");
        bind<std::vector<std::shared_ptr<TestWidget>>>("widgets");
        bind<QXMLNodePtr>("node");
        g_lua.bindScriptGlobalFunction("ids", [](const std::vector<uint16_t>& ids) { return describeAll(ids); });
    }

    template<class T>
    void bind(const char* name)
    {
        g_lua.bindScriptGlobalFunction(name, [](const T& value) { return describe(value); });
    }

    // What a call gives: the description, or "!" and the refused type with the cast error's text.
    std::string outcome(const std::string& call, std::string& castText)
    {
        const std::string code = "local ok, r = pcall(function() return " + call + " end) return ok, r";
        if (luaL_loadbuffer(g_lua.getState(), code.data(), code.size(), "table") != 0)
            return "load failed: " + g_lua.popString();
        g_lua.protectedCall(0, 2);
        const std::string result = g_lua.popString();
        const bool ok = g_lua.toBoolean();
        g_lua.pop();
        if (ok)
            return result;
        const size_t start = result.find("attempt to cast a '");
        if (start == std::string::npos)
            return "error: " + result;
        castText = result.substr(start, result.find('\n', start) - start);
        const size_t typeStart = start + std::string_view("attempt to cast a '").size();
        return "!" + result.substr(typeStart, result.find('\'', typeStart) - typeStart);
    }
};

TEST_F(LuaValueTableTest, EveryParameterTypeAgainstAwkwardValues)
{
    for (const Row& row : kRows) {
        for (size_t i = 0; i < kInputs.size(); ++i) {
            std::string castText;
            const std::string got = outcome(std::string(row.function) + "(" + kInputs[i] + ")", castText);
            EXPECT_EQ(got, row.results[i]) << row.function << "(" << kInputs[i] << ")";
            if (got.starts_with('!') && *row.typeName) {
                EXPECT_EQ(castText, fmt::format("attempt to cast a '{}' lua value to '{}'", got.substr(1), row.typeName))
                    << row.function << "(" << kInputs[i] << ")";
            }
        }
    }
    EXPECT_EQ(g_lua.getTop(), 0);
}

TEST_F(LuaValueTableTest, EdgesOfTextsNumbersAndTables)
{
    struct Case
    {
        const char* call;
        const char* result;
    };
    const Case cases[] = {
        // A view stops at the first zero byte; a copied text keeps every byte.
        {"view('a\\0b')", "'a'"},
        {"#string('a\\0b')", "5"},
        // Beyond float range a number becomes an infinity, not undefined behaviour.
        {"float(1e300)", "inf"},
        {"float(-1e300)", "-inf"},
        {"float(3.4e38)", "3.4e+38"},
        // A table that once held string keys and then got t[3], t[2], t[1] traverses out of order;
        // lists still come out in index order, the other keys after them.
        {"texts((function() local t = {a = 1, b = 2, c = 3} t.a, t.b, t.c = nil, nil, nil "
         "t[3] = 'c' t[2] = 'b' t[1] = 'a' return t end)())", "['a','b','c']"},
        {"texts({'x', 'y', k = 'z'})", "['x','y','z']"},
        {"texts({'a', 5, true})", "['a','5','']"},
        // Sets of texts leave out what is neither a string nor a number.
        {"textSet({'b', true, 5, {}, 'b', function() end})", "set['5','b']"},
        // A number key stays a number for the traversal.
        {"textMap({[1] = 'one', two = 2})", "map[1=one;two=2;]"},
        {"widgets({TestWidget.create(), 5, 'x', TestOther.create(), TestButton.create()})", "widgets 2"},
        // Number arrays leave out what does not convert; only a non-table fails.
        {"ids({1, 'x', 3, true, '0x10', {}})", "[1,3,16]"},
        {"ids({})", "[]"},
    };
    for (const Case& c : cases) {
        std::string castText;
        EXPECT_EQ(outcome(c.call, castText), c.result) << c.call;
    }
}

// Takes a view of a string argument on a borrowed object and collects all garbage before reading
// either: both must still be there, since the arguments stay on the stack until the member returns.
class Probe : public LuaObject
{
public:
    std::string take(std::string_view text)
    {
        g_lua.collectGarbage();
        return std::string(text) + "@" + std::to_string(m_serial);
    }

    int m_serial = 41;
};

TEST_F(LuaValueTableTest, ArgumentsOutliveAFullCollectionInsideTheCall)
{
    g_lua.registerScriptClass<Probe>();
    g_lua.bindScriptStaticFunction<Probe>("create", [] { return std::make_shared<Probe>(); });
    g_lua.bindScriptMethod<Probe>("take", &Probe::take);
    run("results = {} for n = 1, 20 do results[n] = Probe.create():take(('x'):rep(64) .. n) end");
    EXPECT_EQ(eval<std::string>("results[1]"), std::string(64, 'x') + "1@41");
    EXPECT_EQ(eval<std::string>("results[20]"), std::string(64, 'x') + "20@41");
}

TEST_F(LuaValueTableTest, FreeFunctionsTakingTheObjectFirstAreMethods)
{
    g_lua.bindScriptMethod<TestWidget>("describeWith", [](TestWidget* widget, int extra) {
        return fmt::format("{}+{}", widget->getId(), extra);
    });
    g_lua.bindScriptMethod<TestButton>("pressedSize", [](const TestWidget* widget) { return widget->getSize(); });
    run("w = TestWidget.create() w:setId(3) b = TestButton.create() b:setId(4)");
    EXPECT_EQ(eval<std::string>("w:describeWith(5, 'surplus')"), "3+5");
    // Derived objects reach it through the chain of classes.
    EXPECT_EQ(eval<std::string>("b:describeWith()"), "4+0");
    EXPECT_EQ(eval<int>("b:pressedSize().width"), 3);

    LogCapture log;
    EXPECT_EQ(eval<std::string>("TestWidget.describeWith(nil, 1)"), "");
    EXPECT_EQ(eval<int>("TestButton.pressedSize(w).width"), -1);
    EXPECT_EQ(countOf(log.messages().empty() ? "" : log.messages().back(), luabinder::kNilObjectWarning), 1);
    EXPECT_EQ(log.messages().size(), 2u);
    // A refused later argument wins over the missing object.
    EXPECT_NE(errorOf("TestWidget.describeWith(nil, {})").find("attempt to cast a 'table' lua value to 'int'"),
              std::string::npos);
}

} // namespace
