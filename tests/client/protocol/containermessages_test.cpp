// Container and inventory messages without items: a container closed by the server and an inventory
// slot it clears, on the session's own local player.
#include <gtest/gtest.h>

#include "client/world/item.h"
#include "support/gamesessionfixture.h"
#include "support/logmark.h"

using namespace sessiontest;

namespace {

class ContainerMessagesTest : public SessionTest
{
protected:
    ProtocolGamePtr prepare()
    {
        setVersion(1098, {Vsk::GameEnterGameOnlyOnEnter});
        auto protocol = attachEndpoint();
        clearEvents();
        return protocol;
    }
};

} // namespace

TEST_F(ContainerMessagesTest, CloseEmptiesTheIdAndRaisesOnCloseOnlyForAnOpenContainer)
{
    const ProtocolGamePtr protocol = prepare();
    auto container = std::make_shared<Container>(4, 20, "bag", Item::create(100), false, true, false, 0, 0);
    g_game.addContainer(4, container);
    g_lua.pushScriptObject(container);
    g_lua.setGlobal("bag");
    run("function bag:onClose(...) events[#events + 1] = 'onClose(' .. select('#', ...) .. ')' end");

    const InputMessagePtr msg = message(WireWriter().u8(0x6F).u8(9).u8(0x6F).u8(4).u8(0x6F).u8(4));
    protocol->dispatchMessage(msg);
    EXPECT_EQ(msg->getUnreadSize(), 0);
    EXPECT_EQ(events(), (std::vector<std::string>{"onClose(0)"}));
    EXPECT_TRUE(container->isClosed());
    const auto open = g_game.getContainers();
    // The unknown id planted no entry; the closed one is emptied.
    EXPECT_EQ(open.count(9), 0u);
    ASSERT_EQ(open.count(4), 1u);
    EXPECT_EQ(open.at(4), nullptr);
    EXPECT_EQ(g_game.findContainer(4), nullptr);
}

TEST_F(ContainerMessagesTest, ClearSlotEmptiesTheLocalPlayersSlotAndRaisesOnInventoryChange)
{
    setVersion(1098, {});
    server.play({}, [](GameServerScript& s) {
        s.expectLogin(false);
        s.send(WireWriter().u8(0x79).u8(3).u8(0x79).u8(16));
    });
    const ItemPtr sword = Item::create(300);
    LogMark mark;
    login(server.port());
    const LocalPlayerPtr player = g_game.getLocalPlayer();
    ASSERT_TRUE(player);
    player->setInventoryItem(3, sword);
    g_lua.pushScriptObject(player);
    g_lua.setGlobal("player");
    run("function player:onInventoryChange(slot, new, old) "
        "events[#events + 1] = 'onInventoryChange(' .. slot .. ',' .. tostring(new) .. ',' .. tostring(old ~= nil) .. ')' end");
    g_lua.registerScriptClass<Item, Thing>();
    clearEvents();
    ASSERT_TRUE(pollUntil([&] { return !player->getInventoryItem(3); }));
    finishScript();
    ASSERT_TRUE(pollUntil([&] { return mark.count(Fw::LogError, "invalid slot") == 1; }));
    // The first message of a session without enter-game messages starts the game.
    EXPECT_EQ(events(), (std::vector<std::string>{"onGameStart()", "onInventoryChange(3,nil,true)"}));
}

TEST_F(ContainerMessagesTest, ClearSlotWithoutALocalPlayerReadsItsFieldAndAppliesNothing)
{
    const ProtocolGamePtr protocol = prepare();
    ASSERT_FALSE(g_game.getLocalPlayer());
    const InputMessagePtr msg = message(WireWriter().u8(0x79).u8(3).u8(0x6F).u8(1));
    protocol->dispatchMessage(msg);
    EXPECT_EQ(msg->getUnreadSize(), 0);
    EXPECT_TRUE(events().empty());
}
