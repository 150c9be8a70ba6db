// Script classes and objects: class tables, singleton tables, object userdata with their metatables,
// and the metamethods that give objects their getters, own fields and methods.
#include "script/luainterface.h"

#include <algorithm>
#include <array>
#include <new>

#include <absl/strings/string_view.h>

#include "core/logger.h"

namespace {

constexpr std::string_view kClassPrefix = "class ";
constexpr std::string_view kRootClass = "LuaObject";
constexpr std::string_view kGetterPrefix = "get_";
constexpr std::string_view kSetterPrefix = "set_";
constexpr std::string_view kHandlerPrefix = "on";
// Keys up to this length build their accessor name without touching the heap.
constexpr size_t kShortKeyLength = 120;
// Absent fields remembered per class before the memo starts afresh.
constexpr size_t kAbsentFieldsLimit = 64;

// Strips the namespaces of the outermost name, leaving template arguments as they are.
std::string_view unqualified(std::string_view name)
{
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '<')
            ++depth;
        else if (c == '>')
            --depth;
        else if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':')
            start = i + 2;
    }
    return name.substr(start);
}

} // namespace

std::string scriptClassName(std::string_view displayName)
{
    if (displayName.starts_with(kClassPrefix))
        displayName.remove_prefix(kClassPrefix.size());
    return std::string(unqualified(displayName));
}

std::string LuaInterface::getClassName(const std::type_info& type) const
{
    const auto it = m_classNames.find(std::type_index(type));
    if (it != m_classNames.end())
        return it->second;
    return scriptClassName(stdext::detail::demangledName(type.name()));
}

void LuaInterface::defineClass(std::string_view className, std::string_view baseClass)
{
    const std::string name(className);
    const std::string base(baseClass);
    const std::array<std::string, 3> globals = {name, name + "_fieldmethods", name + "_mt"};
    for (const std::string& global : globals) {
        newTable();
        pushValue(-1);
        setGlobal(global);
        pushString(name);
        setField(-2, "__name");
        pushString(base);
        setField(-2, "__baseName");
    }
    // Stack: class table, field methods, metatable.
    pushObjectIndex(getTop());
    setField(-2, "__index");
    rememberClassIndex(getTop());
    pushNativeFunction(&LuaInterface::objectNewIndexHandler);
    setField(-2, "__newindex");
    pushNativeFunction(&LuaInterface::objectEqualHandler);
    setField(-2, "__eq");
    lua_pushcfunction(m_state, &LuaInterface::objectCollectHandler);
    setField(-2, "__gc");
    pushValue(-3);
    setField(-2, "methods");
    pushValue(-2);
    setField(-2, "fieldmethods");

    const bool derived = !name.empty() && name != kRootClass;
    if (derived) {
        getGlobal(base);
        // Registered out of order, the class would silently lose every inherited method.
        if (!isTable())
            g_logger.error("Base class '{}' of script class '{}' is not registered: nothing is inherited", base, name);
        pop();
    }
    // The class table, then the field methods: each inherits from its base's and tells the absence
    // cache when it gains a key.
    const std::array<std::string, 2> bases = {base, base + "_fieldmethods"};
    for (int i = 0; i < 2; ++i) {
        newTable();
        if (derived) {
            getGlobal(bases[i]);
            setField(-2, "__index");
        }
        pushNativeFunction(&LuaInterface::classTableNewIndexHandler);
        setField(-2, "__newindex");
        setMetatable(-4 + i);
    }
    pop(3);
    m_absentFields.clear();
}

int LuaInterface::classTableNewIndexHandler(LuaInterface* lua)
{
    lua->m_absentFields.clear();
    lua->setTop(3);
    lua->rawSet(1);
    return 0;
}

void LuaInterface::createGlobalTable(std::string_view name)
{
    newTable();
    pushValue(-1);
    setGlobal(std::string(name));
    pop();
}

void LuaInterface::registerLuaObjectClass()
{
    registerScriptClass<LuaObject>();
    bindScriptMethod<LuaObject>("getClassName", &LuaObject::getClassName);
    bindClassTableFunction<LuaObject>("getFieldsTable", [](LuaInterface* lua) {
        if (LuaObject* object = lua->toScriptObject(1))
            object->pushFieldsTable();
        else
            lua->pushNil();
        return 1;
    });
}

// ---- Objects ----

