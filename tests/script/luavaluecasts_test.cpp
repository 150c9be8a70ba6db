// Value conversions between script and native values, and script functions held as callables.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/logger.h"
#include "luatest.h"
#include "markup/qxmldocument.h"
#include "testobjects.h"

namespace {

// Checks the conversions between script values and native ones in both directions. Script
// expressions are compiled and run on the shared g_lua state, and luavalue_cast reads the result
// from the top of its stack; the other way, pushScriptValue hands a native value to a script
// function that turns it into text to compare. Later tests hold script functions as std::function
// objects and follow their weak entries through copying, release on another thread, garbage
// collection and a restart of the state. These depend on which thread is designated for scripts
// and on g_dispatcher being polled for work queued elsewhere.
enum class Small : uint8_t
{
    One = 1,
};

// A refused conversion and a converted value are different outcomes here: read reports both,
// readOk demands success, and refuses demands failure. The helpers let a script error in the
// expression escape as an exception, which fails the test.
class LuaCastTest : public LuaTest
{
protected:
    // The base set-up initialises the script state, so it has to run before the classes are
    // registered in it.
    void SetUp() override
    {
        LuaTest::SetUp();
        registerTestClasses();
    }

    // Reads the value of a script expression as T; false when the conversion refuses it.
    template<class T>
    bool read(const std::string& expression, T& value)
    {
        const std::string code = "return " + expression;
        EXPECT_EQ(luaL_loadbuffer(g_lua.getState(), code.data(), code.size(), "test"), 0);
        g_lua.protectedCall(0, 1);
        // The cast looks at index -1 and the value stays there, so the pop below follows a refusal
        // as well as a success. A cast that throws skips that pop; tests expecting a throw
        // therefore load the value themselves and restore the stack.
        const bool ok = luavalue_cast(-1, value);
        g_lua.pop();
        return ok;
    }

    // The value starts as T{}, so after a refusal the test goes on with a defined value and the
    // failure names the expression.
    template<class T>
    T readOk(const std::string& expression)
    {
        T value{};
        EXPECT_TRUE(read(expression, value)) << expression;
        return value;
    }

    // Looks at the verdict alone; what a refused cast left in the value is not checked.
    template<class T>
    bool refuses(const std::string& expression)
    {
        T value{};
        return !read(expression, value);
    }

