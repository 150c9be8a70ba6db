// The script interface of the widget system: g_ui, the class UIWidget and the layout classes.
#pragma once

namespace uibindings {

// g_ui, the widget system. The application runs it before the font, particle and shader tables
// and the widget classes.
void registerUIManager();
// g_html, the HTML documents of modules, right after g_ui.
void registerHtml();
// The class UIWidget and the layout classes.
void registerWidgets();
// States, focus, locking, child order and grabs (called by registerWidgets).
void registerWidgetStates();
// Setting, merging and applying a widget's style (called by registerWidgets).
void registerWidgetStyles();
// Colours, borders, icon, image, text and the box setters (called by registerWidgets).
void registerWidgetProperties();
// UILayout and its classes, after the widget's methods (called by registerWidgets).
void registerLayouts();
// The class UITextEdit, after the layouts (called by registerWidgets).
void registerTextEdit();
// The class UIQrCode, after the text edit's.
void registerQrCode();
// The class UIParticles, after the class of the particle effect types.
void registerParticles();

} // namespace uibindings
