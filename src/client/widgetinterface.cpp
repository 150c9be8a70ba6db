// The widget system behind the application's and the client's interface seams.
#include "client/widgetinterface.h"

#include "client/view/uimap.h"
#include "ui/uimanager.h"

// Passes lifecycle, rendering and input calls straight on to g_ui, and finds map widgets by
// searching its tree.
void WidgetInterface::init() { g_ui.init(); }

void WidgetInterface::render() { g_ui.render(); }

void WidgetInterface::inputEvent(const InputEvent& event) { g_ui.inputEvent(event); }

void WidgetInterface::resizeRoot(const Size& size) { g_ui.resizeRoot(size); }

void WidgetInterface::terminate() { g_ui.terminate(); }

MapWidgetPtr WidgetInterface::findMapWidget(std::string_view id)
{
    const UIWidgetPtr& root = g_ui.getRootWidget();
    if (!root)
        return nullptr;
    // The cast gives null both for an unknown id and for a widget of another kind, so one test
    // covers both.
    auto map = std::dynamic_pointer_cast<UIMap>(root->recursiveGetChildById(std::string(id)));
    if (!map)
        return nullptr;
    return std::make_shared<UIMapHandle>(std::move(map));
}
