// Conversions between native values and script values. pushScriptValue pushes one native value and
// returns the number of values pushed; luavalue_cast reads the value at a stack index into a native
// value and reports whether it could (the callers turn false into LuaBadValueCastException). Neither
// removes anything from the stack. Other areas add overloads for their own types next to those types
// (same namespace as the type, or the global one), declared before the bindings that use them.
//
// Included by script/luainterface.h, which is the header to include.
#include "script/luainterface.h"

#ifndef VESKAR_SCRIPT_LUAVALUECASTS_H
#define VESKAR_SCRIPT_LUAVALUECASTS_H

#include <concepts>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "core/color.h"
#include "core/point.h"
#include "core/rect.h"
#include "core/size.h"
#include "markup/qxmlnode.h"

namespace luabinder {

template<class T>
concept ScriptObject = std::is_base_of_v<LuaObject, T>;
template<class T>
concept Integer = std::is_integral_v<T> && !std::is_same_v<T, bool>;
template<class T>
concept Enumeration = std::is_enum_v<T>;

// Largest integer a script number holds exactly: 64-bit unsigned values are accepted up to it.
inline constexpr double kMaxExactInteger = 9007199254740992.0;

// Absolute form of a stack index, so that pushes made while reading do not move it.
inline int absoluteIndex(int index)
{
    return index < 0 && index > LUA_REGISTRYINDEX ? g_lua.getTop() + index + 1 : index;
}

// The object as T (T or derived), or null. The dynamic cast is remembered per dynamic type, so a hot
// call site pays for it once: within one dynamic type the offset of a base subobject is fixed.
template<ScriptObject T>
T* objectCast(LuaObject* object)
{
    if constexpr (std::is_same_v<T, LuaObject>) {
        return object;
    } else {
        if (!object)
            return nullptr;
        struct CastCache
        {
            const std::type_info* type = nullptr;
            std::ptrdiff_t offset = 0;
            bool matches = false;
        };
        static thread_local CastCache cache;
        const std::type_info* type = &typeid(*object);
        if (type != cache.type) [[unlikely]] {
            T* result = dynamic_cast<T*>(object);
            cache.type = type;
            cache.matches = result != nullptr;
            cache.offset = result ? reinterpret_cast<char*>(result) - reinterpret_cast<char*>(object) : 0;
        }
        return cache.matches ? reinterpret_cast<T*>(reinterpret_cast<char*>(object) + cache.offset) : nullptr;
    }
}

// A value whose integer or number conversion gave 0 reads only when it is a number, a numeric string
// or nil.
bool isZeroValue(int index);

// Reads an integer by the script engine's rule: numbers truncated toward zero, numeric strings
// converted, nil as 0; anything else fails.
inline bool readInteger(int index, int64_t& value)
{
    value = g_lua.toInteger(index);
    return value != 0 || isZeroValue(index);
}

inline bool readNumber(int index, double& value)
{
    value = g_lua.toNumber(index);
    return value != 0 || isZeroValue(index);
}
// 0 .. 2^53, integral and finite.
bool readUnsigned64(int index, uint64_t& value);

// A script number as a narrower floating type by a defined path: beyond the type's range it becomes
// the infinity of its sign and NaN stays NaN (a plain conversion of such a double is undefined).
template<std::floating_point T>
T narrowNumber(double number)
{
    if constexpr (sizeof(T) >= sizeof(double)) {
        return static_cast<T>(number);
    } else {
        if (number != number)
            return std::numeric_limits<T>::quiet_NaN();
        if (number > static_cast<double>(std::numeric_limits<T>::max()))
            return std::numeric_limits<T>::infinity();
        if (number < static_cast<double>(std::numeric_limits<T>::lowest()))
            return -std::numeric_limits<T>::infinity();
        return static_cast<T>(number);
    }
}

// Text forms of the geometry types: whitespace-separated decimal numbers filling the whole text.
bool parseIntegers(std::string_view text, int* values, int count);
bool parseNumbers(std::string_view text, float* values, int count);

// A script function held by native code: only an id in the weak table, so it never keeps the function
// alive. Copies share the id; the last one to go gives the entry up (releaseWeak), so a long-lived
// function handed to native code again and again leaves no entries behind. Calls run on the Lua
// thread; every failure is logged as "Lua function callback failed: {}" and none escapes to the caller.
class LuaFunctionRef
{
public:
    LuaFunctionRef() = default;
    LuaFunctionRef(int id, uint32_t generation) : m_entry(std::make_shared<const Entry>(id, generation)) {}

    int getId() const { return m_entry ? m_entry->id : 0; }

