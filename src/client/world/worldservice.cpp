#include "client/world/worldservice.h"

#include "client/world/map.h"
#include "client/world/minimap.h"
#include "client/world/paperdollmanager.h"

void MapWorldService::onKeyEvent(const InputEvent& event) { g_map.onKeyboardModifiers(event.keyboardModifiers); }

void MapWorldService::setFloorCount(std::size_t floors) { g_map.setFloorCount(floors); }

void MapWorldService::setAwareRange(const AwareRange& range) { g_map.setAwareRange(range); }

void MapWorldService::removeUnawareThings() { g_map.removeUnawareThings(); }

void MapWorldService::setMinimapFloorCount(std::size_t floors) { g_minimap.setFloorCount(floors); }

void MapWorldService::cleanDynamicThings() { g_map.cleanDynamicThings(); }

void MapWorldService::clearTileBlocks(uint8_t maxFloor) { g_map.clearTileBlocks(maxFloor); }

void MapWorldService::cleanMinimap() { g_minimap.clean(); }

void MapWorldService::clearPaperdolls() { g_paperdolls.clear(); }
