// Whether the session attacks or follows a creature, for targets the server's messages keep off the
// map or take away from it, on an online session of the scripted server with the game installed
// behind its seams; the departure of a live target cancels it through the game service.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/world/creature.h"
#include "client/world/map.h"
#include "creatureforms.h"
#include "support/gamesessionfixture.h"
#include "support/thingcatalogue.h"

namespace sessiontest {
namespace {

constexpr uint16_t kVersion = 1098;
constexpr uint32_t kPlayerId = 5;
// Known through its data message only: it never stands on the map.
constexpr uint32_t kUnplaced = 0x40000001;
// Placed on a tile, later taken off it.
constexpr uint32_t kPlaced = 0x40000002;
const Position kWhere(1000, 1000, 7);

Bytes u32Message(uint8_t opcode, uint32_t id) { return WireWriter().u8(opcode).u32(id); }

class TargetPresenceTest : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        g_things.init();
        fillThingTypes(ThingCategoryCreature, kCreatureFormLook);
        g_map.init();
        run("g_game.onChangeWorldTime = recorder('onChangeWorldTime')");
    }

    void TearDown() override
    {
        g_map.clean();
        g_things.editThingTypes(ThingCategoryCreature).clear();
        g_things.terminate();
        SessionTest::TearDown();
    }

    static CreatureForm monster(uint32_t id)
    {
        CreatureForm form;
        form.id = id;
        form.kind = 1;
        return form;
    }

    static int markers()
    {
        const auto all = events();
        return static_cast<int>(std::count(all.begin(), all.end(), "onChangeWorldTime(23,59)"));
    }

    // Online at 1098: the server makes one creature known without placing it, places another and
    // sends a marker; it takes the placed one away, with a second marker, once the client attacks
    // it. Every later client frame is recorded until the logout.
    void goOnline()
    {
        setVersion(kVersion);
        WireWriter data;
        data.u8(0x8B).u32(kUnplaced).u8(0);
        writeCreature(data, monster(kUnplaced));
        WireWriter add;
        add.u8(0x6A).u16(static_cast<uint16_t>(kWhere.x)).u16(static_cast<uint16_t>(kWhere.y)).u8(kWhere.z);
        if (g_game.getFeature(124))
            add.u8(255);
        writeCreature(add, monster(kPlaced));
        const Bytes remove = WireWriter().u8(0x6C).u16(0xFFFF).u32(kPlaced);
        const Bytes marker = WireWriter().u8(0xEF).u8(23).u8(59);
        const Bytes start = WireWriter().u8(0x17).u32(kPlayerId).u16(50).u8(0).u8(0).u8(0).u8(0x0F);
        const Bytes attackPlaced = u32Message(0xA1, kPlaced);
        server.play({}, [this, data = data.data(), add = add.data(), remove, marker, start,
                         attackPlaced](GameServerScript& s) {
            s.expectLogin(false);
            s.send(start);
            s.send(data);
            s.send(add);
            s.send(marker);
            bool removed = false;
            for (;;) {
                Bytes frame = s.expectFrame();
                if (frame == Bytes{0x14})
                    return;
                if (frame == attackPlaced && !removed) {
                    removed = true;
                    s.send(remove);
                    s.send(marker);
                }
                m_frames.push_back(std::move(frame));
            }
        });
        login(server.port());
        ASSERT_TRUE(pollUntil([] { return g_game.isOnline() && markers() == 1; }));
    }

    // The frames after the game start's combat modes, once the session has logged out.
    std::vector<Bytes> finish()
    {
        g_game.safeLogout();
        finishScript();
        std::vector<Bytes> frames = m_frames;
        if (!frames.empty() && frames.front().front() == 0xA0)
            frames.erase(frames.begin());
        return frames;
    }

private:
    std::vector<Bytes> m_frames;
};

TEST_F(TargetPresenceTest, OnlyATargetOnTheMapIsAttackedOrFollowed)
{
    goOnline();
    const CreaturePtr unplaced = g_map.getCreatureById(kUnplaced);
    const CreaturePtr placed = g_map.getCreatureById(kPlaced);
    ASSERT_TRUE(unplaced);
    ASSERT_TRUE(placed);
    ASSERT_TRUE(unplaced->isRemoved()) << "never placed";
    ASSERT_FALSE(placed->isRemoved());

    // A target that never stood on the map is held, and sent, but not fought or followed.
    g_game.attack(unplaced);
    EXPECT_EQ(g_game.getAttackingCreature(), unplaced);
    EXPECT_FALSE(g_game.isAttacking()) << "a creature never placed is no attack";
    g_game.follow(unplaced);
    EXPECT_EQ(g_game.getFollowingCreature(), unplaced);
    EXPECT_FALSE(g_game.isFollowing()) << "a creature never placed is not followed";

    g_game.attack(placed);
    EXPECT_TRUE(g_game.isAttacking());
    EXPECT_EQ(g_game.getFollowingCreature(), unplaced) << "an absent follow target needs no cancel";

    // The server takes the attacked creature away: its departure cancels the attack.
    ASSERT_TRUE(pollUntil([&] { return markers() == 2 && placed->isRemoved(); }));
    EXPECT_EQ(g_game.getAttackingCreature(), nullptr);
    EXPECT_FALSE(g_game.isAttacking());

    // Gone, it is no target any more either.
    g_game.follow(placed);
    EXPECT_EQ(g_game.getFollowingCreature(), placed);
    EXPECT_FALSE(g_game.isFollowing()) << "a creature that left the map is not followed";
    g_game.attack(placed);
    EXPECT_EQ(g_game.getAttackingCreature(), placed);
    EXPECT_FALSE(g_game.isAttacking()) << "a creature that left the map is no attack";

    EXPECT_EQ(finish(), (std::vector<Bytes>{u32Message(0xA1, kUnplaced), u32Message(0xA2, kUnplaced),
                                             u32Message(0xA1, kPlaced), u32Message(0xA1, 0),
                                             u32Message(0xA2, kPlaced), u32Message(0xA1, kPlaced)}));
}

} // namespace
} // namespace sessiontest
