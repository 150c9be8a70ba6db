// Small script classes for the object and binder tests.
#pragma once

#include <memory>
#include <string>

#include "core/rect.h"
#include "core/size.h"
#include "script/luainterface.h"

// Gives the script tests a small class family: a widget with an id and a text, a button derived
// from it, and a class related to neither. registerTestClasses makes these three known to g_lua,
// so it has to run before a script names them; their create functions hand out shared pointers.
class TestWidget : public LuaObject
{
public:
    // Runs for buttons too, so the static counter takes in both classes. Nothing here sets it back
    // to zero.
    ~TestWidget() override { ++destroyed; }

    int getId() const { return m_id; }
    void setId(int id) { m_id = id; }
    const std::string& getText() const { return m_text; }
    void setText(const std::string& text) { m_text = text; }
    TSize<int> getSize() const { return {3, 4}; }
    TRect<int> getRect() const { return {1, 2, 3, 4}; }
    // A null other counts as id 0: move(5, nullptr) stores 5, and with an other of id 3 it stores
    // 8.
    void move(int x, const TestWidget* other) { m_id = x + (other ? other->m_id : 0); }

    // A raw method: counts the arguments left after the object.
    int countArguments(LuaInterface* lua)
    {
        // getTop is evaluated before the push, so the pushed number does not count itself.
        lua->pushInteger(lua->getTop());
        return 1;
    }

    // Raises onClick through the handler-presence cache.
    void click() { callLuaField("onClick"); }

    static inline int destroyed = 0;

private:
    int m_id = 0;
    std::string m_text;
};

class TestButton : public TestWidget
{
public:
    bool isPressed() const { return true; }
};

class TestOther : public LuaObject
{
};

// registerTestClasses leaves this class out on purpose of its name.
class Unregistered : public LuaObject
{
};

inline void registerTestClasses()
{
    g_lua.registerScriptClass<TestWidget>();
    g_lua.bindScriptStaticFunction<TestWidget>("create", [] { return std::make_shared<TestWidget>(); });
    g_lua.bindScriptMethod<TestWidget>("getId", &TestWidget::getId);
    g_lua.bindScriptMethod<TestWidget>("setId", &TestWidget::setId);
    g_lua.bindScriptMethod<TestWidget>("getText", &TestWidget::getText);
    g_lua.bindScriptMethod<TestWidget>("setText", &TestWidget::setText);
    g_lua.bindScriptMethod<TestWidget>("getSize", &TestWidget::getSize);
    g_lua.bindScriptMethod<TestWidget>("getRect", &TestWidget::getRect);
    g_lua.bindScriptMethod<TestWidget>("move", &TestWidget::move);
    g_lua.bindScriptMethod<TestWidget>("click", &TestWidget::click);

    // The base class is named here and registered above; only what a button adds is bound below.
    g_lua.registerScriptClass<TestButton, TestWidget>();
    g_lua.bindScriptStaticFunction<TestButton>("create", [] { return std::make_shared<TestButton>(); });
    g_lua.bindScriptMethod<TestButton>("isPressed", &TestButton::isPressed);

    g_lua.registerScriptClass<TestOther>();
    g_lua.bindScriptStaticFunction<TestOther>("create", [] { return std::make_shared<TestOther>(); });
}
