// What the map sends to every map view that draws it: the view's half of the map-view seam. The map
// view implements it; the map, its tiles and the walking code call it on the logic thread.
#pragma once

#include <memory>
#include <string>

class Tile;
class Creature;
using TilePtr = std::shared_ptr<Tile>;

class MapViewRequests
{
public:
    virtual ~MapViewRequests() = default;

    // The visible tiles are collected again before the next frame (the central position changed, a
    // tile was cleaned, or the map asked for a repaint).
    virtual void requestVisibleTilesCacheUpdate() = 0;
    // Walking code asks for the same refresh through the view's flag.
    virtual void setRefreshVisibleTiles() = 0;
    // The remembered highlight tile is forgotten when it is this cleaned tile.
    virtual void onTileCleaned(const Tile* tile) = 0;
    // A removed thing's type was fully opaque: the view's coverage cache no longer holds.
    virtual void resetCoverageCache() = 0;
    // The followed creature is dropped (the map forgets its dynamic things).
    virtual void stopFollowingCreature() = 0;
    // Whether the keyboard modifier with value 4 (shift) is held: a view whose remembered state
    // differs stores it and chooses the mouse cursor again for its last mouse position.
    virtual void updateModifierHeld(bool held) = 0;
    // The main view's tiles that show a text or timer: added and removed one server beat after the
    // tile's text changed or it was cleaned.
    virtual void addTextTile(const TilePtr& tile) = 0;
    virtual void removeTextTile(const TilePtr& tile) = 0;
    // The world light changed: the view computes its ambient light again.
    virtual void onWorldLightChange() {}
    // The server switched the view's shader by name (fade times in seconds).
    virtual void setShader(const std::string& /*name*/, float /*fadeIn*/, float /*fadeOut*/) {}
};
using MapViewRequestsPtr = std::shared_ptr<MapViewRequests>;
