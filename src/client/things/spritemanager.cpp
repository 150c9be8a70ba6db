// spr and ZRV sprite files: loading, the per-worker stream slots and the decoding of one sprite.
#include "client/things/spritemanager.h"

#include <charconv>
#include <cstring>

#include "app/gameconfig.h"
#include "app/graphicalapplication.h"
#include "client/client.h"
#include "client/things/datformat.h"
#include "client/things/spriteappearances.h"
#include "client/things/spritesource.h"
#include "core/exception.h"
#include "core/logger.h"
#include "core/threadpool.h"
#include "core/thread.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"
#include "client/script/sessionevents.h"

// Opens a spr or ZRV file, keeps its header data and streams in one set, and turns single records
// of it into images. A load fills a private set, publishes it and only then raises the loaded
// flag. A fetch takes the current set, claims one stream slot and hands the bytes to the PNG
// loader or the run decoder; with protobuf assets it goes to the sprite sheets instead. A failed
// load leaves no file open, whereas a failed reopen keeps the streams already published.
SpriteManager g_sprites;

namespace {

constexpr std::string_view kSprExtension = "spr";
constexpr std::string_view kZrvExtension = "zrv";
constexpr uint8_t kZrvVersion = 1;
// ZRV sprites are larger than the classic 32-pixel ones.
constexpr int kMinZrvSpriteSize = 33;
// Smallest directory entry: offset, size and an empty name's length.
constexpr uint64_t kMinZrvEntryBytes = 10;
constexpr uint16_t kFeatureRgbaSprites = 56;
constexpr int kSprColorKeyBytes = 3;
// More fully transparent bytes than this mark a sprite as having transparency.
constexpr uint64_t kTransparentByteThreshold = 4;

enum SlotState : int
{
    SlotUnused = 0,
    SlotBusy = 1,
    SlotFree = 2,
};

bool feature(uint16_t id)
{
    const GameService* game = g_client.getGame();
    return game && game->getFeature(id);
}

std::vector<uint8_t>& readBuffer()
{
    thread_local std::vector<uint8_t> buffer;
    return buffer;
}

// Frees a claimed slot on every path out of a fetch.
class SlotClaim
{
public:
    // The caller must already have switched the slot to busy: the constructor claims nothing, and
    // the destructor frees the slot unconditionally.
    explicit SlotClaim(std::atomic<int>& state) : m_state(state) {}
    ~SlotClaim() { m_state.store(SlotFree, std::memory_order_release); }
    SlotClaim(const SlotClaim&) = delete;
    SlotClaim& operator=(const SlotClaim&) = delete;

private:
    std::atomic<int>& m_state;
};

uint16_t readU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

} // namespace

// Starting from an empty set means current() never yields null, so the getters can read through it
// before the first load.
SpriteManager::SpriteManager() : m_file(std::make_shared<const SpriteFile>()) {}

void SpriteManager::publish(std::shared_ptr<SpriteFile> set)
{
    // The set is stored before the counter moves, so a thing type that sees the new generation and
    // tries again finds the new set.
    m_file.store(std::move(set), std::memory_order_release);
    spritesource::changed();
}

bool SpriteManager::isAsyncMode()
{
    return g_app.isLoadingAsyncTexture() || g_client.isUsingProtobuf();
}

void SpriteManager::openStreams(SpriteFile& set)
{
    // The mode is recorded in the set because it may have changed by the time of a fetch, which
    // must index the slots as they were opened here.
    set.perWorker = isAsyncMode();
    const std::size_t count = set.perWorker ? std::max<std::size_t>(g_threadPool.getWorkerCount(), 1) : 1;
    set.slots.clear();
    for (std::size_t i = 0; i < count; ++i) {
        auto slot = std::make_unique<StreamSlot>();
        slot->stream = g_resources.openFile(set.file);
        if (!set.perWorker)
            slot->stream->cache();
        set.slots.push_back(std::move(slot));
    }
}

bool SpriteManager::loadSpr(std::string file)
{
    // Flag and set are reset before any file is looked up, so a load that fails leaves no sprites
    // of the previous file.
    m_loaded.store(false, std::memory_order_release);
    publish(std::make_shared<SpriteFile>());

    // A ZRV file wins over a spr file of the same name, and if it exists but fails to load, the
    // spr file is not tried.
    const std::string zrv = ResourceManager::guessFilePath(file, kZrvExtension);
    if (g_resources.fileExists(zrv))
        return loadZrv(zrv);
    const std::string spr = ResourceManager::guessFilePath(file, kSprExtension);
    if (g_resources.fileExists(spr))
        return loadRegular(spr);
    return false;
}

bool SpriteManager::loadRegular(const std::string& file)
{
    try {
        auto set = std::make_shared<SpriteFile>();
        set->file = file;
        openStreams(*set);
        FileStream& stream = *set->slots.front()->stream;
        stream.seek(0);
        set->signature = stream.getU32();
        // The count is four bytes wide with the feature on and two without, so the offset table
        // starts at byte 8 or 6.
        set->spritesCount = feature(kFeatureSpriteIds32) ? stream.getU32() : stream.getU16();
        set->dataStart = stream.tell();
        publish(std::move(set));
    } catch (const std::exception& e) {
        g_logger.error("Failed to load sprites from '{}': {}", file, e.what());
        return false;
    }
    // Raised after the set is published: the release pairs with the acquire in isLoaded, so a
    // thread that sees true also sees the new set.
    m_loaded.store(true, std::memory_order_release);
    spriteevents::onLoadSpr(file);
    return true;
}

