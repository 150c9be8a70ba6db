// The script interface of the widget tree: the classes UIWidget, UILayout and UIAnchorLayout.
#pragma once

namespace uibindings {

// The widget classes and the Event method the layouts' deferred updates expose.
void registerWidgets();
// States, focus, locking, child order and the input queries of g_ui (called by registerWidgets).
void registerWidgetStates();
// The style table, qxui loading and style application (called by registerWidgets).
void registerWidgetStyles();

} // namespace uibindings
