// What every typed event raiser of the client's global tables is made of. A raiser is one inline
// function named by its handler field, whose parameters are the event's argument list:
//
//     inline void onSessionEnd(U8 reason) { raiseGame(__func__, reason); }
//
// Numbers and booleans take their width exactly (a wider, narrower or signed value does not compile,
// a literal says its type: `uint32_t{0}`); texts, positions, outfits, objects, lists, maps and
// records take their native type by const reference. The raise itself is the script engine's
// global event call, on the logic thread like every event.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "client/script/valuewriters.h"
#include "client/script/worldvalues.h"
#include "script/luainterface.h"

namespace clientevents {

// A scalar argument of exactly type T, held by reference for the length of the raise.
template<class T>
class Exactly
{
public:
    template<class U>
        requires std::same_as<U, T>
    Exactly(const U& value) : m_value(value)
    {
    }
    const T& get() const { return m_value; }

private:
    const T& m_value;
};

template<class T>
int pushScriptValue(const Exactly<T>& value)
{
    return ::pushScriptValue(value.get());
}

using Bool = Exactly<bool>;
using U8 = Exactly<uint8_t>;
using U16 = Exactly<uint16_t>;
using U32 = Exactly<uint32_t>;
using U64 = Exactly<uint64_t>;
using I8 = Exactly<int8_t>;
using I16 = Exactly<int16_t>;
using I32 = Exactly<int32_t>;
using I64 = Exactly<int64_t>;
using F64 = Exactly<double>;
using Text = std::string;

template<class... T>
void raiseGame(std::string_view field, const T&... args)
{
    g_lua.callGlobalField("g_game", field, args...);
}

} // namespace clientevents
