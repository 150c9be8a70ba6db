// The world model behind the client's start-up and shut-down hooks: the map and the minimap.
#pragma once

#include "client/clientservices.h"

// The attached-widget placement is not part of the map and minimap: until that area fills it, it
// does nothing here.
class MapWorldService : public WorldService
{
public:
    void onKeyEvent(const InputEvent& event) override;
    void setFloorCount(std::size_t floors) override;
    void setAwareRange(const AwareRange& range) override;
    void removeUnawareThings() override;
    void setMinimapFloorCount(std::size_t floors) override;
    void cleanDynamicThings() override;
    void clearTileBlocks(uint8_t maxFloor) override;
    void cleanMinimap() override;
    void clearPaperdolls() override;
    bool updateAttachedWidgets(MapWidget& /*mapWidget*/) override { return false; }
};
