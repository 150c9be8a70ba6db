// Base of the layouts that place a widget's children: the update discipline shared by every layout
// (a disable counter, the updating mark that turns re-entrant updates into one deferred update).
#pragma once

#include <cstdint>
#include <memory>

#include "core/luaobject.h"
#include "ui/uiwidget.h"

// Logic thread only. Holds its parent widget weakly: the widget owns its layout, so a strong
// reference back would keep a widget that every other owner dropped alive for ever.
class UILayout : public LuaObject
{
public:
    explicit UILayout(const UIWidgetPtr& parentWidget) : m_parentWidget(parentWidget) {}
    ~UILayout() override = default;

    // Places the children now; from inside a pass of this layout it becomes one deferred update.
    void update();
    // One deferred update, however often it is asked for before it runs.
    void updateLater();
    // What a change of the parent or of a child asks for: a pass now, or, for layouts whose pass
    // walks every child (box, grid), one deferred pass so that building N children costs one pass
    // instead of N.
    void invalidate()
    {
        if (coalescesUpdates())
            updateLater();
        else
            update();
    }

    virtual void applyStyle(const QXMLNodePtr& styleNode) { (void)styleNode; }
    virtual void addWidget(const UIWidgetPtr& widget) { (void)widget; }
    virtual void removeWidget(const UIWidgetPtr& widget) { (void)widget; }
    virtual bool isUIAnchorLayout() const { return false; }
    virtual bool isUIBoxLayout() const { return false; }
    virtual bool isUIHorizontalLayout() const { return false; }
    virtual bool isUIVerticalLayout() const { return false; }
    virtual bool isUIGridLayout() const { return false; }

    // The counter saturates: a 256th disable is not lost as a wrap to 0.
    void disableUpdates()
    {
        if (m_updateDisabled < UINT8_MAX)
            ++m_updateDisabled;
    }
    void enableUpdates()
    {
        if (m_updateDisabled > 0 && --m_updateDisabled == 0)
            updatesEnabled();
    }
    bool isUpdateDisabled() const { return m_updateDisabled > 0; }
    bool isUpdating() const { return m_updating; }
    bool isUpdateScheduled() const { return m_updateScheduled; }
    // A deferred update was asked for and no pass has run since.
    bool isUpdatePending() const { return m_updatePending; }
    // Runs a coalesced layout's owed pass now, for a read of what the pass computes (not from inside
    // the pass). Layouts that update at once keep their deferred updates for the dispatcher.
    void updateIfPending()
    {
        if (m_updatePending && !m_updating && coalescesUpdates())
            update();
    }
    void setParent(const UIWidgetPtr& parentWidget) { m_parentWidget = parentWidget; }
    // Null once the widget is gone.
    UIWidgetPtr getParentWidget() const { return m_parentWidget.lock(); }

protected:
    virtual bool coalescesUpdates() const { return false; }
    // The counter is back at 0: work that was asked for before the disable and held while it
    // lasted may go on.
    virtual void updatesEnabled() {}
    // The placement pass; true when some child's rectangle changed.
    virtual bool internalUpdate() { return false; }

    bool hasParentWidget() const { return !m_parentWidget.expired(); }

    std::weak_ptr<UIWidget> m_parentWidget;
    uint8_t m_updateDisabled = 0;
    bool m_updating = false;
    bool m_updateScheduled = false;
    bool m_updatePending = false;
};
