// The world model under test: a fresh script state with the world classes registered, g_dispatcher
// polled by hand, g_clock held by a manual clock, a game double for versions and features, and a
// small thing-type catalogue built in memory.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "client/client.h"
#include "client/clientdoubles.h"
#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/world/attachedeffect.h"
#include "client/world/attachedeffectmanager.h"
#include "client/world/attachedwidgets.h"
#include "app/gameconfig.h"
#include "client/world/thing.h"
#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "platform/tempdir.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"
#include "support/logmark.h"
#include "support/manualclock.h"

namespace worldtest {

// A thing of a fixed type: the category and id it looks up, and whether it is an item or a creature.
class TestThing : public Thing
{
public:
    TestThing(ThingCategory category, uint16_t id, bool item = true) : m_category(category), m_item(item)
    {
        // m_clientId belongs to the base class, so it is assigned in the body; a constructor's
        // initializer list can only name its own class's members.
        m_clientId = id;
    }
    // Both the flag and the category must agree. A thing built with ThingCategoryItem and item =
    // false reports neither an item nor a creature, while its type lookup still works.
    bool isItem() const override { return m_item && m_category == ThingCategoryItem; }
    bool isCreature() const override { return m_category == ThingCategoryCreature; }
    ThingType* getThingType() const override
    {
        // The type is looked up again on each call, so a change to the catalogue shows at once.
        // The raw pointer is owned by the catalogue's list and lasts only as long as the entry
        // there. An id past the end gives null: with 110 item types, id 109 is found and id 110 is
        // not.
        auto& list = g_things.getThingTypes(m_category);
        return m_clientId < list.size() ? list[m_clientId].get() : nullptr;
    }
    void onPositionChange(const Position& newPos, const Position& oldPos) override
    {
        ++positionChanges;
        lastNew = newPos;
        lastOld = oldPos;
    }
    int positionChanges = 0;
    Position lastNew;
    Position lastOld;

private:
    ThingCategory m_category;
    bool m_item;
};

// The widget double: a script object that records what the world model did to it.
class TestWidget : public WorldWidget, public LuaObject
{
public:
    explicit TestWidget(std::string id) : m_id(std::move(id)) {}
    std::string getId() const override { return m_id; }
    bool isDestroyed() const override { return destroyed; }
    void destroy() override
    {
        // A repeated call stops here with a logged warning, so the counter stays at 1 and the
        // callbacks don't run again.
        if (destroyed) {
            g_logger.warning("Attempt to destroy widget '{}' ({}) two times", m_id, "TestWidget");
            return;
        }
        // The flag is set before the callbacks run, so a callback that calls destroy() on the same
        // widget ends at the guard above instead of recursing.
        destroyed = true;
        ++destroyCount;
        parent.reset();
        // The loop walks a copy because a callback may call removeOnDestroyCallback, which erases
        // from onDestroy and would invalidate the iterator in use. A callback erased during the
        // loop therefore still runs from the copy.
        auto callbacks = onDestroy;
        for (auto& [name, callback] : callbacks)
            callback();
    }
    void setParent(const WorldWidgetPtr& newParent) override { parent = newParent; }
    bool isDraggable() const override { return draggable; }
    void setDraggable(bool value) override { draggable = value; }
    void addOnDestroyCallback(const std::string& name, std::function<void()> callback) override
    {
        // Callbacks are keyed by name: adding a second one under the same name replaces the first,
        // and removal needs the same name.
        onDestroy[name] = std::move(callback);
    }
    void removeOnDestroyCallback(const std::string& name) override { onDestroy.erase(name); }
    // shared_from_this requires that a shared_ptr already owns the widget, so create it with
    // make_shared as the fixture does, not on the stack.
    LuaObjectPtr asLuaObject() override { return LuaObject::shared_from_this(); }
    bool isVisible() const override { return visible; }
    Rect getRect() const override { return rect; }
    bool setRect(const Rect& value) override
    {
        // The result tells the caller whether the rectangle changed; setting an equal one writes
        // nothing and gives false.
        if (value == rect)
            return false;
        rect = value;
        return true;
    }

