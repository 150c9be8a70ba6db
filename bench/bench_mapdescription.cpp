// A full map description (0x64: 18 x 14 tiles on each of floors 7 down to 0) through the game
// connection's dispatcher into the real map, cold (every tile new) and warm (the same area described
// again), against two figures of the same run: a memcpy of the same bytes (the floor no reader can
// beat) and the same world-model calls without the wire (cleaning each tile, creating each item and
// adding it: the peer); and warm against cold. Two areas: floor 7 with ground, some borders and a few
// creatures, the floors above skipped; and eight floors each fully grounded.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ratioreporter.h"
#include "app/gameconfig.h"
#include "client/game/game.h"
#include "client/protocol/protocolgame.h"
#include "client/things/thingattr.h"
#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/world/creature.h"
#include "client/world/item.h"
#include "client/world/localplayer.h"
#include "client/world/map.h"
#include "client/world/position.h"
#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "net/inputmessage.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"
#include "support/offlinesession.h"

// Every allocation of the program is counted, so each run can report its allocations per tile.
namespace {
std::atomic<uint64_t> g_allocations{0};
}

// GCC cannot see that these replace the global pair, and warns of a mismatch between them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

constexpr uint16_t kVersion = 860;
constexpr int kWidth = 18;
constexpr int kHeight = 14;
constexpr int kFloors = 8;
constexpr int kTiles = kWidth * kHeight * kFloors;
const Position kCentre(1000, 1000, 7);

constexpr uint16_t kGround = 100;
constexpr uint16_t kBorder = 105;
constexpr uint16_t kTileEnd = 0xFF00;
constexpr uint16_t kNewCreature = 0x61;

// What one described tile holds: items in stack order and, for the floor-7 area, maybe a creature.
struct TileContent
{
    Position position;
    std::vector<uint16_t> items;
    bool creature = false;
    uint32_t creatureId = 0;
};

struct Area
{
    std::string bytes;
    std::vector<TileContent> tiles; // every position of the description, skipped ones empty
};

class Writer
{
public:
    void u8(uint8_t v) { m_bytes.push_back(static_cast<char>(v)); }
    void u16(uint16_t v) { u8(v & 0xFF); u8(v >> 8); }
    void u32(uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); }
    void string(const std::string& s) { u16(static_cast<uint16_t>(s.size())); m_bytes += s; }
    std::string& bytes() { return m_bytes; }

private:
    std::string m_bytes;
};

// The new-creature form of this version: no kind byte (the id tells it), an 8-bit look type with
// colours, light, speed, skull, shield and the unpassable flag.
void writeCreature(Writer& w, uint32_t id)
{
    w.u16(kNewCreature);
    w.u32(0);
    w.u32(id);
    w.string("Rat " + std::to_string(id & 0xFF));
    w.u8(100);
    w.u8(2);
    w.u8(21);
    w.u8(1); w.u8(2); w.u8(3); w.u8(4);
    w.u8(0); w.u8(0);
    w.u16(220);
    w.u8(0); w.u8(0);
    w.u8(1);
}

Area buildArea(bool eightFloors)
{
    Area area;
    Writer w;
    w.u8(0x64);
    w.u16(kCentre.x);
    w.u16(kCentre.y);
    w.u8(kCentre.z);
    int creatures = 0;
    int pendingSkip = 0; // tiles still to skip with one marker
    auto flushSkip = [&] {
        while (pendingSkip > 0) {
            const int n = std::min(pendingSkip, 256);
            w.u16(static_cast<uint16_t>(kTileEnd | (n - 1)));
            pendingSkip -= n;
        }
    };
    // Floors from the centre's down to 0, x outer, y inner, each shifted by its distance to the centre.
    for (int floor = kCentre.z; floor >= 0; --floor) {
        const int offset = kCentre.z - floor;
        for (int nx = 0; nx < kWidth; ++nx) {
            for (int ny = 0; ny < kHeight; ++ny) {
                TileContent tile;
                tile.position = Position(kCentre.x - 8 + nx + offset, kCentre.y - 6 + ny + offset, static_cast<uint8_t>(floor));
                const bool described = eightFloors || floor == kCentre.z;
                if (described) {
                    tile.items.push_back(eightFloors ? kGround + 1 : kGround);
                    if (!eightFloors && (nx + ny) % 3 == 0)
                        tile.items.push_back(kBorder);
                    tile.creature = !eightFloors && nx % 5 == 2 && ny % 6 == 3;
                    for (const uint16_t id : tile.items)
                        w.u16(id);
                    if (tile.creature) {
                        tile.creatureId = 0x40000001u + static_cast<uint32_t>(creatures++);
                        writeCreature(w, tile.creatureId);
                    }
                    // Each described tile ends with its own marker; the skipped ones share markers.
                    w.u16(kTileEnd);
                } else {
                    ++pendingSkip;
                }
                area.tiles.push_back(std::move(tile));
            }
        }
    }
    // A marker read where a tile starts covers that tile and its count more: the skipped floors all
    // follow the described one, so one run of markers at the end covers them.
    flushSkip();
    area.bytes = std::move(w.bytes());
    return area;
}

