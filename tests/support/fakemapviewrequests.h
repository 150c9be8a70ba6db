// A map view double for world-model tests: records every request the map sends, in order, and keeps
// the text tile list as a real view would. Header-only.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "client/world/mapviewrequests.h"

class FakeMapViewRequests : public MapViewRequests
{
public:
    void requestVisibleTilesCacheUpdate() override { calls.emplace_back("refresh"); }
    void setRefreshVisibleTiles() override { calls.emplace_back("refreshFlag"); }
    void onTileCleaned(const Tile* tile) override
    {
        calls.emplace_back("tileCleaned");
        if (tile == highlightTile)
            highlightTile = nullptr;
    }
    void resetCoverageCache() override { calls.emplace_back("resetCoverage"); }
    void stopFollowingCreature() override { calls.emplace_back("stopFollowing"); }
    // As a real view: the cursor is chosen again only when the state changes.
    void updateModifierHeld(bool held) override
    {
        if (held == modifierHeld)
            return;
        modifierHeld = held;
        calls.emplace_back("updateCursor");
    }
    void addTextTile(const TilePtr& tile) override
    {
        calls.emplace_back("addTextTile");
        if (std::find(textTiles.begin(), textTiles.end(), tile) == textTiles.end())
            textTiles.push_back(tile);
    }
    void removeTextTile(const TilePtr& tile) override
    {
        calls.emplace_back("removeTextTile");
        textTiles.erase(std::remove(textTiles.begin(), textTiles.end(), tile), textTiles.end());
    }

    // How many times a request was sent.
    int count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }

    std::vector<std::string> calls;
    const Tile* highlightTile = nullptr;
    bool modifierHeld = false;
    std::vector<TilePtr> textTiles;
};
