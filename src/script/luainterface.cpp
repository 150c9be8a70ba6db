// The script state's life, protected calls, handler calls, references and environments.
#include "script/luainterface.h"

#include <utility>

#include "core/eventdispatcher.h"
#include "core/logger.h"

LuaInterface g_lua;
std::atomic<int16_t> luaThreadId{-1};

namespace {

constexpr std::string_view kTracebackMarker = "stack traceback:";
constexpr std::string_view kWrongResultCount = "function call didn't return the expected number of results";
constexpr std::string_view kNonFunctionEntry = "attempt to call a non function";
constexpr std::string_view kNonFunctionValue = "attempt to call a non function value";
constexpr std::string_view kNoStackRoom = "stack overflow (too many handlers)";
// Room one call of a table's handler needs beyond its arguments: the handler's copy, the traceback
// handler, the key of the walk and one result.
constexpr int kHandlerCallSlots = 4;

bool g_collecting = false;

} // namespace

void LuaInterface::init()
{
    lua_State* L = luaL_newstate();
    if (!L) {
        g_logger.fatal("Unable to create lua state");
        return;
    }
    m_state = m_mainState = L;
    ++m_generation;
    m_ownerThreadId.store(stdext::getThreadId(), std::memory_order_relaxed);
    m_nativeCallDepth = 0;
    m_eventDepth = 0;

    luaL_openlibs(L);

    // Script functions held by native code, by id, without keeping them alive.
    newTable();
    newTable();
    pushCString("v");
    setField(-2, "__mode");
    setMetatable(-2);
    m_weakTableRef = ref();
    m_freeWeakIds.clear();
    m_lastWeakId = 0;
    m_weakEntryCount = 0;

    pushCString("methods");
    m_methodsKeyRef = ref();
    pushCString("fieldmethods");
    m_fieldMethodsKeyRef = ref();
    pushCString("__index");
    m_indexKeyRef = ref();
    newTable();
    m_classIndexesRef = ref();

    lua_pushthread(L);
    lua_getfenv(L, -1);
    m_globalEnvironmentRef = ref();
    pop();

    loadObjectIndexMaker();

    LuaObject::setFieldsReleaser(&LuaInterface::releaseFieldsTable);
    g_logger.setTracebackProvider([] {
        return g_lua.isInitialized() && g_lua.getNativeCallDepth() > 0 ? g_lua.traceback("", 1) : std::string();
    });

    registerLuaObjectClass();
}

void LuaInterface::terminate()
{
    if (!m_mainState)
        return;
    // Objects finalised by the close (and any later) release nothing into this state.
    LuaObject::setFieldsReleaser(nullptr);
    g_logger.setTracebackProvider(nullptr);
    {
        std::lock_guard lock(m_pendingMutex);
        m_pendingReleases.clear();
        m_pendingWeakReleases.clear();
        m_hasPendingReleases = false;
    }
    // Callables freed by the close itself give nothing back to a table that is going away.
    m_weakTableRef = LUA_NOREF;
    lua_State* L = m_mainState;
    m_state = L;
    lua_close(L);
    m_state = m_mainState = nullptr;
    m_weakTableRef = m_globalEnvironmentRef = m_methodsKeyRef = m_fieldMethodsKeyRef = LUA_NOREF;
    m_objectIndexMakerRef = m_classIndexesRef = LUA_NOREF;
    m_indexKeyRef = LUA_NOREF;
    m_absentFields.clear();
    m_metatableRefs.clear();
    m_lastMetatableType = nullptr;
    m_lastMetatableRef = LUA_NOREF;
    m_classNames.clear();
    m_unboundTypes.clear();
}

void LuaInterface::designateLuaThread(int16_t threadId)
{
    luaThreadId.store(threadId, std::memory_order_relaxed);
    g_logger.setLuaThreadId(threadId);
}

