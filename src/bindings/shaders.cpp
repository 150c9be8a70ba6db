// Script interface of the shader registry (g_shaders). Every binding but getShader only posts: the
// registry's own operations post their GL work, and clear is posted here, so programs are made and
// dropped on the main thread that owns the GL context.
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "bindings/graphicsbindings.h"
#include "core/eventdispatcher.h"
#include "graphics/shadermanager.h"
#include "script/luainterface.h"

namespace {

// Program names, shader files and shader sources end at a zero byte, as GL and the file system read
// them: the registry's text parameters are taken from the script as views and copied.
template<class A>
using ScriptArg = std::conditional_t<std::is_same_v<A, const std::string&>, std::string_view, A>;

template<class A>
decltype(auto) nativeArg(ScriptArg<A> value)
{
    if constexpr (std::is_same_v<A, const std::string&>)
        return std::string(value);
    else
        return value;
}

template<class R, class... A>
std::function<R(ScriptArg<A>...)> textViews(R (ShaderManager::*method)(A...))
{
    return [method](ScriptArg<A>... args) -> R { return (g_shaders.*method)(nativeArg<A>(args)...); };
}

template<class R, class... A>
std::function<R(ScriptArg<A>...)> textViews(R (ShaderManager::*method)(A...) const)
{
    return [method](ScriptArg<A>... args) -> R { return (g_shaders.*method)(nativeArg<A>(args)...); };
}

// Returns before the programs are dropped: on the logic thread getShader may still find one until the
// main thread's next poll of its dispatcher.
void clearShaders()
{
    g_renderDispatcher.post([] { g_shaders.clear(); });
}

} // namespace

void graphicsbindings::registerShaders()
{
    constexpr std::string_view t = "g_shaders";
    g_lua.createGlobalTable(t);
    g_lua.bindGlobalTableFunction(t, "createShader", luabinder::bind_fun(textViews(&ShaderManager::createShader)));
    g_lua.bindGlobalTableFunction(t, "createFragmentShader",
                                  luabinder::bind_fun(textViews(&ShaderManager::createFragmentShader)));
    g_lua.bindGlobalTableFunction(t, "createFragmentShaderFromCode",
                                  luabinder::bind_fun(textViews(&ShaderManager::createFragmentShaderFromCode)));
    g_lua.bindGlobalTableFunction(t, "setupMapShader", luabinder::bind_fun(textViews(&ShaderManager::setupMapShader)));
    g_lua.bindGlobalTableFunction(t, "setupTextShader", luabinder::bind_fun(textViews(&ShaderManager::setupTextShader)));
    g_lua.bindGlobalTableFunction(t, "setupItemShader", luabinder::bind_fun(textViews(&ShaderManager::setupItemShader)));
    g_lua.bindGlobalTableFunction(t, "setupOutfitShader",
                                  luabinder::bind_fun(textViews(&ShaderManager::setupOutfitShader)));
    g_lua.bindGlobalTableFunction(t, "setupMountShader", luabinder::bind_fun(textViews(&ShaderManager::setupMountShader)));
    g_lua.bindGlobalTableFunction(t, "addMultiTexture", luabinder::bind_fun(textViews(&ShaderManager::addMultiTexture)));
    g_lua.bindGlobalTableFunction(t, "getShader", luabinder::bind_fun(textViews(&ShaderManager::getShader)));
    g_lua.bindGlobalTableFunction(t, "clear", luabinder::bind_fun(&clearShaders));
}
