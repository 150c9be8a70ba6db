// A creature's icon state: the icons the server last sent, the images scripts chose to draw for
// them, and the text their counts are drawn with. Creatures without icons never build one.
#pragma once

#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

#include "core/rect.h"
#include "text/cachedtext.h"

class Texture;
using TexturePtr = std::shared_ptr<Texture>;

// One creature icon as the server sends it: its kind, its category and its count.
using CreatureIcon = std::tuple<uint8_t, uint8_t, uint16_t>;

// An image drawn in the creature's icon column: the part of the texture shown and the count beside it
// (0: none).
struct CreatureIconTexture
{
    TexturePtr texture;
    Rect clip;
    uint16_t count = 0;
};

// Logic thread only, like the creature that owns it (the map draws creature information there).
struct CreatureIconState
{
    // The count text is centred, in the static-text font of the game setup.
    CreatureIconState();

    std::vector<CreatureIconTexture> textures;
    std::vector<CreatureIcon> icons;
    CachedText countText;
};