    // The value pushed for a native value, as text made by a script function.
    template<class T>
    std::string shown(const T& value, const std::string& formatter)
    {
        const std::string code = "return " + formatter;
        EXPECT_EQ(luaL_loadbuffer(g_lua.getState(), code.data(), code.size(), "test"), 0);
        // Running the chunk leaves the formatter function on the stack. The value must go directly
        // above it as exactly one slot, because the next call takes one argument and finds the
        // function beneath it.
        g_lua.protectedCall(0, 1);
        EXPECT_EQ(pushScriptValue(value), 1);
        g_lua.protectedCall(1, 1);
        return g_lua.popString();
    }
};

TEST_F(LuaCastTest, IntegersTruncateAndKeepTheirLowBits)
{
    // The fraction is cut towards zero, so -2.9 gives -2 and not -3 as rounding down would.
    EXPECT_EQ(readOk<int>("2.9"), 2);
    EXPECT_EQ(readOk<int>("-2.9"), -2);
    EXPECT_EQ(readOk<int>("'7'"), 7);
    EXPECT_EQ(readOk<int>("'12'"), 12);
    // nil counts as zero, while a boolean, a table or text that is no number is refused further
    // down.
    EXPECT_EQ(readOk<int>("nil"), 0);
    // Out-of-range numbers keep their low bits instead of being clamped: -1 in 16 bits is 65536 -
    // 1 = 65535, and 257 in 8 bits is 257 - 256 = 1.
    EXPECT_EQ(readOk<uint16_t>("-1"), 65535);
    EXPECT_EQ(readOk<uint8_t>("257"), 1);
    // An enum goes through its underlying type, here uint8_t, so 257 becomes 1 and matches One.
    EXPECT_EQ(readOk<Small>("257"), Small::One);
    EXPECT_EQ(readOk<Fw::LogLevel>("200"), static_cast<Fw::LogLevel>(200));
    // The largest 32-bit unsigned value does not fit a signed int, so a detour through int
    // arithmetic could spoil it.
    EXPECT_EQ(readOk<uint32_t>("4294967295"), 4294967295u);
    EXPECT_TRUE(refuses<int>("'abc'"));
    EXPECT_TRUE(refuses<int>("true"));
    EXPECT_TRUE(refuses<int>("{}"));
    EXPECT_EQ(readOk<double>("'1.5'"), 1.5);
    EXPECT_FLOAT_EQ(readOk<float>("0.1"), 0.1f);
    EXPECT_TRUE(refuses<double>("'x'"));
}

TEST_F(LuaCastTest, Unsigned64TakesOnlyExactIntegers)
{
    // This is 2^53, the end of the range in which a double holds each integer exactly.
    EXPECT_EQ(readOk<uint64_t>("9007199254740992"), 9007199254740992ull);
    EXPECT_EQ(readOk<uint64_t>("'42'"), 42u);
    EXPECT_EQ(readOk<uint64_t>("nil"), 0u);
    // 9007199254740994 is 2^53 + 2, which a double can hold, yet it is refused: above 2^53
    // neighbouring integers share one double, so the script may have meant another number. The
    // last two are infinity and NaN.
    for (const char* refused : {"1.5", "-1", "9007199254740994", "1/0", "0/0"})
        EXPECT_TRUE(refuses<uint64_t>(refused)) << refused;
}

TEST_F(LuaCastTest, BooleansAndTextsNeverFail)
{
    // Script truth applies, not C++ truth: zero and the empty text are true, and just nil and
    // false are false.
    EXPECT_TRUE(readOk<bool>("0"));
    EXPECT_TRUE(readOk<bool>("''"));
    EXPECT_FALSE(readOk<bool>("nil"));
    EXPECT_FALSE(readOk<bool>("false"));
    EXPECT_EQ(readOk<std::string>("nil"), "");
    // A boolean has no text form, so it reads as empty text and still counts as converted.
    EXPECT_EQ(readOk<std::string>("true"), "");
    EXPECT_EQ(readOk<std::string>("12"), "12");
    // The expected text needs its explicit length of 3, since a std::string built from the bare
    // literal would end at the zero byte.
    EXPECT_EQ(readOk<std::string>("'a\\0b'"), std::string("a\0b", 3));
}

TEST_F(LuaCastTest, GeometryReadsTablesTextsAndNil)
{
    EXPECT_EQ(readOk<Point>("'10 20'"), Point(10, 20));
    // A missing field reads as 0 and does not make the table unreadable.
    EXPECT_EQ(readOk<Point>("{ x = 5 }"), Point(5, 0));
    EXPECT_EQ(readOk<Point>("nil"), Point(0, 0));
    // Text has to match completely: a trailing space, a missing number or a stray word refuses the
    // whole value.
    for (const char* refused : {"'10 20 '", "'10'", "'10 x'", "5", "true"})
        EXPECT_TRUE(refuses<Point>(refused)) << refused;

    EXPECT_EQ(readOk<Size>("nil"), Size(0, 0));
    EXPECT_EQ(readOk<Size>("{ width = 3, height = 4 }"), Size(3, 4));
    EXPECT_EQ(readOk<Size>("'3 4'"), Size(3, 4));

    const TRect<int> rect = readOk<TRect<int>>("{ x = 1, y = 2, width = 3, height = 4 }");
    EXPECT_EQ(rect.left(), 1);
    EXPECT_EQ(rect.top(), 2);
    // Right and bottom are inclusive: 1 + 3 - 1 = 3 and 2 + 4 - 1 = 5. Pushing the rectangle back
    // undoes this, giving the width 3 - 1 + 1 = 3.
    EXPECT_EQ(rect.right(), 3);
    EXPECT_EQ(rect.bottom(), 5);
    EXPECT_EQ(shown(rect, "function(r) return r.x .. ' ' .. r.y .. ' ' .. r.width .. ' ' .. r.height end"),
              "1 2 3 4");
    // nil gives an empty rectangle, not a refusal: with zero width the inclusive right edge is 0 +
    // 0 - 1 = -1.
    const TRect<int> empty = readOk<TRect<int>>("nil");
    EXPECT_EQ(empty.left(), 0);
    EXPECT_EQ(empty.top(), 0);
    EXPECT_EQ(empty.right(), -1);
    EXPECT_EQ(empty.bottom(), -1);
    EXPECT_EQ(readOk<TRect<int>>("'1 2 3 4'").bottom(), 5);
    EXPECT_TRUE(refuses<TRect<int>>("'1 2 3'"));

    EXPECT_EQ(shown(Point(-3, 9), "function(p) return p.x .. ',' .. p.y end"), "-3,9");
    EXPECT_EQ(shown(Size(7, 8), "function(s) return s.width .. ',' .. s.height end"), "7,8");
}

TEST_F(LuaCastTest, RectangleCornersWrapAt32Bits)
{
    struct Case
    {
        const char* expression;
        // The expected corners follow x + width - 1 modulo 2^32. In the first row 2147483647 + 10
        // - 1 = 2147483656, and less 4294967296 that is -2147483640. In the fourth, 2147483000 +
        // 2147483647 - 1 = 4294966646 wraps to -650.
        int left, top, right, bottom;
    };
    // Corners as two's complement arithmetic gives them, with no signed overflow on the way.
    const Case cases[] = {
        {"{ x = 2147483647, y = 0, width = 10, height = 1 }", 2147483647, 0, -2147483640, 0},
        {"'2147483647 0 10 1'", 2147483647, 0, -2147483640, 0},
        {"{ x = -2147483648, y = -2147483648, width = -1, height = 0 }", -2147483648, -2147483648, 2147483646, 2147483647},
        {"{ x = 0, y = 2147483000, width = 2147483647, height = 2147483647 }", 0, 2147483000, 2147483646, -650},
        {"'-5 -5 0 0'", -5, -5, -6, -6},
    };
    for (const Case& c : cases) {
        const TRect<int> rect = readOk<TRect<int>>(c.expression);
        EXPECT_EQ(rect.left(), c.left) << c.expression;
        EXPECT_EQ(rect.top(), c.top) << c.expression;
        EXPECT_EQ(rect.right(), c.right) << c.expression;
        EXPECT_EQ(rect.bottom(), c.bottom) << c.expression;
    }
    // Back to the script, the width and height are the ones given.
    const TRect<int> wrapped = readOk<TRect<int>>("{ x = 2147483647, y = -2147483648, width = 10, height = -3 }");
    // The wrap cancels out on the way back: the right edge is -2147483640, and -2147483640 -
    // 2147483647 + 1 = -4294967286, which is 10 modulo 2^32.
    EXPECT_EQ(shown(wrapped, "function(r) return r.x .. ' ' .. r.y .. ' ' .. r.width .. ' ' .. r.height end"),
              "2147483647 -2147483648 10 -3");
}

TEST_F(LuaCastTest, ColoursReadTablesTextsAndNil)
{
    const Color red = readOk<Color>("{ r = 255 }");
    EXPECT_EQ(red.r(), 255);
    // Channels left out of a table are 0, alpha included, whereas nil as a whole reads as
    // opaque-looking white below.
    EXPECT_EQ(red.a(), 0);
    EXPECT_EQ(readOk<Color>("nil"), Color::white);
    // Channels keep their low 8 bits, so 257 becomes 1 instead of being capped at 255.
    EXPECT_EQ(readOk<Color>("{ r = 256 + 1, g = 2, b = 3, a = 4 }").r(), 1);
    EXPECT_EQ(readOk<Color>("'#ff000080'").a(), 0x80);
    EXPECT_TRUE(refuses<Color>("'#ff000080 '"));
    EXPECT_TRUE(refuses<Color>("'not a colour'"));
    EXPECT_TRUE(refuses<Color>("true"));
    EXPECT_EQ(shown(Color(1, 2, 3, 4), "function(c) return c.r .. c.g .. c.b .. c.a end"), "1234");
}

TEST_F(LuaCastTest, SequencesAndMaps)
{
    // The boolean stays in the list as empty text, because reading text does not fail; number
    // lists drop such elements instead.
    EXPECT_EQ(readOk<std::vector<std::string>>("{ 'a', 5, true }"), (std::vector<std::string>{"a", "5", ""}));
    EXPECT_TRUE(refuses<std::vector<std::string>>("nil"));
    EXPECT_TRUE(refuses<std::vector<std::string>>("'a'"));
    // Number arrays leave out the elements that do not convert.
    EXPECT_EQ(readOk<std::vector<int>>("{ 1, 'x' }"), (std::vector<int>{1}));
    EXPECT_TRUE(refuses<std::vector<int>>("nil"));
    EXPECT_EQ(readOk<std::set<std::string>>("{ 'a', 'b', 'a' }"), (std::set<std::string>{"a", "b"}));

    // Numeric keys are converted from a copy, so the traversal still finds its way.
    const auto map = readOk<std::map<std::string, std::string>>("{ [1] = 'one', [2] = 'two', name = 3 }");
    EXPECT_EQ(map, (std::map<std::string, std::string>{{"1", "one"}, {"2", "two"}, {"name", "3"}}));

    // Object lists keep only objects of their class.
    run("a = TestWidget.create() b = TestButton.create() c = TestOther.create()");
    const auto widgets = readOk<std::vector<std::shared_ptr<TestWidget>>>("{ a, 5, 'x', {}, c, b }");
    // The two left are the TestWidget and the TestButton, which counts as its base class; the
    // number, the text, the plain table and the TestOther are skipped without refusing the list.
    ASSERT_EQ(widgets.size(), 2u);

    EXPECT_EQ(shown(std::vector<int>{4, 5, 6}, "function(t) return #t .. ':' .. table.concat(t, ',') end"), "3:4,5,6");
    // A null pointer becomes nil but keeps its place, so the widget after it is still found at
    // index 2.
    EXPECT_EQ(shown(std::vector<std::shared_ptr<TestWidget>>{nullptr, std::make_shared<TestWidget>()},
                    "function(t) return tostring(t[1]) .. ',' .. t[2]:getClassName() end"),
              "nil,TestWidget");
    EXPECT_EQ(shown(std::map<std::string, int>{{"a", 1}, {"b", 2}}, "function(t) return t.a + t.b end"), "3");
}

TEST_F(LuaCastTest, ObjectsComeBackAsTheirClassOrNull)
{
    const auto widget = std::make_shared<TestButton>();
    pushScriptValue(widget);
    g_lua.setGlobal("button");
    EXPECT_EQ(readOk<std::shared_ptr<TestWidget>>("button"), widget);
    // An object of another class converts successfully to null. The same holds for nil and for
    // userdata that is no script object, such as a file; plain text is refused outright.
    EXPECT_EQ(readOk<std::shared_ptr<TestOther>>("button"), nullptr);
    EXPECT_EQ(readOk<std::shared_ptr<TestWidget>>("nil"), nullptr);
    EXPECT_EQ(readOk<std::shared_ptr<TestWidget>>("io.stdout"), nullptr);
    EXPECT_TRUE(refuses<std::shared_ptr<TestWidget>>("'button'"));
    EXPECT_EQ(shown(std::shared_ptr<TestWidget>(), "function(v) return tostring(v) end"), "nil");
}

TEST_F(LuaCastTest, MarkupNodesBecomeTables)
{
    const QXMLNodePtr node = QXMLNode::create();
    node->writeAt("a", "1");
    node->writeAt("b", "true");
    node->writeAt("c", "x");
    node->writeIn("5");
    node->writeIn("6");
    const QXMLNodePtr nested = QXMLNode::createWithTag("d", true);
    // The only child of this node has no value, so the node reaches the script as nil and not as
    // an empty table.
    nested->addChild(QXMLNode::createWithTag("empty", true));
    node->addChild(nested);
    const QXMLNodePtr decimal = QXMLNode::createWithTag("e", true);
    decimal->write("-0.5");
    node->addChild(decimal);

    // Unkeyed children from index 2; the one that gives nil (d is unique and stays a key) is not here.
    EXPECT_EQ(shown(node, "function(t) return type(t.a) .. t.a .. tostring(t.b) .. t.c .. tostring(t[1]) .. t[2] .. "
                          "t[3] .. tostring(t.d) .. tostring(t[4]) .. t.e end"),
              "number1truexnil56nilnil-0.5");
    // A null node is pushed as nil, although reading nil back as a node is refused.
    EXPECT_EQ(shown(QXMLNodePtr(), "function(t) return tostring(t) end"), "nil");
}

TEST_F(LuaCastTest, MarkupIntegersBeyond32BitsKeepTheirValue)
{
    const QXMLNodePtr node = QXMLNode::create();
    node->writeAt("low", "-2147483648");
    // This is above 2147483647; squeezed into 32 bits it would turn into 3000000000 - 4294967296 =
    // -1294967296.
    node->writeAt("big", "3000000000");
    // Twenty nines exceed even 64 bits, so the value stays text rather than losing digits as a
    // number.
    node->writeAt("huge", "99999999999999999999");
    EXPECT_EQ(shown(node, "function(t) return string.format('%d %.0f %s %s', t.low, t.big, type(t.big), "
                          "type(t.huge)) end"),
              "-2147483648 3000000000 number string")
        << "an integer text wider than 32 bits must not wrap into another number";
}

TEST_F(LuaCastTest, TablesBecomeMarkupNodes)
{
    const QXMLNodePtr node = readOk<QXMLNodePtr>("{ 10, 20, name = 'x' }");
    ASSERT_TRUE(node);
    ASSERT_EQ(node->children().size(), 3u);
    // Collected into a map because the traversal order of a script table is not something to
    // compare against.
    std::map<std::string, std::string> values;
    for (const QXMLNodePtr& child : node->children()) {
        EXPECT_TRUE(child->isUnique());
        values[child->tag()] = child->rawValue();
    }
    EXPECT_EQ(values, (std::map<std::string, std::string>{{"1", "10"}, {"2", "20"}, {"name", "x"}}));

    // Array entries are tagged by their index; a key without text form gives a list item.
    const QXMLNodePtr tree = readOk<QXMLNodePtr>("{ list = { { v = true }, { v = false } }, [true] = { w = 1 } }");
    const QXMLNodePtr list = tree->get("list");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->children().size(), 2u);
    EXPECT_EQ(list->children()[0]->tag(), "1");
    EXPECT_EQ(list->children()[0]->get("v")->rawValue(), "true");
    EXPECT_EQ(list->children()[1]->get("v")->rawValue(), "false");
    // The item is searched for by its properties, since its position among the children depends on
    // table traversal.
    bool listItem = false;
    for (const QXMLNodePtr& child : tree->children())
        listItem = listItem || (child->tag().empty() && !child->isUnique() && child->get("w"));
    EXPECT_TRUE(listItem);