bool LuaInterface::pushRegisteredMetatable(const std::type_info& type)
{
    // Hashing a type hashes its mangled name: the type pushed last (a run of widgets being made, an
    // event per widget) is answered by identity instead.
    if (&type == m_lastMetatableType) [[likely]] {
        getRef(m_lastMetatableRef);
        return true;
    }
    const std::type_index key(type);
    auto it = m_metatableRefs.find(key);
    if (it == m_metatableRefs.end()) {
        getGlobal(getClassName(type) + "_mt");
        if (!isTable()) {
            // Not remembered: the class may still be registered later.
            pop();
            return false;
        }
        it = m_metatableRefs.emplace(key, ref()).first;
    }
    m_lastMetatableType = &type;
    m_lastMetatableRef = it->second;
    getRef(it->second);
    return true;
}

void LuaInterface::pushObjectMetatable(const std::type_info& type, const std::type_info& staticType)
{
    if (pushRegisteredMetatable(type)) [[likely]]
        return;
    const std::string name = getClassName(type);
    if (m_unboundTypes.emplace(std::type_index(type), true).second)
        g_logger.error("Metatable for class '{}' not found, did you bind the C++ class?", name);
    if (pushRegisteredMetatable(staticType) || pushRegisteredMetatable(typeid(LuaObject)))
        return;
    g_logger.fatal("Metatable for class '{}' not found, did you bind the C++ class?", name);
}

const char LuaInterface::kObjectTag = 0;

void LuaInterface::pushScriptObject(const LuaObjectPtr& object, const std::type_info& staticType)
{
    if (!object) [[unlikely]] {
        pushNil();
        return;
    }
    // The metatable first: once the userdata holds its owner, nothing may fail before it has its
    // collector.
    const LuaObject& target = *object;
    pushObjectMetatable(typeid(target), staticType);
    new (newUserdata(sizeof(ObjectUserdata))) ObjectUserdata{&kObjectTag, object};
    ++m_liveObjectCount;
    insert(-2);
    setMetatable(-2);
}

void LuaInterface::rememberClassIndex(int metatableIndex)
{
    rawGeti(m_classIndexesRef, LUA_REGISTRYINDEX);
    pushValue(metatableIndex);
    pushCString("__index");
    rawGet(metatableIndex);
    rawSet(-3);
    pop();
}

bool LuaInterface::isObjectFieldAbsent(const LuaObject& object, std::string_view field)
{
    if (fieldsTableRefOf(&object) >= 0)
        return false;
    const int top = getTop();
    // An unregistered class goes the long way, which logs it.
    if (!pushRegisteredMetatable(typeid(object)))
        return false;
    const int metatable = getTop();
    rawGeti(m_classIndexesRef, LUA_REGISTRYINDEX);
    pushValue(metatable);
    rawGet(-2);
    pushCString("__index");
    rawGet(metatable);
    const bool ownIndex = !isNil() && lua_rawequal(m_state, -1, -2);
    const void* index = lua_topointer(m_state, -1);
    setTop(metatable);
    bool absent = false;
    if (ownIndex) {
        // The lookup of the index function itself, in its order, less the object's own fields.
        pushFieldMethod(metatable, kGetterPrefix, field);
        if (isNil()) {
            pop();
            rawGeti(m_methodsKeyRef, LUA_REGISTRYINDEX);
            rawGet(metatable);
            if (isTable()) {
                pushString(field);
                getTable(-2);
            }
            absent = isNil();
        }
    }
    setTop(top);
    if (absent) {
        AbsentFields* known = findAbsentFields(typeid(object));
        if (!known)
            known = &m_absentFields.emplace_back(AbsentFields{&typeid(object), index, {}});
        // Event names are few; names made up at run time must not grow the list without bound.
        if (known->index != index || known->names.size() >= kAbsentFieldsLimit) {
            known->index = index;
            known->names.clear();
        }
        known->names.emplace_back(field);
    }
    return absent;
}

LuaInterface::AbsentFields* LuaInterface::findAbsentFields(const std::type_info& type)
{
    for (AbsentFields& entry : m_absentFields)
        if (entry.type == &type)
            return &entry;
    return nullptr;
}

bool LuaInterface::isFieldKnownAbsent(const LuaObject& object, std::string_view field)
{
    if (m_absentFields.empty() || fieldsTableRefOf(&object) >= 0)
        return false;
    AbsentFields* entry = findAbsentFields(typeid(object));
    if (!entry || std::find(entry->names.begin(), entry->names.end(), field) == entry->names.end())
        return false;
    // A script may have replaced the metatable's "__index" (a key it already had, so no hook saw it).
    if (!lua_checkstack(m_state, 2))
        return false;
    const int top = getTop();
    if (!pushRegisteredMetatable(typeid(object)))
        return false;
    rawGeti(m_indexKeyRef, LUA_REGISTRYINDEX);
    rawGet(-2);
    const bool same = lua_topointer(m_state, -1) == entry->index;
    setTop(top);
    if (!same)
        entry->names.clear();
    return same;
}

