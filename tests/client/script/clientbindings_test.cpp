// The client's script interface against its inventory (client_bindings.txt): the framework's and the
// client's real registrations on a fresh state, the order in which the client creates its owners,
// every owner built now, the global functions and the texts of the client's casts.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/graphicalapplication.h"
#include "client/client.h"
#include "client/things/thingtype.h"
#include "client/world/maptexts.h"
#include "client/world/position.h"
#include "core/typename.h"
#include "script/luainterface.h"
#include "script/luatest.h"
#include "ui/uidefinitions.h"
#include "support/clientinventory.h"
#include "support/ownertables.h"
#include "testpaths.h"

namespace {

using bindinginventory::Inventory;
using bindinginventory::Row;

// Records every global the client's registration creates, in order, into the script table
// `created`; the framework's registration has run before and is not recorded.
constexpr const char* kRecorder =
    "created = {} "
    "setmetatable(_G, {__newindex = function(t, k, v) created[#created + 1] = k rawset(t, k, v) end})";

// Every test starts with the framework's and the client's functions registered on a fresh script
// state, and with the names of the globals the client created. The tests compare these with the
// two inventories.
class ClientBindingsTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        g_app.registerLuaFunctions();
        // The recorder goes in between the two registrations, so only the client's globals are
        // noted. __newindex fires only for a key that _G does not have yet, so a name is noted
        // when first created, and rawset stores it without firing again.
        run(kRecorder);
        g_client.registerLuaFunctions();
        // With the metatable gone, globals that a test sets itself are not added to the list.
        run("setmetatable(_G, nil)");
    }

    void TearDown() override
    {
        // A test must pop whatever it pushes. A value left on the stack by a direct g_lua call is
        // reported here, at the end of the test that left it.
        EXPECT_EQ(g_lua.getTop(), 0);
        LuaTest::TearDown();
    }

    std::string text(const std::string& expression) { return eval<std::string>(expression); }

    // The globals the client's registration created, in order.
    std::vector<std::string> created()
    {
        std::vector<std::string> names;
        // The names are fetched one at a time by index, counting from 1 as Lua does, which keeps
        // the order of creation.
        const int count = eval<int>("#created");
        for (int i = 1; i <= count; ++i)
            names.push_back(text("created[" + std::to_string(i) + "]"));
        return names;
    }

    // Read anew for every test. The first holds the client's rows, the second the framework's,
    // which the client must not collide with.
    const Inventory inventory = clientinventory::read();
    const Inventory framework = bindinginventory::read(VESKAR_BINDING_INVENTORY);
};

TEST_F(ClientBindingsTest, InventoryHoldsTheWholeInterface)
{
    std::map<std::string, int> kinds;
    std::map<std::string, int> perOwner;
    std::set<std::string> distinct;
    for (const Row& row : inventory.rows) {
        ++kinds[row.kind];
        ++perOwner[row.owner];
        // Owner and name together, so equal names in different owners count apart, while a name
        // stored twice in one owner counts once.
        distinct.insert(row.owner + "." + row.name);
        if (row.owner != "_G") {
            EXPECT_TRUE(inventory.tables.contains(row.owner) || inventory.isClass(row.owner))
                << row.owner << " has bindings but is never created";
        }
        // Comparing two truth values checks both directions: each global row belongs to _G, and
        // each row of _G is a global. The next checks work the same way.
        EXPECT_EQ(row.kind == "global", row.owner == "_G") << row.owner << "." << row.name;
        EXPECT_EQ(row.kind == "table", inventory.tables.contains(row.owner)) << row.owner << "." << row.name;
        if (inventory.isClass(row.owner)) {
            // In a class, create is the one name that is static, and every other row is a method.
            EXPECT_EQ(row.kind == "static", row.name == "create") << row.owner << "." << row.name;
        }
    }
    // The total agrees with the kinds below: 3 + 294 + 17 + 608 = 922. The 920 distinct names are
    // two fewer because of the repeats in Tile.
    EXPECT_EQ(inventory.rows.size(), 922u);
    EXPECT_EQ(distinct.size(), 920u) << "Tile stores two of its names twice";
    EXPECT_EQ(kinds, (std::map<std::string, int>{{"global", 3}, {"table", 294}, {"static", 17}, {"method", 608}}));
    EXPECT_EQ(inventory.tables.size(), 11u);
    EXPECT_EQ(inventory.classBases.size(), 28u);
    // An expected 0 stands for an owner without rows of its own. Reading such an owner from the
    // map yields 0, so it needs no special case.
    const std::map<std::string, int> telling = {{"g_game", 198}, {"Thing", 57},   {"Creature", 68},
                                                {"Tile", 40},    {"Player", 0},   {"Npc", 0},
                                                {"Monster", 0},  {"UIMapAnchorLayout", 0}};
    for (const auto& [owner, count] : telling)
        EXPECT_EQ(perOwner[owner], count) << owner;

    // Every base comes before the classes derived from it, the framework's classes first of all; no
    // client owner or global function reuses a framework name.
    std::set<std::string> seen = {"LuaObject"};
    for (const std::string& owner : framework.owners)
        seen.insert(owner);
    std::set<std::string> frameworkGlobals;
    for (const Row& row : framework.rows)
        if (row.owner == "_G")
            frameworkGlobals.insert(row.name);
    for (const std::string& owner : inventory.owners) {
        EXPECT_FALSE(seen.contains(owner)) << owner << " is created twice or is a framework owner";
        if (inventory.isClass(owner)) {
            EXPECT_TRUE(seen.contains(inventory.classBases.at(owner))) << owner << " before its base";
        }
        // Added only after its own checks, so a class cannot pass as its own base.
        seen.insert(owner);
    }
    for (const Row& row : inventory.rows)
        if (row.owner == "_G") {
            // By now seen holds the owners of both inventories, so a global function may share its
            // name neither with a framework function nor with any table or class.
            EXPECT_FALSE(frameworkGlobals.contains(row.name) || seen.contains(row.name)) << row.name;
        }
}

