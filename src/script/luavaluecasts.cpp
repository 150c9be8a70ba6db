// Conversions of numbers, geometry, colours and markup trees, and the calls of held script functions.
#include "script/luavaluecasts.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/logger.h"
#include "markup/qxmlchildindex.h"
#include "markup/qxmldocument.h"

namespace luabinder {

namespace {

constexpr std::string_view kExpiredFunction =
    "attempt to call an expired lua function from C++,did you forget to hold a reference for that function?";
// Levels of tables below the root a markup tree may have on its way to or from a script: as many as
// the markup parser lets a file nest (its deepest lines are values, not tables). Deeper (a table
// that contains itself, say) is a script error, never a branch silently lost.
constexpr int kMaxNodeDepth = QXMLDocument::kMaxDepth;
// Stack slots one level of a nested conversion needs.
constexpr int kSlotsPerLevel = 4;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

template<class T>
bool parseValues(std::string_view text, T* values, int count)
{
    const char* pos = text.data();
    const char* const end = pos + text.size();
    for (int i = 0; i < count; ++i) {
        while (pos != end && isBlank(*pos))
            ++pos;
        if (pos != end && *pos == '+')
            ++pos;
        const auto [next, error] = std::from_chars(pos, end, values[i]);
        if (error != std::errc())
            return false;
        pos = next;
    }
    return pos == end;
}

// The text of a string or number, taken from a copy: converting a number in place would turn the
// argument itself into a string, and a refusal would then name the wrong script type.
std::string textOfCopy(int index)
{
    if (g_lua.getType(index) == LUA_TSTRING)
        return std::string(g_lua.toStringView(index));
    g_lua.pushValue(index);
    return g_lua.popString();
}

// Table fields read by the engine's integer conversion: missing or non-numeric fields give 0.
lua_Integer integerField(int index, const char* key)
{
    g_lua.getField(index, key);
    const lua_Integer value = g_lua.toInteger(-1);
    g_lua.pop();
    return value;
}

double numberField(int index, const char* key)
{
    g_lua.getField(index, key);
    const double value = g_lua.toNumber(-1);
    g_lua.pop();
    return value;
}

using RecordKeys = std::array<const char*, 4>;

constexpr RecordKeys kPointKeys = {"x", "y", nullptr, nullptr};
constexpr RecordKeys kSizeKeys = {"width", "height", nullptr, nullptr};
constexpr RecordKeys kRectKeys = {"x", "y", "width", "height"};
constexpr RecordKeys kColorKeys = {"r", "g", "b", "a"};

// The last of `length` coordinates from `start`, wrapped to 32 bits: a script may give any pair, and
// the corners come out as two's complement arithmetic gives them, with no overflow of a signed int.
int wrappingEnd(int start, int length)
{
    return static_cast<int>(static_cast<uint32_t>(start) + static_cast<uint32_t>(length) - 1u);
}

// The length between two inclusive ends, wrapped the same way.
int wrappingLength(int first, int last)
{
    return static_cast<int>(static_cast<uint32_t>(last) - static_cast<uint32_t>(first) + 1u);
}

template<class G, class T, std::size_t N>
G makeGeometry(const std::array<T, N>& v)
{
    if constexpr (std::is_same_v<G, TRect<int>>)
        return TRect<int>::fromCoords(v[0], v[1], wrappingEnd(v[0], v[2]), wrappingEnd(v[1], v[3]));
    else
        return std::apply([](auto... value) { return G(value...); }, v);
}

// Reads a geometry record from a table's fields (the first N keys) or from a text form of N numbers;
// nil gives the type's default.
template<class G, class T, std::size_t N>
bool readGeometry(int index, const RecordKeys& keys, G& out)
{
    std::array<T, N> values{};
    switch (g_lua.getType(index)) {
    case LUA_TTABLE:
        index = absoluteIndex(index);
        for (std::size_t i = 0; i < N; ++i) {
            if constexpr (std::is_integral_v<T>)
                values[i] = static_cast<T>(integerField(index, keys[i]));
            else
                values[i] = narrowNumber<T>(numberField(index, keys[i]));
        }
        break;
    case LUA_TSTRING:
    case LUA_TNUMBER:
        if (!parseValues(textOfCopy(index), values.data(), static_cast<int>(N)))
            return false;
        break;
    case LUA_TNIL:
    case LUA_TNONE:
        out = G();
        return true;
    default:
        return false;
    }
    out = makeGeometry<G>(values);
    return true;
}

// A record table with the first N keys, created with exactly that many slots.
template<class T, std::size_t N>
int pushRecord(const RecordKeys& keys, const std::array<T, N>& values)
{
    g_lua.createTable(0, static_cast<int>(N));
    for (std::size_t i = 0; i < N; ++i) {
        pushScriptValue(values[i]);
        g_lua.setField(-2, keys[i]);
    }
    return 1;
}

} // namespace

bool isZeroValue(int index)
{
    const int type = g_lua.getType(index);
    return type == LUA_TNUMBER || type == LUA_TNIL || type == LUA_TNONE || (type == LUA_TSTRING && g_lua.isNumber(index));
}

bool readUnsigned64(int index, uint64_t& value)
{
    double number = 0;
    if (!readNumber(index, number) || !std::isfinite(number) || number != std::trunc(number) || number < 0 ||
        number > kMaxExactInteger)
        return false;
    value = static_cast<uint64_t>(number);
    return true;
}

bool parseIntegers(std::string_view text, int* values, int count)
{
    return parseValues(text, values, count);
}

bool parseNumbers(std::string_view text, float* values, int count)
{
    return parseValues(text, values, count);
}

void logCallbackFailure(std::string_view what)
{
    g_logger.logTraced(Fw::LogError, "Lua function callback failed: ", what);
}

LuaFunctionRef::Entry::~Entry()
{
    g_lua.releaseWeak(id, generation);
}

bool LuaFunctionRef::push() const
{
    if (m_entry && g_lua.isInitialized() && m_entry->generation == g_lua.getGeneration()) {
        g_lua.getWeak(m_entry->id);
        if (g_lua.isFunction())
            return true;
        g_lua.pop();
    }
    logCallbackFailure(LuaException(kExpiredFunction, 0).what());
    return false;
}

// ---- Markup trees ----

namespace {

bool isIntegerText(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!(c >= '0' && c <= '9') && !(c == '-' && i == 0))
            return false;
    }
    return true;
}

