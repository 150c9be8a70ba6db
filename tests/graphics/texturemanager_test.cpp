// The texture manager: loading by name into one shared cache, downloads, animated textures, idle
// release and live reload, over a real virtual file system of files written by the test.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "gltest.h"
#include "graphics/animatedtexture.h"
#include "graphics/textureatlas.h"
#include "graphics/texturemanager.h"
#include "platform/tempdir.h"
#include "resources/resourcemanager.h"
#include "support/pngwriter.h"
#include "workdirtest.h"

namespace {

namespace fs = std::filesystem;

// Alpha is fixed at 255, so the picture is opaque and its size and colour are what a test can tell
// it apart by. The result is the encoded file as bytes, ready for write() or for a decode straight
// from memory.
std::string solidPng(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b)
{
    return testpng::encodeRgba(w, h, testpng::solid(w, h, r, g, b, 255));
}

// Green and blue stay 0, so red alone tells the frames apart. The denominator of 1000 turns
// delayNum into milliseconds: 40 means 40/1000 of a second and is expected back from getDelays()
// as 40.
testpng::ApngFrame apngFrame(uint32_t w, uint32_t h, uint8_t r, uint16_t delayMs)
{
    testpng::ApngFrame frame;
    frame.width = w;
    frame.height = h;
    frame.delayNum = delayMs;
    frame.delayDen = 1000;
    frame.rgba = testpng::solid(w, h, r, 0, 0, 255);
    return frame;
}

// g_resources over a temporary directory mounted at the root, and a fresh g_textures.
template<class Base>
class TextureFilesTest : public Base
{
protected:
    // The base fixture comes up first, then the file system, then the texture manager that reads
    // through it. A failed ASSERT_TRUE leaves SetUp at once, and GoogleTest then skips the test
    // body.
    void SetUp() override
    {
        Base::SetUp();
        g_resources.init("graphics_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_tmp.path().string()));
        g_textures.init();
    }

    // Takes things down in the reverse order of SetUp. The two callbacks are cleared because
    // g_resources is global and tests install lambdas that capture their own locals by reference;
    // those locals are gone by the time this runs.
    void TearDown() override
    {
        g_textures.terminate();
        g_resources.setSourcePathProvider({});
        g_resources.setDownloadLookup({});
        g_resources.terminate();
        Base::TearDown();
    }

    // The name is relative to the temporary directory, which is mounted at the root:
    // "images/stone.png" here is "/images/stone.png" to g_textures. The returned path is the real
    // one on disk, needed for changing file times.
    fs::path write(std::string_view name, const std::string& bytes) { return m_tmp.write(name, bytes); }

    // GoogleTest builds a new fixture object for each test, so files never carry over from one
    // test to the next. The member outlives TearDown, so the directory object still exists while
    // g_resources shuts down.
    TempDir m_tmp;
};

using TextureManagerTest = TextureFilesTest<::testing::Test>;

} // namespace

TEST_F(TextureManagerTest, SameNameGivesTheSameCachedTexture)
{
    write("images/stone.png", solidPng(4, 6, 10, 20, 30));
    const TexturePtr first = g_textures.getTexture("/images/stone.png");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(g_textures.getTexture("/images/stone.png"), first);
    EXPECT_EQ(g_textures.getCacheSize(), 1u);
    // Width and height differ on purpose, so a swap of the two would show.
    EXPECT_EQ(first->getSize(), Size(4, 6));
    EXPECT_TRUE(first->canCacheInAtlas()) << "loaded files may share the atlas";
    EXPECT_GT(first->getLoadTime(), 0);
    EXPECT_FALSE(first->isAnimatedTexture());

    // Without a file type "png" is tried; the cache key is the resolved name as asked.
    const TexturePtr guessed = g_textures.getTexture("/images/stone");
    ASSERT_NE(guessed, nullptr);
    EXPECT_EQ(g_textures.getTexture("/images/stone"), guessed);
}

TEST_F(TextureManagerTest, RelativeNamesResolveAgainstTheRunningScript)
{
    write("modules/game/icon.png", solidPng(2, 2, 1, 2, 3));
    // The provider gives a directory without a leading slash; "icon" must still resolve to
    // "/modules/game/icon".
    g_resources.setSourcePathProvider([] { return std::string("modules/game"); });
    const TexturePtr relative = g_textures.getTexture("icon");
    ASSERT_NE(relative, nullptr);
    EXPECT_EQ(g_textures.getTexture("/modules/game/icon"), relative);
    // One entry after two spellings shows that the relative name was resolved before it became the
    // cache key.
    EXPECT_EQ(g_textures.getCacheSize(), 1u);
}

TEST_F(TextureManagerTest, UnreadableFilesLogAndGiveNothing)
{
    write("bad.png", "not a picture");
    EXPECT_EQ(g_textures.getTexture("/missing/nothing"), nullptr);
    // The request had no file type, yet the message names "nothing.png": the type is added before
    // the load is tried. The match is on part of the message, so the reason after the colon is
    // left open.
    EXPECT_TRUE(loggedError("Unable to load texture '/missing/nothing.png': "));
    EXPECT_EQ(g_textures.getTexture("/bad.png"), nullptr);
    EXPECT_TRUE(loggedError("Unable to load texture '/bad.png': "));
    // Failures leave no entry behind, neither for a missing file nor for one that cannot be
    // decoded.
    EXPECT_EQ(g_textures.getCacheSize(), 0u);
}

TEST_F(TextureManagerTest, RequestedSmoothingIsApplied)
{
    write("a.png", solidPng(2, 2, 1, 1, 1));
    const TexturePtr texture = g_textures.getTexture("/a", true);
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->isSmooth());
    // Smoothing belongs to the shared texture, not to the request: preloading the cached name with
    // false changes the object that the test already holds.
    g_textures.preload("/a", false);
    EXPECT_FALSE(texture->isSmooth());
}

