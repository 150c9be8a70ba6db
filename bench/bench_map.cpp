// Map tile lookups over the aware area of every floor against a dense array of the same tiles;
// QXMM load and save of 4,096 blocks against bare zlib over the same bytes; the spectator search
// against plain tile lookups over the same region.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "client/world/creature.h"
#include "client/world/map.h"
#include "client/world/minimap.h"
#include "core/logger.h"
#include "ratioreporter.h"

namespace {

const Position kCentre{1000, 1000, 7};
// Reach in tiles from the centre, both ends included: x runs from 992 to 1009 and y from 994 to
// 1007. That is 18 x 14 = 252 tiles a floor and 4,032 over the 16 floors.
constexpr int kLeft = 8, kTop = 6, kRight = 9, kBottom = 7;
constexpr int kFloors = 16;
constexpr int kBlocks = 4096;

void fillMap()
{
    // The static initialiser runs the setup once per process, so every benchmark can call this
    // first, in any order or under a filter, and they all share the one filled map.
    static const bool done = [] {
        g_logger.setLevel(Fw::LogError);
        g_map.init();
        g_map.setCentralPosition(kCentre);
        for (int z = 0; z < kFloors; ++z)
            for (int y = kCentre.y - kTop; y <= kCentre.y + kBottom; ++y)
                for (int x = kCentre.x - kLeft; x <= kCentre.x + kRight; ++x)
                    g_map.getOrCreateTile({x, y, static_cast<uint8_t>(z)});
        // A fixed seed gives the same creature positions on every run, so results stay comparable.
        std::mt19937 rng(7);
        for (uint32_t id = 1; id <= 100; ++id) {
            auto creature = std::make_shared<Creature>();
            creature->setCreatureId(id);
            // The remainder is 0 to 17 across and 0 to 13 down, which keeps each creature inside
            // the filled area. Floors stay within 0 to 7, the ones the spectator baseline walks.
            // Braces evaluate their values left to right, so the order of the three draws is
            // fixed.
            const Position pos{kCentre.x - kLeft + static_cast<int>(rng() % (kLeft + kRight + 1)),
                               kCentre.y - kTop + static_cast<int>(rng() % (kTop + kBottom + 1)),
                               static_cast<uint8_t>(rng() % 8)};
            g_map.addCreature(creature);
            g_map.getOrCreateTile(pos)->addThing(creature, -1);
        }
        return true;
    }();
    (void)done;
}

// The order, floor then row then column, is also the order of the dense array's index, so that
// baseline reads its memory straight through.
std::vector<Position> awarePositions()
{
    std::vector<Position> positions;
    for (int z = 0; z < kFloors; ++z)
        for (int y = kCentre.y - kTop; y <= kCentre.y + kBottom; ++y)
            for (int x = kCentre.x - kLeft; x <= kCentre.x + kRight; ++x)
                positions.push_back({x, y, static_cast<uint8_t>(z)});
    return positions;
}

void BM_MapGetTile(benchmark::State& state)
{
    fillMap();
    const std::vector<Position> positions = awarePositions();
    for (auto _ : state)
        for (const Position& pos : positions)
            benchmark::DoNotOptimize(g_map.getTile(pos).get());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(positions.size()));
}
BENCHMARK(BM_MapGetTile);

void BM_DenseArrayTile(benchmark::State& state)
{
    fillMap();
    const std::vector<Position> positions = awarePositions();
    const int w = kLeft + kRight + 1;
    const int h = kTop + kBottom + 1;
    // One slot per position, at (floor * h + row) * w + column. The first position, (992, 994, 0),
    // gets index 0 and the last, (1009, 1007, 15), gets (15 * 14 + 13) * 18 + 17 = 4031. The slots
    // are filled before timing starts.
    std::vector<TilePtr> dense(static_cast<size_t>(w * h * kFloors));
    for (const Position& pos : positions)
        dense[(pos.z * h + (pos.y - kCentre.y + kTop)) * w + (pos.x - kCentre.x + kLeft)] = g_map.getTile(pos);
    // The index is worked out from the position on each access, so the baseline pays for that
    // arithmetic as well as for the read.
    for (auto _ : state)
        for (const Position& pos : positions)
            benchmark::DoNotOptimize(dense[(pos.z * h + (pos.y - kCentre.y + kTop)) * w + (pos.x - kCentre.x + kLeft)].get());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(positions.size()));
}
BENCHMARK(BM_DenseArrayTile);

void BM_Spectators(benchmark::State& state)
{
    fillMap();
    for (auto _ : state)
        benchmark::DoNotOptimize(g_map.getSpectatorsInRangeEx(kCentre, true, kLeft, kRight, kTop, kBottom));
}
BENCHMARK(BM_Spectators);

// Looks up 8 x 252 = 2,016 tiles and collects nothing, so the ratio shows what the search costs
// beyond reaching the tiles.
void BM_SpectatorRegionGetTile(benchmark::State& state)
{
    fillMap();
    for (auto _ : state)
        for (int z = 0; z <= 7; ++z)
            for (int y = kCentre.y - kTop; y <= kCentre.y + kBottom; ++y)
                for (int x = kCentre.x - kLeft; x <= kCentre.x + kRight; ++x)
                    benchmark::DoNotOptimize(g_map.getTile({x, y, static_cast<uint8_t>(z)}).get());
}
BENCHMARK(BM_SpectatorRegionGetTile);

