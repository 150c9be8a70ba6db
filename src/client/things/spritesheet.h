// One LZMA sprite sheet of the protobuf assets: a 384 x 384 picture cut into equal cells by its
// sprite type, decoded once on whichever thread first needs one of its sprites.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/size.h"

class SpriteSheet;
using SpriteSheetPtr = std::shared_ptr<SpriteSheet>;

// Range, type and file never change after construction. The load state moves 0 → 1 by one claiming
// thread only; that thread attaches the pixels before it publishes state 2 (release), and readers
// look at the pixels only after seeing state 2 (acquire). A loaded sheet's pixels never change again.
class SpriteSheet
{
public:
    static constexpr int kSide = 384;
    static constexpr int kRowBytes = kSide * 4;
    static constexpr std::size_t kPixelBytes = std::size_t{kSide} * kRowBytes; // 589,824
    static constexpr int kSpriteTypeCount = 36;

    enum LoadState : int32_t
    {
        NotLoaded = 0,
        Loading = 1,
        Loaded = 2,
        // The file was missing or did not decode: no image until the next import or unload replaces
        // the sheet, so a corrupt file is neither decoded again per request nor reported as loading.
        Failed = 3,
    };

    SpriteSheet(int firstId, int lastId, int spriteType, std::string file)
        : m_firstId(firstId), m_lastId(lastId), m_spriteType(spriteType), m_file(std::move(file))
    {}

    int getFirstId() const { return m_firstId; }
    int getLastId() const { return m_lastId; }
    int getSpriteType() const { return m_spriteType; }
    const std::string& getFile() const { return m_file; }
    bool contains(int id) const { return id >= m_firstId && id <= m_lastId; }

    // (width, height) of the sheet's sprite type; 32 x 32 for a type outside 0..35.
    Size getSpriteSize() const { return spriteSizeOf(m_spriteType); }
    static Size spriteSizeOf(int spriteType);
    // (384 / height) x (384 / width); 144 for a type outside 0..35.
    int getSpritesPerSheet() const;
    int getColumns() const { return kSide / getSpriteSize().width(); }

    LoadState getLoadState() const { return static_cast<LoadState>(m_state.load(std::memory_order_acquire)); }
    bool isLoaded() const { return getLoadState() == Loaded; }
    // Decoded RGBA, top row first; valid only once isLoaded() was seen true.
    const uint8_t* getPixels() const { return m_pixels.get(); }

    // Claims the sheet for decoding: true for exactly one caller while it is not loaded.
    bool claim();
    // The claiming thread's outcome.
    void publishPixels(std::unique_ptr<uint8_t[]> pixels);
    void markFailed() { m_state.store(Failed, std::memory_order_release); }

private:
    int m_firstId;
    int m_lastId;
    int m_spriteType;
    std::atomic<int32_t> m_state{NotLoaded};
    std::unique_ptr<uint8_t[]> m_pixels;
    std::string m_file;
};
