// Draw pools against one draw call per quad: preparation time per quad and GL draw calls per frame for
// 10,000 textured quads from one texture (or one atlas layer) and spread over four textures. Needs a
// display: run it under xvfb-run.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <array>
#include <memory>
#include <vector>

#include "core/eventdispatcher.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/graphics.h"
#include "graphics/image.h"
#include "graphics/painter.h"
#include "support/glcontext.h"

namespace {

constexpr int kQuads = 10000;
constexpr int kSprite = 8;
constexpr int kTextures = 4;
constexpr int kSurface = 256;

// Fills four bytes per pixel in red, green, blue, alpha order, with full opacity.
ImagePtr solidImage(int size, uint8_t r, uint8_t g, uint8_t b)
{
    auto image = std::make_shared<Image>(Size(size, size));
    auto& px = image->getPixels();
    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
        px[i + 3] = 255;
    }
    return image;
}

// An atlas whose one layer already holds the four sprites side by side, as the texture atlas would
// have it once its copies are made.
class OneLayerAtlas : public DrawPoolAtlas
{
public:
    explicit OneLayerAtlas(const std::vector<TexturePtr>& sprites) : m_sprites(sprites)
    {
        // A square of 8 * 4 = 32 pixels, of which the four sprites use the top row. It is plain
        // grey and the sprites' own pixels are not copied, since the benchmark needs only their
        // placement. Creating it requires a current GL context.
        m_layer = std::make_shared<Texture>(solidImage(kSprite * kTextures, 200, 200, 200));
        m_layer->create();
    }
    int getType() const override { return 1; }
    bool canAdd(const Texture&) const override { return true; }
    bool getReadyPlacement(const Texture& texture, Placement& placement) const override
    {
        // Finds the texture by address, not by content: the third sprite lies at (16, 0). An
        // unknown texture returns false and leaves placement untouched.
        for (std::size_t i = 0; i < m_sprites.size(); ++i)
            if (m_sprites[i].get() == &texture) {
                placement = {m_layer.get(), Point(static_cast<int>(i) * kSprite, 0)};
                return true;
            }
        return false;
    }
    // Nothing to add or flush, because the layer is complete once the constructor has run.
    void addTexture(const TexturePtr&) override {}
    void flush() override {}
    std::string getStats() const override { return {}; }

private:
    // Shared ownership keeps the sprites alive, so the addresses compared above stay theirs.
    std::vector<TexturePtr> m_sprites;
    TexturePtr m_layer;
};

// Without a context the constructor stops early, leaving valid false and textures empty; each
// benchmark tests valid before it uses anything else here. The context comes first because the
// painter and textures are created on it.
struct Gl
{
    Gl()
    {
        valid = GlContext::shared().isValid();
        if (!valid)
            return;
        g_graphics.init();
        g_renderDispatcher.init();
        g_painter = std::make_unique<Painter>(Size(kSurface, kSurface));
        for (int i = 0; i < kTextures; ++i) {
            auto texture = std::make_shared<Texture>(solidImage(kSprite, 60 * i, 255 - 60 * i, 128));
            texture->create();
            textures.push_back(texture);
        }
    }
    bool valid = false;
    std::vector<TexturePtr> textures;
};

Gl& gl()
{
    static Gl instance;
    return instance;
}

Rect quadRect(int i)
{
    // The modulus 248 keeps the whole 8 pixel quad on the 256 pixel surface. Quad 40 lands at (280
    // % 248, 520 % 248) = (32, 24). The positions repeat every 248 quads, so they overlap heavily.
    return Rect((i * 7) % (kSurface - kSprite), (i * 13) % (kSurface - kSprite), kSprite, kSprite);
}

// The benchmark argument is cast straight to this enum, so the values must stay consecutive from
// 0, and setups() must name the last one.
enum class Setup
{
    OneTexture,
    FourTextures,
    FourTexturesGrouping,
    FourTexturesOneLayer,
};