    // Pushes the function; false (nothing pushed, the failure logged) when it expired or the state it
    // came from is gone.
    bool push() const;

    // Calls it with the arguments, each pushed by its rule, and returns its last result read as R
    // (R's default without one). The stack is left as it was.
    template<class R, class... A>
    R call(const A&... args) const;

private:
    struct Entry
    {
        Entry(int entryId, uint32_t entryGeneration) : id(entryId), generation(entryGeneration) {}
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;
        ~Entry();

        int id;
        uint32_t generation;
    };

    std::shared_ptr<const Entry> m_entry;
};

void logCallbackFailure(std::string_view what);

} // namespace luabinder

// ---- Push conversions ----

inline int pushScriptValue(bool value)
{
    g_lua.pushBoolean(value);
    return 1;
}

// Signed integers up to 32 bits and unsigned ones up to 16 as integers; wider ones as numbers.
template<luabinder::Integer T>
int pushScriptValue(T value)
{
    if constexpr (sizeof(T) < sizeof(int32_t) || (sizeof(T) == sizeof(int32_t) && std::is_signed_v<T>))
        g_lua.pushInteger(static_cast<lua_Integer>(value));
    else
        g_lua.pushNumber(static_cast<double>(value));
    return 1;
}

template<luabinder::Enumeration T>
int pushScriptValue(T value)
{
    return pushScriptValue(static_cast<std::underlying_type_t<T>>(value));
}

template<std::floating_point T>
int pushScriptValue(T value)
{
    g_lua.pushNumber(static_cast<double>(value));
    return 1;
}

inline int pushScriptValue(std::string_view text)
{
    g_lua.pushString(text);
    return 1;
}

inline int pushScriptValue(const std::string& text)
{
    g_lua.pushString(text);
    return 1;
}

inline int pushScriptValue(const char* text)
{
    if (text)
        g_lua.pushCString(text);
    else
        g_lua.pushNil();
    return 1;
}

template<luabinder::ScriptObject T>
int pushScriptValue(const std::shared_ptr<T>& object)
{
    if (object)
        g_lua.pushScriptObject(object, typeid(std::remove_const_t<T>));
    else
        g_lua.pushNil();
    return 1;
}

// An object given by plain pointer: pushed through its own shared owner; nil when it has none.
template<luabinder::ScriptObject T>
int pushScriptValue(T* object)
{
    const LuaObjectPtr owner =
        object ? std::const_pointer_cast<LuaObject>(static_cast<const LuaObject*>(object)->weak_from_this().lock())
               : nullptr;
    if (owner)
        g_lua.pushScriptObject(owner, typeid(std::remove_const_t<T>));
    else
        g_lua.pushNil();
    return 1;
}

int pushScriptValue(const TPoint<int>& point);
int pushScriptValue(const TPoint<float>& point);
int pushScriptValue(const TSize<int>& size);
int pushScriptValue(const TSize<float>& size);
int pushScriptValue(const TRect<int>& rect);
int pushScriptValue(const TRect<float>& rect);
int pushScriptValue(const Color& color);
// A markup tree as a table (nil for a null node): unique tagged children under their tags, the others
// under 1, 2, 3 ...; values "true"/"false" as booleans, integer and decimal texts as numbers. A tree
// nested deeper than a markup file can be throws stdext::exception (a script error in a bound call).
int pushScriptValue(const QXMLNodePtr& node);

template<class T>
int pushScriptValue(const std::vector<T>& values);
template<class T>
int pushScriptValue(const std::deque<T>& values);
template<class T>
int pushScriptValue(const std::list<T>& values);
template<class T, class C>
int pushScriptValue(const std::set<T, C>& values);
template<class K, class V, class C>
int pushScriptValue(const std::map<K, V, C>& values);
template<class K, class V, class H, class E>
int pushScriptValue(const std::unordered_map<K, V, H, E>& values);
template<class K, class V, class H, class E>
int pushScriptValue(const absl::flat_hash_map<K, V, H, E>& values);
template<class A, class B>
int pushScriptValue(const std::pair<A, B>& pair);
template<class... T>
int pushScriptValue(const std::tuple<T...>& tuple);

namespace luabinder {

// A sequence as an array from 1, pre-sized; each element by its own rule (a null object leaves nil).
template<class Sequence>
int pushSequence(const Sequence& values)
{
    g_lua.createTable(static_cast<int>(values.size()), 0);
    int i = 0;
    for (const auto& value : values) {
        ++i;
        pushScriptValue(value);
        g_lua.rawSeti(i);
    }
    return 1;
}

// A map as a table t[key] = value, in the map's iteration order.
template<class Map>
int pushMap(const Map& values)
{
    g_lua.createTable(0, static_cast<int>(values.size()));
    for (const auto& [key, value] : values) {
        pushScriptValue(key);
        pushScriptValue(value);
        g_lua.rawSet(-3);
    }
    return 1;
}

} // namespace luabinder

