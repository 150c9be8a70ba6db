// The script interface of the widget system: g_ui, the class UIWidget and the layout classes.
#pragma once

namespace uibindings {

// The widget classes and the Event method the layouts' deferred updates expose.
void registerWidgets();
// States, focus, locking, child order and the input queries of g_ui (called by registerWidgets).
void registerWidgetStates();
// The style table, qxui loading and style application (called by registerWidgets).
void registerWidgetStyles();
// Colours, borders, icon, image, text and the box setters (called by registerWidgets).
void registerWidgetProperties();
// UILayout and its classes, after the widget's methods (called by registerWidgets).
void registerLayouts();

} // namespace uibindings
