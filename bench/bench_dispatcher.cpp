// Posting and polling throughput of the event dispatcher, beside Boost.Asio's io_context doing the same
// work: a million immediate events from one thread, then from four threads while the owner polls. The
// dispatcher's figures are for plain posts (post), what native code makes; BM_DispatcherKeptEvents
// shows what an event the poster keeps (addEvent, a shared event object) costs on top. The end of the
// output puts each dispatcher figure beside asio's from the same run.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "core/eventdispatcher.h"
#include "ratioreporter.h"

namespace {

constexpr int64_t kEvents = 1'000'000;
constexpr int kPosters = 4;
constexpr int64_t kFramePosts = 1000;

// Runs poster(i, count) on kPosters threads, splitting kEvents between them, while pollOnce() keeps
// being called on this thread until done() holds.
template<typename Poster, typename Poll, typename Done>
void postFromThreads(Poster poster, Poll pollOnce, Done done)
{
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    threads.reserve(kPosters);
    for (int t = 0; t < kPosters; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load(std::memory_order_acquire))
                std::this_thread::yield();
            poster(t, kEvents / kPosters);
        });
    }
    go.store(true, std::memory_order_release);
    while (!done())
        pollOnce();
    for (auto& thread : threads)
        thread.join();
}

// state.range(0) events are posted between two polls: all million at once, or a frame's worth.
void BM_DispatcherSingleThread(benchmark::State& state)
{
    const int64_t perPoll = state.range(0);
    EventDispatcher dispatcher{"bench", 1};
    dispatcher.init();
    int64_t ran = 0;
    auto round = [&] {
        for (int64_t posted = 0; posted < kEvents; posted += perPoll) {
            for (int64_t i = 0; i < perPoll; ++i)
                dispatcher.post([&ran] { ++ran; });
            dispatcher.poll();
        }
    };
    round(); // untimed: lists and allocator caches reach their working size first
    ran = 0;
    for (auto _ : state)
        round();
    if (ran != kEvents * static_cast<int64_t>(state.iterations()))
        state.SkipWithError("events lost");
    state.SetItemsProcessed(state.iterations() * kEvents);
}

// The same with addEvent, whose result (dropped here) is a shared event the poster could keep.
void BM_DispatcherKeptEvents(benchmark::State& state)
{
    const int64_t perPoll = state.range(0);
    EventDispatcher dispatcher{"bench", 1};
    dispatcher.init();
    int64_t ran = 0;
    auto round = [&] {
        for (int64_t posted = 0; posted < kEvents; posted += perPoll) {
            for (int64_t i = 0; i < perPoll; ++i)
                dispatcher.addEvent([&ran] { ++ran; });
            dispatcher.poll();
        }
    };
    round();
    ran = 0;
    for (auto _ : state)
        round();
    if (ran != kEvents * static_cast<int64_t>(state.iterations()))
        state.SkipWithError("events lost");
    state.SetItemsProcessed(state.iterations() * kEvents);
}

void BM_AsioSingleThread(benchmark::State& state)
{
    const int64_t perPoll = state.range(0);
    boost::asio::io_context context{1};
    int64_t ran = 0;
    auto round = [&] {
        for (int64_t posted = 0; posted < kEvents; posted += perPoll) {
            for (int64_t i = 0; i < perPoll; ++i)
                boost::asio::post(context, [&ran] { ++ran; });
            context.poll();
            context.restart();
        }
    };
    round();
    ran = 0;
    for (auto _ : state)
        round();
    if (ran != kEvents * static_cast<int64_t>(state.iterations()))
        state.SkipWithError("events lost");
    state.SetItemsProcessed(state.iterations() * kEvents);
}

void BM_DispatcherFourPosters(benchmark::State& state)
{
    EventDispatcher dispatcher{"bench", 1};
    dispatcher.init();
    auto round = [&] {
        int64_t ran = 0; // touched by the polling thread only
        postFromThreads(
            [&](int, int64_t count) {
                for (int64_t i = 0; i < count; ++i)
                    dispatcher.post([&ran] { ++ran; });
            },
            [&] { dispatcher.poll(); }, [&] { return ran == kEvents; });
    };
    round();
    for (auto _ : state)
        round();
    state.SetItemsProcessed(state.iterations() * kEvents);
}

void BM_AsioFourPosters(benchmark::State& state)
{
    boost::asio::io_context context;
    auto round = [&] {
        int64_t ran = 0;
        auto guard = boost::asio::make_work_guard(context);
        postFromThreads(
            [&](int, int64_t count) {
                for (int64_t i = 0; i < count; ++i)
                    boost::asio::post(context, [&ran] { ++ran; });
            },
            [&] { context.poll(); }, [&] { return ran == kEvents; });
        guard.reset();
        context.restart();
    };
    round();
    for (auto _ : state)
        round();
    state.SetItemsProcessed(state.iterations() * kEvents);
}

} // namespace

BENCHMARK(BM_DispatcherSingleThread)->Arg(kEvents)->Arg(kFramePosts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DispatcherKeptEvents)->Arg(kEvents)->Arg(kFramePosts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AsioSingleThread)->Arg(kEvents)->Arg(kFramePosts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DispatcherFourPosters)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AsioFourPosters)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // The client always runs many threads. Once a second thread has existed, the C and C++ runtimes
    // stop taking their single-threaded shortcuts (plain reference counts, unlocked malloc), so
    // start one first to measure what the client gets, whichever benchmark runs first.
    std::thread([] {}).join();
    return runWithRatios(argc, argv,
                         {{"BM_DispatcherSingleThread/1000000/real_time", "BM_AsioSingleThread/1000000/real_time"},
                          {"BM_DispatcherSingleThread/1000/real_time", "BM_AsioSingleThread/1000/real_time"},
                          {"BM_DispatcherFourPosters/real_time", "BM_AsioFourPosters/real_time"},
                          {"BM_DispatcherKeptEvents/1000000/real_time", "BM_AsioSingleThread/1000000/real_time"},
                          {"BM_DispatcherKeptEvents/1000/real_time", "BM_AsioSingleThread/1000/real_time"}});
}