template<class T>
int pushScriptValue(const std::vector<T>& values)
{
    return luabinder::pushSequence(values);
}

template<class T>
int pushScriptValue(const std::deque<T>& values)
{
    return luabinder::pushSequence(values);
}

template<class T>
int pushScriptValue(const std::list<T>& values)
{
    return luabinder::pushSequence(values);
}

template<class T, class C>
int pushScriptValue(const std::set<T, C>& values)
{
    return luabinder::pushSequence(values);
}

template<class K, class V, class C>
int pushScriptValue(const std::map<K, V, C>& values)
{
    return luabinder::pushMap(values);
}

template<class K, class V, class H, class E>
int pushScriptValue(const std::unordered_map<K, V, H, E>& values)
{
    return luabinder::pushMap(values);
}

template<class K, class V, class H, class E>
int pushScriptValue(const absl::flat_hash_map<K, V, H, E>& values)
{
    return luabinder::pushMap(values);
}

// Pairs and tuples as one value, an array in declaration order (a bound function returning a tuple
// gives its members as separate results instead; see luabinder.h).
template<class A, class B>
int pushScriptValue(const std::pair<A, B>& pair)
{
    g_lua.createTable(2, 0);
    pushScriptValue(pair.first);
    g_lua.rawSeti(1);
    pushScriptValue(pair.second);
    g_lua.rawSeti(2);
    return 1;
}

template<class... T>
int pushScriptValue(const std::tuple<T...>& tuple)
{
    g_lua.createTable(static_cast<int>(sizeof...(T)), 0);
    int i = 0;
    std::apply([&i](const auto&... members) { ((pushScriptValue(members), g_lua.rawSeti(++i)), ...); }, tuple);
    return 1;
}

// ---- Read conversions ----

// Every value reads: false only for nil and false.
inline bool luavalue_cast(int index, bool& value)
{
    value = g_lua.toBoolean(index);
    return true;
}

// Integers and enumerations keep the low bits of the value at their own width; 64-bit unsigned ones
// take only exact values 0 .. 2^53.
template<luabinder::Integer T>
bool luavalue_cast(int index, T& value)
{
    if constexpr (std::is_unsigned_v<T> && sizeof(T) == sizeof(uint64_t)) {
        uint64_t wide = 0;
        if (!luabinder::readUnsigned64(index, wide))
            return false;
        value = static_cast<T>(wide);
    } else {
        int64_t wide = 0;
        if (!luabinder::readInteger(index, wide))
            return false;
        value = static_cast<T>(wide);
    }
    return true;
}

template<luabinder::Enumeration T>
bool luavalue_cast(int index, T& value)
{
    std::underlying_type_t<T> raw{};
    if (!luavalue_cast(index, raw))
        return false;
    value = static_cast<T>(raw);
    return true;
}

template<std::floating_point T>
bool luavalue_cast(int index, T& value)
{
    double number = 0;
    if (!luabinder::readNumber(index, number))
        return false;
    value = luabinder::narrowNumber<T>(number);
    return true;
}

// Text never fails: a string's bytes, a number's text, the empty text for anything else.
inline bool luavalue_cast(int index, std::string& value)
{
    value.assign(g_lua.toStringView(index));
    return true;
}

// A view of the script's string up to its first zero byte: valid while the value stays on the stack.
// Views end up in C interfaces (paths, names) that stop at a zero byte; a view reaching past one
// would let a check on the view see other text than the interface does ("a.lua\0.png").
inline bool luavalue_cast(int index, std::string_view& value)
{
    const std::string_view text = g_lua.toStringView(index);
    value = text.substr(0, text.find('\0'));
    return true;
}

// A zero-terminated view of the script's string, valid while the value stays on the stack; "" for
// anything that is neither a string nor a number.
inline bool luavalue_cast(int index, const char*& value)
{
    const char* text = lua_tostring(g_lua.getState(), index);
    value = text ? text : "";
    return true;
}

bool luavalue_cast(int index, TPoint<int>& point);
bool luavalue_cast(int index, TPoint<float>& point);
bool luavalue_cast(int index, TSize<int>& size);
bool luavalue_cast(int index, TSize<float>& size);
// Integer corners are left + width - 1 and top + height - 1 wrapped to 32 bits.
bool luavalue_cast(int index, TRect<int>& rect);
bool luavalue_cast(int index, TRect<float>& rect);
bool luavalue_cast(int index, Color& color);
// A table becomes a new markup tree; anything else fails. A table nested deeper than a markup file
// can be (one that contains itself, say) throws stdext::exception.
bool luavalue_cast(int index, QXMLNodePtr& node);

