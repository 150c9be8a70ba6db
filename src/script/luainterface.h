// The one script state of the program (g_lua): its life, protected calls and handler calls, the
// references native code keeps to script values, script classes and objects, native functions, and the
// stack operations that conversions and call bodies use. Include this header; it brings the value
// conversions (luavaluecasts.h), the generic binder (luabinder.h) and the event calls
// (luaeventcalls.h) with it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <lua.hpp>

#include "core/luaobject.h"
#include "core/thread.h"
#include "core/typename.h"
#include "script/luaexception.h"

class LuaInterface;

// A native function as scripts see it: it reads its arguments from the stack of the running call,
// pushes its results and returns how many it pushed.
using LuaCppFunction = std::function<int(LuaInterface*)>;

// Thread index (stdext::getThreadId) of the thread on which scripts run: the logic thread while the
// loops run. -1: none designated, and no thread check is made (start-up and shut-down). The logger
// keeps its own copy (Logger::setLuaThreadId); whoever designates the thread sets both.
extern std::atomic<int16_t> luaThreadId;

// Script class name of a native type's readable name: without a leading "class " (only when there is
// one) and without namespace qualification outside template arguments ("class ui::UIWidget" gives
// "UIWidget").
std::string scriptClassName(std::string_view displayName);

// Script class name of T, derived once per type.
template<class T>
const std::string& classDisplayName()
{
    static const std::string name = scriptClassName(stdext::typeDisplayName<T>());
    return name;
}

// Owned by the Lua thread: every member runs there (or on the main thread while no Lua thread is
// designated), except isOwnerThread and releaseReference, which any thread may call. Script calls off
// the Lua thread are refused by the event calls with a warning.
class LuaInterface
{
public:
    // Weak ids run 1 .. kWeakIdLimit - 1, then wrap to 0; kWeakIdLimit itself is never used.
    static constexpr int32_t kWeakIdLimit = 2147483647;
    // Weak id that follows another.
    static constexpr int32_t nextWeakId(int32_t id) { return id + 1 == kWeakIdLimit ? 0 : id + 1; }

    LuaInterface() = default;
    LuaInterface(const LuaInterface&) = delete;
    LuaInterface& operator=(const LuaInterface&) = delete;

    // ---- Life of the state ----
    void init();
    void terminate();
    // Two full collections, unless one started here is already running.
    void collectGarbage();

    lua_State* getState() const { return m_state; }
    bool isInitialized() const { return m_state != nullptr; }
    int getNativeCallDepth() const { return m_nativeCallDepth; }
    int getLiveObjectCount() const { return m_liveObjectCount; }
    int getLiveFunctionCount() const { return m_liveFunctionCount; }
    int getWeakTableRef() const { return m_weakTableRef; }
    int getGlobalEnvironmentRef() const { return m_globalEnvironmentRef; }
    // Changes at every init, so that what was taken from one state is never used on the next.
    uint32_t getGeneration() const { return m_generation; }

    // Names the thread on which scripts run (-1: none) for the script engine and the logger at once:
    // the logic loop designates itself when it starts, the render loop resets it when the loops end.
    static void designateLuaThread(int16_t threadId);

    // Whether the calling thread may run scripts now: the designated Lua thread, or, while none is
    // designated (start-up, shut-down), only the thread that opened the state. Event calls refuse
    // every other thread; a worker raising during start-up must not run Lua beside the main thread.
    bool isOwnerThread() const
    {
        const int16_t designated = luaThreadId.load(std::memory_order_relaxed);
        if (designated >= 0)
            return stdext::getThreadId() == designated;
        // Before any state was opened there is no script to protect; the state test that follows
        // stops the call.
        const int16_t owner = m_ownerThreadId.load(std::memory_order_relaxed);
        return owner < 0 || stdext::getThreadId() == owner;
    }

    // ---- Calls ----
    // Calls the function below the top numArgs values with the traceback handler; leaves numRets
    // results (all for -1) and returns their number. A script error is logged ("Lua exception: {}"),
    // the function and its arguments are gone, and LuaException is thrown.
    int protectedCall(int numArgs = 0, int numRets = -1);
    // Calls the handler below the top numArgs values: a function, a table of functions (until one
    // returns true) or nil. Never throws: failures are logged ("Protected lua call failed: {}") and
    // leave only nils up to numRets. Returns the number of results left.
    int invokeHandlers(int numArgs = 0, int numRets = -1);

