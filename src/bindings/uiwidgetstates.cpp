// Script face of widget states, focus, locking, child order and grabs.
#include "script/luainterface.h"
#include "ui/uianchorlayout.h"
#include "ui/uilayout.h"
#include "bindings/uibindings.h"
#include "ui/uiwidget.h"

void uibindings::registerWidgetStates()
{
    // Focus, locking and grabs
    g_lua.bindScriptMethod<UIWidget>("focusChild", &UIWidget::focusChild);
    g_lua.bindScriptMethod<UIWidget>("focusNextChild", &UIWidget::focusNextChild);
    g_lua.bindScriptMethod<UIWidget>("focusPreviousChild", &UIWidget::focusPreviousChild);
    g_lua.bindScriptMethod<UIWidget>("focus", &UIWidget::focus);
    g_lua.bindScriptMethod<UIWidget>("lockChild", &UIWidget::lockChild);
    g_lua.bindScriptMethod<UIWidget>("unlockChild", &UIWidget::unlockChild);
    g_lua.bindScriptMethod<UIWidget>("lock", &UIWidget::lock);
    g_lua.bindScriptMethod<UIWidget>("unlock", &UIWidget::unlock);
    g_lua.bindScriptMethod<UIWidget>("grabMouse", &UIWidget::grabMouse);
    g_lua.bindScriptMethod<UIWidget>("ungrabMouse", &UIWidget::ungrabMouse);
    g_lua.bindScriptMethod<UIWidget>("grabKeyboard", &UIWidget::grabKeyboard);
    g_lua.bindScriptMethod<UIWidget>("ungrabKeyboard", &UIWidget::ungrabKeyboard);
    // Child order
    g_lua.bindScriptMethod<UIWidget>("lowerChild", &UIWidget::lowerChild);
    g_lua.bindScriptMethod<UIWidget>("raiseChild", &UIWidget::raiseChild);
    g_lua.bindScriptMethod<UIWidget>("lower", &UIWidget::lower);
    g_lua.bindScriptMethod<UIWidget>("raise", &UIWidget::raise);
    g_lua.bindScriptMethod<UIWidget>("moveChildToIndex", &UIWidget::moveChildToIndex);
    g_lua.bindScriptMethod<UIWidget>("reorderChildren", &UIWidget::reorderChildren);
    // State setters
    g_lua.bindScriptMethod<UIWidget>("setEnabled", &UIWidget::setEnabled);
    g_lua.bindScriptMethod<UIWidget>("setDisabled", &UIWidget::setDisabled);
    g_lua.bindScriptMethod<UIWidget>("setVisible", &UIWidget::setVisible);
    g_lua.bindScriptMethod<UIWidget>("setConditionIf", &UIWidget::setConditionIf);
    g_lua.bindScriptMethod<UIWidget>("disable", &UIWidget::disable);
    g_lua.bindScriptMethod<UIWidget>("enable", &UIWidget::enable);
    g_lua.bindScriptMethod<UIWidget>("hide", &UIWidget::hide);
    g_lua.bindScriptMethod<UIWidget>("show", &UIWidget::show);
    g_lua.bindScriptMethod<UIWidget>("setOn", &UIWidget::setOn);
    g_lua.bindScriptMethod<UIWidget>("setChecked", &UIWidget::setChecked);
    g_lua.bindScriptMethod<UIWidget>("setFocusable", &UIWidget::setFocusable);
    g_lua.bindScriptMethod<UIWidget>("setPhantom", &UIWidget::setPhantom);
    g_lua.bindScriptMethod<UIWidget>("setDraggable", &UIWidget::setDraggable);
    g_lua.bindScriptMethod<UIWidget>("setLastFocusReason", &UIWidget::setLastFocusReason);
    g_lua.bindScriptMethod<UIWidget>("setAutoFocusPolicy", &UIWidget::setAutoFocusPolicy);
    // State queries
    g_lua.bindScriptMethod<UIWidget>("getFocusedChild", &UIWidget::getFocusedChild);
    g_lua.bindScriptMethod<UIWidget>("getLastFocusReason", &UIWidget::getLastFocusReason);
    g_lua.bindScriptMethod<UIWidget>("getAutoFocusPolicy", &UIWidget::getAutoFocusPolicy);
    g_lua.bindScriptMethod<UIWidget>("isActive", &UIWidget::isActive);
    g_lua.bindScriptMethod<UIWidget>("isFocused", &UIWidget::isFocused);
    g_lua.bindScriptMethod<UIWidget>("isPressed", &UIWidget::isPressed);
    g_lua.bindScriptMethod<UIWidget>("isDisabled", &UIWidget::isDisabled);
    g_lua.bindScriptMethod<UIWidget>("isEnabled", &UIWidget::isEnabled);
    g_lua.bindScriptMethod<UIWidget>("isChecked", &UIWidget::isChecked);
    g_lua.bindScriptMethod<UIWidget>("isOn", &UIWidget::isOn);
    g_lua.bindScriptMethod<UIWidget>("isFirst", &UIWidget::isFirst);
    g_lua.bindScriptMethod<UIWidget>("isMiddle", &UIWidget::isMiddle);
    g_lua.bindScriptMethod<UIWidget>("isLast", &UIWidget::isLast);
    g_lua.bindScriptMethod<UIWidget>("isAlternate", &UIWidget::isAlternate);
    g_lua.bindScriptMethod<UIWidget>("isDragging", &UIWidget::isDragging);
    g_lua.bindScriptMethod<UIWidget>("isHidden", &UIWidget::isHidden);
    g_lua.bindScriptMethod<UIWidget>("isVisible", &UIWidget::isVisible);
    g_lua.bindScriptMethod<UIWidget>("isEffectivelyVisible", &UIWidget::isEffectivelyVisible);
    g_lua.bindScriptMethod<UIWidget>("isExplicitlyEnabled", &UIWidget::isExplicitlyEnabled);
    g_lua.bindScriptMethod<UIWidget>("isExplicitlyVisible", &UIWidget::isExplicitlyVisible);
    g_lua.bindScriptMethod<UIWidget>("isFocusable", &UIWidget::isFocusable);
    g_lua.bindScriptMethod<UIWidget>("isPhantom", &UIWidget::isPhantom);
    g_lua.bindScriptMethod<UIWidget>("isDraggable", &UIWidget::isDraggable);
    g_lua.bindScriptMethod<UIWidget>("isFixedSize", &UIWidget::isFixedSize);
    g_lua.bindScriptMethod<UIWidget>("isFirstOnStyle", &UIWidget::isFirstOnStyle);
    g_lua.bindScriptMethod<UIWidget>("isHovered", &UIWidget::isHovered);
    g_lua.bindScriptMethod<UIWidget>("isChildHovered", &UIWidget::isChildHovered);
    g_lua.bindScriptMethod<UIWidget>("getHoveredChild", &UIWidget::getHoveredChild);
    // Shader and the temporary layout hold
    g_lua.bindScriptMethod<UIWidget>("setShader", [](UIWidget* w, std::string_view name) { w->setShader(name); });
    g_lua.bindScriptMethod<UIWidget>("hasShader", &UIWidget::hasShader);
    g_lua.bindScriptMethod<UIWidget>("disableUpdateTemporarily", &UIWidget::disableUpdateTemporarily);

}
