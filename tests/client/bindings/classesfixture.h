// The client's world classes as scripts meet them: a fresh script state with the framework's and the
// client's registrations, a small thing-type catalogue, the map, g_dispatcher polled by nobody, and
// one live object of every class.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/graphicalapplication.h"
#include "client/client.h"
#include "client/clientdoubles.h"
#include "client/protocol/protocolgame.h"
#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/view/uicreature.h"
#include "client/view/uieffect.h"
#include "client/view/uiitem.h"
#include "client/view/uimap.h"
#include "client/view/uimapanchorlayout.h"
#include "client/view/uiminimap.h"
#include "client/view/uisprite.h"
#include "client/world/attachedeffect.h"
#include "client/world/container.h"
#include "client/world/creaturekinds.h"
#include "client/world/effect.h"
#include "client/world/item.h"
#include "client/world/localplayer.h"
#include "client/world/map.h"
#include "client/world/maptexts.h"
#include "client/world/paperdoll.h"
#include "client/world/tile.h"
#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "platform/tempdir.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"
#include "support/clientinventory.h"
#include "support/logmark.h"
#include "ui/uigraph.h"
#include "ui/uiprogressrect.h"

namespace classestest {

// One script class of the inventory: its base and its script names in the order listed (a name
// stored twice is listed twice).
struct ClassRows
{
    std::string base;
    std::vector<std::string> methods;
    std::vector<std::string> statics;
};

// The classes of the client's inventory that this tree registers, in registration order.
struct ClassInventory
{
    // Kept beside the map because std::map iterates by name, which would lose the registration
    // order.
    std::vector<std::string> order;
    std::map<std::string, ClassRows> classes;
};

// Narrows the whole inventory to the owners that are both classes and built, walking them in owner
// order so that order and the map describe the same set. The result is held by value and shares
// nothing with the inventory it was read from.
inline ClassInventory readClassInventory()
{
    const bindinginventory::Inventory whole = clientinventory::read();
    ClassInventory inventory;
    for (const std::string& owner : whole.owners) {
        if (!whole.isClass(owner) || !clientinventory::isBuilt(owner))
            continue;
        inventory.order.push_back(owner);
        ClassRows& rows = inventory.classes[owner];
        // at() throws when a class has no base entry. The fixture calls this function from a
        // member initializer, so such a gap fails a test before SetUp runs.
        rows.base = whole.classBases.at(owner);
        // Only the kind "static" goes to statics; a row of any other kind lands in methods.
        for (const bindinginventory::Row& row : whole.rowsOf(owner))
            (row.kind == "static" ? rows.statics : rows.methods).push_back(row.name);
    }
    return inventory;
}

// Each test gets its own fixture object, but the g_ services it drives are global. SetUp therefore
// fills them anew and TearDown empties them, so that one test's tiles, types or script globals do
// not reach the next.
class ClassesTest : public ::testing::Test
{
protected:
    // Types 1 .. kTypeCount - 1 of every category exist; creature look 5 among them.
    static constexpr uint16_t kTypeCount = 20;
    static constexpr uint16_t kStackableItem = 7;
    static constexpr uint16_t kCreatureLook = 5;

    // The script state comes up first because both registrations store into it, the framework's
    // before the client's. The catalogue is filled before any test can create an item from it.
    void SetUp() override
    {
        LuaInterface::designateLuaThread(-1);
        g_lua.init();
        g_app.registerLuaFunctions();
        g_client.registerLuaFunctions();
        g_dispatcher.init(2);
        g_resources.init("clientbindings_tests");
        // ASSERT_TRUE leaves SetUp at once on failure, and GoogleTest then skips the test body but
        // still runs TearDown.
        ASSERT_TRUE(g_resources.addSearchPath(m_tmp.path().generic_string()));
        g_client.setGame(m_game);
        m_game->clientVersion = 1100;
        g_things.init();
        for (const ThingCategory category :
             {ThingCategoryItem, ThingCategoryCreature, ThingCategoryEffect, ThingCategoryMissile}) {
            auto& list = g_things.editThingTypes(category);
            // Drops whatever init left in the list, so that the push_back calls below start at
            // index 0.
            list.clear();
            // Starts at 0, not 1, so that a type's index in the list equals its id:
            // editThingTypes(category)[7] is the type with id 7. The last id is 19.
            for (uint16_t id = 0; id < kTypeCount; ++id) {
                auto type = std::make_shared<ThingType>();
                type->setIdentity(id, category);
                type->setSize(Size(1, 1));
                type->setGrid(1, 1, 1, 1, 1);
                list.push_back(type);
            }
        }
        // Only this item type is stackable; the other types carry just the identity, size and grid
        // set above.
        g_things.editThingTypes(ThingCategoryItem)[kStackableItem]->setBit(ThingBitStackable);
        g_map.init();
    }

