/*
 * Passes the service calls on to the global map, minimap, paper-doll registry and attached-widget
 * manager, which hold all the state. Only the widget finder is adapted on the way, from map
 * widgets to the world widget interface.
 */
#include "client/world/worldservice.h"

#include "client/world/attachedwidgets.h"
#include "client/world/map.h"
#include "client/world/minimap.h"
#include "client/world/paperdollmanager.h"

void MapWorldService::onKeyEvent(const InputEvent& event) { g_map.onKeyboardModifiers(event.keyboardModifiers); }

void MapWorldService::setMapWidgetFinder(std::function<MapWidgetPtr()> finder)
{
    // An empty finder is passed on as null, because the lambda below would look callable and throw
    // when it ran.
    if (!finder) {
        g_attachedWidgets.setMapWidgetFinder(nullptr);
        return;
    }
    g_attachedWidgets.setMapWidgetFinder([finder = std::move(finder)]() -> WorldWidgetPtr {
        // Asked again on every call, so a destroyed map widget yields null.
        const MapWidgetPtr widget = finder();
        return widget && !widget->isDestroyed() ? widget->asWorldWidget() : nullptr;
    });
}

void MapWorldService::setFloorCount(std::size_t floors) { g_map.setFloorCount(floors); }

void MapWorldService::setAwareRange(const AwareRange& range) { g_map.setAwareRange(range); }

void MapWorldService::removeUnawareThings() { g_map.removeUnawareThings(); }

void MapWorldService::setMinimapFloorCount(std::size_t floors) { g_minimap.setFloorCount(floors); }

void MapWorldService::cleanDynamicThings() { g_map.cleanDynamicThings(); }

void MapWorldService::clearTileBlocks(uint8_t maxFloor) { g_map.clearTileBlocks(maxFloor); }

void MapWorldService::cleanMinimap() { g_minimap.clean(); }

void MapWorldService::clearPaperdolls() { g_paperdolls.clear(); }

bool MapWorldService::updateAttachedWidgets(MapWidget& mapWidget) { return g_attachedWidgets.placeOverMap(mapWidget); }
