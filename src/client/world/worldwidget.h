// What the world model needs of a widget that scripts attach to a world object: its id, destroyed
// flag, destruction, re-parenting, draggable flag, named destroy callbacks, and the visibility and
// rectangle by which it is placed over the map. Script events reach the widget through its script
// object. The map view's folder fills it in with an adapter, so this folder never includes the widget
// tree itself.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/luaobject.h"
#include "core/rect.h"

class WorldWidget;
using WorldWidgetPtr = std::shared_ptr<WorldWidget>;

// Logic thread only, like the widget tree behind it.
class WorldWidget
{
public:
    virtual ~WorldWidget() = default;

    virtual std::string getId() const = 0;
    virtual bool isDestroyed() const = 0;
    // Destroys the widget once: it leaves its parent, its destroy callbacks run. Callers test
    // isDestroyed first (a second destroy only logs).
    virtual void destroy() = 0;
    virtual void setParent(const WorldWidgetPtr& parent) = 0;
    virtual bool isDraggable() const = 0;
    virtual void setDraggable(bool draggable) = 0;
    // A named callback run when the widget is destroyed; the same name replaces the older one.
    virtual void addOnDestroyCallback(const std::string& name, std::function<void()> callback) = 0;
    virtual void removeOnDestroyCallback(const std::string& name) = 0;
    // The widget as a script object, for its "onAttached" and "onDetached" handlers.
    virtual LuaObjectPtr asLuaObject() = 0;
    // Hidden widgets are not moved over the map.
    virtual bool isVisible() const = 0;
    // In interface coordinates; setRect is false when the rectangle did not change.
    virtual Rect getRect() const = 0;
    virtual bool setRect(const Rect& rect) = 0;
};
