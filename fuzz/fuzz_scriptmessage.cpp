// Feeds arbitrary bytes to a script as an InputMessage and lets the script read it the way a module
// reads a server message: each byte it reads chooses the next getter, peek or skip, until eof. The only
// error a read may raise is "InputMessage eof reached", a refused read moves nothing, and the read and
// unread sizes always add up to the message.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "app/application.h"
#include "core/logger.h"
#include "net/inputmessage.h"
#include "script/luainterface.h"

namespace {

// The reader the script runs; it calls abort() (a native function below) on anything that may not be.
constexpr std::string_view kReader = R"(
    local m, abort = ...
    local reads = {
        m.getU8, m.getU16, m.getU32, m.getU64, m.getString,
        m.peekU8, m.peekU16, m.peekU32, m.peekU64,
        function(msg) msg:skipBytes(msg:peekU8()) end,
        function(msg) return msg:getBuffer() end,
    }
    local size = m:getMessageSize()
    while not m:eof() do
        local read = reads[m:getU8() % #reads + 1]
        local before = m:getReadSize()
        local ok, err = pcall(read, m)
        if not ok then
            if not tostring(err):find('InputMessage eof reached', 1, true) then abort('unexpected error: ' .. tostring(err)) end
            if m:getReadSize() ~= before then abort('a refused read moved the message') end
        end
        if m:getReadSize() + m:getUnreadSize() ~= size then abort('sizes do not add up') end
        if m:getMessageSize() ~= size then abort('a read changed the size') end
    end
    if m:getUnreadSize() ~= 0 then abort('eof with bytes left') end
)";

int abortRun(lua_State* L)
{
    const char* why = lua_tostring(L, 1);
    std::fprintf(stderr, "%s\n", why ? why : "abort");
    std::abort();
}

void setUp()
{
    g_logger.setLevel(Fw::LogFatal);
    LuaInterface::designateLuaThread(-1);
    g_lua.init();
    g_app.registerLuaFunctions();
    if (luaL_loadbuffer(g_lua.getState(), kReader.data(), kReader.size(), "reader") != 0)
        std::abort();
    g_lua.setGlobal("reader");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        setUp();
        return true;
    }();
    (void)ready;

    // What the buffer holds behind its header space.
    const auto message = std::make_shared<InputMessage>();
    size = std::min<size_t>(size, InputMessage::kBufferSize - message->getMaxHeaderSize());
    message->setBuffer(std::string_view(reinterpret_cast<const char*>(data), size));

    g_lua.getGlobal("reader");
    g_lua.pushScriptObject(message);
    lua_pushcfunction(g_lua.getState(), &abortRun);
    if (lua_pcall(g_lua.getState(), 2, 0, 0) != 0)
        std::abort();
    // A full collection: the script's handle is the message's last owner, and what the engine still
    // holds when the process ends is memory the leak checker cannot see into.
    lua_gc(g_lua.getState(), LUA_GCCOLLECT, 0);
    return 0;
}