TEST_F(TextureManagerTest, AnimatedPngBecomesAnAnimatedTextureTheManagerAdvances)
{
    write("anim.png", testpng::encodeApng(3, 3, {apngFrame(3, 3, 100, 40), apngFrame(3, 3, 200, 70)}, 4));
    const TexturePtr texture = g_textures.getTexture("/anim");
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(texture->isAnimatedTexture());
    // static_pointer_cast checks nothing at run time, so the ASSERT_TRUE above has to come first.
    const auto animated = std::static_pointer_cast<AnimatedTexture>(texture);
    EXPECT_EQ(animated->getFrameCount(), 2u);
    EXPECT_EQ(animated->getDelays(), (std::vector<uint16_t>{40, 70}));
    EXPECT_EQ(animated->getLoopCount(), 4u);
    EXPECT_EQ(animated->getSize(), Size(3, 3));
    EXPECT_EQ(g_textures.getAnimatedTextureCount(), 1u);
    EXPECT_TRUE(animated->getFrame(0)->canCacheInAtlas()) << "the frames are atlas-eligible";

    // Clearing forgets the animation even though the test still holds it, unlike
    // dropIdleTextures(), which spares textures held outside.
    g_textures.clearCache();
    EXPECT_EQ(g_textures.getCacheSize(), 0u);
    EXPECT_EQ(g_textures.getAnimatedTextureCount(), 0u);
}

