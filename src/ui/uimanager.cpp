// Life of the widget system: the root widget from start-up to shut-down.
#include "ui/uimanager.h"

#include <algorithm>

#include <fmt/format.h>

UIManager g_ui;

void UIManager::init()
{
    m_rootWidget = UIWidget::create();
    m_rootWidget->setPositionType(PositionType::Relative);
    m_rootWidget->setId(kRootId);
    // The root has no parent to compute its bits on entry; without them a later change of its own
    // active bit would not reach the children.
    m_rootWidget->updateStates();
    m_mouseReceiver = m_rootWidget;
    m_keyboardReceiver = m_rootWidget;
}

void UIManager::terminate()
{
    // Widgets waiting for the HTML pass go with the tree; a dispatcher shut down next will not run it.
    UIWidget::discardHtmlUpdates();
    // The pointers go before the destruction runs its callbacks and script events, so none of them
    // can reach a half-destroyed tree through the widget system.
    UIWidgetPtr root = std::move(m_rootWidget);
    m_rootWidget.reset();
    m_mouseReceiver.reset();
    m_keyboardReceiver.reset();
    m_draggingWidget.reset();
    m_hoveredWidget.reset();
    m_pressedWidget.reset();
    m_hoveredWidgets.clear();
    m_pressedWidgets.clear();
    m_hoveredText.clear();
    if (root && !root->isDestroyed())
        root->destroy();
    // A pending check is not cancelled: it finds an empty list, or never runs after shut-down.
    m_destroyedWidgets.clear();
    m_checkEvent.reset();
    forgetStyleFailures();
}

bool UIManager::firstStyleFailure(std::string_view error)
{
    if (m_expandingStyles.size() <= m_expandingFrom)
        return true;
    // Bounded: a run of distinct failures starts the record afresh instead of growing it for ever.
    constexpr std::size_t kMaxRecorded = 4096;
    if (m_reportedStyleFailures.size() >= kMaxRecorded)
        m_reportedStyleFailures.clear();
    // The table's node stands for the style: the record is cleared before any node leaves the table.
    std::string key = fmt::format("{}", static_cast<const void*>(m_expandingStyles.back()));
    key.push_back('\0');
    key.append(error);
    return m_reportedStyleFailures.insert(std::move(key)).second;
}

void UIManager::resizeRoot(const Size& size)
{
    if (m_rootWidget)
        m_rootWidget->setSize(size);
}


void UIManager::onWidgetDestroy(const UIWidgetPtr& widget)
{
    // A destroyed widget no longer receives input.
    if (m_mouseReceiver == widget)
        m_mouseReceiver = m_rootWidget;
    if (m_keyboardReceiver == widget)
        m_keyboardReceiver = m_rootWidget;
    if (m_hoveredWidget == widget)
        m_hoveredWidget.reset();
    if (m_pressedWidget == widget)
        m_pressedWidget.reset();
    if (m_draggingWidget == widget)
        m_draggingWidget.reset();
    // The HTML chains hold strong references: a destroyed page would live on in them until the
    // pointer next meets an HTML widget.
    if (const auto hovered = std::find(m_hoveredWidgets.begin(), m_hoveredWidgets.end(), widget);
        hovered != m_hoveredWidgets.end())
        m_hoveredWidgets.erase(hovered);
    if (const auto pressed = std::find(m_pressedWidgets.begin(), m_pressedWidgets.end(), widget);
        pressed != m_pressedWidgets.end())
        m_pressedWidgets.erase(pressed);
    watchDestroyedWidget(widget);
}
