// Texture loading by path with a shared cache, downloaded images, animated textures, live reload
// and the release of idle textures.
#include "graphics/texturemanager.h"

#include <algorithm>
#include <chrono>
#include <istream>
#include <iterator>
#include <limits>

#include <absl/container/flat_hash_set.h>

#include "core/clock.h"
#include "core/eventdispatcher.h"
#include "core/exception.h"
#include "core/hash.h"
#include "core/logger.h"
#include "graphics/apngloader.h"
#include "graphics/graphics.h"
#include "graphics/image.h"
#include "graphics/paintershaderprogram.h"
#include "graphics/textureatlas.h"
#include "platform/platform.h"
#include "resources/resourcemanager.h"

TextureManager g_textures;

namespace {

constexpr std::string_view kImageType = "png";

int64_t secondsSinceEpoch()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The texture manager is the loader of shader programs' extra textures.
TexturePtr loadShaderTexture(const std::string& file)
{
    return g_textures.getTexture(file, false);
}

ImagePtr frameImage(const ApngData& data, uint32_t index)
{
    return std::make_shared<Image>(Size(static_cast<int>(data.width), static_cast<int>(data.height)), 4,
                                   data.frame(index));
}

} // namespace

std::size_t TextureManager::PathHash::operator()(std::string_view path) const
{
    return static_cast<std::size_t>(stdext::hashBytes(path));
}

TextureManager::~TextureManager() = default;

void TextureManager::init()
{
    m_emptyTexture = std::make_shared<Texture>();
    PainterShaderProgram::setTextureLoader(&loadShaderTexture);
}

void TextureManager::terminate()
{
    {
        std::lock_guard guard(m_reloadLock);
        if (m_liveReloadEvent) {
            m_liveReloadEvent->cancel();
            m_liveReloadEvent.reset();
        }
    }
    clearCache();
    m_emptyTexture.reset();
}

TexturePtr TextureManager::findCached(const std::string& resolved) const
{
    std::shared_lock guard(m_lock);
    const auto it = m_textures.find(resolved);
    return it == m_textures.end() ? nullptr : it->second;
}

TexturePtr TextureManager::getTexture(const std::string& path, bool smooth)
{
    const std::string resolved = g_resources.resolvePath(path);
    TexturePtr texture = findCached(resolved);
    if (!texture && resolved.starts_with(kDownloadsPrefix))
        texture = loadDownload(resolved);
    if (!texture)
        texture = loadFile(path, resolved);
    if (!texture)
        return nullptr;
    texture->updateLastUse();
    if (texture->isSmooth() != smooth)
        texture->setSmooth(smooth);
    return texture;
}

TexturePtr TextureManager::loadDownload(const std::string& resolved)
{
    // Downloads are served as they are: neither cached nor packed into the atlases.
    if (!g_resources.fileExists(resolved))
        return nullptr;
    try {
        return loadTexture(g_resources.readFileContents(resolved));
    } catch (const std::exception& e) {
        g_logger.error("Unable to load texture '{}': {}", resolved, e.what());
        return nullptr;
    }
}

TexturePtr TextureManager::loadFile(const std::string& path, const std::string& resolved)
{
    const std::string file = ResourceManager::guessFilePath(path, kImageType);
    TexturePtr texture;
    try {
        texture = loadTexture(g_resources.readFileContents(file));
        if (!texture)
            throw stdext::exception("unable to decode image");
    } catch (const std::exception& e) {
        g_logger.error("Unable to load texture '{}': {}", file, e.what());
        return nullptr;
    }
    texture->setLoadTime(secondsSinceEpoch());
    texture->allowAtlasCache();
    // Threads that missed the cache together all decode; the first to get here is cached and every
    // one of them returns it, so a name never stands for two textures.
    std::unique_lock guard(m_lock);
    return m_textures.try_emplace(resolved, std::move(texture)).first->second;
}

TexturePtr TextureManager::loadTexture(std::istream& stream)
{
    const std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    return loadTexture(bytes);
}

TexturePtr TextureManager::loadTexture(std::string_view bytes)
{
    ApngData data;
    if (readApng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), data) != 0 || data.frameCount == 0)
        return nullptr;
    const Size size(static_cast<int>(data.width), static_cast<int>(data.height));
    const uint32_t first = data.firstFrameHidden < data.frameCount ? data.firstFrameHidden : 0;
    const uint32_t shown = std::min(data.numFrames, data.frameCount - first);

    if (shown > 1 && !data.delays.empty()) {
        std::vector<ImagePtr> frames;
        frames.reserve(shown);
        for (uint32_t i = 0; i < shown; ++i)
            frames.push_back(frameImage(data, first + i));
        std::vector<uint16_t> delays(data.delays.begin(), data.delays.begin() + std::min<std::size_t>(shown, data.delays.size()));
        // A play count beyond 16 bits must not wrap to 0, which would mean forever.
        const auto loops = static_cast<uint16_t>(std::min<uint32_t>(data.numPlays, std::numeric_limits<uint16_t>::max()));
        auto animated = std::make_shared<AnimatedTexture>(size, frames, std::move(delays), loops);
        std::unique_lock guard(m_lock);
        m_animatedTextures.push_back(animated);
        return animated;
    }
    return std::make_shared<Texture>(frameImage(data, first), false);
}

