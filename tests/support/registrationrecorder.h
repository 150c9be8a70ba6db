// Records a registration as a script sees it through __newindex: every owner the registration creates
// as a global ("<owner>") and every name it stores into an owner or into the globals ("<owner> <name>",
// "_G <name>"), and every name it stores into a table of the script library ("os <name>"), in the order
// stored, a name stored twice recorded twice. Each new owner table is kept
// behind a proxy in the globals while recording, so that the registration's stores into it pass
// through the recorder too; the proxy reads through to the table, so the registration's own lookups of
// bases still find everything. A class's two companion tables are not recorded.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "script/luainterface.h"
#include "support/bindinginventory.h"

namespace registrationrecorder {

inline void runChunk(const std::string& code)
{
    lua_State* L = g_lua.getState();
    if (luaL_loadbuffer(L, code.data(), code.size(), "recorder") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        ADD_FAILURE() << lua_tostring(L, -1);
        lua_pop(L, 1);
    }
}

// Starts recording into the script global `recorded`.
inline void start()
{
    runChunk(R"(
        recorded = {}
        local companions = {}
        local function record(entry) recorded[#recorded + 1] = entry end
        -- The script library's tables are there before the registration: their stores are recorded
        -- as well, behind the same kind of proxy.
        for _, name in ipairs({'os', 'io', 'string', 'table', 'math', 'coroutine', 'debug', 'bit', 'jit'}) do
            local library = rawget(_G, name)
            if type(library) == 'table' then
                rawset(_G, name, setmetatable({}, {
                    __index = library,
                    __newindex = function(_, key, stored) record(name .. ' ' .. tostring(key)) library[key] = stored end,
                }))
            end
        end
        setmetatable(_G, {__newindex = function(globals, key, value)
            if companions[key] or type(value) ~= 'table' then
                if not companions[key] then record('_G ' .. tostring(key)) end
                rawset(globals, key, value)
                return
            end
            record(key)
            companions[key .. '_fieldmethods'] = true
            companions[key .. '_mt'] = true
            rawset(globals, key, setmetatable({}, {
                __index = value,
                __newindex = function(_, name, stored) record(key .. ' ' .. tostring(name)) value[name] = stored end,
            }))
        end})
    )");
}

// Stops recording and returns what was recorded. The proxies stay in place.
inline std::vector<std::string> stop()
{
    runChunk("setmetatable(_G, nil)");
    std::vector<std::string> entries;
    g_lua.getGlobal("recorded");
    const int count = static_cast<int>(g_lua.rawLength());
    for (int i = 1; i <= count; ++i) {
        g_lua.rawGeti(i);
        entries.emplace_back(g_lua.toStringView());
        g_lua.pop();
    }
    g_lua.pop();
    return entries;
}

// Compares a recording with the inventory's registration: the owners in their order, each owner's
// names in their order, and the whole interleaving (where the first difference is named).
inline void expectRegistration(const std::vector<std::string>& recorded, const std::vector<std::string>& expected)
{
    using Names = std::map<std::string, std::vector<std::string>>;
    const auto split = [](const std::vector<std::string>& entries, std::vector<std::string>& owners, Names& names) {
        for (const std::string& entry : entries) {
            const size_t space = entry.find(' ');
            if (space == std::string::npos)
                owners.push_back(entry);
            else
                names[entry.substr(0, space)].push_back(entry.substr(space + 1));
        }
    };
    std::vector<std::string> recordedOwners, expectedOwners;
    Names recordedNames, expectedNames;
    split(recorded, recordedOwners, recordedNames);
    split(expected, expectedOwners, expectedNames);
    EXPECT_EQ(recordedOwners, expectedOwners) << "owners created";
    std::set<std::string> owners;
    for (const Names* names : {&recordedNames, &expectedNames})
        for (const auto& [owner, ownNames] : *names)
            owners.insert(owner);
    for (const std::string& owner : owners)
        EXPECT_EQ(recordedNames[owner], expectedNames[owner]) << "names stored into " << owner;
    const auto [mismatch, wanted] = std::mismatch(recorded.begin(), recorded.end(), expected.begin(), expected.end());
    EXPECT_TRUE(mismatch == recorded.end() && wanted == expected.end())
        << "first difference at entry " << (mismatch - recorded.begin()) << ": recorded \""
        << (mismatch == recorded.end() ? "(end)" : *mismatch) << "\", expected \""
        << (wanted == expected.end() ? "(end)" : *wanted) << "\"";
}

} // namespace registrationrecorder
