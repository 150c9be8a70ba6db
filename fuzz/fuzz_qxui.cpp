// Feeds arbitrary qxui text to the widget system: the styles it declares are imported and its main
// widget is created under the root, then destroyed. The script state cannot run commands, read files
// or loop forever, whatever the "!", "@" and "&" keys hold.
//
// Between inputs nothing may stay behind: a widget held only by the script state lives in LuaJIT's own
// memory, which the leak checker does not search, so every widget a script made is destroyed, the
// globals the input added are dropped and the state is collected.
#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "core/stringutils.h"
#include "markup/qxmldocument.h"
#include "resources/resourcemanager.h"
#include "bindings/frameworkbindings.h"
#include "script/luainterface.h"
#include "bindings/uibindings.h"
#include "ui/uimanager.h"
#include "ui/uiprogressrect.h"

namespace {

constexpr int kInstructionBudget = 1'000'000;

void outOfBudget(lua_State* L, lua_Debug*) { luaL_error(L, "instruction budget exhausted"); }

// Every widget made through a script class's create or a g_ui creation function is recorded; the
// globals present now are the ones every input starts from. Returns the function that, once an input
// is done, destroys the recorded widgets and drops the globals the input added.
constexpr const char* kBookkeeping = R"(
    local made = {}
    local function record(widget)
        if type(widget) == 'userdata' then made[widget] = true end
        return widget
    end
    for name, class in pairs(_G) do
        if type(name) == 'string' and name:sub(1, 2) == 'UI' and type(class) == 'table' and
           type(class.create) == 'function' then
            local create = class.create
            class.create = function(...) return record(create(...)) end
        end
    end
    for _, name in ipairs({'createWidget', 'createWidgetFromQXML', 'loadUI', 'loadUIFromString', 'displayUI'}) do
        local original = g_ui[name]
        g_ui[name] = function(...) return record(original(...)) end
    end
    local initial = {}
    for name in pairs(_G) do initial[name] = true end
    local pairs, type, pcall, collectgarbage, next = pairs, type, pcall, collectgarbage, next
    return function()
        for widget in pairs(made) do
            pcall(function() if not widget:isDestroyed() then widget:destroy() end end)
        end
        for widget in pairs(made) do made[widget] = nil end
        for name in pairs(_G) do
            if not initial[name] then _G[name] = nil end
        end
        collectgarbage()
        collectgarbage()
    end
)";

int g_cleanUpRef = LUA_NOREF;

void tearDown()
{
    if (g_ui.getRootWidget())
        g_ui.getRootWidget()->destroyChildren();
    g_ui.clearStyles();
    g_dispatcher.poll();
    g_ui.terminate();
    g_dispatcher.poll();
    g_dispatcher.shutdown();
    g_lua.terminate();
    g_resources.terminate();
}

void setUp()
{
    g_logger.setLevel(Fw::LogFatal);
    // Images and icons are looked up through the file layer; with no search path every lookup fails.
    g_resources.init("fuzz_qxui");
    g_lua.init();
    lua_State* L = g_lua.getState();
    // The JIT would run compiled loops without the count hook.
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    for (const char* name : {"os", "io", "package", "debug", "ffi", "jit", "dofile", "loadfile", "require"}) {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
    g_dispatcher.init(1);
    frameworkbindings::registerEvent();
    uibindings::registerUIManager();
    uibindings::registerWidgets();
    uibindings::registerQrCode();
    uibindings::registerParticles();
    g_ui.init();
    if (luaL_loadstring(L, kBookkeeping) != 0 || lua_pcall(L, 0, 1, 0) != 0)
        std::abort();
    g_cleanUpRef = luaL_ref(L, LUA_REGISTRYINDEX);
    // Before the static objects go, so the widgets of the root do not outlive the script state.
    std::atexit(tearDown);
}

void cleanUp()
{
    lua_State* L = g_lua.getState();
    lua_sethook(L, nullptr, 0, 0);
    lua_rawgeti(L, LUA_REGISTRYINDEX, g_cleanUpRef);
    if (lua_pcall(L, 0, 0, 0) != 0)
        lua_pop(L, 1);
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
        const QXMLDocumentPtr document = QXMLDocument::parseText(text, "/fuzz/fuzz.qxui");
        g_ui.importDocumentStyles(document);
        // The progress widget's class is the client's to register: its styles go to a native one.
        for (const QXMLNodePtr& node : document->children()) {
            std::string name = node->tag().substr(0, node->tag().find('<'));
            stdext::trimSpaces(name);
            if (!name.empty() && name.front() == '#')
                name.erase(0, 1);
            const QXMLNodePtr style = g_ui.getStyle(name);
            if (!style || g_ui.getStyleClass(name) != "UIProgressRect")
                continue;
            // Not started: the clock stands still here, so a cancelled refresh would wait in the
            // dispatcher for good.
            const UIProgressRectPtr progress = UIProgressRect::create();
            progress->applyStyle(style);
            progress->destroy();
        }
        if (const QXMLNodePtr mainNode = UIManager::findMainWidgetNode(document))
            widget = g_ui.createWidgetFromQXML(mainNode, g_ui.getRootWidget());
    } catch (const std::exception&) {
    }
    // Deferred work of the keys (icon lookups, held layout updates) runs before the tree goes.
    g_dispatcher.poll();
    if (widget && !widget->isDestroyed())
        widget->destroy();
    widget.reset();
    // Whatever the scripts left under the root goes too, and the events they posted run before the
    // clean-up, so a widget such an event makes is cleaned up with the others. Events scheduled for
    // later run in a later input and are cleaned up there; the state closed at exit takes the rest.
    g_ui.getRootWidget()->destroyChildren();
    g_dispatcher.poll();
    cleanUp();
    g_ui.clearStyles();
    return 0;
}
