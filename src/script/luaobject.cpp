// Script half of LuaObject: its fields table and its class name.
#include "script/luainterface.h"

void LuaObject::setFieldByName(const std::string& key)
{
    // A handler written by native code (a style's "@" entries) counts as assigned, as a script
    // assignment through the object does: an absence learnt earlier (a raise while the style was
    // still being applied) must not hide it.
    if (isHandlerName(key))
        m_fieldPresence.insert_or_assign(key, true);
    g_lua.getRef(g_lua.ensureFieldsTable(this));
    g_lua.pushString(key);
    g_lua.pushValue(-3);
    g_lua.rawSet(-3);
    g_lua.pop(2);
}

void LuaObject::clearField(const std::string& key)
{
    g_lua.getRef(g_lua.ensureFieldsTable(this));
    g_lua.pushString(key);
    g_lua.pushNil();
    g_lua.rawSet(-3);
    g_lua.pop();
}

void LuaObject::pushFieldsTable()
{
    const int ref = g_lua.fieldsTableRefOf(this);
    if (ref >= 0)
        g_lua.getRef(ref);
    else
        g_lua.pushNil();
}

std::string LuaObject::getClassName() const
{
    return g_lua.getClassName(typeid(*this));
}