// 4,096 blocks of varied tiles on floor 7, marked changed.
void fillMinimap()
{
    static const bool done = [] {
        g_minimap.setFloorCount(kFloors);
        std::mt19937 rng(3);
        for (int b = 0; b < kBlocks; ++b) {
            // Steps of 64 tiles lay the blocks out as a 64 x 64 square: block 65 starts at (64,
            // 64) and block 4095 at (4032, 4032). The compression baselines use the same formula
            // to find the blocks again, so change them together.
            const Position corner{(b % 64) * 64, (b / 64) * 64, 7};
            auto block = g_minimap.getBlock(corner);
            for (auto& tile : block->tiles())
                tile = MinimapTile{1, static_cast<uint8_t>(rng() % 8 == 0 ? rng() % 216 : 40), 10};
            block->setChanged();
        }
        return true;
    }();
    (void)done;
}

void BM_QxmmSave(benchmark::State& state)
{
    fillMinimap();
    for (auto _ : state)
        benchmark::DoNotOptimize(g_minimap.serializeQxmm());
    state.SetBytesProcessed(state.iterations() * int64_t(kBlocks) * int64_t(MinimapBlock::kByteSize));
}
BENCHMARK(BM_QxmmSave)->Unit(benchmark::kMillisecond);

void BM_ZlibCompress(benchmark::State& state)
{
    fillMinimap();
    // The block bytes are copied out before timing, so the loop measures compression alone.
    std::vector<std::vector<uint8_t>> plain;
    for (int b = 0; b < kBlocks; ++b) {
        auto block = g_minimap.getBlock({(b % 64) * 64, (b / 64) * 64, 7});
        plain.emplace_back(block->bytes(), block->bytes() + MinimapBlock::kByteSize);
    }
    // compressBound gives the worst-case packed size, so no block can fail for lack of room.
    std::vector<uint8_t> packed(compressBound(MinimapBlock::kByteSize));
    for (auto _ : state) {
        for (const auto& bytes : plain) {
            // compress2 reads this as the room available and overwrites it with the packed length.
            // It must be set again for every block, or the next one would be limited to the length
            // of the one before.
            uLongf size = static_cast<uLongf>(packed.size());
            compress2(packed.data(), &size, bytes.data(), bytes.size(), 3);
            benchmark::DoNotOptimize(size);
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kBlocks) * int64_t(MinimapBlock::kByteSize));
}
BENCHMARK(BM_ZlibCompress)->Unit(benchmark::kMillisecond);

const std::string& savedFile()
{
    // Serialised once, before any load is timed, so every iteration parses the same bytes.
    static const std::string bytes = [] {
        fillMinimap();
        return g_minimap.serializeQxmm();
    }();
    return bytes;
}

void BM_QxmmLoad(benchmark::State& state)
{
    const std::string& bytes = savedFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(g_minimap.loadQxmmBytes(bytes));
    state.SetBytesProcessed(state.iterations() * int64_t(kBlocks) * int64_t(MinimapBlock::kByteSize));
}
BENCHMARK(BM_QxmmLoad)->Unit(benchmark::kMillisecond);

void BM_ZlibUncompress(benchmark::State& state)
{
    fillMinimap();
    std::vector<std::vector<uint8_t>> packed;
    std::vector<uint8_t> buffer(compressBound(MinimapBlock::kByteSize));
    for (int b = 0; b < kBlocks; ++b) {
        auto block = g_minimap.getBlock({(b % 64) * 64, (b / 64) * 64, 7});
        uLongf size = static_cast<uLongf>(buffer.size());
        compress2(buffer.data(), &size, block->bytes(), MinimapBlock::kByteSize, 3);
        // Only the bytes written are kept; the rest of the buffer is spare room.
        packed.emplace_back(buffer.begin(), buffer.begin() + size);
    }
    // One block of room is enough, as each packed stream was made from exactly kByteSize bytes.
    std::vector<uint8_t> plain(MinimapBlock::kByteSize);
    for (auto _ : state) {
        for (const auto& bytes : packed) {
            uLongf size = static_cast<uLongf>(plain.size());
            uncompress(plain.data(), &size, bytes.data(), bytes.size());
            benchmark::DoNotOptimize(size);
        }
    }
    // Counted in unpacked bytes, as in the other three minimap benchmarks, so the rates of saving,
    // loading and bare zlib can be set side by side.
    state.SetBytesProcessed(state.iterations() * int64_t(kBlocks) * int64_t(MinimapBlock::kByteSize));
}
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must come before the benchmarks run: a process that has started a thread no longer gets
    // libstdc++'s cheaper non-atomic shared_ptr counting, which would otherwise colour the tile
    // lookups.
    std::thread([] {}).join();
    return runWithRatios(argc, argv,
                         {{"BM_MapGetTile", "BM_DenseArrayTile"},
                          {"BM_Spectators", "BM_SpectatorRegionGetTile"},
                          {"BM_QxmmSave", "BM_ZlibCompress"},
                          {"BM_QxmmLoad", "BM_ZlibUncompress"}});
}