TEST_F(ClientBindingsTest, OwnersAreCreatedInTheInventorysOrder)
{
    // The inventory's owners and global functions in file order, less those not built yet; a class
    // brings its field-method table and its metatable with it.
    std::vector<std::string> expected;
    std::set<std::string> companions;
    for (const std::string& owner : inventory.owners) {
        // The global functions are expected right before ProtocolGame. They are added ahead of the
        // check for pending owners, so they are expected even while ProtocolGame itself is not
        // built.
        if (owner == "ProtocolGame")
            for (const Row& row : inventory.rowsOf("_G"))
                expected.push_back(row.name);
        if (!clientinventory::isBuilt(owner))
            continue;
        expected.push_back(owner);
        // A class makes three globals, its own name and the same with _fieldmethods and _mt. The
        // two companions are left out of the comparison of order.
        if (inventory.isClass(owner))
            companions.insert({owner + "_fieldmethods", owner + "_mt"});
    }
    std::vector<std::string> owners;
    for (const std::string& name : created()) {
        // Only known companions are dropped. Any other unexpected global stays in the list and
        // makes the comparison fail.
        if (!companions.contains(name))
            owners.push_back(name);
    }
    EXPECT_EQ(owners, expected) << "nothing but the inventory's owners, each once, in its order";
}

TEST_F(ClientBindingsTest, BuiltOwnersMatchTheInventory)
{
    for (const std::string& owner : inventory.owners) {
        SCOPED_TRACE(owner);
        if (!clientinventory::isBuilt(owner)) {
            // Reported here, and nowhere else, until its registration lands: then it leaves the list.
            EXPECT_EQ(text("type(" + owner + ")"), "nil")
                << owner << " is registered now: take it off the pending list";
            continue;
        }
        const bool isClass = inventory.isClass(owner);
        // The checks that follow look inside the table, so the test stops here if there is none.
        ASSERT_EQ(text("type(" + owner + ")"), "table");
        if (isClass) {
            ownertables::expectClassTables([this](const std::string& e) { return text(e); }, owner,
                                           inventory.classBases.at(owner));
        } else {
            // tostring turns a missing metatable into the text nil, which can be compared like any
            // other result.
            EXPECT_EQ(text("tostring(getmetatable(" + owner + "))"), "nil") << "a plain table of functions";
        }

        std::set<std::string> listed;
        for (const Row& row : inventory.rowsOf(owner)) {
            const std::string field = owner + "." + row.name;
            if (clientinventory::kPendingRows.contains(field)) {
                // rawget looks only in the owner's own table. A method of the same name inherited
                // from a base would otherwise make a pending row look bound.
                EXPECT_EQ(text("type(rawget(" + owner + ", '" + row.name + "'))"), "nil")
                    << field << " is bound now: take it off the pending rows";
                continue;
            }
            // Pending rows never get this far, so the set holds only the names that are bound now.
            listed.insert(row.name);
            EXPECT_TRUE(ownertables::isOwnNativeFunction(owner, row.name)) << field << " is no native function of its own";
        }

        // The loop looks for each listed name in the table; this looks the other way, for names in
        // the table that the inventory does not list.
        ownertables::expectNothingBeyond(owner, isClass, listed);
    }
}

