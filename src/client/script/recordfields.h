// Small writers of one keyed field of the table on top of the script stack, for the record
// conversions: each pushes the value by its rule and sets it under the key.
#pragma once

#include <cstdint>
#include <string>

#include "script/luainterface.h"
#include "script/luavaluecasts.h"

namespace recordfield {

// Whatever the generic conversion pushes for the value (numbers, strings, lists, records).
template<class T>
void set(const char* key, const T& value)
{
    pushScriptValue(value);
    g_lua.setField(-2, key);
}

// Values the server sends as u32 that scripts read as signed 32-bit numbers (all ones is -1).
inline void setSigned(const char* key, uint32_t value)
{
    g_lua.pushInteger(static_cast<int32_t>(value));
    g_lua.setField(-2, key);
}

// A 64-bit amount whole, as a script number (exact up to 2^53).
inline void setWide(const char* key, uint64_t value)
{
    g_lua.pushNumber(static_cast<double>(value));
    g_lua.setField(-2, key);
}

} // namespace recordfield
