// The sprite-size table of sprite sheets and a sheet's load state.
#include "client/things/spritesheet.h"

#include <array>

namespace {

struct SpriteSizeEntry
{
    int width;
    int height;
};

// Indexed by sprite type.
constexpr std::array<SpriteSizeEntry, SpriteSheet::kSpriteTypeCount> kSpriteSizes{{
    {32, 32},   {32, 64},   {64, 32},   {64, 64},                                      // 0-3
    {32, 96},   {32, 128},  {32, 192},  {32, 384},                                     // 4-7
    {64, 96},   {64, 128},  {64, 192},  {64, 384},                                     // 8-11
    {96, 32},   {96, 64},   {96, 96},   {96, 128},  {96, 192},  {96, 384},             // 12-17
    {128, 32},  {128, 64},  {128, 96},  {128, 128}, {128, 192}, {128, 384},            // 18-23
    {192, 32},  {192, 64},  {192, 96},  {192, 128}, {192, 192}, {192, 384},            // 24-29
    {384, 32},  {384, 64},  {384, 96},  {384, 128}, {384, 192}, {384, 384},            // 30-35
}};

} // namespace

Size SpriteSheet::spriteSizeOf(int spriteType)
{
    if (spriteType < 0 || spriteType >= kSpriteTypeCount)
        spriteType = 0;
    const SpriteSizeEntry& entry = kSpriteSizes[static_cast<std::size_t>(spriteType)];
    return {entry.width, entry.height};
}

int SpriteSheet::getSpritesPerSheet() const
{
    const Size size = getSpriteSize();
    return (kSide / size.height()) * (kSide / size.width());
}

bool SpriteSheet::claim()
{
    // Only "not loaded" may be claimed: exchanging blindly would let a late thread turn a sheet that
    // just became loaded back into loading and replace its pixels under readers.
    int32_t expected = NotLoaded;
    return m_state.compare_exchange_strong(expected, Loading, std::memory_order_acq_rel, std::memory_order_acquire);
}

void SpriteSheet::publishPixels(std::unique_ptr<uint8_t[]> pixels)
{
    m_pixels = std::move(pixels);
    m_state.store(Loaded, std::memory_order_release);
}
