// What a draw pool needs of the texture atlas that packs its small textures into shared layers, so that
// draws of different sprites bind one GL texture and batch into one draw object.
#pragma once

#include <memory>
#include <string>

#include "core/point.h"
#include "graphics/texture.h"

// Implemented by the texture atlas. getType, canAdd and getReadyPlacement are called by the threads that
// record draw pools; addTexture and flush run on the main thread; getStats is called on any thread
// (scripts read it on the logic thread while the main thread adds and flushes).
class DrawPoolAtlas
{
public:
    // Where a texture's ready copy sits: the layer texture (alive as long as the atlas) and the offset
    // of the texture's top-left pixel inside it.
    struct Placement
    {
        const Texture* layerTexture = nullptr;
        Point offset;
    };

    virtual ~DrawPoolAtlas() = default;

    // 0 map atlas, 1 foreground atlas: the index of the texture's region pointer it uses.
    virtual int getType() const = 0;
    // Whether the texture is small enough to be packed.
    virtual bool canAdd(const Texture& texture) const = 0;
    // True, with the placement filled, only once the texture's copy in a layer is ready; a region that
    // is still waiting for its copy is not used.
    virtual bool getReadyPlacement(const Texture& texture, Placement& placement) const = 0;

    // Places the texture in a layer; its copy is made by the next flush.
    virtual void addTexture(const TexturePtr& texture) = 0;
    // Copies the textures placed since the last flush into their layers.
    virtual void flush() = 0;
    virtual std::string getStats() const = 0;
};

using DrawPoolAtlasPtr = std::shared_ptr<DrawPoolAtlas>;
