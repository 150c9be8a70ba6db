// Script face of the style table, qxui loading, widget creation and style application.
#include "script/luainterface.h"
#include "ui/uianchorlayout.h"
#include "ui/uilayout.h"
#include "script/bindings/uibindings.h"
#include "ui/uimanager.h"

void uibindings::registerWidgetStyles()
{
    g_lua.bindScriptMethod<UIWidget>("setStyle", &UIWidget::setStyle);
    g_lua.bindScriptMethod<UIWidget>("setStyleFromNode", &UIWidget::setStyleFromNode);
    g_lua.bindScriptMethod<UIWidget>("mergeStyle", &UIWidget::mergeStyle);
    g_lua.bindScriptMethod<UIWidget>("applyStyle", &UIWidget::applyStyle);
    g_lua.bindScriptMethod<UIWidget>("getStyle", &UIWidget::getStyle);

    constexpr std::string_view t = "g_ui";
    UIManager* const ui = &g_ui;
    // The table itself is made with the input queries, before these. Style names end at a zero byte.
    // One argument leaves the variants unread.
    g_lua.bindGlobalTableFunction(t, "importStyle", [](const std::string& file, bool checkVariants) {
        return g_ui.importStyle(file, checkVariants);
    });
    g_lua.bindGlobalTableFunction(t, "getStyle", [](std::string_view name) { return g_ui.getStyle(std::string(name)); });
    g_lua.bindGlobalTableFunction(t, "getStyleName", [](std::string_view name) { return g_ui.getStyleName(std::string(name)); });
    g_lua.bindGlobalTableFunction(t, "getStyleClass", [](std::string_view name) { return g_ui.getStyleClass(std::string(name)); });
    g_lua.bindScriptSingletonMethod(t, "clearStyles", &UIManager::clearStyles, ui);
    g_lua.bindScriptSingletonMethod(t, "loadUI", &UIManager::loadUI, ui);
    g_lua.bindScriptSingletonMethod(t, "displayUI", &UIManager::displayUI, ui);
    g_lua.bindScriptSingletonMethod(t, "loadUIFromString", &UIManager::loadUIFromString, ui);
    g_lua.bindGlobalTableFunction(t, "createWidget", [](std::string_view name, const UIWidgetPtr& parent) {
        return g_ui.createWidget(name, parent);
    });
    g_lua.bindScriptSingletonMethod(t, "createWidgetFromQXML", &UIManager::createWidgetFromQXML, ui);
}