void LuaInterface::collectGarbage()
{
    if (g_collecting || !m_state)
        return;
    // Reset on every way out: an error raised by a script finaliser leaves lua_gc as an exception.
    struct Collecting
    {
        Collecting() { g_collecting = true; }
        ~Collecting() { g_collecting = false; }
    } collecting;
    releasePendingReferences();
    lua_gc(m_state, LUA_GCCOLLECT, 0);
    lua_gc(m_state, LUA_GCCOLLECT, 0);
}

int LuaInterface::protectedCall(int numArgs, int numRets)
{
    const int base = getTop() - numArgs - 1;
    lua_pushcfunction(m_state, &LuaInterface::tracebackHandler);
    insert(base + 1);
    const int status = lua_pcall(m_state, numArgs, LUA_MULTRET, base + 1);
    remove(base + 1);
    if (status != 0) {
        std::string error = popString();
        // A failure that left no text (an error object that is no string, or one the engine could not
        // build while out of stack or memory) still says what happened.
        if (error.empty())
            error = status == LUA_ERRMEM ? "not enough memory"
                    : status == LUA_ERRERR ? "error in error handling (stack overflow?)"
                                           : "error without a message (stack overflow?)";
        setTop(base);
        g_logger.logTraced(Fw::LogError, "Lua exception: ", error);
        throw LuaException(error, -1);
    }
    int results = getTop() - base;
    if (numRets != -1 && results != numRets) {
        setTop(base + numRets);
        results = numRets;
    }
    return results;
}

int LuaInterface::invokeHandlers(int numArgs, int numRets)
{
    const int handler = getTop() - numArgs;
    const int base = handler - 1;
    int results = 0;
    try {
        if (isFunction(handler)) {
            results = protectedCall(numArgs, -1);
            if (numRets != -1 && results != numRets)
                throw LuaException(kWrongResultCount, 0);
        } else if (isTable(handler)) {
            // The handlers present now, in iteration order, copied above the arguments before any of
            // them runs: a handler that connects, disconnects or replaces handlers changes the table
            // under a walk by `next` (skipped or repeated entries, "invalid key to 'next'"). Each one
            // runs at most once; what it adds runs from the next raise on.
            const int first = getTop() + 1;
            pushNil();
            while (next(handler)) {
                if (!lua_checkstack(m_state, numArgs + kHandlerCallSlots))
                    throw LuaException(kNoStackRoom, 0);
                insert(-2);
            }
            const int last = getTop();
            bool handled = false;
            for (int entry = first; entry <= last && !handled; ++entry) {
                if (!isFunction(entry))
                    throw LuaException(kNonFunctionEntry, 0);
                pushValue(entry);
                for (int i = 1; i <= numArgs; ++i)
                    pushValue(handler + i);
                const int returned = protectedCall(numArgs, -1);
                if (returned == 1) {
                    handled = toBoolean();
                    pop();
                } else if (returned > 1) {
                    throw LuaException(kWrongResultCount, 0);
                }
            }
            setTop(base);
            if (numRets == -1 || numRets == 1) {
                pushBoolean(handled);
                results = 1;
            }
        } else if (isNil(handler)) {
            setTop(base);
        } else {
            throw LuaException(kNonFunctionValue, 0);
        }
    } catch (const stdext::exception& e) {
        g_logger.logTraced(Fw::LogError, "Protected lua call failed: ", e.what());
        // What the handler, its arguments and the failed call left is gone; what lies below is the
        // caller's and stays.
        setTop(base);
        results = 0;
    }
    for (; numRets != -1 && results < numRets; ++results)
        pushNil();
    return results;
}

int LuaInterface::tracebackHandler(lua_State* L)
{
    LuaStateGuard guard(L);
    std::string error = g_lua.popString();
    if (error.find(kTracebackMarker) == std::string::npos)
        error = g_lua.traceback(error, 1);
    g_lua.pushString(error);
    return 1;
}

std::string LuaInterface::traceback(std::string_view message, int level)
{
    const int top = getTop();
    getGlobal("debug");
    if (isTable()) {
        getField(-1, "traceback");
        if (isFunction()) {
            pushString(message);
            pushInteger(level);
            if (lua_pcall(m_state, 2, 1, 0) == 0 && isString()) {
                std::string result(toStringView());
                setTop(top);
                return result;
            }
        }
    }
    setTop(top);
    return std::string(message);
}