    // Raises global.field(args...) and returns its last result as R (R's default without one); every
    // result is removed. Refused with a warning off the Lua thread.
    template<typename R = void, typename... T>
    R callGlobalField(std::string_view global, std::string_view field, const T&... args);
    // The body of callGlobalField (Lua thread only): leaves the handler's results and returns their
    // number; a missing global or field is no handler (0 results).
    template<typename... T>
    int luaCallGlobalField(std::string_view global, std::string_view field, const T&... args);
    // Makes room for an event's handler, its arguments and the copies a handler table needs; false
    // when the stack cannot grow that far.
    bool reserveEventStack(int arguments);
    // Events raised inside one another's handlers (a handler whose native call raises an event, whose
    // handler calls it again, ...). Past this depth an event is refused: endless recursion through a
    // native call would otherwise run into a stack overflow that loses its own error.
    static constexpr int kMaxEventDepth = 200;
    // Counts one more event running, or logs the overflow naming owner:field and returns false.
    bool enterEvent(std::string_view owner, std::string_view field);
    void leaveEvent() { --m_eventDepth; }
    bool hasEventRoom() const { return m_eventDepth < kMaxEventDepth; }
    // Pushes global.field when it holds anything but nil and returns true; pushes nothing and returns
    // false otherwise. Never raises: a global that is not a table or userdata has no handler, and
    // reads that metamethods take part in (strict globals, userdata) run protected, a failure being
    // logged ("Protected lua call failed: {}") and counting as no handler.
    bool pushGlobalHandler(std::string_view global, std::string_view field);
    // The C function global.field holds, read as an event raise reads it; null for anything else
    // (nothing, a script function, a table ...).
    lua_CFunction getGlobalNativeFunction(std::string_view global, std::string_view field);
    // The names of one global's field, kept in the registry of the state that first reads through
    // them, so that a lookup made again and again does not intern both names each time.
    class GlobalFieldName
    {
    public:
        GlobalFieldName(std::string global, std::string field) : m_global(std::move(global)), m_field(std::move(field)) {}

    private:
        friend class LuaInterface;
        std::string m_global;
        std::string m_field;
        int m_globalRef = LUA_NOREF;
        int m_fieldRef = LUA_NOREF;
        uint32_t m_generation = 0;
    };
    // getGlobalNativeFunction through names kept in the registry.
    lua_CFunction getGlobalNativeFunction(GlobalFieldName& name);

    // ---- References held by native code ----
    // Pops the top value into the weak table under a new id and returns the id: one released before,
    // or the next unused one. An id is never handed out again while its entry is held.
    int storeWeak();
    // Gives up a weak table entry from any thread, as releaseReference does with registry references:
    // at once on the Lua thread, queued from others. Its id may then be handed out again.
    void releaseWeak(int id, uint32_t generation);
    // Weak table entries held now.
    int getWeakEntryCount() const { return m_weakEntryCount; }
    // Pushes the weak table's entry under an id (nil once the value was collected).
    void getWeak(int id);
    // Registry references: ref pops the top value; getRef pushes it; unref releases it (Lua thread).
    int ref();
    void unref(int ref);
    void getRef(int ref);
    // Releases a registry reference of the state of that generation from any thread: at once on the
    // Lua thread, otherwise queued and released on the Lua thread (posted to g_dispatcher, and at the
    // latest at the next collection). References of a closed state are dropped.
    void releaseReference(int ref, uint32_t generation);
    // Releases what other threads queued for this state (Lua thread).
    void releasePendingReferences();
    // Makes a table (a registry reference) the global environment of the running script thread.
    void useEnvironment(int envRef);
    void useGlobalEnvironment();
    // Pops the top value as text: its bytes for a string or number, the empty text otherwise.
    std::string popString();