bool SpriteManager::loadZrv(const std::string& file)
{
    if (g_gameConfig.getSpriteSize() < kMinZrvSpriteSize) {
        g_logger.error("Change your sprite size to 64x64 or larger for ZRV support '{}'", file);
        return false;
    }
    try {
        auto set = std::make_shared<SpriteFile>();
        set->file = file;
        set->zrv = true;
        openStreams(*set);
        FileStream& stream = *set->slots.front()->stream;
        stream.seek(0);
        if (stream.getU8() != kZrvVersion) {
            g_logger.error("Invalid ZRV file version - {}", file);
            return false;
        }
        readZrvDirectory(stream, *set);
        if (set->spritesCount == 0) {
            g_logger.error("Failed to load sprites from '{}' - no sprites", file);
            return false;
        }
        publish(std::move(set));
    } catch (const std::exception& e) {
        g_logger.error("Failed to load sprites from '{}': {}", file, e.what());
        return false;
    }
    m_loaded.store(true, std::memory_order_release);
    spriteevents::onLoadZRVSpr(file);
    return true;
}

void SpriteManager::readZrvDirectory(FileStream& stream, SpriteFile& set)
{
    set.spritesCount = stream.getU16();
    const uint32_t entries = stream.getU32();
    // Reserve only what the remaining bytes can hold: a lying count must not allocate gigabytes.
    const uint64_t left = stream.size() - stream.tell();
    if (entries > left / kMinZrvEntryBytes)
        throw stdext::exception("the directory holds {} entries, more than the file has room for", entries);
    set.directory.reserve(entries);
    for (uint32_t i = 0; i < entries; ++i) {
        ZrvEntry entry;
        entry.offset = stream.getU32();
        entry.size = stream.getU32();
        entry.name = stream.getString();
        const char* const end = entry.name.data() + entry.name.size();
        // The name has to be a whole decimal number: "12" becomes id 12, while "12.png" and an
        // empty name throw, which fails the load of the entire file.
        const auto [ptr, ec] = std::from_chars(entry.name.data(), end, entry.id);
        if (ec != std::errc() || ptr != end || entry.name.empty())
            throw stdext::exception("invalid sprite name '{}'", entry.name);
        // A repeated id replaces the earlier entry, so the last one in the file counts. The key is
        // a plain int, which moving the entry leaves unchanged.
        set.directory.insert_or_assign(entry.id, std::move(entry));
    }
    set.dataStart = stream.tell();
}

void SpriteManager::unload()
{
    m_loaded.store(false, std::memory_order_release);
    // The directory stays for a later reopen; counts and streams go.
    auto next = std::make_shared<SpriteFile>();
    // Without slots, isSpriteFileOpen turns false and getSpriteImage returns no image, while
    // fetches already running keep the old set and its streams until they end.
    const SpriteFilePtr old = current();
    next->file = old->file;
    next->zrv = old->zrv;
    next->directory = old->directory;
    publish(std::move(next));
}

void SpriteManager::openWorkerStreams()
{
    const SpriteFilePtr old = current();
    if (old->file.empty() || old->slots.empty())
        return;
    // The mode and the slots are not copied, since openStreams sets both for the mode in force
    // now.
    auto next = std::make_shared<SpriteFile>();
    next->file = old->file;
    next->zrv = old->zrv;
    next->signature = old->signature;
    next->spritesCount = old->spritesCount;
    next->dataStart = old->dataStart;
    next->directory = old->directory;
    try {
        openStreams(*next);
    } catch (const std::exception& e) {
        g_logger.error("Failed to load sprites from '{}': {}", next->file, e.what());
        return;
    }
    publish(std::move(next));
}

ImagePtr SpriteManager::getSpriteImage(int id, bool& busy) const
{
    if (g_client.isUsingProtobuf())
        return g_spriteAppearances.getSpriteImage(id, busy);

    const SpriteFilePtr set = current();
    if (set->slots.empty())
        return nullptr;
    // Picked by the mode the set was opened in: a single cached stream serves every thread in turn.
    const std::size_t index =
        set->perWorker ? static_cast<std::size_t>(stdext::getThreadId()) % set->slots.size() : 0;
    const StreamSlot& slot = *set->slots[index];
    // The exchange tests and claims in one step; if the slot was busy, writing busy again changes
    // nothing. Two threads meet here when their ids share a remainder, such as 1 and 5 with four
    // slots. The busy argument is set to true but never cleared.
    if (slot.state.exchange(SlotBusy, std::memory_order_acquire) == SlotBusy) {
        busy = true;
        return nullptr;
    }
    // Declared after the set pointer, the claim is destroyed before it, so the slot still exists
    // when it is freed.
    const SlotClaim claim(slot.state);
    try {
        return set->zrv ? readZrv(*set, *slot.stream, id) : readSpr(*set, *slot.stream, id);
    } catch (const std::exception& e) {
        g_logger.error("Failed to get sprite id {}: {}", id, e.what());
        return nullptr;
    }
}