    EXPECT_TRUE(refuses<QXMLNodePtr>("nil"));
    EXPECT_TRUE(refuses<QXMLNodePtr>("'text'"));
}

// A chain of `levels` nodes below a fresh root, each holding the next under "n"; the last holds "v".
QXMLNodePtr chainOf(int levels)
{
    const QXMLNodePtr root = QXMLNode::create();
    QXMLNodePtr parent = root;
    // Counting starts at 1 because the root is itself a level: chainOf(1) is a root holding the
    // value, and chainOf(3) puts two nodes below the root.
    for (int i = 1; i < levels; ++i) {
        const QXMLNodePtr child = QXMLNode::createWithTag("n", true);
        parent->addChild(child);
        parent = child;
    }
    parent->writeAt("v", "bottom");
    return root;
}

// The script table nested `levels` deep, its innermost table holding v = 'bottom'.
std::string tableChainOf(int levels)
{
    // Built from the inside out: the first table is level 1, so the loop starts at 2 and wraps
    // once per further level. The function is called on the spot, which makes the text an
    // expression usable after "return" or as an argument.
    return "(function() local t = { v = 'bottom' } for i = 2, " + std::to_string(levels) +
           " do t = { n = t } end return t end)()";
}

constexpr const char* kWalkToBottom = "function(t) while t.n do t = t.n end return t.v end";

