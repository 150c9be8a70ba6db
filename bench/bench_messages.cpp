// Throughput of the message buffers' typed readers and writers.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "net/inputmessage.h"
#include "net/outputmessage.h"

namespace {

// Each benchmark keeps one message object for its whole run and moves a fixed number of values
// through it per iteration. Writers reset the message at the start of a pass, readers hand it the
// same prepared bytes again, so every pass does equal work. The header buffer or the sum of the
// values read goes to DoNotOptimize, which keeps the compiler from dropping the calls.
constexpr int kValues = 4096;

void BM_OutputMessageAddU16(benchmark::State& state)
{
    auto msg = std::make_shared<OutputMessage>();
    for (auto _ : state) {
        msg->reset();
        for (int i = 0; i < kValues; ++i)
            msg->addU16(static_cast<uint16_t>(i));
        benchmark::DoNotOptimize(msg->getHeaderBuffer());
    }
    // iterations() is a 64-bit count and stands first, so the whole product is computed in 64
    // bits.
    state.SetBytesProcessed(state.iterations() * kValues * 2);
}
BENCHMARK(BM_OutputMessageAddU16);

void BM_OutputMessageAddU32(benchmark::State& state)
{
    auto msg = std::make_shared<OutputMessage>();
    for (auto _ : state) {
        msg->reset();
        for (int i = 0; i < kValues; ++i)
            msg->addU32(static_cast<uint32_t>(i));
        benchmark::DoNotOptimize(msg->getHeaderBuffer());
    }
    state.SetBytesProcessed(state.iterations() * kValues * 4);
}
BENCHMARK(BM_OutputMessageAddU32);

void BM_OutputMessageAddString(benchmark::State& state)
{
    auto msg = std::make_shared<OutputMessage>();
    const std::string text = "a typical chat line of some length";
    for (auto _ : state) {
        msg->reset();
        for (int i = 0; i < 1000; ++i)
            msg->addString(text);
        benchmark::DoNotOptimize(msg->getHeaderBuffer());
    }
    // Counts strings, not bytes, so the result reads as strings per second.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_OutputMessageAddString);

std::string filled(size_t size)
{
    std::string data(size, '\0');
    // The cast keeps the low byte: i = 9 gives 279, stored as 23. As 31 is odd, all 256 byte
    // values occur before the pattern repeats.
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>(i * 31);
    return data;
}

void BM_InputMessageGetU16(benchmark::State& state)
{
    auto msg = std::make_shared<InputMessage>();
    const std::string data = filled(kValues * 2);
    msg->setBuffer(data);
    for (auto _ : state) {
        // Part of the timed work: without it the second pass would read on past the 8192 bytes.
        msg->setBuffer(data);
        uint32_t sum = 0;
        for (int i = 0; i < kValues; ++i)
            sum += msg->getU16();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * kValues * 2);
}
BENCHMARK(BM_InputMessageGetU16);

void BM_InputMessageGetU32(benchmark::State& state)
{
    auto msg = std::make_shared<InputMessage>();
    const std::string data = filled(kValues * 4);
    for (auto _ : state) {
        msg->setBuffer(data);
        // May wrap, which is well defined for unsigned values; only the use of the result matters.
        uint32_t sum = 0;
        for (int i = 0; i < kValues; ++i)
            sum += msg->getU32();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * kValues * 4);
}
BENCHMARK(BM_InputMessageGetU32);

void BM_InputMessageMixed(benchmark::State& state)
{
    // A tile-description-like mix: id, count, flags.
    auto msg = std::make_shared<InputMessage>();
    // Seven bytes per round, 2 + 1 + 4, so the reads use up the buffer exactly.
    const std::string data = filled(kValues * 7);
    for (auto _ : state) {
        msg->setBuffer(data);
        uint64_t sum = 0;
        for (int i = 0; i < kValues; ++i)
            sum += msg->getU16() + msg->getU8() + msg->getU32();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues * 3);
}
BENCHMARK(BM_InputMessageMixed);

} // namespace

BENCHMARK_MAIN();
