// Script face of the widget system g_ui: the style table, qxui loading, widget creation, the root and
// the input receivers, in the order of the interface.
#include <string>
#include <string_view>

#include "bindings/uibindings.h"
#include "script/luainterface.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

void uibindings::registerUIManager()
{
    constexpr std::string_view t = "g_ui";
    UIManager* const ui = &g_ui;
    g_lua.createGlobalTable(t);
    g_lua.bindScriptSingletonMethod(t, "clearStyles", &UIManager::clearStyles, ui);
    // One argument leaves the variants unread.
    g_lua.bindGlobalTableFunction(t, "importStyle", [](const std::string& file, bool checkVariants) {
        return g_ui.importStyle(file, checkVariants);
    });
    // Style names end at a zero byte, as the style table's keys do.
    g_lua.bindGlobalTableFunction(t, "getStyle", [](std::string_view name) { return g_ui.getStyle(name); });
    g_lua.bindGlobalTableFunction(t, "getStyleName", [](std::string_view name) { return g_ui.getStyleName(name); });
    g_lua.bindGlobalTableFunction(t, "getStyleClass", [](std::string_view name) { return g_ui.getStyleClass(name); });
    g_lua.bindScriptSingletonMethod(t, "loadUI", &UIManager::loadUI, ui);
    g_lua.bindScriptSingletonMethod(t, "loadUIFromString", &UIManager::loadUIFromString, ui);
    g_lua.bindScriptSingletonMethod(t, "displayUI", &UIManager::displayUI, ui);
    g_lua.bindGlobalTableFunction(t, "createWidget", [](std::string_view name, const UIWidgetPtr& parent) {
        return g_ui.createWidget(name, parent);
    });
    g_lua.bindScriptSingletonMethod(t, "createWidgetFromQXML", &UIManager::createWidgetFromQXML, ui);
    g_lua.bindScriptSingletonMethod(t, "getRootWidget", &UIManager::getRootWidget, ui);
    g_lua.bindScriptSingletonMethod(t, "getDraggingWidget", &UIManager::getDraggingWidget, ui);
    g_lua.bindScriptSingletonMethod(t, "getPressedWidget", &UIManager::getPressedWidget, ui);
    g_lua.bindScriptSingletonMethod(t, "setDebugBoxesDrawing", &UIManager::setDebugBoxesDrawing, ui);
    g_lua.bindScriptSingletonMethod(t, "isDrawingDebugBoxes", &UIManager::isDrawingDebugBoxes, ui);
    g_lua.bindScriptSingletonMethod(t, "isMouseGrabbed", &UIManager::isMouseGrabbed, ui);
    g_lua.bindScriptSingletonMethod(t, "isKeyboardGrabbed", &UIManager::isKeyboardGrabbed, ui);
}