TEST_F(LuaCastTest, MarkupTreesAsDeepAsAFileCanNestArriveWhole)
{
    // A file nested as deep as the parser allows: every level of it reaches the script.
    std::string text;
    // Each line is indented two spaces more than the one before, so the nodes nest kMaxDepth deep
    // below the document root.
    for (int depth = 0; depth < QXMLDocument::kMaxDepth; ++depth)
        text += std::string(2 * static_cast<size_t>(depth), ' ') + "n:\n";
    text += std::string(2 * static_cast<size_t>(QXMLDocument::kMaxDepth), ' ') + "v: bottom\n";
    const QXMLDocumentPtr document = QXMLDocument::parseText(text, "deep.qxml");
    EXPECT_EQ(shown(QXMLNodePtr(document), kWalkToBottom), "bottom");

    struct Case
    {
        int levels;
        bool arrives;
    };
    // The limit counts the root: kMaxDepth nested nodes plus the root make kMaxDepth + 1 levels,
    // which must still arrive. One level more must throw in both directions.
    for (const Case c : {Case{100, true}, Case{200, true}, Case{QXMLDocument::kMaxDepth + 1, true},
                         Case{QXMLDocument::kMaxDepth + 2, false}}) {
        const QXMLNodePtr chain = chainOf(c.levels);
        if (c.arrives) {
            EXPECT_EQ(shown(chain, kWalkToBottom), "bottom") << c.levels << " levels";
            const QXMLNodePtr read = readOk<QXMLNodePtr>(tableChainOf(c.levels));
            QXMLNodePtr node = read;
            while (node && node->get("n"))
                node = node->get("n");
            ASSERT_TRUE(node && node->get("v")) << c.levels << " levels";
            EXPECT_EQ(node->get("v")->rawValue(), "bottom");
        } else {
            // A push that throws midway may leave partly built tables behind, so the stack is cut
            // back to this height before the next step.
            const int top = g_lua.getTop();
            EXPECT_THROW(pushScriptValue(chain), stdext::exception) << c.levels << " levels";
            g_lua.setTop(top);
            QXMLNodePtr read;
            const std::string code = "return " + tableChainOf(c.levels);
            // Loaded by hand instead of through read, whose pop would be skipped by the expected
            // exception.
            ASSERT_EQ(luaL_loadbuffer(g_lua.getState(), code.data(), code.size(), "test"), 0);
            g_lua.protectedCall(0, 1);
            EXPECT_THROW(luavalue_cast(-1, read), stdext::exception) << c.levels << " levels";
            g_lua.setTop(top);
        }
    }
}