TEST_F(TextureManagerTest, DecodingFromBytesCountsFramesFromTheFirstShownOne)
{
    // An APNG may carry a default image that is not part of the animation. This one is passed to
    // the encoder as such an image, beside the frames that are shown.
    const std::vector<uint8_t> hidden = testpng::solid(2, 2, 9, 9, 9, 255);
    const TexturePtr animated = g_textures.loadTexture(
        testpng::encodeApng(2, 2, {apngFrame(2, 2, 1, 10), apngFrame(2, 2, 2, 20)}, 0, true, hidden));
    ASSERT_NE(animated, nullptr);
    ASSERT_TRUE(animated->isAnimatedTexture());
    EXPECT_EQ(std::static_pointer_cast<AnimatedTexture>(animated)->getFrameCount(), 2u)
        << "the hidden default image is no frame";

    // One shown frame is a still texture.
    const TexturePtr still =
        g_textures.loadTexture(testpng::encodeApng(2, 2, {apngFrame(2, 2, 1, 10)}, 0, true, hidden));
    // The file holds two pictures, the hidden one and a single frame, but only the shown one
    // counts, so there is nothing to animate.
    ASSERT_NE(still, nullptr);
    EXPECT_FALSE(still->isAnimatedTexture());
    EXPECT_EQ(g_textures.getCacheSize(), 0u) << "decoding bytes caches nothing";
    // The count comes from the first decode: an animation made from bytes is tracked by the
    // manager although it has no name and no cache entry. The still adds nothing.
    EXPECT_EQ(g_textures.getAnimatedTextureCount(), 1u);

    // The data starts like the PNG signature and then breaks off into text; the result is a null
    // pointer.
    EXPECT_EQ(g_textures.loadTexture(std::string_view("\x89PNG garbage")), nullptr);
}

TEST_F(TextureManagerTest, DownloadsAreServedButNeitherCachedNorAtlasEligible)
{
    const std::string body = solidPng(5, 5, 0, 0, 0);
    std::vector<std::string> asked;
    // The lookup receives the name without its "/downloads" prefix, so "/downloads/avatar.png" is
    // asked for as "/avatar.png". A null result means there is no such download.
    g_resources.setDownloadLookup([&](std::string name) -> std::shared_ptr<const std::string> {
        asked.push_back(name);
        return name == "/avatar.png" ? std::make_shared<const std::string>(body) : nullptr;
    });
    const TexturePtr first = g_textures.getTexture("/downloads/avatar.png");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getSize(), Size(5, 5));
    EXPECT_FALSE(first->canCacheInAtlas());
    EXPECT_EQ(g_textures.getCacheSize(), 0u);
    // The first texture is still held here, so a new one cannot reuse its address and the pointer
    // comparison is reliable.
    EXPECT_NE(g_textures.getTexture("/downloads/avatar.png"), first) << "every request decodes the download";
    EXPECT_FALSE(asked.empty());

    EXPECT_EQ(g_textures.getTexture("/downloads/unknown.png"), nullptr);
    EXPECT_TRUE(loggedError("Unable to load texture '/downloads/unknown.png'"));
}

TEST_F(TextureManagerTest, IdleTexturesHeldOnlyByTheManagerAreDropped)
{
    write("kept.png", solidPng(2, 2, 1, 1, 1));
    write("idle.png", solidPng(2, 2, 2, 2, 2));
    write("anim.png", testpng::encodeApng(2, 2, {apngFrame(2, 2, 1, 10), apngFrame(2, 2, 2, 10)}));
    const TexturePtr kept = g_textures.getTexture("/kept");
    // This one time stamp stands for all three cached textures in the limits below, so the limits
    // are exact only while the other two have the same last use.
    const int64_t lastUse = kept->getLastUse();
    g_textures.preload("/idle");
    g_textures.preload("/anim");
    // Never cached, but counted among the animated textures: together with "/anim" that makes two
    // animations against three cache entries.
    const TexturePtr loose = g_textures.loadTexture(
        testpng::encodeApng(2, 2, {apngFrame(2, 2, 1, 10), apngFrame(2, 2, 2, 10)}));
    ASSERT_EQ(g_textures.getCacheSize(), 3u);
    ASSERT_EQ(g_textures.getAnimatedTextureCount(), 2u);

    // The limit is strict: a texture idle for exactly kIdleTimeMs stays, and one millisecond more
    // lets it go.
    g_textures.dropIdleTextures(lastUse + TextureManager::kIdleTimeMs);
    EXPECT_EQ(g_textures.getCacheSize(), 3u) << "exactly the idle time is not yet idle";

    g_textures.dropIdleTextures(lastUse + TextureManager::kIdleTimeMs + 1);
    EXPECT_EQ(g_textures.getCacheSize(), 1u) << "the idle still and the idle cached animation go";
    EXPECT_EQ(g_textures.getTexture("/kept"), kept);
    // The count falls from two to one: "/anim" was held by the manager alone, while the test's own
    // pointer keeps the loose animation alive.
    EXPECT_EQ(g_textures.getAnimatedTextureCount(), 1u) << "the animation held outside stays";
}

