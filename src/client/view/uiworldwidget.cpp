// Tree widgets behind the world model's widget seam, one adapter per widget.
#include "client/view/uiworldwidget.h"

#include <absl/container/flat_hash_map.h>

namespace {

// Keyed by the widget: an adapter holds its widget, so a key never names another widget while its
// entry can still be locked.
absl::flat_hash_map<const UIWidget*, std::weak_ptr<UIWorldWidget>>& adapters()
{
    static absl::flat_hash_map<const UIWidget*, std::weak_ptr<UIWorldWidget>> table;
    return table;
}

} // namespace

UIWorldWidget::~UIWorldWidget()
{
    auto& table = adapters();
    const auto it = table.find(m_widget.get());
    // Only this adapter's own (now expired) entry: a newer adapter for the widget may have replaced it.
    if (it != table.end() && it->second.expired())
        table.erase(it);
}

void UIWorldWidget::setParent(const WorldWidgetPtr& parent)
{
    m_widget->setParent(uiWidgetOf(parent));
}

WorldWidgetPtr worldWidgetOf(const UIWidgetPtr& widget)
{
    if (!widget)
        return nullptr;
    std::weak_ptr<UIWorldWidget>& entry = adapters()[widget.get()];
    if (auto held = entry.lock())
        return held;
    auto adapter = std::make_shared<UIWorldWidget>(widget);
    entry = adapter;
    return adapter;
}

UIWidgetPtr uiWidgetOf(const WorldWidgetPtr& widget)
{
    const auto* adapter = dynamic_cast<const UIWorldWidget*>(widget.get());
    return adapter ? adapter->getWidget() : nullptr;
}