TEST_F(LuaCastTest, MarkupTreesTooDeepAreScriptErrorsNotLostBranches)
{
    const QXMLNodePtr deep = chainOf(QXMLDocument::kMaxDepth + 2);
    // Bound functions run the same conversions during a script call, so the exception for
    // excessive depth has to surface as an error that pcall can catch.
    g_lua.bindScriptGlobalFunction("deepTree", [deep] { return deep; });
    g_lua.bindScriptGlobalFunction("takeTree", [](const QXMLNodePtr&) {});
    EXPECT_NE(errorOf("deepTree()").find("markup tree nested deeper than"), std::string::npos);
    // A table that contains itself does not read (and does not recurse forever).
    EXPECT_NE(errorOf("local t = {} t.self = t takeTree(t)").find("markup tree nested deeper than"), std::string::npos);
    // The deepest permitted table passes as an argument, which shows that the errors above come
    // from depth and not from the bound function.
    EXPECT_EQ(errorOf("takeTree(" + tableChainOf(QXMLDocument::kMaxDepth + 1) + ")"), "");
}

TEST_F(LuaCastTest, TablesOfManyKeysBecomeNodesAsAddChildWouldMakeThem)
{
    // Keyed values, list items, tables under keys, a list of tables and a key repeated as text and
    // number: the same children, in the same order, as adding each one with addChild.
    run("big = {} for i = 1, 5000 do big['k' .. i] = i end "
        "for i = 1, 50 do big[#big + 1] = 'item' .. i end "
        "for i = 1, 30 do big['t' .. i] = { x = i } end");
    const QXMLNodePtr node = readOk<QXMLNodePtr>("big");
    ASSERT_TRUE(node);
    EXPECT_EQ(node->children().size(), 5000u + 50u + 30u);
    // The reference tree takes clones of the same children one at a time through addChild. Equal
    // emitted text then shows that the table conversion produced neither a different order nor
    // different merging.
    const QXMLNodePtr expected = QXMLNode::create();
    for (const QXMLNodePtr& child : node->children())
        expected->addChild(child->clone());
    EXPECT_EQ(node->emit(), expected->emit());
    EXPECT_EQ(node->get("k4321")->rawValue(), "4321");
    EXPECT_EQ(node->get("t17")->get("x")->rawValue(), "17");
}