    bool destroyed = false;
    bool visible = true;
    Rect rect;
    int destroyCount = 0;
    bool draggable = true;
    WorldWidgetPtr parent;
    std::map<std::string, std::function<void()>> onDestroy;

private:
    std::string m_id;
};

// SetUp fills process-wide objects such as g_lua, g_things and g_client, and TearDown empties them
// again, so a test that adds global state of its own has to undo it as well. A derived fixture
// that overrides either method must call the one here.
class WorldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LuaInterface::designateLuaThread(-1);
        g_lua.init();
        // Base classes are registered before the classes that name them as parent:
        // AttachableObject, then Thing, then TestThing.
        g_lua.registerScriptClass<AttachedEffect, LuaObject>();
        g_lua.registerScriptClass<AttachableObject, LuaObject>();
        g_lua.registerScriptClass<Thing, AttachableObject>();
        g_lua.registerScriptClass<TestThing, Thing>();
        g_lua.registerScriptClass<TestWidget, LuaObject>();
        g_dispatcher.init(2);
        g_resources.init("world_tests");
        // A failed assertion leaves SetUp at this point. GoogleTest then skips the test body but
        // still runs TearDown, which has to cope with the later steps not having happened.
        ASSERT_TRUE(g_resources.addSearchPath(m_tmp.path().generic_string()));
        g_client.setGame(m_game);
        g_things.init();
        // The catalogue is written into the lists of g_things, so it has to follow
        // g_things.init().
        buildCatalogue();
        m_mapWidget = std::make_shared<TestWidget>("gameMapPanel");
        // The finder reads m_mapWidget when it is called, so a test can swap or reset the widget
        // later. It captures this, which is why TearDown replaces it before the fixture is
        // destroyed.
        g_attachedWidgets.setMapWidgetFinder([this]() -> WorldWidgetPtr { return m_mapWidget; });
    }

    void TearDown() override
    {
        // Widgets and effects are dropped first, while the type catalogue, the game double and the
        // script state they may refer to still exist. The script state was opened first and is
        // closed last.
        g_attachedWidgets.clear();
        g_attachedWidgets.setMapWidgetFinder(nullptr);
        g_attachedEffects.clear();
        g_dispatcher.shutdown();
        g_things.terminate();
        g_client.resetServices();
        g_resources.terminate();
        g_lua.terminate();
    }

    // Items: 100 plain, 101 ground, 102 splash, 103 ground border, 104 on top, 105 stackable ground.
    // Creatures: 10 ground and stackable (a look whose type says ground). Effects: 1..4 with 4 phases.
    static constexpr uint16_t kPlainItem = 100;
    static constexpr uint16_t kGroundItem = 101;
    static constexpr uint16_t kSplashItem = 102;
    static constexpr uint16_t kBorderItem = 103;
    static constexpr uint16_t kOnTopItem = 104;
    static constexpr uint16_t kGroundCreature = 10;
    static constexpr uint16_t kFourPhaseEffect = 4;
    static constexpr uint16_t kNoPhaseEffect = 5;

    void buildCatalogue()
    {
        // Builds a 1 × 1 type of a single grid cell; only the number of animation phases varies.
        auto make = [](ThingCategory category, uint16_t id, uint8_t phases) {
            auto type = std::make_shared<ThingType>();
            type->setIdentity(id, category);
            type->setSize(Size(1, 1));
            type->setGrid(1, 1, 1, 1, phases);
            return type;
        };
        // Refills one category so that an entry's index equals its id, which
        // TestThing::getThingType relies on. The returned pointer refers to the manager's own
        // list, so edits made through it change the catalogue itself.
        auto fill = [&](ThingCategory category, uint16_t count) {
            auto& list = g_things.editThingTypes(category);
            list.clear();
            for (uint16_t id = 0; id < count; ++id)
                list.push_back(make(category, id, 1));
            return &list;
        };
        // 110 entries give ids 0 to 109, which covers the named item ids 100 to 104.
        auto* items = fill(ThingCategoryItem, 110);
        (*items)[kGroundItem]->setBit(ThingBitGround);
        (*items)[kSplashItem]->setBit(ThingBitSplash);
        (*items)[kBorderItem]->setBit(ThingBitGroundBorder);
        (*items)[kOnTopItem]->setBit(ThingBitOnTop);
        auto* creatures = fill(ThingCategoryCreature, 20);
        (*creatures)[kGroundCreature]->setBit(ThingBitGround);
        (*creatures)[kGroundCreature]->setBit(ThingBitStackable);
        // Two entries are replaced whole because the phase count is fixed in make: id 4 gets four
        // phases and id 5 gets none, while the others keep one.
        auto* effects = fill(ThingCategoryEffect, 10);
        (*effects)[kFourPhaseEffect] = make(ThingCategoryEffect, kFourPhaseEffect, 4);
        (*effects)[kNoPhaseEffect] = make(ThingCategoryEffect, kNoPhaseEffect, 0);
        fill(ThingCategoryMissile, 10);
    }

    void runLua(const std::string& code)
    {
        // On a load error Lua leaves the message on the stack, and popString takes it off for the
        // failure text. The assertion returns from runLua only, so the calling test goes on.
        ASSERT_EQ(luaL_loadbuffer(g_lua.getState(), code.data(), code.size(), "test"), 0) << g_lua.popString();
        g_lua.protectedCall(0, 0);
    }
    std::string luaGlobal(const char* name)
    {
        g_lua.getGlobal(name);
        return g_lua.popString();
    }
    // Makes the object the script global `name`.
    void setGlobal(const char* name, const LuaObjectPtr& object)
    {
        // The value has to be on the stack before setGlobal can give it a name.
        g_lua.pushScriptObject(object);
        g_lua.setGlobal(name);
    }

    ManualClock m_clock;
    // Members are initialised in the order they are declared, so the log must stay above m_game,
    // whose initialiser passes it to FakeGame.
    CallLog m_log;
    std::shared_ptr<FakeGame> m_game = std::make_shared<FakeGame>(m_log);
    std::shared_ptr<TestWidget> m_mapWidget;
    TempDir m_tmp;
};

} // namespace worldtest
