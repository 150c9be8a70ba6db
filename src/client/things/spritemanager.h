// The legacy sprite files (g_sprites): a spr file of run-length-encoded sprites or a ZRV file of PNG
// sprites, decoded one sprite at a time by texture builds on the logic thread and on pool workers.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "graphics/image.h"
#include "resources/filestream.h"

// Everything a load produced is one immutable set (file, kind, counts, directory, streams) that
// loadSpr, unload and openWorkerStreams replace whole; a fetch keeps the set it began with, so no
// stream closes under a worker and the slot it picks always has a stream.
class SpriteManager
{
public:
    // Longest coloured run of a spr sprite.
    static constexpr uint32_t kMaxRunPixels = 4096;

    struct ZrvEntry
    {
        std::string name;
        uint32_t offset = 0;
        uint32_t size = 0;
        int id = 0;
    };

    // One stream and the state of its slot: 0 unused, 1 busy, 2 free.
    struct StreamSlot
    {
        FileStreamPtr stream;
        mutable std::atomic<int> state{0};
    };

    struct SpriteFile
    {
        std::string file;
        bool zrv = false;
        uint32_t signature = 0;
        uint32_t spritesCount = 0;
        uint32_t dataStart = 0;
        // The streams were opened for asynchronous loading: one per worker, picked by thread index.
        bool perWorker = false;
        std::vector<std::unique_ptr<StreamSlot>> slots;
        absl::flat_hash_map<int, ZrvEntry> directory;
    };
    using SpriteFilePtr = std::shared_ptr<const SpriteFile>;

    SpriteManager();

    // Loads "<file>.zrv" when it exists, else "<file>.spr"; false (logged unless neither exists) on
    // failure. Logic thread; builds still running keep reading the set they began with.
    bool loadSpr(std::string file);
    // Closes the streams and forgets the counts; isLoaded becomes false.
    void unload();
    // Reopens the streams for the current texture-loading mode (logic thread).
    void openWorkerStreams();

    bool isLoaded() const { return m_loaded.load(std::memory_order_acquire); }
    bool isSpriteFileOpen() const { return !current()->slots.empty(); }
    uint32_t getSprSignature() const { return current()->signature; }
    uint32_t getSpritesCount() const { return current()->spritesCount; }
    bool isZrv() const { return current()->zrv; }
    const std::string& getFile() const { return current()->file; }

    // Any thread. busy is set when the calling thread's stream slot was held by another thread.
    ImagePtr getSpriteImage(int id, bool& busy) const;

    // Decodes one spr record's pixel data (the bytes after its size field) into a sprite of the given
    // side; exposed for fuzzing and benchmarks.
    static ImagePtr decodeSprPixels(const uint8_t* data, std::size_t size, int spriteSize, bool rgba);

    // Reads a ZRV file's counts and directory from the stream, positioned after the version byte;
    // throws stdext::exception on bad data. Exposed for fuzzing.
    static void readZrvDirectory(FileStream& stream, SpriteFile& set);

    SpriteFilePtr current() const { return m_file.load(std::memory_order_acquire); }

private:
    bool loadRegular(const std::string& file);
    bool loadZrv(const std::string& file);
    // Streams for the current mode on that file, reading the whole file into memory when only one.
    static void openStreams(SpriteFile& set);
    static bool isAsyncMode();
    ImagePtr readSpr(const SpriteFile& set, FileStream& stream, int id) const;
    ImagePtr readZrv(const SpriteFile& set, FileStream& stream, int id) const;
    void publish(std::shared_ptr<SpriteFile> set);

    std::atomic<SpriteFilePtr> m_file;
    std::atomic<bool> m_loaded{false};
};

extern SpriteManager g_sprites;