bool isDecimalText(std::string_view text)
{
    size_t dots = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            if (i == 0 || i + 1 == text.size())
                return false;
            ++dots;
        } else if (!(c >= '0' && c <= '9') && !(c == '-' && i == 0)) {
            return false;
        }
    }
    return dots == 1;
}

// A node value as a script scalar: booleans, integers and decimals by their text, else the text.
void pushNodeValue(std::string_view text)
{
    if (text == "true" || text == "false") {
        g_lua.pushBoolean(text == "true");
        return;
    }
    if (isIntegerText(text)) {
        int64_t number = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (error == std::errc() && end == text.data() + text.size()) {
            // Beyond 32 bits the value goes as a number rather than wrapped into another one.
            if (number >= INT32_MIN && number <= INT32_MAX)
                g_lua.pushInteger(static_cast<int32_t>(number));
            else
                g_lua.pushNumber(static_cast<double>(number));
            return;
        }
    } else if (isDecimalText(text)) {
        double number = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (error == std::errc() && end == text.data() + text.size()) {
            g_lua.pushNumber(number);
            return;
        }
    }
    g_lua.pushString(text);
}

bool hasRoom()
{
    return lua_checkstack(g_lua.getState(), kSlotsPerLevel) != 0;
}

// One more level of a tree on its way to or from a table, or a script error.
void checkDepth(int depth)
{
    if (depth > kMaxNodeDepth)
        throw stdext::exception(fmt::format("markup tree nested deeper than {} levels", kMaxNodeDepth));
    if (!hasRoom())
        throw stdext::exception("no stack space left for the markup tree");
}

void storeChild(const QXMLNode& child, int& nextIndex)
{
    if (child.isUnique() && !child.tag().empty())
        g_lua.setField(-2, child.tag());
    else
        g_lua.rawSeti(++nextIndex);
}

// A nested node: its value, or a table of its children (nil when nothing is left to store).
void pushNestedNode(const QXMLNode& node, int depth)
{
    if (node.hasValue()) {
        pushNodeValue(node.rawValue());
        return;
    }
    if (!node.hasChildren()) {
        g_lua.pushNil();
        return;
    }
    checkDepth(depth);
    g_lua.newTable();
    int nextIndex = 0;
    bool stored = false;
    for (const QXMLNodePtr& child : node.children()) {
        pushNestedNode(*child, depth + 1);
        if (g_lua.isNil()) {
            g_lua.pop();
            continue;
        }
        storeChild(*child, nextIndex);
        stored = true;
    }
    if (!stored) {
        g_lua.pop();
        g_lua.pushNil();
    }
}

// The text of a table key or value: strings and numbers by their text (from a copy, so the value on
// the stack keeps its type), booleans as "true"/"false", anything else empty.
std::string textOf(int index)
{
    const int type = g_lua.getType(index);
    if (type == LUA_TBOOLEAN)
        return g_lua.toBoolean(index) ? "true" : "false";
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return {};
    g_lua.pushValue(index);
    return g_lua.popString();
}

