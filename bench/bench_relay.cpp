// A relayed session's own cost: 1 KiB game frames framed once and queued to two relays, then the same
// number of frames received with shuffled packet ids and delivered in order; beside it memcpy of the
// same bytes (each frame copied out and in), the floor the session is measured against.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <numeric>
#include <random>
#include <vector>

#include "net/relayframe.h"
#include "net/relaysessionstate.h"

namespace {

constexpr size_t kFrame = 1024;
constexpr int kFrames = 256;

std::vector<uint32_t> shuffledIds()
{
    std::vector<uint32_t> ids(kFrames);
    std::iota(ids.begin(), ids.end(), 1u);
    // Shuffled within windows of 16, as frames racing over two relays arrive.
    std::mt19937 engine(7);
    for (size_t i = 0; i < ids.size(); i += 16)
        std::shuffle(ids.begin() + static_cast<long>(i), ids.begin() + static_cast<long>(std::min(i + 16, ids.size())), engine);
    return ids;
}

void BM_RelaySession(benchmark::State& state)
{
    std::vector<uint8_t> game(kFrame, 0x5A);
    game[0] = static_cast<uint8_t>((kFrame - 2) & 0xFF);
    game[1] = static_cast<uint8_t>((kFrame - 2) >> 8);
    const auto ids = shuffledIds();
    size_t delivered = 0;
    for (auto _ : state) {
        RelaySessionState session(1);
        std::deque<relay::Packet> relayA, relayB;
        for (int i = 0; i < kFrames; ++i) {
            auto frame = *session.send(game.data(), game.size());
            relayA.push_back(frame);
            relayB.push_back(std::move(frame));
        }
        for (const uint32_t id : ids)
            delivered += session.receive(id, id, game.data(), game.size()).size();
        benchmark::DoNotOptimize(relayA.back()->data());
        benchmark::DoNotOptimize(relayB.back()->data());
    }
    if (delivered != static_cast<size_t>(kFrames) * state.iterations())
        state.SkipWithError("frames lost or doubled");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrames * kFrame * 2);
}
BENCHMARK(BM_RelaySession);

void BM_MemcpySameBytes(benchmark::State& state)
{
    std::vector<uint8_t> game(kFrame, 0x5A);
    std::vector<uint8_t> out(kFrame * kFrames), in(kFrame * kFrames);
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i)
            std::memcpy(out.data() + i * kFrame, game.data(), kFrame);
        for (int i = 0; i < kFrames; ++i)
            std::memcpy(in.data() + i * kFrame, game.data(), kFrame);
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(in.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrames * kFrame * 2);
}
BENCHMARK(BM_MemcpySameBytes);

} // namespace

BENCHMARK_MAIN();
