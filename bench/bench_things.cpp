// The dat catalogue reader against a memcpy of the same bytes, and the checked catalogue lookup
// against indexing a plain vector of the same references.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/client.h"
#include "client/things/thingtypemanager.h"
#include "core/logger.h"
#include "support/datwriter.h"

namespace {

constexpr uint16_t kTypes = 40000;

// A session of the writer's default client version, so the reader reads what was written.
class BenchGame : public GameService
{
public:
    bool isOnline() const override { return false; }
    void resetSessionState() override {}
    void releaseProtocol() override {}
    uint16_t getClientVersion() const override { return testdat::Layout{}.clientVersion; }
    uint16_t getProtocolVersion() const override { return getClientVersion(); }
    bool getFeature(uint16_t) const override { return false; }
};

void setUp()
{
    static const bool done = [] {
        g_logger.setLevel(Fw::LogError);
        g_client.setGame(std::make_shared<BenchGame>());
        return true;
    }();
    (void)done;
    g_things.init();
}

const std::string& catalogue()
{
    static const std::string bytes = testdat::plainCatalogue(testdat::Layout{}, kTypes);
    return bytes;
}

void BM_LoadDat(benchmark::State& state)
{
    setUp();
    const std::string& bytes = catalogue();
    for (auto _ : state) {
        const bool loaded = g_things.loadDatFromMemory("bench.dat", bytes);
        benchmark::DoNotOptimize(loaded);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    state.counters["types"] = kTypes;
}
BENCHMARK(BM_LoadDat)->Unit(benchmark::kMillisecond);

void BM_MemcpyDat(benchmark::State& state)
{
    const std::string& bytes = catalogue();
    std::vector<char> copy(bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_MemcpyDat)->Unit(benchmark::kMicrosecond);

// Ids spread over the item list so that lookups do not sit in one cache line.
std::vector<uint16_t> lookupIds()
{
    std::vector<uint16_t> ids(4096);
    uint32_t x = 12345;
    for (auto& id : ids) {
        x = x * 1103515245u + 12345u;
        id = static_cast<uint16_t>(100 + (x >> 8) % kTypes);
    }
    return ids;
}

void BM_GetThingTypeChecked(benchmark::State& state)
{
    setUp();
    g_things.loadDatFromMemory("bench.dat", catalogue());
    const std::vector<uint16_t> ids = lookupIds();
    size_t i = 0;
    for (auto _ : state) {
        ThingType* type = g_things.getThingTypeChecked(ids[i++ & 4095], ThingCategoryItem);
        benchmark::DoNotOptimize(type);
    }
}
BENCHMARK(BM_GetThingTypeChecked);

void BM_PlainVectorIndex(benchmark::State& state)
{
    setUp();
    g_things.loadDatFromMemory("bench.dat", catalogue());
    const ThingTypeList plain = g_things.getThingTypes(ThingCategoryItem);
    const std::vector<uint16_t> ids = lookupIds();
    size_t i = 0;
    for (auto _ : state) {
        ThingType* type = plain[ids[i++ & 4095]].get();
        benchmark::DoNotOptimize(type);
    }
}
BENCHMARK(BM_PlainVectorIndex);

} // namespace

BENCHMARK_MAIN();