ImagePtr SpriteManager::readZrv(const SpriteFile& set, FileStream& stream, int id) const
{
    const auto it = set.directory.find(id);
    if (it == set.directory.end())
        return nullptr;
    const ZrvEntry& entry = it->second;
    // Added in 64 bits, so a large offset cannot wrap round and slip past the size check.
    const uint64_t start = uint64_t{set.dataStart} + entry.offset;
    if (start + entry.size > stream.size())
        throw stdext::exception("the picture lies past the end of the file");
    std::vector<uint8_t>& buffer = readBuffer();
    buffer.resize(entry.size);
    stream.seek(static_cast<uint32_t>(start));
    if (entry.size > 0 && stream.read(buffer.data(), entry.size) != 1)
        throw stdext::exception("the picture lies past the end of the file");
    return Image::loadPNG(buffer.data(), buffer.size());
}

ImagePtr SpriteManager::readSpr(const SpriteFile& set, FileStream& stream, int id) const
{
    if (id <= 0 || static_cast<uint32_t>(id) > set.spritesCount)
        return nullptr;
    // Ids count from 1 and each table entry takes four bytes: with the table at byte 8, id 3 is
    // found at 8 + 2 * 4 = 16.
    const uint64_t tablePos = uint64_t{set.dataStart} + (uint64_t(id) - 1) * 4;
    if (tablePos + 4 > stream.size())
        throw stdext::exception("the offset table ends early");
    stream.seek(static_cast<uint32_t>(tablePos));
    const uint32_t record = stream.getU32();
    // An offset of 0 marks a sprite without a picture; other values count from the start of the
    // file, not from dataStart.
    if (record == 0)
        return nullptr;
    stream.seek(record);
    uint8_t head[kSprColorKeyBytes + 2];
    if (stream.read(head, sizeof head) != 1)
        throw stdext::exception("the sprite record lies past the end of the file");
    const uint16_t size = readU16(head + kSprColorKeyBytes);
    std::vector<uint8_t>& buffer = readBuffer();
    buffer.resize(size);
    if (size > 0 && stream.read(buffer.data(), size) != 1)
        throw stdext::exception("the pixel data lie past the end of the file");
    return decodeSprPixels(buffer.data(), size, g_gameConfig.getSpriteSize(), feature(kFeatureRgbaSprites));
}

ImagePtr SpriteManager::decodeSprPixels(const uint8_t* data, std::size_t size, int spriteSize, bool rgba)
{
    auto image = std::make_shared<Image>(Size(spriteSize, spriteSize), 4);
    uint8_t* const pixels = image->getPixelData();
    const uint64_t capacity = uint64_t(spriteSize) * spriteSize * 4;
    const std::size_t pixelBytes = rgba ? 4 : 3;
    uint64_t write = 0;
    std::size_t read = 0;
    uint64_t transparent = 0;
    bool alphaSeen = false;

    // The image starts zeroed, so transparent runs only move the write position.
    while (read + 4 <= size && write < capacity) {
        // Each run is headed by two 16-bit pixel counts, clear then coloured, followed by the
        // coloured pixels at three or four bytes each.
        const uint16_t clear = readU16(data + read);
        uint32_t colored = readU16(data + read + 2);
        transparent += clear;
        // A clear run may end exactly on the last pixel; one that goes further ends the decoding,
        // with the remaining bytes counted as transparent.
        if (write + uint64_t{clear} * 4 > capacity) {
            transparent += capacity - write;
            write = capacity;
            break;
        }
        write += uint64_t{clear} * 4;
        colored = std::min(colored, kMaxRunPixels);
        const std::size_t runBytes = colored * pixelBytes;
        if (read + 4 + runBytes > size)
            break;
        // Pixels that would pass the sprite's end are dropped.
        const auto fit = static_cast<uint32_t>(std::min<uint64_t>(colored, (capacity - write) / 4));
        const uint8_t* in = data + read + 4;
        uint8_t* out = pixels + write;
        if (rgba) {
            // Masking the alphas together leaves 255 only if each one is 255, so one test after
            // the loop finds any translucent pixel.
            uint8_t alphas = 255;
            for (uint32_t i = 0; i < fit; ++i, in += 4, out += 4) {
                std::memcpy(out, in, 4);
                alphas &= in[3];
            }
            alphaSeen = alphaSeen || alphas != 255;
        } else {
            for (uint32_t i = 0; i < fit; ++i, in += 3, out += 4) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                out[3] = 255;
            }
        }
        write += uint64_t{fit} * 4;
        read += 4 + runBytes;
    }
    // Counted in bytes here, like the early stop above, unlike the runs.
    if (write < capacity)
        transparent += capacity - write;
    // A single pixel left over at the end adds 4 and does not pass the threshold; two add 8 and
    // do.
    image->setTransparentPixel(alphaSeen || transparent > kTransparentByteThreshold);
    return image;
}