TEST_F(TextureManagerTest, ThreadsSharingOnePathEndWithOneCachedTexture)
{
    write("shared.png", solidPng(8, 8, 3, 3, 3));
    constexpr int kThreads = 6;
    // Sized before the threads start, so each thread writes its own element and the vector never
    // reallocates under them; no lock is needed.
    std::vector<TexturePtr> results(kThreads);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing it; results is captured by
    // reference and outlives the threads, which are joined below.
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&results, i] { results[i] = g_textures.getTexture("/shared.png"); });
    for (auto& thread : threads)
        thread.join();
    for (const TexturePtr& texture : results)
        EXPECT_NE(texture, nullptr);
    EXPECT_EQ(g_textures.getCacheSize(), 1u);
    const TexturePtr cached = g_textures.getTexture("/shared.png");
    EXPECT_NE(std::find(results.begin(), results.end(), cached), results.end()) << "the cache keeps one of them";
}

// Loaders that miss the cache together must not each keep their own decode: the name stands for one
// texture, whoever asked.
TEST_F(TextureManagerTest, ThreadsLoadingOnePathTogetherGetTheSameTexture)
{
    // A larger picture than in the other tests takes longer to decode, which gives the threads
    // more time to overlap.
    write("together.png", solidPng(64, 64, 5, 5, 5));
    constexpr int kThreads = 8;
    std::vector<TexturePtr> results(kThreads);
    // A starting gate: each thread takes one off and spins until the count is zero, so from 8 none
    // goes on before the eighth has arrived. Without it an early thread could fill the cache
    // before the others ask.
    std::atomic<int> waiting{kThreads};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&results, &waiting, i] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0)
                std::this_thread::yield();
            results[i] = g_textures.getTexture("/together.png");
        });
    for (auto& thread : threads)
        thread.join();
    const TexturePtr cached = g_textures.getTexture("/together.png");
    ASSERT_NE(cached, nullptr);
    // Stricter than the test before: each thread must have received the cached object itself, not
    // merely some valid texture.
    for (const TexturePtr& texture : results)
        EXPECT_EQ(texture, cached);
    EXPECT_EQ(g_textures.getCacheSize(), 1u);
}

// ---- On the GPU ----

namespace {

class TextureManagerGlTest : public TextureFilesTest<GlTest>
{
protected:
    // Moves the file's time stamp relative to now. Tests need this because a write right after a
    // load may differ too little in time to count as newer. The file clock is used since
    // last_write_time takes its time points.
    static void setFileTime(const fs::path& file, std::chrono::seconds fromNow)
    {
        fs::last_write_time(file, fs::file_time_type::clock::now() + fromNow);
    }

    // Stretches the whole texture over an 8x8 square and reads a pixel inside it, so the same
    // probe works for a 2x2 and an 8x8 picture. The source rectangle follows the texture's current
    // size, including one changed by a reload.
    static Rgba drawnPixel(const TexturePtr& texture)
    {
        CoordsBuffer coords;
        coords.addRect(Rect(0, 0, 8, 8), Rect(0, 0, texture->getWidth(), texture->getHeight()));
        g_painter->setColor(Color::white);
        g_painter->setTexture(texture);
        g_painter->drawCoords(coords);
        return readPixel(4, 4);
    }
};

} // namespace

