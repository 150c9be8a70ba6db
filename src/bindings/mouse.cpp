// Script interface of the named mouse cursors (g_mouse).
#include <string_view>

#include "bindings/graphicsbindings.h"
#include "platform/inputevent.h"
#include "platform/mouse.h"
#include "script/luainterface.h"

namespace {

// Buttons are 8-bit: a script number keeps its low 8 bits.
bool isPressed(Fw::MouseButton button) { return g_mouse.isPressed(button); }

} // namespace

// Puts the cursor calls on the one g_mouse object, while the button query goes through the local
// isPressed function. A member that gains an overload needs a cast to one signature in its row,
// because its bare address would no longer name a single function.
void graphicsbindings::registerMouse()
{
    constexpr std::string_view t = "g_mouse";
    Mouse* const mouse = &g_mouse;
    g_lua.createGlobalTable(t);
    g_lua.bindScriptSingletonMethod(t, "loadCursors", &Mouse::loadCursors, mouse);
    g_lua.bindScriptSingletonMethod(t, "popCursor", &Mouse::popCursor, mouse);
    g_lua.bindScriptSingletonMethod(t, "addCursor", &Mouse::addCursor, mouse);
    g_lua.bindScriptSingletonMethod(t, "pushCursor", &Mouse::pushCursor, mouse);
    g_lua.bindScriptSingletonMethod(t, "isCursorChanged", &Mouse::isCursorChanged, mouse);
    g_lua.bindScriptSingletonMethod(t, "setUseNativeCursor", &Mouse::setUseNativeCursor, mouse);
    g_lua.bindScriptSingletonMethod(t, "isUsingNativeCursor", &Mouse::isUsingNativeCursor, mouse);
    // No object is passed in this row: the bound function reaches g_mouse itself, and its
    // Fw::MouseButton parameter is the type the script's argument becomes.
    g_lua.bindGlobalTableFunction(t, "isPressed", luabinder::bind_fun(&isPressed));
    g_lua.bindScriptSingletonMethod(t, "getCursorId", &Mouse::getCursorId, mouse);
}
