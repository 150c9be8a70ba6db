// Feeds arbitrary qxui text to the widget system: the styles it declares are imported and its main
// widget is created under the root, then destroyed. The script state cannot run commands, read files
// or loop forever, whatever the "!", "@" and "&" keys hold.
#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "markup/qxmldocument.h"
#include "script/luainterface.h"
#include "ui/uibindings.h"
#include "ui/uimanager.h"

namespace {

constexpr int kInstructionBudget = 1'000'000;

void outOfBudget(lua_State* L, lua_Debug*) { luaL_error(L, "instruction budget exhausted"); }

void setUp()
{
    g_logger.setLevel(Fw::LogFatal);
    g_lua.init();
    lua_State* L = g_lua.getState();
    // The JIT would run compiled loops without the count hook.
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    for (const char* name : {"os", "io", "package", "debug", "ffi", "jit", "dofile", "loadfile", "require"}) {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
    g_dispatcher.init(1);
    uibindings::registerWidgets();
    g_ui.init();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        setUp();
        return true;
    }();
    (void)ready;

    // A fresh budget for every input.
    lua_sethook(g_lua.getState(), outOfBudget, LUA_MASKCOUNT, kInstructionBudget);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    UIWidgetPtr widget;
    try {
        const QXMLDocumentPtr document = QXMLDocument::parseText(text, "fuzz.qxui");
        g_ui.importDocumentStyles(document);
        if (const QXMLNodePtr mainNode = UIManager::findMainWidgetNode(document))
            widget = g_ui.createWidgetFromQXML(mainNode, g_ui.getRootWidget());
    } catch (const std::exception&) {
    }
    if (widget && !widget->isDestroyed())
        widget->destroy();
    // Whatever the scripts left under the root goes too.
    g_ui.getRootWidget()->destroyChildren();
    g_ui.clearStyles();
    g_dispatcher.poll();
    return 0;
}