TEST_F(LuaCastTest, HeldScriptFunctionsAreCalledWeakly)
{
    // The global variable keeps the function alive; the callable itself holds it weakly.
    run("calls = 0 function keep() calls = calls + 1 end");
    std::function<void()> held;
    ASSERT_TRUE(read("keep", held));
    ASSERT_TRUE(held);
    held();
    std::function<void()> copy = held;
    copy();
    EXPECT_EQ(eval<int>("calls"), 2);
    EXPECT_EQ(g_lua.getTop(), 0);

    // Starts out non-empty so that reading nil has to clear it, not merely leave it alone.
    std::function<void()> empty = [] {};
    ASSERT_TRUE(read("nil", empty));
    EXPECT_FALSE(empty);
    EXPECT_TRUE(refuses<std::function<void()>>("5"));
}

TEST_F(LuaCastTest, HeldFunctionsGiveTheirEntryUpWithTheirLastCopy)
{
    run("calls = 0 function keep() calls = calls + 1 end");
    // Later counts are taken relative to this one, so entries that already exist do not matter.
    const int before = g_lua.getWeakEntryCount();
    {
        std::vector<std::function<void()>> held(1000);
        for (auto& callable : held)
            ASSERT_TRUE(read("keep", callable));
        // Reading the same function 1000 times makes 1000 entries; callables share an entry when
        // copied, not when read separately.
        EXPECT_EQ(g_lua.getWeakEntryCount(), before + 1000);
        std::function<void()> copy = held.front();
        held.clear();
        // A copy still holds its entry and still calls.
        EXPECT_EQ(g_lua.getWeakEntryCount(), before + 1);
        copy();
        EXPECT_EQ(eval<int>("calls"), 1);
    }
    EXPECT_EQ(g_lua.getWeakEntryCount(), before);

    // A released id is handed out again, and only then: the new entry calls the new function.
    std::function<void()> first;
    ASSERT_TRUE(read("keep", first));
    first = nullptr;
    run("function other() calls = calls + 100 end");
    std::function<void()> second;
    ASSERT_TRUE(read("other", second));
    second();
    // One call of keep earlier plus 100 from other. Had the second callable reached the old
    // function, the count would be 2.
    EXPECT_EQ(eval<int>("calls"), 101);
    EXPECT_EQ(g_lua.getTop(), 0);
}

