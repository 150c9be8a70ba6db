// The "__index" of class metatables as a script function that LuaJIT can trace. A method call
// (obj:method()) reads a field of the object before it calls: done by the native handler, that read
// is a second native call per method call, and native calls are where a trace has to stop. The script
// form does the same lookup, in the same order, with table reads the compiler keeps inside the trace:
// the getter check along the field-methods chain, the object's own fields (reached through the FFI in
// the object's memory, which holds the registry reference of its fields table), the class members
// along the base chain. Whatever it does not handle the same way (a getter to call, a key that is not
// a string, a value that is not a live object of the class) goes to the native handler.
#include "script/luainterface.h"

#include <cstring>
#include <memory>
#include <string_view>

#include "core/logger.h"

namespace {

// Arguments: ffi, the object tag, the offset of the object pointer in an object userdata, the offsets
// of the fields table reference and of its generation in an object, the state's generation, the
// registry. Returns make(metatable, nativeHandler), or nothing without the FFI.
constexpr std::string_view kIndexMakerSource = R"lua(
local ffi, tag, objectOffset, refOffset, generationOffset, generation, registry = ...
if not ffi then return nil end
local cast, typeof = ffi.cast, ffi.typeof
local type, getmetatable, rawget = type, getmetatable, rawget
local bytes = typeof("const uint8_t *")
local pointers = typeof("const uint8_t * const *")
local int32s = typeof("const int32_t *")
local uint32s = typeof("const uint32_t *")
tag = cast(bytes, tag)

-- "get_" .. key, made once per key: a method call must not build and intern a string. The memo is
-- started afresh when it grows large, so keys made up at run time cannot grow it without bound.
local getterLimit = 4096
local getterNames, getterCount = {}, 0
local function getterName(key)
  local name = getterNames[key]
  if name == nil then
    if getterCount >= getterLimit then
      getterNames, getterCount = {}, 0
    end
    name = "get_" .. key
    getterNames[key] = name
    getterCount = getterCount + 1
  end
  return name
end

return function(mt, native)
  return function(object, key)
    if type(key) ~= "string" or type(object) ~= "userdata" or getmetatable(object) ~= mt then
      return native(object, key)
    end
    local userdata = cast(bytes, object)
    if cast(pointers, userdata)[0] ~= tag then
      return native(object, key)
    end
    local target = cast(pointers, userdata + objectOffset)[0]
    if target == nil then
      return nil
    end
    local fieldmethods = rawget(mt, "fieldmethods")
    if type(fieldmethods) == "table" and fieldmethods[getterName(key)] ~= nil then
      return native(object, key)
    end
    local ref = cast(int32s, target + refOffset)[0]
    if ref >= 0 and cast(uint32s, target + generationOffset)[0] == generation then
      local value = rawget(rawget(registry, ref), key)
      if value ~= nil then
        return value
      end
    end
    local methods = rawget(mt, "methods")
    if type(methods) ~= "table" then
      return nil
    end
    return methods[key]
  end
end
)lua";

} // namespace

void LuaInterface::loadObjectIndexMaker()
{
    m_objectIndexMakerRef = LUA_NOREF;

    // The script form reads an object userdata as the tag followed by the object's raw pointer; a
    // shared pointer whose first word is not that pointer leaves the native handler in charge.
    const auto probe = std::make_shared<LuaObject>();
    const ObjectUserdata userdata{&kObjectTag, probe};
    const auto* base = reinterpret_cast<const char*>(&userdata);
    const auto* objectField = reinterpret_cast<const char*>(&userdata.object);
    const void* firstWord = nullptr;
    std::memcpy(&firstWord, objectField, sizeof(firstWord));
    if (reinterpret_cast<const char*>(&userdata.tag) != base || firstWord != probe.get())
        return;
    const LuaObject::FieldsTableOffsets offsets = LuaObject::fieldsTableOffsets();

    const int top = getTop();
    if (luaL_loadbuffer(m_state, kIndexMakerSource.data(), kIndexMakerSource.size(), "=objectindex") != 0) {
        g_logger.error("Unable to load the object index: {}", popString());
        setTop(top);
        return;
    }
    // The FFI is optional: a LuaJIT built without it keeps the native handler.
    getGlobal("require");
    pushCString("ffi");
    if (lua_pcall(m_state, 1, 1, 0) != 0) {
        pop();
        pushNil();
    }
    pushLightUserdata(const_cast<char*>(&kObjectTag));
    pushInteger(static_cast<lua_Integer>(objectField - base));
    pushInteger(static_cast<lua_Integer>(offsets.ref));
    pushInteger(static_cast<lua_Integer>(offsets.generation));
    pushNumber(static_cast<double>(m_generation));
    lua_pushvalue(m_state, LUA_REGISTRYINDEX);
    if (lua_pcall(m_state, 7, 1, 0) != 0) {
        g_logger.error("Unable to load the object index: {}", popString());
        setTop(top);
        return;
    }
    if (isFunction())
        m_objectIndexMakerRef = ref();
    setTop(top);
}

void LuaInterface::pushObjectIndex(int metatableIndex)
{
    if (m_objectIndexMakerRef == LUA_NOREF) {
        pushNativeFunction(&LuaInterface::objectIndexHandler);
        return;
    }
    getRef(m_objectIndexMakerRef);
    pushValue(metatableIndex);
    pushNativeFunction(&LuaInterface::objectIndexHandler);
    lua_call(m_state, 2, 1);
}
