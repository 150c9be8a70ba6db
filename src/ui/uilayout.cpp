// The update discipline every layout shares.
#include "ui/uilayout.h"

#include "core/eventdispatcher.h"

void UILayout::update()
{
    if (!m_parentWidget || isUpdateDisabled())
        return;
    if (m_updating) {
        updateLater();
        return;
    }
    // The handlers may detach this layout or drop the widget: both stay alive until the pass ends.
    const auto self = weak_from_this().lock();
    const UIWidgetPtr parent = m_parentWidget;
    struct UpdatingMark
    {
        bool& flag;
        ~UpdatingMark() { flag = false; }
    } mark{m_updating};
    m_updating = true;
    internalUpdate();
    parent->onLayoutUpdate();
}

void UILayout::updateLater()
{
    if (isUpdateDisabled() || m_updateScheduled || !m_parentWidget)
        return;
    const auto self = std::static_pointer_cast<UILayout>(shared_from_this());
    m_updateScheduled = true;
    g_dispatcher.deferEvent([self] {
        self->m_updateScheduled = false;
        self->update();
    });
}