TEST_F(LuaCastTest, HeldFunctionsReleasedOnAnotherThreadWaitForTheLuaThread)
{
    // Names this thread as the script thread, so that a release on the worker counts as coming
    // from outside.
    designateLuaThread(stdext::getThreadId());
    run("function keep() end");
    const int before = g_lua.getWeakEntryCount();
    std::function<void()> held;
    ASSERT_TRUE(read("keep", held));
    // The callable is moved in, leaving its last copy to be dropped on the worker.
    std::thread other([owned = std::move(held)]() mutable { owned = nullptr; });
    other.join();
    // The weak table was not touched there.
    EXPECT_EQ(g_lua.getWeakEntryCount(), before + 1);
    // The release was queued for the script thread, and polling here carries it out.
    g_dispatcher.poll();
    EXPECT_EQ(g_lua.getWeakEntryCount(), before);
}

TEST_F(LuaCastTest, HeldFunctionsRunOnlyOnTheThreadThatMayRunScripts)
{
    run("calls = 0 function keep() calls = calls + 1 return true end");
    std::function<bool()> held;
    ASSERT_TRUE(read("keep", held));
    // Start-up (no Lua thread designated) and the logic loop's time: a worker never runs the state.
    for (const bool designated : {false, true}) {
        SCOPED_TRACE(designated ? "the logic thread designated" : "no Lua thread designated");
        designateLuaThread(designated ? stdext::getThreadId() : int16_t{-1});
        const LogCapture log;
        // Starts as true, so the false expected below must come from the refused call returning a
        // default value.
        bool result = true;
        std::thread([&] { result = held(); }).join();
        g_dispatcher.poll(); // the worker's message, when it was handed over
        EXPECT_FALSE(result);
        EXPECT_EQ(eval<int>("calls"), 0);
        EXPECT_TRUE(log.has(Fw::LogError, "Lua function callback failed: attempt to call a lua function outside the "
                                          "context of the lua call"));
        EXPECT_EQ(g_lua.getTop(), 0);
    }
    // With no thread designated again, the same callable runs here, so the refusals did not damage
    // it.
    designateLuaThread(-1);
    EXPECT_TRUE(held());
    EXPECT_EQ(eval<int>("calls"), 1);
}