int LuaInterface::fieldsTableRefOf(const LuaObject* object) const
{
    const int ref = object->getFieldsTableRef();
    return ref >= 0 && object->getFieldsTableGeneration() == m_generation ? ref : -1;
}

int LuaInterface::ensureFieldsTable(LuaObject* object)
{
    int ref = fieldsTableRefOf(object);
    if (ref < 0) {
        releasePendingReferences();
        newTable();
        ref = this->ref();
        object->setFieldsTableRef(ref, m_generation);
    }
    return ref;
}

void LuaInterface::pushFieldMethod(int metatableIndex, std::string_view prefix, std::string_view key)
{
    rawGeti(m_fieldMethodsKeyRef, LUA_REGISTRYINDEX);
    rawGet(metatableIndex);
    if (!isTable()) {
        pop();
        pushNil();
        return;
    }
    if (prefix.size() + key.size() <= kShortKeyLength) {
        std::array<char, kShortKeyLength> name;
        prefix.copy(name.data(), prefix.size());
        key.copy(name.data() + prefix.size(), key.size());
        pushString(std::string_view(name.data(), prefix.size() + key.size()));
    } else {
        std::string name(prefix);
        name += key;
        pushString(name);
    }
    getTable(-2);
    remove(-2);
}

int LuaInterface::objectIndexHandler(LuaInterface* lua)
{
    LuaObject* object = lua->toScriptObject(1);
    if (!object || !lua->getMetatable(1)) {
        lua->pushNil();
        return 1;
    }
    const int metatable = lua->getTop();
    // A number key reads as its text, as it was stored.
    const std::string_view key = lua->toStringView(2);

    lua->pushFieldMethod(metatable, kGetterPrefix, key);
    if (!lua->isNil()) {
        lua->pushValue(1);
        lua->invokeHandlers(1, 1);
        return 1;
    }
    lua->pop();

    if (const int fields = lua->fieldsTableRefOf(object); fields >= 0) {
        lua->getRef(fields);
        lua->pushValue(2);
        lua->rawGet(-2);
        if (!lua->isNil())
            return 1;
        lua->pop(2);
    }

    lua->rawGeti(lua->m_methodsKeyRef, LUA_REGISTRYINDEX);
    lua->rawGet(metatable);
    if (!lua->isTable()) {
        lua->pushNil();
        return 1;
    }
    lua->pushValue(2);
    lua->getTable(-2);
    return 1;
}

int LuaInterface::objectNewIndexHandler(LuaInterface* lua)
{
    LuaObject* object = lua->toScriptObject(1);
    if (!object)
        return 0;
    const std::string_view key = lua->toStringView(2);

    // An assigned handler is called from now on, whatever was learnt before (nil included).
    if (key.size() > kHandlerPrefix.size() && key.starts_with(kHandlerPrefix)) {
        auto& presence = object->fieldPresence();
        const auto entry = presence.find(absl::string_view(key.data(), key.size()));
        if (entry == presence.end())
            presence.emplace(std::string(key), true);
        else
            entry->second = true;
    }

    if (lua->getMetatable(1)) {
        lua->pushFieldMethod(lua->getTop(), kSetterPrefix, key);
        if (!lua->isNil()) {
            lua->pushValue(1);
            lua->pushValue(3);
            lua->invokeHandlers(2, 0);
            return 0;
        }
        lua->pop(2);
    }

    lua->getRef(lua->ensureFieldsTable(object));
    lua->pushValue(2);
    lua->pushValue(3);
    lua->rawSet(-3);
    return 0;
}

int LuaInterface::objectEqualHandler(LuaInterface* lua)
{
    const bool bothUserdata = lua->getType(1) == LUA_TUSERDATA && lua->getType(2) == LUA_TUSERDATA;
    const LuaObject* object = bothUserdata ? lua->toScriptObject(1) : nullptr;
    lua->pushBoolean(object && object == lua->toScriptObject(2));
    return 1;
}

int LuaInterface::objectCollectHandler(lua_State* L)
{
    LuaStateGuard guard(L);
    auto* holder = const_cast<LuaObjectPtr*>(g_lua.toScriptObjectHolder(1));
    if (!holder)
        return 0;
    // Emptied before it is released: whatever the object's destructor does, the userdata no longer
    // holds it (an empty shared pointer owns nothing, so its storage needs no destructor).
    LuaObjectPtr object = std::move(*holder);
    --g_lua.m_liveObjectCount;
    object.reset();
    return 0;
}
