// The world model behind the client's start-up, shut-down and frame hooks: the map, the minimap, the
// paper-doll registry and the widgets attached to map objects.
#pragma once

#include "client/clientservices.h"

// Thread rules of WorldService.
class MapWorldService : public WorldService
{
public:
    void onKeyEvent(const InputEvent& event) override;
    void setMapWidgetFinder(std::function<MapWidgetPtr()> finder) override;
    void setFloorCount(std::size_t floors) override;
    void setAwareRange(const AwareRange& range) override;
    void removeUnawareThings() override;
    void setMinimapFloorCount(std::size_t floors) override;
    void cleanDynamicThings() override;
    void clearTileBlocks(uint8_t maxFloor) override;
    void cleanMinimap() override;
    void clearPaperdolls() override;
    bool updateAttachedWidgets(MapWidget& mapWidget) override;
};
