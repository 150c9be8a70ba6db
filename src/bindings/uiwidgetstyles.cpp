// Script face of a widget's style: setting, merging and applying style nodes.
#include "script/luainterface.h"
#include "ui/uianchorlayout.h"
#include "ui/uilayout.h"
#include "bindings/uibindings.h"
#include "ui/uiwidget.h"

void uibindings::registerWidgetStyles()
{
    g_lua.bindScriptMethod<UIWidget>("setStyle", &UIWidget::setStyle);
    g_lua.bindScriptMethod<UIWidget>("setStyleFromNode", &UIWidget::setStyleFromNode);
    g_lua.bindScriptMethod<UIWidget>("mergeStyle", &UIWidget::mergeStyle);
    g_lua.bindScriptMethod<UIWidget>("applyStyle", &UIWidget::applyStyle);
    g_lua.bindScriptMethod<UIWidget>("getStyle", &UIWidget::getStyle);

}