// An object of class T (or derived) shares the userdata's ownership; nil, an object of another class
// and a userdata that holds no object give null.
template<luabinder::ScriptObject T>
bool luavalue_cast(int index, std::shared_ptr<T>& object)
{
    if (const LuaObjectPtr* holder = g_lua.toScriptObjectHolder(index)) {
        if (!*holder) {
            object = nullptr;
        } else if constexpr (std::is_same_v<T, LuaObject>) {
            object = *holder;
        } else {
            T* cast = luabinder::objectCast<std::remove_const_t<T>>(holder->get());
            object = cast ? std::shared_ptr<T>(*holder, cast) : nullptr;
        }
        return true;
    }
    object = nullptr;
    const int type = g_lua.getType(index);
    return type == LUA_TUSERDATA || type == LUA_TNIL || type == LUA_TNONE;
}

// A borrowed object pointer: valid while the userdata stays on the stack (the call bodies keep their
// arguments there until the bound function returns). Same rules as the shared form.
template<luabinder::ScriptObject T>
bool luavalue_cast(int index, T*& object)
{
    if (const LuaObjectPtr* holder = g_lua.toScriptObjectHolder(index)) [[likely]] {
        object = luabinder::objectCast<std::remove_const_t<T>>(holder->get());
        return true;
    }
    object = nullptr;
    const int type = g_lua.getType(index);
    return type == LUA_TUSERDATA || type == LUA_TNIL || type == LUA_TNONE;
}

template<class T>
bool luavalue_cast(int index, std::vector<T>& values);
template<class T>
bool luavalue_cast(int index, std::deque<T>& values);
template<class T, class C>
bool luavalue_cast(int index, std::set<T, C>& values);
template<class T, class H, class E>
bool luavalue_cast(int index, std::unordered_set<T, H, E>& values);
template<class K, class V, class C>
bool luavalue_cast(int index, std::map<K, V, C>& values);
template<class K, class V, class H, class E>
bool luavalue_cast(int index, std::unordered_map<K, V, H, E>& values);
template<class K, class V, class H, class E>
bool luavalue_cast(int index, absl::flat_hash_map<K, V, H, E>& values);
template<class R, class... A>
bool luavalue_cast(int index, std::function<R(A...)>& function);

namespace luabinder {

template<class T>
struct is_shared_object : std::false_type {};
template<ScriptObject T>
struct is_shared_object<std::shared_ptr<T>> : std::true_type {};

template<class T>
struct is_text : std::false_type {};
template<>
struct is_text<std::string> : std::true_type {};

// Whether the key at an index is one of the array keys 1 .. length.
inline bool isArrayKey(int index, int length)
{
    if (g_lua.getType(index) != LUA_TNUMBER)
        return false;
    const double key = g_lua.toNumber(index);
    return key >= 1 && key <= length && key == static_cast<double>(static_cast<int>(key));
}

// Visits every entry of the table at an absolute index, with its key at -2 and its value at -1: the
// keys 1 .. #t in index order first, then the other entries in traversal order. A table's traversal
// order is no index order (one that once held string keys and then got t[3], t[2], t[1] traverses
// 2, 1, 3), and positional lists must come out in their order. visit returns false to stop; the
// stack is left as it was.
template<class Visit>
bool forEachTableEntry(int index, Visit&& visit)
{
    const int length = static_cast<int>(g_lua.rawLength(index));
    for (int i = 1; i <= length; ++i) {
        g_lua.pushInteger(i);
        g_lua.rawGeti(i, index);
        const bool go = g_lua.isNil() || visit();
        g_lua.pop(2);
        if (!go)
            return false;
    }
    g_lua.pushNil();
    while (g_lua.next(index)) {
        const bool go = isArrayKey(-2, length) || visit();
        g_lua.pop();
        if (!go) {
            g_lua.pop();
            return false;
        }
    }
    return true;
}

// Each value of a table (in the order above), read by its own rule and appended to the (emptied)
// container; any value that does not read fails the whole read, except in number arrays, which leave
// it out (a stray entry in a list of ids drops that entry, not the whole request). Object lists leave
// out every value that is not an object of their class; sets of texts (kSkipNonText) every value that
// is neither a string nor a number.
template<class Container, bool kSkipNonText = false>
bool readTableValues(int index, Container& values)
{
    using T = typename Container::value_type;
    constexpr bool kSkipRefused = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;
    index = absoluteIndex(index);
    values.clear();
    if (!g_lua.isTable(index))
        return false;
    return forEachTableEntry(index, [&values] {
        T value{};
        if constexpr (is_shared_object<T>::value) {
            if (luavalue_cast(-1, value) && value)
                values.insert(values.end(), std::move(value));
            return true;
        } else {
            if constexpr (kSkipNonText) {
                const int type = g_lua.getType(-1);
                if (type != LUA_TSTRING && type != LUA_TNUMBER)
                    return true;
            }
            if (!luavalue_cast(-1, value))
                return kSkipRefused;
            values.insert(values.end(), std::move(value));
            return true;
        }
    });
}

// Each key (read from a copy, so the traversal goes on from the key as the table holds it) and value,
// in the order above.
template<class K, class V, class Map>
bool readTableMap(int index, Map& values)
{
    index = absoluteIndex(index);
    values.clear();
    if (!g_lua.isTable(index))
        return false;
    return forEachTableEntry(index, [&values] {
        K key{};
        V value{};
        g_lua.pushValue(-2);
        const bool keyRead = luavalue_cast(-1, key);
        g_lua.pop();
        if (!keyRead || !luavalue_cast(-1, value))
            return false;
        values[std::move(key)] = std::move(value);
        return true;
    });
}

} // namespace luabinder

