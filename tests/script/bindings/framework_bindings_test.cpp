// The framework's script interface against its inventory (framework_bindings.txt): the real
// registration on a fresh state, owner by owner, every owner of it.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/graphicalapplication.h"
#include "core/logger.h"
#include "script/luainterface.h"
#include "support/bindinginventory.h"
#include "support/logmark.h"
#include "support/ownertables.h"
#include "testpaths.h"

namespace {

using bindinginventory::Inventory;
using bindinginventory::Row;

class FrameworkBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LuaInterface::designateLuaThread(-1);
        g_lua.init();
        g_app.registerLuaFunctions();
    }

    void TearDown() override
    {
        EXPECT_EQ(g_lua.getTop(), 0);
        g_lua.terminate();
    }

    // Runs a chunk that returns one value, read as text ("" on failure, with the failure reported).
    std::string eval(const std::string& expression)
    {
        const std::string code = "return " + expression;
        if (luaL_loadbuffer(g_lua.getState(), code.data(), code.size(), "inventory") != 0) {
            ADD_FAILURE() << g_lua.popString();
            return {};
        }
        g_lua.protectedCall(0, 1);
        return g_lua.popString();
    }

    const Inventory inventory = bindinginventory::read(VESKAR_BINDING_INVENTORY);
};

TEST_F(FrameworkBindingsTest, InventoryHoldsTheWholeInterface)
{
    std::map<std::string, int> kinds;
    std::map<std::string, int> perOwner;
    for (const Row& row : inventory.rows) {
        ++kinds[row.kind];
        ++perOwner[row.owner];
        if (row.owner != "_G") {
            EXPECT_TRUE(inventory.tables.contains(row.owner) || inventory.classBases.contains(row.owner) ||
                        inventory.libraries.contains(row.owner))
                << row.owner << " has bindings but is never created";
        }
    }
    EXPECT_EQ(inventory.rows.size(), 877u);
    EXPECT_EQ(kinds, (std::map<std::string, int>{{"global", 13}, {"table", 295}, {"method", 553}, {"static", 15},
                                                  {"raw", 1}}));
    EXPECT_EQ(inventory.classBases.size(), 28u);
    EXPECT_EQ(inventory.tables.size(), 23u);
    EXPECT_EQ(inventory.libraries, std::set<std::string>{"os"});
    EXPECT_EQ(perOwner["g_app"], 42);
    EXPECT_EQ(perOwner["UIWidget"], 348);
    // Every base comes before the classes derived from it.
    std::set<std::string> seen = {"LuaObject"};
    for (const std::string& owner : inventory.owners) {
        if (const auto base = inventory.classBases.find(owner); base != inventory.classBases.end()) {
            EXPECT_TRUE(seen.contains(base->second)) << owner << " before its base " << base->second;
        }
        seen.insert(owner);
    }
}

TEST_F(FrameworkBindingsTest, GlobalFunctionsAreNative)
{
    for (const Row& row : inventory.rows) {
        if (row.owner == "_G") {
            g_lua.getGlobal(row.name);
            EXPECT_TRUE(lua_iscfunction(g_lua.getState(), -1) != 0) << row.name << " is no native global";
            g_lua.pop();
        } else if (inventory.libraries.contains(row.owner)) {
            EXPECT_TRUE(ownertables::isOwnNativeFunction(row.owner, row.name)) << row.owner << "." << row.name;
        }
    }
}

TEST_F(FrameworkBindingsTest, BuiltOwnersMatchTheInventory)
{
    // The whole interface is built: every owner of the inventory, every row of each.
    for (const std::string& owner : inventory.owners) {
        SCOPED_TRACE(owner);
        const bool isClass = inventory.classBases.contains(owner);
        ASSERT_TRUE(isClass || inventory.tables.contains(owner)) << "not in the inventory";
        ASSERT_EQ(eval("type(" + owner + ")"), "table");
        if (isClass)
            ownertables::expectClassTables([this](const std::string& e) { return eval(e); }, owner,
                                           inventory.classBases.at(owner));

        std::set<std::string> listed;
        for (const Row& row : inventory.rows) {
            if (row.owner != owner)
                continue;
            listed.insert(row.name);
            const std::string field = owner + "." + row.name;
            const std::string value = "rawget(" + owner + ", '" + row.name + "')";
            const bool native = ownertables::isOwnNativeFunction(owner, row.name);
            EXPECT_TRUE(native) << field << " is no native function of its own";
            if (!native || (row.kind != "method" && row.kind != "raw"))
                continue;

            // With only nil the object is missing: the warning and the default result, unless a
            // later argument refuses nil first.
            LogMark log;
            const std::string outcome =
                eval("(function() local r = {pcall(" + value + ", nil)} "
                     "if not r[1] then return 'error ' .. tostring(r[2]) end "
                     "local v = r[2] "
                     "if #r == 1 or v == nil or v == false or v == 0 or v == '' or type(v) == 'table' "
                     "then return 'default' end return 'result ' .. tostring(v) end)()");
            if (outcome.starts_with("error ")) {
                EXPECT_NE(outcome.find("attempt to cast a 'nil' lua value to '"), std::string::npos)
                    << field << ": " << outcome;
                EXPECT_FALSE(log.has(luabinder::kNilObjectWarning)) << field;
            } else {
                EXPECT_EQ(outcome, "default") << field;
                EXPECT_EQ(log.count(Fw::LogWarning, luabinder::kNilObjectWarning), 1) << field;
            }
        }

        ownertables::expectNothingBeyond(owner, isClass, listed);
    }
}

} // namespace
