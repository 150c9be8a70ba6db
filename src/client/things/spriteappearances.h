// The sprite sheets of the protobuf assets (g_spriteAppearances): the list the catalogue import
// registers, the decoding of a sheet on first use and the cutting of single sprites out of it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/things/spritesheet.h"
#include "graphics/image.h"

// The sheet list and the assets directory form one immutable set that the import and unload replace
// whole (logic thread); a fetch on any thread keeps the set it began with, so a reload never frees a
// sheet or a path under a running texture build.
class SpriteAppearances
{
public:
    // Room for the picture's BMP header in front of the pixel data.
    static constexpr std::size_t kMaxPixelOffset = 122;
    static constexpr std::size_t kDecodeBufferBytes = kMaxPixelOffset + SpriteSheet::kPixelBytes; // 589,946

    struct SheetSet
    {
        std::string path;
        std::vector<SpriteSheetPtr> sheets;
    };
    using SheetSetPtr = std::shared_ptr<const SheetSet>;

    SpriteAppearances();

    // Import side (logic thread).
    void reserveSpriteSheets(std::size_t count) { m_reserve = count; }
    void addSpriteSheet(const SpriteSheetPtr& sheet);
    void setPath(const std::string& path);
    const std::string& getPath() const { return sheets()->path; }
    // Empties the list; the path stays.
    void unload();
    std::size_t getSheetCount() const { return sheets()->sheets.size(); }
    void setSpritesCount(int count) { m_spritesCount.store(count, std::memory_order_relaxed); }
    int getSpritesCount() const { return m_spritesCount.load(std::memory_order_relaxed); }

    // Any thread.
    SheetSetPtr sheets() const { return m_sheets.load(std::memory_order_acquire); }
    // The first sheet in list order whose range holds the id; none for id 0.
    SpriteSheetPtr getSheetBySpriteId(int id) const;
    // Whether the sheet's pixels are decoded, decoding them when this thread is the first to ask.
    bool loadSpriteSheet(const SpriteSheetPtr& sheet) const;
    // A new image of the sprite, or none; isLoading is written only when the id's sheet exists but is
    // not ready: true while another thread decodes it.
    ImagePtr getSpriteImage(int id, bool& isLoading) const;

    // Script side: PNG files below the write directory; errors of the file layer reach the script.
    void saveSpriteToFile(int id, const std::string& file) const;
    void saveSheetToFileBySprite(int id, const std::string& file) const;

    // The decoding of one sheet file's bytes into RGBA pixels, top row first; throws stdext::exception
    // with the reason. Exposed for fuzzing and benchmarks.
    static std::unique_ptr<uint8_t[]> decodeSheet(std::string_view bytes);

private:
    bool loadSpriteSheet(const SheetSet& set, const SpriteSheetPtr& sheet) const;
    static SpriteSheetPtr findSheet(const SheetSet& set, int id);

    std::atomic<SheetSetPtr> m_sheets;
    std::atomic<int> m_spritesCount{0};
    std::size_t m_reserve = 0;
};

extern SpriteAppearances g_spriteAppearances;
