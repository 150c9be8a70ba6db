// The delayed reference check of destroyed widgets: while modules reload themselves, a widget that
// a script or native holder keeps alive after its destruction is reported once, so leaks of reloaded
// modules show up.
#include <fmt/format.h>

#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "resources/modulemanager.h"
#include "script/luainterface.h"
#include "ui/uimanager.h"

namespace {

constexpr int32_t kCheckDelayMs = 1000;

} // namespace

void UIManager::watchDestroyedWidget(const UIWidgetPtr& widget)
{
    if (!g_modules.isAutoReloadEnabled() || !m_rootWidget || widget == m_rootWidget)
        return;
    m_destroyedWidgets.push_back(widget);
    if (m_checkEvent && !m_checkEvent->isExecuted())
        return;
    m_checkEvent = g_dispatcher.scheduleEvent([this] { checkDestroyedWidgets(); }, kCheckDelayMs);
}

void UIManager::checkDestroyedWidgets()
{
    g_lua.collectGarbage();
    g_lua.collectGarbage();
    auto widgets = std::make_shared<std::deque<UIWidgetPtr>>(std::move(m_destroyedWidgets));
    m_destroyedWidgets.clear();
    g_dispatcher.scheduleEvent(
        [widgets] {
            g_lua.collectGarbage();
            g_lua.collectGarbage();
            for (const UIWidgetPtr& widget : *widgets) {
                // The list's own reference is one of the owners.
                const long owners = widget.use_count();
                if (owners > 1)
                    g_logger.warning(fmt::format("Widget '{}' destroyed but still have {} reference(s) left",
                                                 widget->getId(), owners - 1));
            }
        },
        1);
}
