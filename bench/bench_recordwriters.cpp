// A market browse page of 10,000 offer rows (nine numbers each, the price a 64-bit value) raised
// through its typed raiser and the generic writers, and the same tables pushed by hand with the raw
// script API before the same protected call. The end of the output puts the two figures side by side.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "client/script/preymarketevents.h"
#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "ratioreporter.h"
#include "script/luainterface.h"

namespace {

constexpr int kRows = 10'000;
constexpr int kRowValues = 9;

class BrowseBench
{
public:
    BrowseBench()
    {
        g_logger.setLevel(Fw::LogFatal);
        LuaInterface::designateLuaThread(-1);
        g_dispatcher.init(1);
        g_lua.init();
        const std::string handler = "g_game = { onMarketBrowse = function(offers, names) last = #offers end }";
        luaL_loadbuffer(g_lua.getState(), handler.data(), handler.size(), "handler");
        g_lua.protectedCall(0, 0);
        for (int i = 0; i < kRows; ++i) {
            const auto n = static_cast<uint16_t>(i);
            m_offers.emplace_back(uint8_t{1}, n, n, n, uint64_t{5'000'000'000} + i, uint8_t{2}, 4'000'000'000u + i,
                                  uint16_t{3}, uint8_t{4});
            m_names.push_back("offer " + std::to_string(i));
        }
    }

    ~BrowseBench()
    {
        g_lua.terminate();
        g_dispatcher.shutdown();
    }

    void raise() { gameevents::onMarketBrowse(m_offers, m_names); }

    // What the writers produce, written out: the handler, a pre-sized array of pre-sized rows of
    // numbers, the names, one protected call.
    void handWritten()
    {
        lua_State* L = g_lua.getState();
        lua_getglobal(L, "g_game");
        lua_getfield(L, -1, "onMarketBrowse");
        lua_remove(L, -2);
        lua_createtable(L, static_cast<int>(m_offers.size()), 0);
        int index = 0;
        for (const gameevents::MarketOffer& o : m_offers) {
            lua_createtable(L, kRowValues, 0);
            lua_pushnumber(L, std::get<0>(o));
            lua_rawseti(L, -2, 1);
            lua_pushnumber(L, std::get<1>(o));
            lua_rawseti(L, -2, 2);
            lua_pushnumber(L, std::get<2>(o));
            lua_rawseti(L, -2, 3);
            lua_pushnumber(L, std::get<3>(o));
            lua_rawseti(L, -2, 4);
            lua_pushnumber(L, static_cast<double>(std::get<4>(o)));
            lua_rawseti(L, -2, 5);
            lua_pushnumber(L, std::get<5>(o));
            lua_rawseti(L, -2, 6);
            lua_pushnumber(L, std::get<6>(o));
            lua_rawseti(L, -2, 7);
            lua_pushnumber(L, std::get<7>(o));
            lua_rawseti(L, -2, 8);
            lua_pushnumber(L, std::get<8>(o));
            lua_rawseti(L, -2, 9);
            lua_rawseti(L, -2, ++index);
        }
        lua_createtable(L, static_cast<int>(m_names.size()), 0);
        index = 0;
        for (const std::string& name : m_names) {
            lua_pushlstring(L, name.data(), name.size());
            lua_rawseti(L, -2, ++index);
        }
        lua_pcall(L, 2, 0, 0);
    }

private:
    std::vector<gameevents::MarketOffer> m_offers;
    std::vector<std::string> m_names;
};

BrowseBench& bench()
{
    static BrowseBench instance;
    return instance;
}

void BM_MarketBrowseHandWritten(benchmark::State& state)
{
    for (auto _ : state)
        bench().handWritten();
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_MarketBrowseWriters(benchmark::State& state)
{
    for (auto _ : state)
        bench().raise();
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_MarketBrowseHandWritten)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarketBrowseWriters)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runWithRatios(argc, argv, {{"BM_MarketBrowseWriters", "BM_MarketBrowseHandWritten"}});
}