    // ---- Script classes and objects ----
    // Creates the globals N, N + "_fieldmethods" and N + "_mt" of a class with base B.
    void defineClass(std::string_view className, std::string_view baseClass);
    // Creates an empty table as the global of that name (replacing any earlier value).
    void createGlobalTable(std::string_view name);
    // Sets a field of a global table to a native function: a callable taking the LuaInterface and
    // returning its result count, or any other callable of fixed signature, which the generic binder
    // wraps.
    template<class F>
    void bindGlobalTableFunction(std::string_view table, std::string_view field, F function);
    // The same on the class table of T.
    template<class T, class F>
    void bindClassTableFunction(std::string_view field, F function)
    {
        bindGlobalTableFunction(classDisplayName<T>(), field, std::move(function));
    }

    // The generic binder: one line per binding, argument and result types deduced (luabinder.h).
    template<class T, class Base = LuaObject>
    void registerScriptClass();
    // A global function (a lambda, a function pointer or any callable of fixed signature).
    template<class F>
    void bindScriptGlobalFunction(std::string_view name, F function);
    // A function of a class table called without object ("create" factories).
    template<class T, class F>
    void bindScriptStaticFunction(std::string_view name, F function);
    // A method of class T (the member may be declared in a base of T): the script's first argument is
    // the object (of class T or derived); a nil or foreign object logs a warning and gives the result
    // type's default. M may also be a free function or lambda taking the object first, fn(T*, ...).
    template<class T, class M>
    void bindScriptMethod(std::string_view name, M method);
    // A member of a singleton service, called on that object without check.
    template<class M, class C>
    void bindScriptSingletonMethod(std::string_view table, std::string_view name, M method, C* instance);
    // A raw method: takes argument 1 as the object and leaves the rest of the stack to the member.
    template<class T>
    void bindScriptRawMethod(std::string_view name, int (T::*method)(LuaInterface*));

    // Pushes a new userdata holding one more owner of a non-null object, with the metatable of the
    // object's dynamic class. A dynamic class that was never registered logs an error (once per type)
    // and the object gets the metatable of the static class it was pushed as (or of LuaObject): a
    // script keeps running with the methods it can reach rather than the process ending.
    void pushScriptObject(const LuaObjectPtr& object, const std::type_info& staticType = typeid(LuaObject));
    // True when reading the field on the object is sure to give nil, found without making a userdata
    // for it: the object has no fields table of its own, its class still reads fields with the index
    // function it was given, and neither a getter nor a class member has that name. Any doubt answers
    // false, and the caller reads the field on the object.
    bool isObjectFieldAbsent(const LuaObject& object, std::string_view field);
    // True when isObjectFieldAbsent answered true for the field on an object of the same class and
    // nothing that could give the field a value has happened since: the object has no fields table of
    // its own, no class or field-methods table has gained a key, and the class metatable still has the
    // index function it had then. An event nobody handles ends here, before any of its machinery.
    bool isFieldKnownAbsent(const LuaObject& object, std::string_view field);
    // The object held by an object userdata at an index: null for anything else (other userdata
    // included) and for a userdata whose object was released.
    LuaObject* toScriptObject(int index) const
    {
        const LuaObjectPtr* holder = toScriptObjectHolder(index);
        return holder ? holder->get() : nullptr;
    }
    const LuaObjectPtr* toScriptObjectHolder(int index) const
    {
        void* data = lua_touserdata(m_state, index);
        if (!data || lua_objlen(m_state, index) != sizeof(ObjectUserdata))
            return nullptr;
        auto* userdata = static_cast<ObjectUserdata*>(data);
        return userdata->tag == &kObjectTag ? &userdata->object : nullptr;
    }
    // Script class name of an object's dynamic type: the registered name, or derived from the type.
    std::string getClassName(const std::type_info& type) const;

    // Pushes a native function: a closure of the trampoline whose one upvalue is a userdata owning a
    // copy of the callable (freed when the closure is collected).
    template<class F>
        requires std::is_invocable_r_v<int, F&, LuaInterface*>
    void pushNativeFunction(F function);
    void pushNativeFunction(const LuaCppFunction& function) { pushNativeFunction<LuaCppFunction>(function); }

    // The entry point of every native function (one instance per callable type): keeps the running
    // state and the call depth, and turns every native exception into a script error with traceback.
    template<class F>
    static int nativeFunctionTrampoline(lua_State* L);
    // The "__gc" of native-function userdata.
    template<class F>
    static int nativeFunctionCollect(lua_State* L);
    static int tracebackHandler(lua_State* L);