void TextureManager::preload(const std::string& path, bool smooth)
{
    getTexture(path, smooth);
}

void TextureManager::clearCache()
{
    std::unique_lock guard(m_lock);
    m_animatedTextures.clear();
    m_textures.clear();
}

void TextureManager::liveReload()
{
    std::lock_guard guard(m_reloadLock);
    if (m_liveReloadEvent)
        return;
    m_liveReloadEvent = g_renderDispatcher.cycleEvent([this] { reloadChangedTextures(); }, kLiveReloadIntervalMs);
}

bool TextureManager::isLiveReloadActive() const
{
    std::lock_guard guard(m_reloadLock);
    return m_liveReloadEvent != nullptr;
}

void TextureManager::reloadChangedTextures()
{
    std::shared_lock guard(m_lock);
    for (const auto& [key, texture] : m_textures) {
        // Only still textures that exist on the GPU: an upload without a GL name would go into
        // whatever texture is bound, and an animation cannot take a single image.
        if (texture->getId() == 0 || texture->isAnimatedTexture())
            continue;
        const std::string file = ResourceManager::guessFilePath(key, kImageType);
        const int64_t fileTime = g_platform.getFileModificationTime(g_resources.getRealPath(file));
        if (fileTime == 0)
            continue;
        // Both sides in seconds since the epoch; an edit within the second of the load counts as
        // newer, so it is never missed (it costs at most one extra upload).
        if (texture->getLoadTime() > Platform::fileTimeToUnixSeconds(fileTime))
            continue;
        ImagePtr image = Image::load(file);
        if (!image)
            continue;
        texture->uploadPixels(image, texture->hasMipmaps());
        texture->setLoadTime(secondsSinceEpoch());
        // The atlases hold copies of the old pixels: the texture is placed and copied again.
        if (texture->canCacheInAtlas()) {
            TextureAtlas::removeTexture(texture->getId(), texture->isSmooth());
            for (int type = 0; type < Texture::kAtlasTypes; ++type)
                texture->setAtlasRegion(type, nullptr);
        }
    }
}

void TextureManager::poll()
{
    const int64_t now = g_clock.millis();
    if (now - m_lastAnimatedPoll < kAnimatedPollIntervalMs)
        return;
    m_lastAnimatedPoll = now;
    updateAnimatedTextures();
}

void TextureManager::updateAnimatedTextures()
{
    std::shared_lock guard(m_lock);
    for (const AnimatedTexturePtr& texture : m_animatedTextures)
        texture->update();
}

void TextureManager::dropIdleTextures()
{
    dropIdleTextures(g_clock.millis());
}

void TextureManager::dropIdleTextures(int64_t now)
{
    std::unique_lock guard(m_lock);
    dropIdleCacheEntries(now);
    dropIdleAnimatedTextures(now);
}

void TextureManager::dropIdleCacheEntries(int64_t now)
{
    // A cached animated texture is also held by the animated list; both references are the
    // manager's own, so it counts as unused when nobody else holds it.
    absl::flat_hash_set<const Texture*> animated;
    for (const AnimatedTexturePtr& texture : m_animatedTextures)
        animated.insert(texture.get());
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        const TexturePtr& texture = it->second;
        const long ownReferences = animated.contains(texture.get()) ? 2 : 1;
        if (texture.use_count() == ownReferences && now - texture->getLastUse() > kIdleTimeMs)
            m_textures.erase(it++);
        else
            ++it;
    }
}

void TextureManager::dropIdleAnimatedTextures(int64_t now)
{
    std::erase_if(m_animatedTextures, [now](const AnimatedTexturePtr& texture) {
        return texture.use_count() == 1 && now - texture->getLastUse() > kIdleTimeMs;
    });
}

std::size_t TextureManager::getCacheSize() const
{
    std::shared_lock guard(m_lock);
    return m_textures.size();
}

std::size_t TextureManager::getAnimatedTextureCount() const
{
    std::shared_lock guard(m_lock);
    return m_animatedTextures.size();
}
