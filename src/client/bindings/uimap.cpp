// The map widget's script interface and its lookup by the client.
#include "client/view/uimap.h"

#include "client/script/worldreaders.h"
#include "client/script/worldvalues.h"
#include "script/luainterface.h"

// Registers the map widget as a script class and binds two kinds of rows. Member pointers run
// methods of UIMap itself; lambdas mostly reach through getMapView to the view the widget holds,
// or adapt types on the way. A setting's setter and getter may take different routes, as with
// followCreature on the widget and getFollowingCreature on the view. The view lambdas use the view
// without a null test, so the widget must hold one whenever a script calls them.
void registerMapWidget()
{
    g_lua.registerScriptClass<UIMap, UIWidget>();
    g_lua.bindScriptStaticFunction<UIMap>("create", [] { return UIMap::create(); });
    g_lua.bindScriptMethod<UIMap>("drawSelf", &UIMap::drawSelf);
    // In each lambda the first parameter is the widget the script calls on and the rest are the
    // script's arguments. The body returns nothing, so scripts get no result from this call.
    g_lua.bindScriptMethod<UIMap>("movePixels", [](UIMap* map, int64_t dx, int64_t dy) { map->movePixels(dx, dy); });
    g_lua.bindScriptMethod<UIMap>("setZoom", &UIMap::setZoom);
    g_lua.bindScriptMethod<UIMap>("zoomIn", &UIMap::zoomIn);
    g_lua.bindScriptMethod<UIMap>("zoomOut", &UIMap::zoomOut);
    g_lua.bindScriptMethod<UIMap>("followCreature", &UIMap::followCreature);
    g_lua.bindScriptMethod<UIMap>("setCameraPosition", &UIMap::setCameraPosition);
    g_lua.bindScriptMethod<UIMap>("setMaxZoomIn", &UIMap::setMaxZoomIn);
    g_lua.bindScriptMethod<UIMap>("setMaxZoomOut", &UIMap::setMaxZoomOut);
    g_lua.bindScriptMethod<UIMap>("lockVisibleFloor", &UIMap::lockVisibleFloor);
    g_lua.bindScriptMethod<UIMap>("unlockVisibleFloor", &UIMap::unlockVisibleFloor);
    g_lua.bindScriptMethod<UIMap>("setVisibleDimension", &UIMap::setVisibleDimension);
    g_lua.bindScriptMethod<UIMap>("setFloorViewMode", &UIMap::setFloorViewMode);
    // Goes straight to the view, bypassing the widget; isDrawingNames reads it back by the same
    // route.
    g_lua.bindScriptMethod<UIMap>("setDrawNames", [](UIMap* map, bool on) { map->getMapView()->setDrawNames(on); });
    g_lua.bindScriptMethod<UIMap>("setDrawHealthBars", [](UIMap* map, bool on) { map->getMapView()->setDrawHealthBars(on); });
    // Bound to the widget and not to the view: Client::canDraw asks the widget's isDrawingLights
    // before the light pool may be prepared, so the widget has to know about this switch.
    g_lua.bindScriptMethod<UIMap>("setDrawLights", &UIMap::setDrawLights);
    g_lua.bindScriptMethod<UIMap>("setLimitVisibleDimension", &UIMap::setLimitVisibleDimension);
    g_lua.bindScriptMethod<UIMap>("setDrawManaBar", [](UIMap* map, bool on) { map->getMapView()->setDrawManaBar(on); });
    g_lua.bindScriptMethod<UIMap>("setKeepAspectRatio", &UIMap::setKeepAspectRatio);
    // The name ends at its first zero byte, as the shader names it is looked up among do.
    g_lua.bindScriptMethod<UIMap>("setShader", [](UIMap* map, std::string_view name, float fadeIn, float fadeOut) {
        // The copy is written out because a string_view does not convert to std::string
        // implicitly, and because a view neither owns its bytes nor promises a closing zero.
        map->setShader(std::string(name), fadeIn, fadeOut);
    });
    g_lua.bindScriptMethod<UIMap>("getShader", [](UIMap* map) { return map->getMapView()->getShader(); });
    g_lua.bindScriptMethod<UIMap>("getNextShader", [](UIMap* map) { return map->getMapView()->getNextShader(); });
    g_lua.bindScriptMethod<UIMap>("isSwitchingShader", [](UIMap* map) { return map->getMapView()->isSwitchingShader(); });
    // The value is passed on as given, with no range applied in this row, unlike the clamped rows
    // further down.
    g_lua.bindScriptMethod<UIMap>("setMinimumAmbientLight", [](UIMap* map, float value) { map->getMapView()->setMinimumAmbientLight(value); });
    g_lua.bindScriptMethod<UIMap>("setShadowFloorIntensity", [](UIMap* map, float value) { map->getMapView()->setShadowFloorIntensity(value); });
    g_lua.bindScriptMethod<UIMap>("setLimitVisibleRange", &UIMap::setLimitVisibleRange);
    g_lua.bindScriptMethod<UIMap>("setDrawViewportEdge", &UIMap::setDrawViewportEdge);
    g_lua.bindScriptMethod<UIMap>("isDrawingNames", [](UIMap* map) { return map->getMapView()->isDrawingNames(); });
    g_lua.bindScriptMethod<UIMap>("isDrawingHealthBars", [](UIMap* map) { return map->getMapView()->isDrawingHealthBars(); });
    g_lua.bindScriptMethod<UIMap>("isDrawingLights", &UIMap::isDrawingLights);
    g_lua.bindScriptMethod<UIMap>("isLimitedVisibleDimension", [](UIMap* map) { return map->getMapView()->isLimitedVisibleDimension(); });
    g_lua.bindScriptMethod<UIMap>("isDrawingManaBar", [](UIMap* map) { return map->getMapView()->isDrawingManaBar(); });
    g_lua.bindScriptMethod<UIMap>("isLimitVisibleRangeEnabled", &UIMap::isLimitVisibleRangeEnabled);
    g_lua.bindScriptMethod<UIMap>("isKeepAspectRatioEnabled", &UIMap::isKeepAspectRatioEnabled);
    // Takes just the position; if the view's method has further parameters, C++ fills in their
    // defaults here, which a bare member pointer could not do.
    g_lua.bindScriptMethod<UIMap>("isInRange", [](UIMap* map, const Position& pos) { return map->getMapView()->isInRange(pos); });
    g_lua.bindScriptMethod<UIMap>("getVisibleDimension", [](UIMap* map) { return map->getMapView()->getVisibleDimension(); });
    // The cast gives scripts a plain number, so they need no knowledge of the C++ type of the
    // mode.
    g_lua.bindScriptMethod<UIMap>("getFloorViewMode", [](UIMap* map) { return int(map->getMapView()->getFloorViewMode()); });
    g_lua.bindScriptMethod<UIMap>("getFollowingCreature", [](UIMap* map) { return map->getMapView()->getFollowingCreature(); });
    g_lua.bindScriptMethod<UIMap>("getCameraPosition", [](UIMap* map) { return map->getMapView()->getCameraPosition(); });
    g_lua.bindScriptMethod<UIMap>("getPosition", &UIMap::getPosition);
    g_lua.bindScriptMethod<UIMap>("getTile", &UIMap::getTile);
    // The three zoom getters cast to int, which fixes the type scripts see whatever type the
    // widget uses for its zoom levels.
    g_lua.bindScriptMethod<UIMap>("getMaxZoomIn", [](UIMap* map) { return int(map->getMaxZoomIn()); });
    g_lua.bindScriptMethod<UIMap>("getMaxZoomOut", [](UIMap* map) { return int(map->getMaxZoomOut()); });
    g_lua.bindScriptMethod<UIMap>("getZoom", [](UIMap* map) { return int(map->getZoom()); });
    g_lua.bindScriptMethod<UIMap>("getMinimumAmbientLight", [](UIMap* map) { return map->getMapView()->getMinimumAmbientLight(); });
    // The script chooses between one floor and several through multiFloor; the lambda sets no
    // default for it. getSightSpectators has the same shape but calls a different view method.
    g_lua.bindScriptMethod<UIMap>("getSpectators", [](UIMap* map, bool multiFloor) { return map->getMapView()->getSpectators(multiFloor); });
    g_lua.bindScriptMethod<UIMap>("getSightSpectators", [](UIMap* map, bool multiFloor) { return map->getMapView()->getSightSpectators(multiFloor); });
    g_lua.bindScriptMethod<UIMap>("setCrosshairTexture", &UIMap::setCrosshairTexture);
    g_lua.bindScriptMethod<UIMap>("setDrawHighlightTarget", [](UIMap* map, bool on) { map->getMapView()->setDrawHighlightTarget(on); });
    g_lua.bindScriptMethod<UIMap>("setCursorAnimations", [](UIMap* map, bool on) { map->getMapView()->setCursorAnimations(on); });
    g_lua.bindScriptMethod<UIMap>("setAntiAliasingMode", [](UIMap* map, int mode) {
        // Clamping comes before the cast, so the enum only ever receives 0, 1 or 2: a script's 5
        // becomes 2 and -1 becomes 0.
        map->getMapView()->setAntiAliasingMode(static_cast<Vsk::AntialiasingMode>(std::clamp(mode, 0, 2)));
    });
    g_lua.bindScriptMethod<UIMap>("setFloorFading", [](UIMap* map, int ms) {
        // The limit must be applied while the value is still an int. 70000 becomes 65535, where a
        // bare cast to uint16_t would wrap it to 4464, and -1 becomes 0 instead of 65535.
        map->getMapView()->setFloorFading(static_cast<uint16_t>(std::clamp(ms, 0, 0xFFFF)));
    });
    // The script name is wider than the call: what runs is the view's clearTextTiles.
    g_lua.bindScriptMethod<UIMap>("clearTiles", [](UIMap* map) { map->getMapView()->clearTextTiles(); });
    g_lua.bindScriptMethod<UIMap>("setDrawHarmony", [](UIMap* map, bool on) { map->getMapView()->setDrawHarmony(on); });
}