    // The object metamethods of every class metatable: native functions, except the collector, which
    // is a plain entry point so that it works whatever order the state finalises things in.
    static int objectIndexHandler(LuaInterface* lua);
    static int objectNewIndexHandler(LuaInterface* lua);
    static int objectEqualHandler(LuaInterface* lua);
    static int objectCollectHandler(lua_State* L);
    // The "__newindex" of class and field-methods tables: stores the member and forgets every absence
    // learnt, since a class member or getter reaches every object of the class and its subclasses.
    static int classTableNewIndexHandler(LuaInterface* lua);

    // ---- Conversions (luavaluecasts.h) ----
    // Reads the value at an index as T; LuaBadValueCastException when it cannot be read.
    template<class T>
    T castValue(int index);
    // Reads the top value as T and pops it.
    template<class T>
    T popValue();
    template<class T>
    T popChecked()
    {
        return popValue<T>();
    }
    // Type name of the value at an index for cast errors ("nil", "number", ...; "no value" for none).
    std::string getValueTypeName(int index) const;
    // debug.traceback(message, level) of the running script thread; the message alone when the
    // traceback cannot be taken.
    std::string traceback(std::string_view message = {}, int level = 0);

    // ---- Stack operations on the running script thread ----
    int getTop() const { return lua_gettop(m_state); }
    void setTop(int top) { lua_settop(m_state, top); }
    void pop(int n = 1) { lua_pop(m_state, n); }
    void insert(int index) { lua_insert(m_state, index); }
    void remove(int index) { lua_remove(m_state, index); }
    void replace(int index) { lua_replace(m_state, index); }
    void pushValue(int index) { lua_pushvalue(m_state, index); }
    bool next(int index = -2) { return lua_next(m_state, index) != 0; }

    void newTable() { lua_newtable(m_state); }
    void createTable(int arraySlots, int recordSlots) { lua_createtable(m_state, arraySlots, recordSlots); }
    void getField(int index, const char* key) { lua_getfield(m_state, index, key); }
    void getField(int index, const std::string& key) { lua_getfield(m_state, index, key.c_str()); }
    void setField(int index, const char* key) { lua_setfield(m_state, index, key); }
    void setField(int index, const std::string& key) { lua_setfield(m_state, index, key.c_str()); }
    void getGlobal(const char* key) { lua_getfield(m_state, LUA_GLOBALSINDEX, key); }
    void getGlobal(const std::string& key) { lua_getfield(m_state, LUA_GLOBALSINDEX, key.c_str()); }
    void setGlobal(const char* key) { lua_setfield(m_state, LUA_GLOBALSINDEX, key); }
    void setGlobal(const std::string& key) { lua_setfield(m_state, LUA_GLOBALSINDEX, key.c_str()); }
    void getTable(int index) { lua_gettable(m_state, index); }
    void setTable(int index) { lua_settable(m_state, index); }
    void rawGet(int index) { lua_rawget(m_state, index); }
    void rawGeti(int n, int index = -1) { lua_rawgeti(m_state, index, n); }
    void rawSet(int index = -3) { lua_rawset(m_state, index); }
    void rawSeti(int n, int index = -2) { lua_rawseti(m_state, index, n); }
    bool getMetatable(int index) { return lua_getmetatable(m_state, index) != 0; }
    void setMetatable(int index = -2) { lua_setmetatable(m_state, index); }

    void pushNil() { lua_pushnil(m_state); }
    void pushBoolean(bool value) { lua_pushboolean(m_state, value ? 1 : 0); }
    void pushInteger(lua_Integer value) { lua_pushinteger(m_state, value); }
    void pushNumber(double value) { lua_pushnumber(m_state, value); }
    void pushString(std::string_view text) { lua_pushlstring(m_state, text.data(), text.size()); }
    void pushCString(const char* text) { lua_pushstring(m_state, text); }
    void pushLightUserdata(void* pointer) { lua_pushlightuserdata(m_state, pointer); }
    void* newUserdata(size_t size) { return lua_newuserdata(m_state, size); }