struct Setup
{
    Setup()
    {
        offlinesession::setUp("bench_mapdescription", 120, kVersion, [](ThingType& type) {
            const uint16_t id = type.getId();
            if (id == kGround || id == kGround + 1)
                type.setAttribute(ThingAttrGround);
            if (id == kBorder)
                type.setAttribute(ThingAttrGroundBorder);
        });
        g_game.setProtocolVersion(kVersion);
        g_game.setClientVersion(kVersion);
        g_game.enableFeature(Vsk::GameEnterGameOnlyOnEnter);
        protocol = ProtocolGame::create();
        GameTestAccess::setProtocol(protocol);
    }
    ProtocolGamePtr protocol;
};

Setup& setup()
{
    static Setup s;
    return s;
}

const Area& area(bool eightFloors)
{
    setup();
    static const Area floor7 = buildArea(false);
    static const Area eight = buildArea(true);
    return eightFloors ? eight : floor7;
}

void report(benchmark::State& state, uint64_t allocations)
{
    const double tiles = static_cast<double>(state.iterations()) * kTiles;
    state.counters["tiles/s"] = benchmark::Counter(tiles, benchmark::Counter::kIsRate);
    state.counters["allocs/tile"] = tiles > 0 ? static_cast<double>(allocations) / tiles : 0.0;
}

// Cold runs start each description from an empty map; the emptying stays out of the time and count.
void prepare(benchmark::State& state, bool cold)
{
    if (!cold)
        return;
    state.PauseTiming();
    g_map.clean();
    state.ResumeTiming();
}

void BM_Wire(benchmark::State& state, bool eightFloors, bool cold)
{
    const Area& a = area(eightFloors);
    const auto message = std::make_shared<InputMessage>();
    // A warm run describes an area the map already holds.
    message->setBuffer(a.bytes);
    setup().protocol->dispatchMessage(message);
    if (message->getUnreadSize() != 0) {
        state.SkipWithError("the description was not read to its end");
        return;
    }
    g_dispatcher.poll();
    uint64_t allocations = 0;
    for (auto _ : state) {
        prepare(state, cold);
        const uint64_t before = g_allocations.load(std::memory_order_relaxed);
        message->setBuffer(a.bytes);
        setup().protocol->dispatchMessage(message);
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        state.PauseTiming();
        g_dispatcher.poll();
        state.ResumeTiming();
    }
    report(state, allocations);
}

// The world-model calls the description makes, fed from the tile list instead of the bytes: a creature
// known by its id is reused, else made, named and registered, as the reader does.
void BM_Peer(benchmark::State& state, bool eightFloors, bool cold)
{
    const Area& a = area(eightFloors);
    uint64_t allocations = 0;
    for (auto _ : state) {
        prepare(state, cold);
        const uint64_t before = g_allocations.load(std::memory_order_relaxed);
        for (const TileContent& tile : a.tiles) {
            g_map.cleanTile(tile.position);
            int stackPos = 0;
            for (const uint16_t id : tile.items)
                g_map.addThing(Item::create(id), tile.position, stackPos++);
            if (tile.creature) {
                CreaturePtr creature = g_map.getCreatureById(tile.creatureId);
                if (!creature) {
                    creature = std::make_shared<Creature>();
                    creature->onCreate();
                    creature->setCreatureId(tile.creatureId);
                    creature->setName("Rat " + std::to_string(tile.creatureId & 0xFF));
                    g_map.addCreature(creature);
                }
                g_map.addThing(creature, tile.position, stackPos);
            }
        }
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
    }
    report(state, allocations);
}

void BM_Memcpy(benchmark::State& state, bool eightFloors)
{
    const Area& a = area(eightFloors);
    std::vector<char> target(a.bytes.size());
    for (auto _ : state) {
        std::memcpy(target.data(), a.bytes.data(), a.bytes.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    report(state, 0);
}

} // namespace

BENCHMARK_CAPTURE(BM_Wire, floor7_cold, false, true)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Peer, floor7_cold, false, true)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Wire, floor7_warm, false, false)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Peer, floor7_warm, false, false)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Memcpy, floor7, false)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Wire, eight_cold, true, true)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Peer, eight_cold, true, true)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Wire, eight_warm, true, false)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Peer, eight_warm, true, false)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Memcpy, eight, true)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string area : {"floor7", "eight"}) {
        for (const std::string temp : {"_cold", "_warm"}) {
            const std::string wire = "BM_Wire/" + area + temp + "/real_time";
            pairs.emplace_back(wire, "BM_Peer/" + area + temp + "/real_time");
            pairs.emplace_back(wire, "BM_Memcpy/" + area + "/real_time");
        }
        // Describing a known area again must cost no more than describing a new one.
        pairs.emplace_back("BM_Wire/" + area + "_warm/real_time", "BM_Wire/" + area + "_cold/real_time");
    }
    RatioReporter reporter(pairs);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