TEST_F(ClientBindingsTest, GlobalFunctionsConvertTheirArgumentsAndResults)
{
    for (const Row& row : inventory.rowsOf("_G")) {
        // getGlobal pushes the value and the pop after the check takes it off again, which keeps
        // the stack empty for TearDown.
        g_lua.getGlobal(row.name);
        EXPECT_TRUE(lua_iscfunction(g_lua.getState(), -1) != 0) << row.name << " is no native global";
        g_lua.pop();
    }
    // The call is wrapped in a script function so that the colour is made once and its four
    // components come back as one text, such as 255 255 255 255.
    const auto color = [this](const std::string& call) {
        return text("(function() local c = " + call + " return c.r .. ' ' .. c.g .. ' ' .. c.b .. ' ' .. c.a end)()");
    };
    const std::string white = color("getOutfitColor(0)");
    EXPECT_EQ(white, "255 255 255 255");
    struct Case
    {
        std::string expression;
        std::string expected;
    };
    // Index 133 is one past the last colour and -1 is below the first; both fall back to the
    // colour of index 0, as nil does. A number given as text is converted, and a surplus argument
    // is ignored.
    const Case cases[] = {
        {color("getOutfitColor(nil)"), white},
        {color("getOutfitColor(133)"), white},
        {color("getOutfitColor(-1)"), white},
        {color("getOutfitColor('0', 'surplus')"), white},
        // Equal x and y, whatever the floors: no angle, and east.
        {text("getAngleFromPos({x = 5, y = 5, z = 7}, {x = 5, y = 5, z = 6})"), "-1"},
        {text("getDirectionFromPos({x = 5, y = 5, z = 7}, {x = 5, y = 5, z = 6})"), "1"},
        {text("getDirectionFromPos({x = 5, y = 5, z = 7}, {x = 5, y = 4, z = 7})"),
         std::to_string(int(Vsk::North))},
        {text("getDirectionFromPos({x = 5, y = 5, z = 7}, {x = 4, y = 6, z = 7})"),
         std::to_string(int(Vsk::SouthWest))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expression, c.expected);
    EXPECT_NE(color("getOutfitColor(132)"), white) << "the last index is a colour of its own";
    // The first script argument is the first position.
    EXPECT_DOUBLE_EQ(eval<double>("getAngleFromPos({x = 0, y = 0, z = 7}, {x = 1, y = 1, z = 7})"),
                     getAngleFromPos(Position(0, 0, 7), Position(1, 1, 7)));
    EXPECT_DOUBLE_EQ(eval<double>("getAngleFromPos({x = 1, y = 1, z = 7}, {x = 0, y = 0, z = 7})"),
                     getAngleFromPos(Position(1, 1, 7), Position(0, 0, 7)));
    EXPECT_NE(errorOf("getAngleFromPos(nil, {x = 1, y = 1, z = 7})")
                  .find("attempt to cast a 'nil' lua value to 'class Position'"),
              std::string::npos);
}

TEST_F(ClientBindingsTest, ColourComponentsArriveAsBytes)
{
    // Each float component times 255, cut toward zero.
    Color half;
    // 0.5 is the telling component: 0.5 * 255 = 127.5, which must arrive as 127 and not be rounded
    // to 128.
    half.setRedF(1.0f);
    half.setGreenF(0.5f);
    half.setBlueF(0.0f);
    half.setAlphaF(1.0f);
    const auto staticText = std::make_shared<StaticText>();
    staticText->setColor(half);
    // The object reaches the script as a global, and getColor is then called on it as a script
    // would, so the conversion under test is the one in the binding.
    g_lua.pushScriptObject(staticText);
    g_lua.setGlobal("staticText");
    EXPECT_EQ(text("(function() local c = staticText:getColor() "
                   "return string.format('%d %d %d %d', c.r, c.g, c.b, c.a) end)()"),
              "255 127 0 255");
}

// The thing type's records as scripts read them through its rows: every key, prices signed, texts
// whole, offers in order.
TEST_F(ClientBindingsTest, TradeRecordsArriveAsKeyedTables)
{
    const auto type = std::make_shared<ThingType>();
    // The length is given because the text has a zero byte inside. A conversion that stopped at
    // the zero would give a name of 4 characters instead of 8.
    type->setMarketData({std::string("gold\0bar", 8), 3, 100, 6, 65535, 11});
    // -5 and 2147483647 show that prices stay signed over their range, and the second offer has
    // empty texts, which must arrive as empty strings and not as nil.
    type->setNpcSaleData({{"Ann", "Town", -5, 2147483647, 0, "flag"}, {"Bob", "", 1, 2, 3, ""}});
    g_lua.pushScriptObject(type);
    g_lua.setGlobal("thingType");
    // n counts the keys of the table. With six expected, an extra or renamed key fails even when
    // the values read by name are right.
    EXPECT_EQ(text("(function() local m = thingType:getMarketData() local n = 0 for _ in pairs(m) do n = n + 1 end "
                   "return table.concat({n, #m.name, m.category, m.requiredLevel, m.restrictVocation, m.showAs, "
                   "m.tradeAs}, ' ') end)()"),
              "6 8 3 100 6 65535 11");
    // ipairs walks from 1 and stops at the first gap, so both offers appear only if they are
    // stored as an array in their original order.
    EXPECT_EQ(text("(function() local out = {} for i, o in ipairs(thingType:getNpcSaleData()) do "
                   "out[i] = table.concat({o.name, o.location, o.salePrice, o.buyPrice, o.currencyObjectTypeId, "
                   "o.currencyQuestFlagDisplayName}, ',') end return table.concat(out, ' ') end)()"),
              "Ann,Town,-5,2147483647,0,flag Bob,,1,2,3,");
    type->setNpcSaleData({});
    // No offers must give an empty table and not nil, so that a script can loop over the result
    // without a check.
    EXPECT_EQ(text("(function() local t = thingType:getNpcSaleData() return type(t) .. tostring(next(t)) end)()"),
              "tablenil");
}

// The display names of the client's cast targets, each raised by a real row that refuses the value it
// is given; the later argument is converted first, so a nil object is never reached.
TEST_F(ClientBindingsTest, CastErrorsNameTheirTargetTypes)
{
    struct Case
    {
        const char* call;
        const char* given;
        const char* target;
    };
    // Each call gives a value whose script type cannot be converted to the target. 'north' is
    // refused because it is not a number in text form, and 5 because a position, light or outfit
    // is expected as a table.
    const Case cases[] = {
        {"AttachableObject.detachEffectById(nil, true)", "boolean", "unsigned short"},
        {"LocalPlayer.setExperience(nil, {})", "table", "unsigned __int64"},
        {"Tile.isCovered(nil, {})", "table", "signed char"},
        {"AttachedEffect.create(1, true)", "boolean", "enum ThingCategory"},
        {"Creature.setDirection(nil, {})", "table", "enum Vsk::Direction"},
        {"AttachedEffect.setDirection(nil, 'north')", "string", "enum Vsk::Direction"},
        {"getDirectionFromPos({x = 1, y = 1, z = 7}, 5)", "number", "class Position"},
        {"AttachedEffect.setLight(nil, 5)", "number", "struct Light"},
        {"UIMap.getTile(nil, true)", "boolean", "class TPoint<int>"},
        {"Tile.addThing(nil, true, 0)", "boolean", "class std::shared_ptr<class Thing>"},
        {"Creature.setOutfit(nil, 5)", "number", "class Outfit"},
        {"AttachableObject.attachWidget(nil, 'x')", "string", "class std::shared_ptr<class UIWidget>"},
        {"Tile.select(nil, true)", "boolean", "enum TileSelectType"},
    };
    for (const Case& c : cases) {
        // Only this part of the message is compared, so any text around it, such as where the
        // error arose, does not matter.
        const std::string expected =
            std::string("attempt to cast a '") + c.given + "' lua value to '" + c.target + "'";
        const std::string message = errorOf(c.call);
        EXPECT_NE(message.find(expected), std::string::npos) << c.call << ": " << message;
    }
}

// The telling names of types no built row takes yet.
TEST_F(ClientBindingsTest, ContainerAndForeignEnumNamesKeepTheirFullForm)
{
    // The names use the spelling of the Microsoft compiler, with class, struct or enum in front, a
    // space between closing brackets and the default allocator written out. They are compared as
    // exact text, spaces included.
    EXPECT_EQ(stdext::typeDisplayName<std::vector<uint16_t>>(),
              "class std::vector<unsigned short,class std::allocator<unsigned short> >");
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's argument in two.
    EXPECT_EQ((stdext::typeDisplayName<std::map<uint16_t, uint8_t>>()),
              "class std::map<unsigned short,unsigned char,struct std::less<unsigned short>,class "
              "std::allocator<struct std::pair<unsigned short const ,unsigned char> > >");
    EXPECT_EQ(stdext::typeDisplayName<Fw::AnchorEdge>(), "enum Fw::AnchorEdge");
    // int8_t is signed char, a type of its own in C++, so its name must not come out as plain
    // char.
    EXPECT_EQ(stdext::typeDisplayName<int8_t>(), "signed char");
}

} // namespace