    int getType(int index) const { return lua_type(m_state, index); }
    bool isNil(int index = -1) const { return lua_isnil(m_state, index); }
    bool isNone(int index = -1) const { return lua_isnone(m_state, index); }
    bool isBoolean(int index = -1) const { return lua_isboolean(m_state, index); }
    // Numbers and numeric strings.
    bool isNumber(int index = -1) const { return lua_isnumber(m_state, index) != 0; }
    // Strings and numbers.
    bool isString(int index = -1) const { return lua_isstring(m_state, index) != 0; }
    bool isTable(int index = -1) const { return lua_istable(m_state, index); }
    bool isFunction(int index = -1) const { return lua_isfunction(m_state, index); }
    bool isUserdata(int index = -1) const { return lua_isuserdata(m_state, index) != 0; }

    bool toBoolean(int index = -1) const { return lua_toboolean(m_state, index) != 0; }
    // A number (or numeric string) truncated toward zero; beyond the 64-bit range it saturates and
    // NaN reads as 0, where the engine's own conversion is a plain cast, undefined for such numbers.
    // Every integer a script hands to native code comes through here.
    lua_Integer toInteger(int index = -1) const { return saturatingInteger(lua_tonumber(m_state, index)); }
    static constexpr lua_Integer saturatingInteger(double number)
    {
        constexpr double kTwoTo63 = 9223372036854775808.0;
        if (number >= kTwoTo63)
            return std::numeric_limits<lua_Integer>::max();
        if (number < -kTwoTo63)
            return std::numeric_limits<lua_Integer>::min();
        if (number != number)
            return 0;
        return static_cast<lua_Integer>(number);
    }
    double toNumber(int index = -1) const { return lua_tonumber(m_state, index); }
    // The bytes of a string, or of a number converted to text in place; empty for anything else.
    std::string_view toStringView(int index = -1) const
    {
        size_t length = 0;
        const char* text = lua_tolstring(m_state, index, &length);
        return text ? std::string_view(text, length) : std::string_view();
    }
    void* toUserdata(int index = -1) const { return lua_touserdata(m_state, index); }
    size_t rawLength(int index = -1) const { return lua_objlen(m_state, index); }

private:
    friend class LuaStateGuard;
    friend class LuaObject;

    // pushGlobalHandler with the names pushed from these registry references when they are set
    // (LUA_NOREF: from the texts).
    bool pushGlobalHandler(std::string_view global, std::string_view field, int globalRef, int fieldRef);

    // Userdata of an object: a tag that tells it apart from any other userdata, and one owner.
    struct ObjectUserdata
    {
        const void* tag;
        LuaObjectPtr object;
    };
    static const char kObjectTag;

    template<class F>
    static int callNativeFunction(lua_State* L);

    void registerLuaObjectClass();
    // Makes the maker of the traced "__index" functions of class metatables (luaobjectindex.cpp);
    // without the FFI, or on an object layout it cannot read, classes keep the native handler alone.
    void loadObjectIndexMaker();
    // Pushes the "__index" function for the class metatable at an index.
    void pushObjectIndex(int metatableIndex);
    // Remembers the "__index" the class metatable at an index has now as the one its class was given.
    void rememberClassIndex(int metatableIndex);
    // The object's fields table reference in this state (created on first use).
    int ensureFieldsTable(LuaObject* object);
    // The object's fields table reference in this state; -1 when it has none here.
    int fieldsTableRefOf(const LuaObject* object) const;
    void pushObjectMetatable(const std::type_info& type, const std::type_info& staticType);
    // Pushes the metatable of a registered class and returns true; pushes nothing otherwise.
    bool pushRegisteredMetatable(const std::type_info& type);
    // Pushes prefix + key looked up in the metatable's "fieldmethods" table (with inheritance).
    void pushFieldMethod(int metatableIndex, std::string_view prefix, std::string_view key);
    static void releaseFieldsTable(int ref, uint32_t generation);
    // Pushes the script error for a native exception: its kind, its text and a traceback.
    enum class CallError
    {
        Own,
        Standard,
        Unknown,
    };
    void pushCallError(CallError kind, std::string_view what);

