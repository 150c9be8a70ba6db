// The client's thing assets as the client hooks reach them: the thing-type catalogue now; the sprite
// files and sheets join when they land.
#pragma once

#include "client/clientservices.h"

// Start-up and shut-down on the main thread; openWorkerStreams on the logic thread.
class ThingAssets : public ThingAssetService
{
public:
    void initThingTypes() override;
    void terminateThingTypes() override;
    // No sprite source exists yet: nothing to reserve, release or reopen.
    void reserveSpriteSheets(std::size_t) override {}
    void releaseSprites() override {}
    bool isSpriteFileOpen() const override { return false; }
    void openWorkerStreams() override {}
};
