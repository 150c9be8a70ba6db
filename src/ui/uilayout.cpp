// The update discipline every layout shares.
#include "ui/uilayout.h"

#include "core/eventdispatcher.h"

void UILayout::update()
{
    const UIWidgetPtr parent = m_parentWidget.lock();
    if (!parent || isUpdateDisabled())
        return;
    if (m_updating) {
        updateLater();
        return;
    }
    // The handlers may detach this layout or drop the widget: both stay alive until the pass ends.
    const auto self = weak_from_this().lock();
    struct UpdatingMark
    {
        bool& flag;
        ~UpdatingMark() { flag = false; }
    } mark{m_updating};
    m_updating = true;
    // Requests made from here on (a child resized by this pass) still owe a pass of their own.
    m_updatePending = false;
    internalUpdate();
    parent->onLayoutUpdate();
}

void UILayout::updateLater()
{
    if (isUpdateDisabled() || !hasParentWidget())
        return;
    m_updatePending = true;
    if (m_updateScheduled)
        return;
    const auto self = std::static_pointer_cast<UILayout>(shared_from_this());
    m_updateScheduled = true;
    g_dispatcher.deferEvent([self] {
        self->m_updateScheduled = false;
        // A pass that already ran for an early geometry read has done this event's work.
        if (!self->m_updatePending)
            return;
        // The HTML pass still owes a run that places children of this box and asks for this pass
        // again: run once after it rather than once before and once after.
        const UIWidgetPtr parent = self->getParentWidget();
        if (parent && parent->isOnHtml() && UIWidget::isHtmlUpdateScheduled()) {
            self->updateLater();
            return;
        }
        self->update();
    });
}
