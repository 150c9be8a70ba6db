// Fuzzes the spr sprite decoder: one record's pixel data for a 32- or 64-pixel sprite, RGB or RGBA.
// Every run must stay inside the record and the image, whatever the counts say.
#include <cstddef>
#include <cstdint>

#include "client/things/spritemanager.h"

// Input: one byte (bit 0: RGBA pixels, bit 1: 64-pixel sprites), then the pixel data.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool rgba = data[0] & 1;
    const int spriteSize = (data[0] & 2) ? 64 : 32;
    SpriteManager::decodeSprPixels(data + 1, size - 1, spriteSize, rgba);
    return 0;
}
