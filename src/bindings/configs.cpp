// Script interface of the settings files: the manager g_configs and the class Config.
#include "bindings/appbindings.h"

#include "app/configmanager.h"
#include "script/luainterface.h"

namespace {

// The default node of getOrCreateNode, which scripts may leave out: nil or nothing reads as no
// default, a table as the node tree, anything else is a cast error like any node argument.
struct DefaultNode
{
    QXMLNodePtr node;
};

bool luavalue_cast(int index, DefaultNode& value)
{
    if (g_lua.isNil(index) || g_lua.isNone(index)) {
        value.node = nullptr;
        return true;
    }
    return luavalue_cast(index, value.node);
}

QXMLNodePtr getOrCreateNode(Config* config, const std::string& key, const DefaultNode& defaultNode)
{
    return config->getOrCreateNode(key, defaultNode.node);
}

} // namespace

void appbindings::registerConfigs()
{
    constexpr std::string_view t = "g_configs";
    ConfigManager* const configs = &g_configs;
    g_lua.createGlobalTable(t);
    g_lua.bindScriptSingletonMethod(t, "getSettings", &ConfigManager::getSettings, configs);
    g_lua.bindScriptSingletonMethod(t, "get", &ConfigManager::get, configs);
    g_lua.bindScriptSingletonMethod(t, "loadSettings", &ConfigManager::loadSettings, configs);
    g_lua.bindScriptSingletonMethod(t, "load", &ConfigManager::load, configs);
    g_lua.bindScriptSingletonMethod(t, "create", &ConfigManager::create, configs);
    g_lua.bindScriptSingletonMethod(t, "unload", &ConfigManager::unload, configs);
    g_lua.bindScriptSingletonMethod(t, "saveSettings", &ConfigManager::saveSettings, configs);
}

void appbindings::registerConfig()
{
    g_lua.registerScriptClass<Config>();
    g_lua.bindScriptMethod<Config>("save", &Config::save);
    g_lua.bindScriptMethod<Config>("setValue", &Config::setValue);
    g_lua.bindScriptMethod<Config>("setList", &Config::setList);
    g_lua.bindScriptMethod<Config>("getValue", &Config::getValue);
    g_lua.bindScriptMethod<Config>("getList", &Config::getList);
    g_lua.bindScriptMethod<Config>("exists", &Config::exists);
    g_lua.bindScriptMethod<Config>("remove", &Config::remove);
    g_lua.bindScriptMethod<Config>("setNode", &Config::setNode);
    g_lua.bindScriptMethod<Config>("getNode", &Config::getNode);
    g_lua.bindScriptMethod<Config>("getNodeSize", &Config::getNodeSize);
    g_lua.bindScriptMethod<Config>("getOrCreateNode", &getOrCreateNode);
    g_lua.bindScriptMethod<Config>("mergeNode", &Config::mergeNode);
    g_lua.bindScriptMethod<Config>("getFileName", &Config::getFileName);
    g_lua.bindScriptMethod<Config>("clear", &Config::clear);
}
