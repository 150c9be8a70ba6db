// A widget of the widget tree as the world model sees it when scripts attach it to a world object or
// make it a creature's information widget, and the map widget it is placed under.
#pragma once

#include <memory>

#include "client/world/worldwidget.h"
#include "ui/uiwidget.h"

// Logic thread only, like the widget behind it. One adapter per widget while any is held: the world
// model's tables compare widgets by pointer, so the same widget must always come back as the same
// adapter.
class UIWorldWidget : public WorldWidget
{
public:
    explicit UIWorldWidget(UIWidgetPtr widget) : m_widget(std::move(widget)) {}
    ~UIWorldWidget() override;

    std::string getId() const override { return m_widget->getId(); }
    bool isDestroyed() const override { return m_widget->isDestroyed(); }
    void destroy() override { m_widget->destroy(); }
    // A parent that is no widget of the tree (or none) takes the widget out of the tree.
    void setParent(const WorldWidgetPtr& parent) override;
    bool isDraggable() const override { return m_widget->isDraggable(); }
    void setDraggable(bool draggable) override { m_widget->setDraggable(draggable); }
    void addOnDestroyCallback(const std::string& name, std::function<void()> callback) override
    {
        m_widget->addOnDestroyCallback(name, std::move(callback));
    }
    void removeOnDestroyCallback(const std::string& name) override { m_widget->removeOnDestroyCallback(name); }
    LuaObjectPtr asLuaObject() override { return m_widget; }
    bool isVisible() const override { return m_widget->isVisible(); }
    Rect getRect() const override { return m_widget->getRect(); }
    bool setRect(const Rect& rect) override { return m_widget->setRect(rect); }

    const UIWidgetPtr& getWidget() const { return m_widget; }

private:
    UIWidgetPtr m_widget;
};

// The widget's adapter: the one already held, else a new one. None for none.
WorldWidgetPtr worldWidgetOf(const UIWidgetPtr& widget);
// The tree widget behind an adapter; none for none or for a widget that is not of the tree.
UIWidgetPtr uiWidgetOf(const WorldWidgetPtr& widget);
