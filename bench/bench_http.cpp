// A 64 MiB body fetched through g_http from a server on 127.0.0.1: a GET whose body the script handler
// receives, and a download kept in the store, each with a length announced and chunked. Besides the
// time, each reports the memory the fetch adds at its peak (resident high-water mark less the resident
// size before it) over the body size: "peak_rss_over_body", the worst of its iterations.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "core/eventdispatcher.h"
#include "http/http.h"
#include "script/luainterface.h"
#include "support/httptestserver.h"

namespace {

constexpr size_t kBody = 64u * 1024 * 1024;
constexpr size_t kPiece = 64 * 1024;

// Kilobytes of a "Vm...:" line of /proc/self/status.
long statusKb(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return 0;
}

// Starts a new high-water mark at the current resident size (Linux 4.0 and later).
bool resetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear.flush());
}

struct Service
{
    Service()
    {
        // The server makes the body piece by piece: none of it is resident on the server side.
        server.server().Get("/sized", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(kBody, "application/octet-stream", [](size_t offset, size_t, httplib::DataSink& sink) {
                static const std::string piece(kPiece, 'p');
                sink.write(piece.data(), std::min(kPiece, kBody - offset));
                return true;
            });
        });
        server.server().Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
                static const std::string piece(kPiece, 'c');
                sink.write(piece.data(), std::min(kPiece, kBody - offset));
                if (offset + kPiece >= kBody)
                    sink.done();
                return true;
            });
        });
        server.start();
        LuaInterface::designateLuaThread(-1);
        g_lua.init();
        g_dispatcher.init(1);
        run("received = 0 g_http = { onGet = function(id, url, err, data) received = #data end, "
            "onDownload = function(id, url, err, path, sum) received = err == '' and g_httpFileSize() or -1 end }");
    }
    ~Service()
    {
        http.terminate();
        g_dispatcher.shutdown();
        g_lua.terminate();
    }

    static void run(const std::string& code)
    {
        luaL_loadbuffer(g_lua.getState(), code.data(), code.size(), "bench");
        g_lua.protectedCall(0, 0);
    }

    // Polls the logic thread's events until the operation's handler has run.
    bool await(long expected)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            g_dispatcher.poll();
            g_lua.getGlobal("received");
            const long received = static_cast<long>(lua_tointeger(g_lua.getState(), -1));
            g_lua.pop();
            if (received != 0)
                return received == expected;
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    HttpTestServer server;
    Http http;
};

void fetch(benchmark::State& state, bool download, const char* path)
{
    Service service;
    size_t served = 0;
    // The handler of a download checks the stored file's size.
    g_lua.bindScriptGlobalFunction("g_httpFileSize", std::function<double()>([&service] {
                                       const HttpResultPtr file = service.http.getFile("bench.bin");
                                       return file ? static_cast<double>(file->response.size()) : -1.0;
                                   }));
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        service.http.init();
        Service::run("received = 0 collectgarbage('collect')");
        const long before = statusKb("VmRSS");
        const bool peakReset = resetPeak();
        state.ResumeTiming();

        const std::string url = service.server.base() + path;
        if (download)
            service.http.download(url, "bench.bin", 30);
        else
            service.http.get(url, 30);
        const bool whole = service.await(static_cast<long>(kBody));

        state.PauseTiming();
        if (!whole || !peakReset) {
            state.SkipWithError(whole ? "cannot reset the resident high-water mark" : "the body did not arrive whole");
            break;
        }
        served += kBody;
        worst = std::max(worst, static_cast<double>(statusKb("VmHWM") - before) * 1024.0 / kBody);
        service.http.terminate();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(served));
    state.counters["peak_rss_over_body"] = worst;
}

void BM_HttpGetSized(benchmark::State& state) { fetch(state, false, "/sized"); }
void BM_HttpGetChunked(benchmark::State& state) { fetch(state, false, "/chunked"); }
void BM_HttpDownloadSized(benchmark::State& state) { fetch(state, true, "/sized"); }
void BM_HttpDownloadChunked(benchmark::State& state) { fetch(state, true, "/chunked"); }
BENCHMARK(BM_HttpGetSized)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_HttpGetChunked)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_HttpDownloadSized)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_HttpDownloadChunked)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
