// The texture manager g_textures: image files loaded by path into a cache shared by all threads,
// images downloaded over HTTP, the animated textures the main poll advances, live reload of changed
// files and the release of textures nobody used for a long time.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "core/scheduledevent.h"
#include "graphics/animatedtexture.h"
#include "graphics/texture.h"

// Any thread unless stated. One reader/writer lock guards the cache and the animated-texture list:
// lookups, the animated update and live reload take it shared; inserts, clearing and releasing take
// it exclusive. Files are read and decoded outside the lock, so two threads asking for the same
// uncached path may both decode it (the cache keeps the last one stored).
class TextureManager
{
public:
    // The main poll advances animated textures at most this often.
    static constexpr int64_t kAnimatedPollIntervalMs = 16;
    // Live reload looks at the files this often (render dispatcher cycle event).
    static constexpr int32_t kLiveReloadIntervalMs = 1000;
    // The logic thread's housekeeping calls dropIdleTextures this often...
    static constexpr int64_t kIdleCheckIntervalMs = 1'800'000;
    // ...which releases textures unused for longer than this.
    static constexpr int64_t kIdleTimeMs = 1'500'000;
    // Resolved paths below this directory are answered from finished HTTP downloads.
    static constexpr std::string_view kDownloadsPrefix = "/downloads/";

    TextureManager() = default;
    ~TextureManager();
    TextureManager(const TextureManager&) = delete;
    TextureManager& operator=(const TextureManager&) = delete;

    // Main thread, at start-up: a fresh empty texture, and shader programs load their extra textures
    // through this manager from now on.
    void init();
    // Main thread, at shut-down while GL is still up: stops live reload and releases everything.
    void terminate();

    // The texture of an image file ("png" added when the name lacks a file type), loaded on first use
    // and cached by resolved path; null when it cannot be loaded (an error is logged). A texture whose
    // smooth flag differs from the request is switched to it.
    TexturePtr getTexture(const std::string& path, bool smooth = false);
    // Decodes PNG or APNG bytes into a texture, or an animated texture (then also kept in the list the
    // main poll advances); null when they cannot be decoded. Nothing is cached.
    TexturePtr loadTexture(std::istream& stream);
    TexturePtr loadTexture(std::string_view bytes);
    // getTexture, result dropped.
    void preload(const std::string& path, bool smooth = false);
    void clearCache();
    // From the first call on, changed files of cached textures are uploaded again every second (main
    // thread); later calls do nothing.
    void liveReload();
    // Drops cache and list entries that only this manager holds and that were last used more than
    // kIdleTimeMs ago (by the clock, or by the given clock milliseconds).
    void dropIdleTextures();
    void dropIdleTextures(int64_t nowMs);

    // Main thread: advances every animated texture when kAnimatedPollIntervalMs have passed since the
    // last time (the main poll's "TexturePoll").
    void poll();
    // Main thread: advances every animated texture now.
    void updateAnimatedTextures();
    // Main thread: the live-reload pass itself (what the cycle event runs).
    void reloadChangedTextures();

    const TexturePtr& getEmptyTexture() const { return m_emptyTexture; }
    std::size_t getCacheSize() const;
    std::size_t getAnimatedTextureCount() const;
    bool isLiveReloadActive() const;

private:
    struct PathHash
    {
        std::size_t operator()(std::string_view path) const;
    };
    TexturePtr findCached(const std::string& resolved) const;
    TexturePtr loadFile(const std::string& path, const std::string& resolved);
    TexturePtr loadDownload(const std::string& resolved);
    void dropIdleCacheEntries(int64_t now);
    void dropIdleAnimatedTextures(int64_t now);

    mutable std::shared_mutex m_lock;
    absl::flat_hash_map<std::string, TexturePtr, PathHash> m_textures;
    std::vector<AnimatedTexturePtr> m_animatedTextures;

    mutable std::mutex m_reloadLock;
    ScheduledEventPtr m_liveReloadEvent;

    TexturePtr m_emptyTexture;
    int64_t m_lastAnimatedPoll = 0;
};

extern TextureManager g_textures;