    // The running script thread's state while native code called by a script runs; the main state
    // otherwise. Null before init and after terminate.
    lua_State* m_state = nullptr;
    lua_State* m_mainState = nullptr;
    int m_weakTableRef = LUA_NOREF;
    int m_nativeCallDepth = 0;
    int m_eventDepth = 0;
    int m_liveObjectCount = 0;
    int m_liveFunctionCount = 0;
    int m_globalEnvironmentRef = LUA_NOREF;
    // The keys "methods" and "fieldmethods" of class metatables, made once: every field read of an
    // object looks them up.
    int m_methodsKeyRef = LUA_NOREF;
    int m_fieldMethodsKeyRef = LUA_NOREF;
    // The maker of traced "__index" functions; LUA_NOREF when classes use the native handler alone.
    int m_objectIndexMakerRef = LUA_NOREF;
    // Class metatable -> the "__index" it was given: a script may replace it later.
    int m_classIndexesRef = LUA_NOREF;
    // The key "__index", made once.
    int m_indexKeyRef = LUA_NOREF;
    uint32_t m_generation = 0;
    // Thread that ran init: stands for the Lua thread while none is designated.
    // Read by other threads (the event calls' thread check, releases): atomic.
    std::atomic<int16_t> m_ownerThreadId{-1};

    // Metatable registry reference per dynamic type, filled on first push.
    absl::flat_hash_map<std::type_index, int> m_metatableRefs;
    // The entry found last, by type identity; entries are never replaced, only all cleared together.
    const std::type_info* m_lastMetatableType = nullptr;
    int m_lastMetatableRef = LUA_NOREF;
    // Script class name per registered native type.
    absl::flat_hash_map<std::type_index, std::string> m_classNames;
    // Dynamic types pushed without a registered class, each logged once.
    absl::flat_hash_map<std::type_index, bool> m_unboundTypes;
    // Per dynamic type, the fields isObjectFieldAbsent found absent, with the class's own "__index"
    // they were found through: a run of new widgets asks each for the same missing handlers. Emptied
    // when a class or field-methods table gains a key, when a class is defined and when the state
    // closes; a type's entry goes when its metatable's "__index" is no longer that function. Few
    // classes and few event names each: plain lists, searched faster than a name can be hashed.
    struct AbsentFields
    {
        const std::type_info* type = nullptr;
        const void* index = nullptr;
        std::vector<std::string> names;
    };
    std::vector<AbsentFields> m_absentFields;
    AbsentFields* findAbsentFields(const std::type_info& type);

    // Weak ids given up, ready to be handed out again, and the last id ever handed out in this state.
    std::vector<int> m_freeWeakIds;
    int32_t m_lastWeakId = 0;
    int m_weakEntryCount = 0;

    // References and weak entries released by other threads, waiting for the Lua thread.
    std::mutex m_pendingMutex;
    std::vector<std::pair<int, uint32_t>> m_pendingReleases;
    std::vector<std::pair<int, uint32_t>> m_pendingWeakReleases;
    std::atomic<bool> m_hasPendingReleases{false};
    std::atomic<bool> m_releasePosted{false};
};

extern LuaInterface g_lua;

// Makes the calling script thread the running state of g_lua for one native entry point and restores
// the previous one on every way out (script errors unwinding through it included).
class LuaStateGuard
{
public:
    explicit LuaStateGuard(lua_State* L) : m_previous(g_lua.m_state) { g_lua.m_state = L; }
    ~LuaStateGuard() { g_lua.m_state = m_previous; }

    LuaStateGuard(const LuaStateGuard&) = delete;
    LuaStateGuard& operator=(const LuaStateGuard&) = delete;

private:
    lua_State* m_previous;
};

#include "script/luavaluecasts.h"
#include "script/luabinder.h"

// ---- Native functions ----

template<class F>
    requires std::is_invocable_r_v<int, F&, LuaInterface*>
void LuaInterface::pushNativeFunction(F function)
{
    using Box = std::optional<F>;
    static_assert(alignof(Box) <= alignof(void*), "userdata memory is pointer aligned");
    Box* box = new (newUserdata(sizeof(Box))) Box();
    // The collector is in place before the copy exists, so the copy can never be left unowned.
    newTable();
    lua_pushcfunction(m_state, &LuaInterface::nativeFunctionCollect<F>);
    setField(-2, "__gc");
    setMetatable(-2);
    box->emplace(std::move(function));
    ++m_liveFunctionCount;
    lua_pushcclosure(m_state, &LuaInterface::nativeFunctionTrampoline<F>, 1);
}

