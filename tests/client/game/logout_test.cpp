// What a logout leaves of the session's map: the scripted server lets a character in, the world holds
// creatures with widgets attached to them and to their tiles, the character logs out and the server
// closes the connection.
#include <memory>
#include <string>

#include "client/view/uimap.h"
#include "client/view/uiworldwidget.h"
#include "client/world/attachedwidgets.h"
#include "client/world/map.h"
#include "client/world/worldservice.h"
#include "bindings/uibindings.h"
#include "support/gamesessionfixture.h"

namespace sessiontest {
namespace {

constexpr uint8_t kLogoutOpcode = 0x14;

class LogoutTest : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        uibindings::registerWidgets();
        g_map.init();
        g_client.setWorld(m_world);
        m_map = UIMap::create();
        m_map->setId("gameMapPanel");
        m_world->setMapWidgetFinder([this] { return std::make_shared<UIMapHandle>(m_map); });
    }

    void TearDown() override
    {
        m_world->setMapWidgetFinder(nullptr);
        m_map->destroy();
        m_map.reset();
        g_map.clean();
        SessionTest::TearDown();
    }

    // Logs in at 1098; the server lets the character in, waits for the logout and closes the connection.
    void loginUntilOnline()
    {
        setVersion(1098);
        server.play({}, [](GameServerScript& s) {
            s.expectLogin(false);
            s.send(WireWriter().u8(0x17).u32(5).u16(50).u8(0).u8(0).u8(0).u8(0x0F));
            // The session may send its own messages first (combat modes).
            for (int i = 0; i < 8; ++i)
                if (s.expectFrame() == Bytes{kLogoutOpcode})
                    break;
            s.drop();
        });
        login(server.port());
        ASSERT_TRUE(pollUntil([] { return g_game.isOnline(); }));
    }

    static UIWidgetPtr widget(const std::string& id)
    {
        const UIWidgetPtr w = UIWidget::create();
        w->setId(id);
        return w;
    }

    std::shared_ptr<MapWorldService> m_world = std::make_shared<MapWorldService>();
    UIMapPtr m_map;
};

TEST_F(LogoutTest, ALogoutDestroysTheSessionsWidgetsAndLetsTheirCreaturesGo)
{
    loginUntilOnline();

    const Position pos(100, 100, 7);
    auto monster = std::make_shared<Creature>();
    monster->setCreatureId(0x40000001);
    g_map.addCreature(monster);
    g_map.addThing(monster, pos);
    const UIWidgetPtr information = widget("information");
    const UIWidgetPtr tag = widget("tag");
    const UIWidgetPtr floorMark = widget("floorMark");
    monster->setWidgetInformation(worldWidgetOf(information));
    monster->attachWidget(worldWidgetOf(tag));
    g_map.getTile(pos)->attachWidget(worldWidgetOf(floorMark));
    ASSERT_EQ(tag->getParent(), m_map);
    // A widget that only the table and a script's forgotten value hold: the collection frees it.
    std::weak_ptr<UIWidget> scriptOnly;
    {
        const UIWidgetPtr banner = widget("banner");
        g_map.getTile(pos)->attachWidget(worldWidgetOf(banner));
        g_lua.pushScriptObject(banner);
        g_lua.setGlobal("banner");
        run("banner = nil");
        scriptOnly = banner;
    }
    // A creature that the test still holds after the logout.
    const auto kept = std::make_shared<Creature>();
    kept->setCreatureId(0x40000002);
    g_map.addCreature(kept);
    g_map.addThing(kept, Position(101, 100, 7));
    const UIWidgetPtr keptInformation = widget("keptInformation");
    kept->setWidgetInformation(worldWidgetOf(keptInformation));
    ASSERT_EQ(g_attachedWidgets.size(), 5u);
    const std::weak_ptr<Creature> held = monster;
    monster.reset();

    g_game.safeLogout();
    ASSERT_TRUE(pollUntil([] { return !g_game.getProtocolGame(); }));
    finishScript();
    EXPECT_FALSE(g_game.isOnline());

    EXPECT_TRUE(information->isDestroyed()) << "the creature's information widget";
    EXPECT_TRUE(tag->isDestroyed()) << "the widget attached to the creature";
    EXPECT_TRUE(floorMark->isDestroyed()) << "the widget attached to its tile";
    EXPECT_FALSE(m_map->hasChildren());
    EXPECT_EQ(kept->getWidgetInformation(), nullptr) << "a creature outliving the session shows no widget of it";
    EXPECT_TRUE(keptInformation->isDestroyed());
    EXPECT_EQ(g_attachedWidgets.size(), 0u);
    EXPECT_EQ(g_map.getCreatureById(0x40000001), nullptr);
    EXPECT_TRUE(scriptOnly.expired()) << "the logout's collection frees what scripts let go";
    // Its deferred disappearance was dropped with the session: after the next pass nothing holds it.
    pollOnce();
    EXPECT_TRUE(held.expired()) << "nothing of the session holds the creature";
}

// Creatures taken off the map by the logout leave without a script event, also those still held and
// one that was walking; each is left removed, not walking and without a position.
TEST_F(LogoutTest, AfterALogoutNoScriptCallbackReceivesACreature)
{
    loginUntilOnline();

    const Position pos(100, 100, 7);
    auto monster = std::make_shared<Creature>();
    monster->setCreatureId(0x40000001);
    const auto kept = std::make_shared<Creature>();
    kept->setCreatureId(0x40000002);
    const Position next(101, 100, 7);
    for (const CreaturePtr& creature : {monster, kept}) {
        g_map.addCreature(creature);
        g_map.addThing(creature, creature == kept ? next : pos);
        g_lua.pushScriptObject(creature);
        g_lua.setGlobal("creature");
        // Handlers that record the event name only: they hold no reference to the creature.
        run("for _, name in ipairs({'onAppear', 'onDisappear', 'onPositionChange', 'onWalk', 'onWalkFinish', "
            "'onDirectionChange', 'onDeath', 'onHealthPercentChange'}) do "
            "creature[name] = function() received[#received + 1] = name end end creature = nil");
    }
    kept->setWidgetInformation(worldWidgetOf(widget("keptInformation")));
    kept->setSpeed(100);
    kept->walk(pos, next);
    ASSERT_TRUE(kept->isWalking());
    const std::weak_ptr<Creature> held = monster;
    monster.reset();
    run("received = {}");

    g_game.safeLogout();
    ASSERT_TRUE(pollUntil([] { return !g_game.getProtocolGame(); }));
    finishScript();
    for (int i = 0; i < 3; ++i)
        pollOnce();

    run("receivedText = table.concat(received, ' ')");
    g_lua.getGlobal("receivedText");
    EXPECT_EQ(g_lua.popString(), "") << "the events raised after the logout";
    EXPECT_TRUE(held.expired());
    EXPECT_TRUE(kept->isRemoved());
    EXPECT_FALSE(kept->isWalking());
    EXPECT_EQ(kept->getPosition(), Position());
}

} // namespace
} // namespace sessiontest