int LuaInterface::storeWeak()
{
    int id = 0;
    if (!m_freeWeakIds.empty()) {
        id = m_freeWeakIds.back();
        m_freeWeakIds.pop_back();
    } else {
        id = m_lastWeakId = nextWeakId(m_lastWeakId);
    }
    ++m_weakEntryCount;
    rawGeti(m_weakTableRef, LUA_REGISTRYINDEX);
    insert(-2);
    rawSeti(id);
    pop();
    return id;
}

void LuaInterface::releaseWeak(int id, uint32_t generation)
{
    if (isOwnerThread()) {
        if (m_state && generation == m_generation && m_weakTableRef != LUA_NOREF) {
            rawGeti(m_weakTableRef, LUA_REGISTRYINDEX);
            pushNil();
            rawSeti(id);
            pop();
            m_freeWeakIds.push_back(id);
            --m_weakEntryCount;
        }
        return;
    }
    {
        std::lock_guard lock(m_pendingMutex);
        m_pendingWeakReleases.emplace_back(id, generation);
        m_hasPendingReleases.store(true, std::memory_order_release);
    }
    if (!m_releasePosted.exchange(true))
        g_dispatcher.post([] { g_lua.releasePendingReferences(); });
}

void LuaInterface::getWeak(int id)
{
    rawGeti(m_weakTableRef, LUA_REGISTRYINDEX);
    rawGeti(id);
    remove(-2);
}

int LuaInterface::ref()
{
    return luaL_ref(m_state, LUA_REGISTRYINDEX);
}

void LuaInterface::unref(int ref)
{
    if (ref >= 0 && m_state)
        luaL_unref(m_state, LUA_REGISTRYINDEX, ref);
}

void LuaInterface::getRef(int ref)
{
    rawGeti(ref, LUA_REGISTRYINDEX);
}

void LuaInterface::releaseFieldsTable(int ref, uint32_t generation)
{
    g_lua.releaseReference(ref, generation);
}

void LuaInterface::releaseReference(int ref, uint32_t generation)
{
    if (ref < 0)
        return;
    if (isOwnerThread()) {
        if (m_state && generation == m_generation)
            unref(ref);
        return;
    }
    {
        std::lock_guard lock(m_pendingMutex);
        m_pendingReleases.emplace_back(ref, generation);
        m_hasPendingReleases.store(true, std::memory_order_release);
    }
    // One event drains whatever has piled up by the time it runs.
    if (!m_releasePosted.exchange(true))
        g_dispatcher.post([] { g_lua.releasePendingReferences(); });
}

void LuaInterface::releasePendingReferences()
{
    m_releasePosted.store(false);
    if (!m_hasPendingReleases.load(std::memory_order_acquire))
        return;
    std::vector<std::pair<int, uint32_t>> pending;
    std::vector<std::pair<int, uint32_t>> pendingWeak;
    {
        std::lock_guard lock(m_pendingMutex);
        pending.swap(m_pendingReleases);
        pendingWeak.swap(m_pendingWeakReleases);
        m_hasPendingReleases.store(false, std::memory_order_relaxed);
    }
    for (const auto& [ref, generation] : pending) {
        if (m_state && generation == m_generation)
            unref(ref);
    }
    for (const auto& [id, generation] : pendingWeak)
        releaseWeak(id, generation);
}

void LuaInterface::useEnvironment(int envRef)
{
    lua_pushthread(m_state);
    getRef(envRef);
    lua_setfenv(m_state, -2);
    pop();
}

void LuaInterface::useGlobalEnvironment()
{
    useEnvironment(m_globalEnvironmentRef);
}

std::string LuaInterface::popString()
{
    std::string text(toStringView());
    pop();
    return text;
}

std::string LuaInterface::getValueTypeName(int index) const
{
    return lua_typename(m_state, lua_type(m_state, index));
}