template<class F>
int LuaInterface::nativeFunctionTrampoline(lua_State* L)
{
    const int results = callNativeFunction<F>(L);
    // Raised here, where no native object of the call is alive any more: the callable's frames have
    // been left and the error message is a script string on the stack.
    if (results < 0) [[unlikely]]
        return lua_error(L);
    return results;
}

template<class F>
int LuaInterface::callNativeFunction(lua_State* L)
{
    LuaStateGuard guard(L);
    auto* box = static_cast<std::optional<F>*>(lua_touserdata(L, lua_upvalueindex(1)));
    try {
        struct Depth
        {
            Depth() { ++g_lua.m_nativeCallDepth; }
            ~Depth() { --g_lua.m_nativeCallDepth; }
        } depth;
        if (!box || !box->has_value()) [[unlikely]]
            throw std::bad_function_call();
        return (**box)(&g_lua);
    } catch (const stdext::exception& e) {
        g_lua.pushCallError(CallError::Own, e.what());
    } catch (const std::exception& e) {
        g_lua.pushCallError(CallError::Standard, e.what());
    } catch (...) {
        // The script engine raises its own errors as foreign exceptions: they are not ours to handle
        // and go on unwinding to the protected call that expects them.
        if (!std::current_exception())
            throw;
        g_lua.pushCallError(CallError::Unknown, {});
    }
    return -1;
}

template<class F>
int LuaInterface::nativeFunctionCollect(lua_State* L)
{
    LuaStateGuard guard(L);
    auto* box = static_cast<std::optional<F>*>(lua_touserdata(L, 1));
    lua_pop(L, 1);
    if (box && box->has_value()) {
        // An emptied box owns nothing, so its storage needs no destructor of its own.
        box->reset();
        --g_lua.m_liveFunctionCount;
    }
    return 0;
}

template<class F>
void LuaInterface::bindGlobalTableFunction(std::string_view table, std::string_view field, F function)
{
    getGlobal(std::string(table));
    if constexpr (std::is_invocable_r_v<int, F&, LuaInterface*>)
        pushNativeFunction(std::move(function));
    else
        pushNativeFunction(luabinder::bind_fun(std::move(function)));
    setField(-2, std::string(field));
    pop();
}

// ---- Member templates that need the conversions and the binder ----

template<class T>
T LuaInterface::castValue(int index)
{
    T value{};
    if (!luavalue_cast(index, value)) [[unlikely]]
        throw LuaBadValueCastException(getValueTypeName(index), stdext::typeDisplayName<T>());
    return value;
}

template<class T>
T LuaInterface::popValue()
{
    T value = castValue<T>(-1);
    pop();
    return value;
}

template<class T, class Base>
void LuaInterface::registerScriptClass()
{
    static_assert(std::is_base_of_v<LuaObject, T> && std::is_base_of_v<LuaObject, Base>,
                  "script classes derive from LuaObject");
    m_classNames[std::type_index(typeid(T))] = classDisplayName<T>();
    defineClass(classDisplayName<T>(), classDisplayName<Base>());
}

template<class F>
void LuaInterface::bindScriptGlobalFunction(std::string_view name, F function)
{
    pushNativeFunction(luabinder::bind_fun(std::move(function)));
    setGlobal(std::string(name));
}

template<class T, class F>
void LuaInterface::bindScriptStaticFunction(std::string_view name, F function)
{
    bindClassTableFunction<T>(name, luabinder::bind_fun(std::move(function)));
}

template<class T, class M>
void LuaInterface::bindScriptMethod(std::string_view name, M method)
{
    if constexpr (std::is_member_function_pointer_v<M>)
        bindClassTableFunction<T>(name, luabinder::bind_method<T>(method));
    else
        bindClassTableFunction<T>(name, luabinder::bind_free_method<T>(std::move(method)));
}

template<class M, class C>
void LuaInterface::bindScriptSingletonMethod(std::string_view table, std::string_view name, M method, C* instance)
{
    bindGlobalTableFunction(table, name, luabinder::bind_singleton_method(method, instance));
}

template<class T>
void LuaInterface::bindScriptRawMethod(std::string_view name, int (T::*method)(LuaInterface*))
{
    bindClassTableFunction<T>(name, luabinder::bind_mem_fun<T>(method));
}

#include "script/luaeventcalls.h"
