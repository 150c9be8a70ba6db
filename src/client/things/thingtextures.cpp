// The release side of thing textures over g_things' lists.
#include "client/things/thingtextures.h"

#include "client/things/thingtypemanager.h"

namespace {

// Null for a category or index outside the lists, and for an empty list entry, so each caller
// tests the pointer before using it.
ThingType* typeAt(uint8_t category, std::size_t index)
{
    if (category >= ThingLastCategory)
        return nullptr;
    const ThingTypeList& list = g_things.getThingTypes(static_cast<ThingCategory>(category));
    return index < list.size() ? list[index].get() : nullptr;
}

} // namespace

std::size_t ThingTextures::getThingTypeCount(uint8_t category) const
{
    return category < ThingLastCategory ? g_things.getThingTypes(static_cast<ThingCategory>(category)).size() : 0;
}

bool ThingTextures::hasBuiltTexture(uint8_t category, std::size_t index) const
{
    const ThingType* type = typeAt(category, index);
    return type && !type->isLoading() && type->hasTexture();
}

// An unknown type reports 0, the same as the oldest possible time.
int64_t ThingTextures::getLastTextureUse(uint8_t category, std::size_t index) const
{
    const ThingType* type = typeAt(category, index);
    return type ? type->getLastTimeUsage() : 0;
}

void ThingTextures::releaseTextures(uint8_t category, std::size_t index)
{
    // Loading is tested again here because a draw may have started a build since hasBuiltTexture
    // answered; the type is then left for a later round.
    if (ThingType* type = typeAt(category, index); type && !type->isLoading())
        type->unload();
}