QXMLNodePtr readNode(int index, int depth)
{
    checkDepth(depth);
    index = absoluteIndex(index);
    QXMLNodePtr node = QXMLNode::create();
    node->setUnique(true);
    // A table may have any number of keys: indexed adding keeps that linear.
    QXMLChildIndex children(*node);
    g_lua.pushNil();
    while (g_lua.next(index)) {
        const int keyType = g_lua.getType(-2);
        const std::string tag = keyType == LUA_TSTRING || keyType == LUA_TNUMBER ? textOf(-2) : std::string();
        QXMLNodePtr child;
        if (g_lua.isTable(-1)) {
            child = readNode(-1, depth + 1);
            if (tag.empty())
                child->setUnique(false);
            else
                child->setTag(tag);
        } else if (tag.empty()) {
            // A list item: a value without a tag, as writeIn makes it.
            child = QXMLNode::create();
            child->write(textOf(-1));
        } else {
            // A keyed value, as writeAt makes it.
            child = QXMLNode::createWithTag(tag, true);
            child->write(textOf(-1));
        }
        children.add(child);
        g_lua.pop();
    }
    return node;
}

} // namespace

} // namespace luabinder

// ---- Geometry and colours ----

int pushScriptValue(const TPoint<int>& point)
{
    return luabinder::pushRecord(luabinder::kPointKeys, std::array{point.x, point.y});
}

int pushScriptValue(const TPoint<float>& point)
{
    return luabinder::pushRecord(luabinder::kPointKeys, std::array{point.x, point.y});
}

int pushScriptValue(const TSize<int>& size)
{
    return luabinder::pushRecord(luabinder::kSizeKeys, std::array{size.width(), size.height()});
}

int pushScriptValue(const TSize<float>& size)
{
    return luabinder::pushRecord(luabinder::kSizeKeys, std::array{size.width(), size.height()});
}

int pushScriptValue(const TRect<int>& rect)
{
    return luabinder::pushRecord(luabinder::kRectKeys,
                                 std::array{rect.left(), rect.top(), luabinder::wrappingLength(rect.left(), rect.right()),
                                            luabinder::wrappingLength(rect.top(), rect.bottom())});
}

int pushScriptValue(const TRect<float>& rect)
{
    return luabinder::pushRecord(luabinder::kRectKeys, std::array{rect.left(), rect.top(), rect.width(), rect.height()});
}

int pushScriptValue(const Color& color)
{
    return luabinder::pushRecord(luabinder::kColorKeys, std::array{color.r(), color.g(), color.b(), color.a()});
}

bool luavalue_cast(int index, TPoint<int>& point)
{
    return luabinder::readGeometry<TPoint<int>, int, 2>(index, luabinder::kPointKeys, point);
}

bool luavalue_cast(int index, TPoint<float>& point)
{
    return luabinder::readGeometry<TPoint<float>, float, 2>(index, luabinder::kPointKeys, point);
}

bool luavalue_cast(int index, TSize<int>& size)
{
    return luabinder::readGeometry<TSize<int>, int, 2>(index, luabinder::kSizeKeys, size);
}

bool luavalue_cast(int index, TSize<float>& size)
{
    return luabinder::readGeometry<TSize<float>, float, 2>(index, luabinder::kSizeKeys, size);
}

bool luavalue_cast(int index, TRect<int>& rect)
{
    return luabinder::readGeometry<TRect<int>, int, 4>(index, luabinder::kRectKeys, rect);
}

bool luavalue_cast(int index, TRect<float>& rect)
{
    return luabinder::readGeometry<TRect<float>, float, 4>(index, luabinder::kRectKeys, rect);
}

bool luavalue_cast(int index, Color& color)
{
    switch (g_lua.getType(index)) {
    case LUA_TTABLE: {
        const int table = luabinder::absoluteIndex(index);
        const auto byte = [table](const char* key) {
            return static_cast<int>(static_cast<uint8_t>(luabinder::integerField(table, key)));
        };
        color = Color(byte("r"), byte("g"), byte("b"), byte("a"));
        return true;
    }
    case LUA_TSTRING:
    case LUA_TNUMBER:
        // A malformed number inside a functional form is a text that does not read, like any other.
        try {
            return stdext::toColor(luabinder::textOfCopy(index), color);
        } catch (const std::exception&) {
            return false;
        }
    case LUA_TNIL:
    case LUA_TNONE:
        color = Color();
        return true;
    default:
        return false;
    }
}

// ---- Markup trees ----

int pushScriptValue(const QXMLNodePtr& node)
{
    if (!node) {
        g_lua.pushNil();
        return 1;
    }
    g_lua.newTable();
    // The scripts read a node's unkeyed children from index 2 on: index 1 is never written. A child
    // that gives nil still takes its index, so the indices follow the markup's lines.
    int nextIndex = 1;
    // Collected first, so a handler that changes the children cannot disturb the walk.
    for (const QXMLNodePtr& child : node->children()) {
        luabinder::checkDepth(1);
        luabinder::pushNestedNode(*child, 1);
        luabinder::storeChild(*child, nextIndex);
    }
    return 1;
}

bool luavalue_cast(int index, QXMLNodePtr& node)
{
    if (!g_lua.isTable(index))
        return false;
    node = luabinder::readNode(index, 0);
    return node != nullptr;
}