// Uses a pool manager of its own, so that grouping and atlas settings do not carry over from one
// setup to the next.
struct PoolBench
{
    explicit PoolBench(Setup setup)
    {
        pools.createPools();
        pool = pools.get(DrawPoolType::LIGHT);
        textureCount = setup == Setup::OneTexture ? 1 : kTextures;
        pool->setGrouping(setup == Setup::FourTexturesGrouping);
        // Plain FourTextures gets neither grouping nor an atlas, which makes it the case the other
        // two four-texture setups are compared with.
        if (setup == Setup::FourTexturesOneLayer)
            pool->setAtlas(std::make_shared<OneLayerAtlas>(gl().textures));
    }
    void record()
    {
        const auto& textures = gl().textures;
        const Rect src(0, 0, kSprite, kSprite);
        pools.preDraw(DrawPoolType::LIGHT, [&] {
            // With four textures, neighbouring quads always differ in texture, so a batch cannot
            // simply be continued from one quad to the next.
            for (int i = 0; i < kQuads; ++i)
                pools.addTexturedRect(quadRect(i), textures[i % textureCount], src);
        });
    }
    DrawPoolManager pools;
    DrawPool* pool = nullptr;
    int textureCount = 1;
};

// Times recording and taking the frame only; nothing is replayed, so GL drawing stays out of the
// figure.
void BM_PoolPrepare(benchmark::State& state)
{
    if (!gl().valid) {
        state.SkipWithError("no GL context");
        return;
    }
    PoolBench bench(static_cast<Setup>(state.range(0)));
    for (auto _ : state) {
        bench.record();
        bench.pool->takeFrame();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
    state.counters["drawCalls"] = static_cast<double>(bench.pool->getDrawingObjects().size());
    // The rate counts 10,000 quads per iteration and kInvert turns it into time per quad, held in
    // seconds: a 250 microsecond frame gives 2.5e-8, shown with a nano suffix.
    state.counters["nsPerQuad"] =
        benchmark::Counter(static_cast<double>(kQuads), benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

// Adds the replay to the same preparation, so the difference from BM_PoolPrepare is the cost of
// issuing and finishing the draws.
void BM_PoolFrame(benchmark::State& state)
{
    if (!gl().valid) {
        state.SkipWithError("no GL context");
        return;
    }
    PoolBench bench(static_cast<Setup>(state.range(0)));
    std::size_t draws = 0;
    for (auto _ : state) {
        bench.record();
        bench.pool->takeFrame();
        draws = bench.pool->replay();
        // GL may queue commands and return early; waiting here charges each frame's drawing to its
        // own iteration.
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
    state.counters["drawCalls"] = static_cast<double>(draws);
}

// The path without pools: one painter draw (one glDrawArrays) per quad.
void BM_NaivePerQuad(benchmark::State& state)
{
    if (!gl().valid) {
        state.SkipWithError("no GL context");
        return;
    }
    const int textureCount = state.range(0) == 0 ? 1 : kTextures;
    const auto& textures = gl().textures;
    CoordsBuffer coords;
    const Rect src(0, 0, kSprite, kSprite);
    for (auto _ : state) {
        for (int i = 0; i < kQuads; ++i) {
            // Without clearing, each draw would repeat all quads before it.
            coords.clear();
            coords.addRect(quadRect(i), src);
            g_painter->setTexture(textures[i % textureCount]);
            g_painter->drawCoords(coords);
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
    state.counters["drawCalls"] = kQuads;
}

// Registers one run per Setup value, 0 to 3. The loop ends at the last enumerator, so a setup
// added after it is not run until this bound moves.
void setups(benchmark::internal::Benchmark* b)
{
    b->ArgName("setup");
    for (int s = 0; s <= static_cast<int>(Setup::FourTexturesOneLayer); ++s)
        b->Arg(s);
}

BENCHMARK(BM_PoolPrepare)->Apply(setups)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PoolFrame)->Apply(setups)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NaivePerQuad)->ArgName("fourTextures")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