template<class T>
bool luavalue_cast(int index, std::vector<T>& values)
{
    return luabinder::readTableValues(index, values);
}

template<class T>
bool luavalue_cast(int index, std::deque<T>& values)
{
    return luabinder::readTableValues(index, values);
}

template<class T, class C>
bool luavalue_cast(int index, std::set<T, C>& values)
{
    return luabinder::readTableValues<std::set<T, C>, luabinder::is_text<T>::value>(index, values);
}

template<class T, class H, class E>
bool luavalue_cast(int index, std::unordered_set<T, H, E>& values)
{
    return luabinder::readTableValues<std::unordered_set<T, H, E>, luabinder::is_text<T>::value>(index, values);
}

template<class K, class V, class C>
bool luavalue_cast(int index, std::map<K, V, C>& values)
{
    return luabinder::readTableMap<K, V>(index, values);
}

template<class K, class V, class H, class E>
bool luavalue_cast(int index, std::unordered_map<K, V, H, E>& values)
{
    return luabinder::readTableMap<K, V>(index, values);
}

template<class K, class V, class H, class E>
bool luavalue_cast(int index, absl::flat_hash_map<K, V, H, E>& values)
{
    return luabinder::readTableMap<K, V>(index, values);
}

// A script function becomes a callable holding its weak id; nil an empty callable.
template<class R, class... A>
bool luavalue_cast(int index, std::function<R(A...)>& function)
{
    if (g_lua.isFunction(index)) {
        g_lua.pushValue(index);
        const luabinder::LuaFunctionRef ref(g_lua.storeWeak(), g_lua.getGeneration());
        function = [ref](A... args) -> R { return ref.call<R>(args...); };
        return true;
    }
    if (g_lua.isNil(index) || g_lua.isNone(index)) {
        function = nullptr;
        return true;
    }
    return false;
}

namespace luabinder {

// Each argument as one value, left to right, with room made for them first; returns how many values
// were pushed.
template<class... T>
int pushArguments(const T&... args)
{
    if constexpr (sizeof...(T) > 0)
        lua_checkstack(g_lua.getState(), static_cast<int>(sizeof...(T)) + LUA_MINSTACK);
    // A comma fold: the operands of "+" would be pushed in no defined order.
    int pushed = 0;
    ((pushed += pushScriptValue(args)), ...);
    return pushed;
}

template<class R, class... A>
R LuaFunctionRef::call(const A&... args) const
{
    using Result = std::conditional_t<std::is_void_v<R>, int, R>;
    [[maybe_unused]] Result result{};
    if (!g_lua.isOwnerThread() || !g_lua.isInitialized()) {
        logCallbackFailure("attempt to call a lua function outside the context of the lua call");
    } else {
        const int top = g_lua.getTop();
        if (push()) {
            try {
                [[maybe_unused]] const int results = g_lua.protectedCall(pushArguments(args...), -1);
                if constexpr (!std::is_void_v<R>) {
                    if (results > 0 && !luavalue_cast(-1, result))
                        result = Result{};
                }
            } catch (const LuaException& e) {
                logCallbackFailure(e.what());
            }
            g_lua.setTop(top);
        }
    }
    if constexpr (!std::is_void_v<R>)
        return result;
}

} // namespace luabinder

#endif // VESKAR_SCRIPT_LUAVALUECASTS_H