TEST_F(TextureManagerGlTest, LiveReloadUploadsChangedFilesIntoTheSameTexture)
{
    const fs::path file = write("live.png", solidPng(2, 2, 255, 0, 0));
    // Dated 100 seconds back before loading, so the first reload pass finds a file clearly older
    // than the load.
    setFileTime(file, std::chrono::seconds(-100));
    const TexturePtr texture = g_textures.getTexture("/live");
    ASSERT_NE(texture, nullptr);
    texture->create();
    // The first argument matches the 0 given to getAtlasRegion() below.
    TextureAtlas atlas(0, Size(128, 128));
    write("big.png", solidPng(8, 8, 0, 0, 0));

    g_textures.reloadChangedTextures();
    EXPECT_EQ(texture->getSize(), Size(2, 2)) << "an older file is not reloaded";
    EXPECT_TRUE(near(drawnPixel(texture), {255, 0, 0, 255}));

    // Both size and colour change, so the reload can be checked by getSize() and by a drawn pixel.
    write("live.png", solidPng(8, 8, 0, 0, 255));
    setFileTime(file, std::chrono::seconds(100));
    const TexturePtr big = g_textures.getTexture("/big");
    big->create();
    atlas.addTexture(big);
    ASSERT_NE(big->getAtlasRegion(0), nullptr);
    // Moved only after the texture was loaded and placed in the atlas. The picture itself stays
    // the same, so the newer time alone triggers this reload.
    setFileTime(m_tmp / "big.png", std::chrono::seconds(100));

    g_textures.reloadChangedTextures();
    EXPECT_EQ(texture->getSize(), Size(8, 8));
    EXPECT_TRUE(near(drawnPixel(texture), {0, 0, 255, 255})) << "the same texture shows the new pixels";
    EXPECT_EQ(g_textures.getTexture("/live"), texture);
    EXPECT_EQ(big->getAtlasRegion(0), nullptr) << "the stale atlas copy is dropped";
    // The atlas copy must go from both sides: the texture no longer knows a region, and the packer
    // no longer knows the texture's id.
    EXPECT_EQ(atlas.getPacker().find(big->getId()), nullptr);
}

TEST_F(TextureManagerGlTest, LiveReloadIsOneCycleEventStoppedAtTermination)
{
    EXPECT_FALSE(g_textures.isLiveReloadActive());
    g_textures.liveReload();
    EXPECT_TRUE(g_textures.isLiveReloadActive());
    // A second call while active is harmless: one terminate() afterwards is enough to stop the
    // reload.
    g_textures.liveReload();
    EXPECT_TRUE(g_textures.isLiveReloadActive());
    g_textures.terminate();
    EXPECT_FALSE(g_textures.isLiveReloadActive());
    EXPECT_EQ(g_textures.getEmptyTexture(), nullptr);
    // Brings the manager back up so that TearDown finds it initialised and can terminate it as
    // usual.
    g_textures.init();
    EXPECT_NE(g_textures.getEmptyTexture(), nullptr);
    // The empty texture is a real object that reports itself as empty, not a null pointer; null is
    // what getEmptyTexture() gives after termination.
    EXPECT_TRUE(g_textures.getEmptyTexture()->isEmpty());
}

TEST_F(TextureManagerGlTest, AnimatedTexturesShowTheirCurrentFrameAfterAnUpdate)
{
    // Delays of zero free the test from the clock: frame changes depend on the number of updates
    // alone.
    write("blink.png", testpng::encodeApng(2, 2, {apngFrame(2, 2, 255, 0), apngFrame(2, 2, 0, 0)}));
    const auto animated = std::static_pointer_cast<AnimatedTexture>(g_textures.getTexture("/blink"));
    ASSERT_NE(animated, nullptr);
    animated->create();
    // The first update still shows frame 0; the second one moves on to frame 1. The animation's
    // own id follows the current frame's id.
    g_textures.updateAnimatedTextures();
    EXPECT_EQ(animated->getId(), animated->getFrame(0)->getId());
    g_textures.updateAnimatedTextures();
    EXPECT_EQ(animated->getCurrentFrame(), 1u) << "a zero delay advances at every update";
    EXPECT_EQ(animated->getId(), animated->getFrame(1)->getId());
}
