// The client's thing assets as the client hooks reach them: the thing-type catalogue, the sprite
// files and the protobuf sprite sheets.
#pragma once

#include "client/clientservices.h"

// Start-up and shut-down on the main thread; openWorkerStreams on the logic thread.
class ThingAssets : public ThingAssetService
{
public:
    void initThingTypes() override;
    void terminateThingTypes() override;
    void reserveSpriteSheets(std::size_t count) override;
    void releaseSprites() override;
    bool isSpriteFileOpen() const override;
    void openWorkerStreams() override;
};
