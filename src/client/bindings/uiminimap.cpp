// Script interface of the minimap widget and of the layout that pins its children to map positions.
#include "client/bindings/clientbindings.h"

#include "client/script/worldreaders.h"
#include "client/script/worldvalues.h"
#include "client/view/uimapanchorlayout.h"
#include "client/view/uiminimap.h"
#include "script/luainterface.h"

// Registers the minimap widget as a script class with a factory and direct member pointers to its
// zoom, camera, floor, coordinate and display methods. Nothing is adapted or clamped on the way,
// so any limit on a zoom level or opacity has to come from UIMinimap itself. The layout class is
// registered by a separate function that this one does not call.
void clientbindings::registerMinimapWidget()
{
    using T = UIMinimap;
    // The script base is UIWidget and not UIMap. Names found on both, such as setZoom and
    // getCameraPosition, are bound separately, so changing a row of the map widget does not change
    // the minimap.
    g_lua.registerScriptClass<T, UIWidget>();
    g_lua.bindScriptStaticFunction<T>("create", [] { return T::create(); });
    g_lua.bindScriptMethod<T>("zoomIn", &T::zoomIn);
    g_lua.bindScriptMethod<T>("zoomOut", &T::zoomOut);
    g_lua.bindScriptMethod<T>("setZoom", &T::setZoom);
    // Scripts find the method by this exact string, so its spelling is part of the interface.
    g_lua.bindScriptMethod<T>("setMixZoom", &T::setMixZoom);
    g_lua.bindScriptMethod<T>("setMaxZoom", &T::setMaxZoom);
    g_lua.bindScriptMethod<T>("setCameraPosition", &T::setCameraPosition);
    g_lua.bindScriptMethod<T>("floorUp", &T::floorUp);
    g_lua.bindScriptMethod<T>("floorDown", &T::floorDown);
    g_lua.bindScriptMethod<T>("getTilePoint", &T::getTilePoint);
    g_lua.bindScriptMethod<T>("getTilePosition", &T::getTilePosition);
    g_lua.bindScriptMethod<T>("getTileRect", &T::getTileRect);
    g_lua.bindScriptMethod<T>("getCameraPosition", &T::getCameraPosition);
    g_lua.bindScriptMethod<T>("getMinZoom", &T::getMinZoom);
    g_lua.bindScriptMethod<T>("getMaxZoom", &T::getMaxZoom);
    g_lua.bindScriptMethod<T>("getZoom", &T::getZoom);
    g_lua.bindScriptMethod<T>("getScale", &T::getScale);
    g_lua.bindScriptMethod<T>("anchorPosition", &T::anchorPosition);
    g_lua.bindScriptMethod<T>("fillPosition", &T::fillPosition);
    g_lua.bindScriptMethod<T>("centerInPosition", &T::centerInPosition);
    g_lua.bindScriptMethod<T>("setSatelliteMode", &T::setSatelliteMode);
    g_lua.bindScriptMethod<T>("setUseStaticMinimap", &T::setUseStaticMinimap);
    g_lua.bindScriptMethod<T>("isUseStaticMinimap", &T::isUseStaticMinimap);
    g_lua.bindScriptMethod<T>("isSatelliteMode", &T::isSatelliteMode);
    g_lua.bindScriptMethod<T>("setFloorSeparatorOpacity", &T::setFloorSeparatorOpacity);
    g_lua.bindScriptMethod<T>("getFloorSeparatorOpacity", &T::getFloorSeparatorOpacity);
}

// Makes the minimap's layout class known to scripts. Unlike the widget functions it binds no
// create, so scripts get no way here to make such a layout themselves.
void clientbindings::registerMapAnchorLayout()
{
    // No rows of its own: the class gives a minimap's layout its name, and every anchor-layout and
    // layout method answers through the base.
    g_lua.registerScriptClass<UIMapAnchorLayout, UIAnchorLayout>();
}
