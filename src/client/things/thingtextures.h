// The thing types' textures as the application's housekeeping reaches them, to release the ones
// not drawn for a while.
#pragma once

#include "app/applicationservices.h"

// Logic thread.
class ThingTextures : public ThingTextureService
{
public:
    std::size_t getThingTypeCount(uint8_t category) const override;
    // False while a build of the type runs: a release must never overlap it.
    bool hasBuiltTexture(uint8_t category, std::size_t index) const override;
    int64_t getLastTextureUse(uint8_t category, std::size_t index) const override;
    void releaseTextures(uint8_t category, std::size_t index) override;
};