    // Objects and tiles go before the services they were made with, and the script state goes
    // last, after its stack has been checked. TablesTest clears its own registries first and then
    // calls this.
    void TearDown() override
    {
        // A widget and its layout hold each other until the widget is destroyed.
        for (const auto& [name, object] : m_objects)
            if (const auto widget = std::dynamic_pointer_cast<UIWidget>(object))
                widget->destroy();
        m_objects.clear();
        g_map.clean();
        g_dispatcher.shutdown();
        g_things.terminate();
        g_client.resetServices();
        g_resources.terminate();
        // A value left behind by a push without a matching pop shows up here, while the state
        // still exists to be asked.
        EXPECT_EQ(g_lua.getTop(), 0);
        g_lua.terminate();
    }

    // Runs a chunk that returns one value, read as text ("" on failure, with the failure reported).
    std::string eval(const std::string& expression)
    {
        // The prefix makes the text an expression, so statements have to be wrapped in a function
        // that is called on the spot, as TablesTest::outcome does.
        const std::string code = "return " + expression;
        // The size is passed along, so a zero byte in the source does not end the chunk early. On
        // failure the loader leaves its message on the stack, and popString both reports and
        // removes it.
        if (luaL_loadbuffer(g_lua.getState(), code.data(), code.size(), "classes") != 0) {
            ADD_FAILURE() << g_lua.popString();
            return {};
        }
        try {
            // No arguments and one result: the result stays on the stack for popString below,
            // which brings the stack back to its height before the call.
            g_lua.protectedCall(0, 1);
        } catch (const LuaException& e) {
            ADD_FAILURE() << e.what();
            return {};
        }
        return g_lua.popString();
    }

    // Runs statements for their effect and keeps no result. A failed ASSERT_EQ returns from this
    // helper only, not from the calling test, so a caller that must stop has to look at HasFailure
    // itself.
    void run(const std::string& code)
    {
        ASSERT_EQ(luaL_loadbuffer(g_lua.getState(), code.data(), code.size(), "classes"), 0) << g_lua.popString();
        try {
            g_lua.protectedCall(0, 0);
        } catch (const LuaException& e) {
            ADD_FAILURE() << e.what();
        }
    }

    // Makes the object the script global of that name.
    void setGlobal(const std::string& name, const LuaObjectPtr& object)
    {
        g_lua.pushScriptObject(object);
        g_lua.setGlobal(name);
    }

    // A live object of each class of the inventory, kept for the test's length.
    std::map<std::string, LuaObjectPtr> liveObjects()
    {
        // The first call builds the objects and later calls return the same ones, so changes made
        // to an object through one call are seen through the next.
        if (!m_objects.empty())
            return m_objects;
        auto item = Item::create(kStackableItem);
        auto tile = g_map.createTile(Position(100, 100, 7));
        tile->addThing(Item::create(1), 0);
        auto doll = std::make_shared<Paperdoll>();
        m_objects = {
            {"ProtocolGame", std::make_shared<ProtocolGame>()},
            {"Container", std::make_shared<Container>(3, 8, "bag", item, false, true, false, 0, 0)},
            {"AttachableObject", Item::create(2)},
            {"Thing", Item::create(3)},
            {"Creature", std::make_shared<Creature>()},
            {"ThingType", std::make_shared<ThingType>()},
            {"Item", item},
            {"Effect", std::make_shared<Effect>()},
            {"Missile", std::make_shared<Missile>()},
            {"AttachedEffect", AttachedEffect::create(1, ThingCategoryEffect)},
            {"Paperdoll", doll},
            {"StaticText", std::make_shared<StaticText>()},
            {"AnimatedText", std::make_shared<AnimatedText>("12", 5)},
            {"Player", std::make_shared<Player>()},
            {"Npc", std::make_shared<Npc>()},
            {"Monster", std::make_shared<Monster>()},
            {"LocalPlayer", std::make_shared<LocalPlayer>()},
            {"Tile", tile},
            {"UIItem", UIItem::create()},
            {"UIEffect", UIEffect::create()},
            {"UIMissile", UIMissile::create()},
            {"UISprite", UISprite::create()},
            {"UICreature", UICreature::create()},
            {"UIMap", UIMap::create()},
            {"UIMinimap", UIMinimap::create()},
            {"UIProgressRect", UIProgressRect::create()},
            {"UIGraph", UIGraph::create()},
            {"UIMapAnchorLayout", std::make_shared<UIMapAnchorLayout>(nullptr)},
        };
        return m_objects;
    }

    const ClassInventory inventory = readClassInventory();
    CallLog m_log;
    // Must stay below m_log: members are initialised in declaration order and the fake game is
    // constructed from the log.
    std::shared_ptr<FakeGame> m_game = std::make_shared<FakeGame>(m_log);
    TempDir m_tmp;
    // Filled by liveObjects on first use and emptied by TearDown; a test that never asks for the
    // objects leaves it empty.
    std::map<std::string, LuaObjectPtr> m_objects;
};

} // namespace classestest