TEST_F(LuaCastTest, ExpiredOrFailingCallbacksAreLogged)
{
    std::function<void()> dropped;
    ASSERT_TRUE(read("function() end", dropped));
    // Nothing else refers to the anonymous function, so a collection takes it away and leaves the
    // callable expired.
    g_lua.collectGarbage();
    LogCapture log;
    dropped();
    ASSERT_FALSE(log.messages().empty());
    EXPECT_TRUE(log.messages().back().starts_with(
        "Lua function callback failed: LUA ERROR: attempt to call an expired lua function from C++,did you forget "
        "to hold a reference for that function?"))
        << log.messages().back();

    run("function failing() error('callback broke') end");
    std::function<void()> failing;
    ASSERT_TRUE(read("failing", failing));
    // A fresh capture, so the count below covers this call without the expired one before it.
    LogCapture failed;
    failing();
    const auto messages = failed.messages();
    // A failing script gives two messages in order: the exception itself, then the callback's
    // report of it.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].starts_with("Lua exception: "));
    // The exception's line break comes before the script's text, which starts the next line.
    EXPECT_TRUE(messages[1].starts_with("Lua function callback failed: LUA ERROR:\n[string \"test\"]:1: callback broke\n"))
        << messages[1];
    EXPECT_NE(messages[1].find("callback broke"), std::string::npos);
    EXPECT_EQ(g_lua.getTop(), 0);
}

TEST_F(LuaCastTest, LogCallbackReceivesLevelTextAndTime)
{
    run("function onLog(level, text, time) got = level .. '|' .. text .. '|' .. time end");
    std::function<void(Fw::LogLevel, std::string_view, int64_t)> callback;
    ASSERT_TRUE(read("onLog", callback));
    callback(Fw::LogWarning, "message", 1700000000);
    // The level arrives as its number, 3 for a warning, and the 64-bit time as a plain number
    // without a fraction.
    EXPECT_EQ(eval<std::string>("got"), "3|message|1700000000");
}

TEST_F(LuaCastTest, CallbacksOutliveTheirState)
{
    std::function<void()> held;
    run("function keep() end");
    ASSERT_TRUE(read("keep", held));
    // The callable is still held while its state goes away. The new state gets a function of the
    // same name, which would raise the error text checked below if the old callable reached it.
    g_lua.terminate();
    g_lua.init();
    run("function keep() error('must not run') end");
    LogCapture log;
    held();
    EXPECT_TRUE(log.contains("attempt to call an expired lua function"));
    EXPECT_FALSE(log.contains("must not run"));
}

} // namespace
