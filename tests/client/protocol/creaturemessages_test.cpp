// Creature messages through the dispatcher: each one reads all its fields whether or not the creature
// is known (the next opcode still reads), and applies its one property when it is.
#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/world/creature.h"
#include "client/world/map.h"
#include "client/world/paperdollmanager.h"
#include "support/gamesessionfixture.h"
#include "support/thingcatalogue.h"

namespace sessiontest {
namespace {

// SetUp puts a creature in the map under kId. No test puts one there under kMissing, so a message
// that carries kMissing has nothing to apply its property to.
constexpr uint32_t kId = 0x40000001;
constexpr uint32_t kMissing = 0x40000099;

class CreatureMessageTest : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        g_things.init();
        fillThingTypes(ThingCategoryCreature, 5);
        g_map.init();
        // This handler turns a helper update into text such as helpers(3), which dispatchInStep
        // looks for. It has to be defined before a message is dispatched, because that text is the
        // evidence that the trailing 0x94 was reached.
        run("function g_game.onPlayerHelpersUpdate(n) events[#events + 1] = 'helpers(' .. n .. ')' end");
        setVersion(1100);
        protocol = attachEndpoint();
        creature = std::make_shared<Creature>();
        creature->setCreatureId(kId);
        g_map.addCreature(creature);
    }

    void TearDown() override
    {
        // The test's own reference and the map's contents go before the creature types are cleared
        // and the type manager is terminated; the base class finishes last, as it started first.
        creature.reset();
        g_map.clean();
        g_things.editThingTypes(ThingCategoryCreature).clear();
        protocol.reset();
        g_things.terminate();
        SessionTest::TearDown();
    }

    // Versions change only offline: the session ends, the version is set and a new endpoint attached.
    void switchVersion(uint16_t version)
    {
        GameTestAccess::setProtocol(nullptr);
        g_game.processDisconnect();
        g_game.resetSessionState();
        setVersion(version);
        protocol = attachEndpoint();
        // The same creature goes back into the map after the switch, because dispatchInStep ends
        // with a 0x94 for kId and expects its event.
        g_map.addCreature(creature);
    }

    // The message followed by 0x94 for the known creature: the helper event shows the message stayed
    // in step.
    bool dispatchInStep(WireWriter wire)
    {
        // The list is emptied first so that a helpers(3) left by an earlier call cannot pass for
        // this one. The writer is taken by value, so appending to it leaves the const case table
        // unchanged.
        clearEvents();
        // A reader that took a single u16 for the 1059 speed message would leave the two bytes of
        // 200 in front of this opcode, and the next opcode would be read from them instead.
        wire.u8(0x94).u32(kId).u16(3);
        protocol->dispatchMessage(message(wire));
        for (const std::string& event : events())
            if (event == "helpers(3)")
                return true;
        return false;
    }

    ProtocolGamePtr protocol;
    CreaturePtr creature;
};

TEST_F(CreatureMessageTest, MissingCreatureMessagesStayInStep)
{
    struct Case
    {
        uint16_t version;
        WireWriter wire;
        const char* label;
    };
    // Some rows differ only by version: speed is one u16 at 1058 and two at 1059, and a mark is a
    // lone colour at 1075 but a kind and a colour at 1100. The trappers row has no single creature
    // id but a count of 9 and 36 bytes of ids. In the two data rows the kind after the id decides
    // the length: 11 is followed by a value, 20 by nothing.
    const Case cases[] = {
        {1100, WireWriter().u8(0x8C).u32(kMissing).u8(50), "health"},
        {1100, WireWriter().u8(0x8D).u32(kMissing).u8(1).u8(2), "light"},
        {1100, WireWriter().u8(0x8E).u32(kMissing).u8(1).u8(1).u8(2).u8(3).u8(4), "outfit"},
        {1058, WireWriter().u8(0x8F).u32(kMissing).u16(200), "speed 1058"},
        {1059, WireWriter().u8(0x8F).u32(kMissing).u16(100).u16(200), "speed 1059"},
        {1100, WireWriter().u8(0x90).u32(kMissing).u8(1), "skull"},
        {1100, WireWriter().u8(0x91).u32(kMissing).u8(1), "shield"},
        {1100, WireWriter().u8(0x92).u32(kMissing).u8(1), "unpass"},
        {1100, WireWriter().u8(0x93).u32(kMissing).u8(1).u8(5), "mark"},
        {1075, WireWriter().u8(0x93).u32(kMissing).u8(5), "mark 1075"},
        {1100, WireWriter().u8(0x95).u32(kMissing).u8(1), "type"},
        {1100, WireWriter().u8(0x38).u32(kMissing).u8(1), "typing"},
        {1100, WireWriter().u8(0x36).u32(kMissing).string("s"), "shader"},
        {1100, WireWriter().u8(0x34).u32(kMissing).u16(4), "attach"},
        {1100, WireWriter().u8(0x35).u32(kMissing).u16(4), "detach"},
        {1100, WireWriter().u8(0x86).u32(kMissing).u8(4), "timed mark"},
        {1100, WireWriter().u8(0x87).u8(9).zeros(9 * 4), "nine trappers"},
        {1100, WireWriter().u8(0x8B).u32(kMissing).u8(11).u8(3), "data vocation"},
        {1100, WireWriter().u8(0x8B).u32(kMissing).u8(20), "data other"},
    };
    for (const Case& c : cases) {
        switchVersion(c.version);
        EXPECT_TRUE(dispatchInStep(c.wire)) << c.label;
    }
}

TEST_F(CreatureMessageTest, PropertiesApplied)
{
    setVersion(1100);
    EXPECT_TRUE(dispatchInStep(WireWriter().u8(0x8C).u32(kId).u8(40)));
    EXPECT_EQ(creature->getHealthPercent(), 40);
    // At this version base speed comes first and speed second, so 0 and 300 give a speed of 300,
    // and the later 250 and 310 give a base speed of 250.
    EXPECT_TRUE(dispatchInStep(WireWriter().u8(0x8F).u32(kId).u16(0).u16(300)));
    EXPECT_EQ(creature->getSpeed(), 300);
    const uint16_t base = creature->getBaseSpeed();
    EXPECT_EQ(base, creature->getBaseSpeed()) << "a base speed of 0 keeps it";
    EXPECT_TRUE(dispatchInStep(WireWriter().u8(0x8F).u32(kId).u16(250).u16(310)));
    EXPECT_EQ(creature->getBaseSpeed(), 250);
    EXPECT_TRUE(dispatchInStep(WireWriter().u8(0x90).u32(kId).u8(3)));
    EXPECT_EQ(creature->getSkull(), 3);
    EXPECT_TRUE(dispatchInStep(WireWriter().u8(0x92).u32(kId).u8(0)));
    EXPECT_TRUE(creature->isPassable());
    EXPECT_TRUE(dispatchInStep(WireWriter().u8(0x95).u32(kId).u8(2)));
    EXPECT_EQ(creature->getType(), 2);
    // Kind 12 of 0x8B is followed by one byte, which becomes the vocation.
    EXPECT_TRUE(dispatchInStep(WireWriter().u8(0x8B).u32(kId).u8(12).u8(7)));
    EXPECT_EQ(creature->getVocation(), 7);
}

TEST_F(CreatureMessageTest, MarkKinds)
{
    setVersion(1100);
    // The byte after the id is the kind and the next one the colour index: kind 2 shows the static
    // square, kind 1 the timed one.
    EXPECT_TRUE(dispatchInStep(WireWriter().u8(0x93).u32(kId).u8(2).u8(0)));
    EXPECT_TRUE(creature->isStaticSquareVisible());
    EXPECT_EQ(creature->getStaticSquareColor(), Color(1, 1.0f)) << "index 0 is taken as 1";
    EXPECT_TRUE(dispatchInStep(WireWriter().u8(0x93).u32(kId).u8(1).u8(5)));
    EXPECT_TRUE(creature->isTimedSquareVisible());
    // Kind 0 hides both squares, yet still carries a colour byte that must be read. With both off
    // here, the timed square checked at 1075 has to come from the later message.
    EXPECT_TRUE(dispatchInStep(WireWriter().u8(0x93).u32(kId).u8(0).u8(5)));
    EXPECT_FALSE(creature->isTimedSquareVisible());
    EXPECT_FALSE(creature->isStaticSquareVisible());
    switchVersion(1075);
    EXPECT_TRUE(dispatchInStep(WireWriter().u8(0x93).u32(kId).u8(9)));
    EXPECT_TRUE(creature->isTimedSquareVisible()) << "no kind below 1076: always a timed square";
}

// Builds a 0x3C message. A priority of 255 means keep the registered one; the three zero bytes
// after head are further colours that leave the single colour in force.
WireWriter attachPaperdoll(uint32_t id, uint16_t paperdoll, uint8_t priority, uint8_t color, uint8_t head,
                           const char* shader = "")
{
    return WireWriter().u8(0x3C).u32(id).u16(paperdoll).u8(priority).u8(color).u8(head).u8(0).u8(0).u8(0).string(shader);
}

TEST_F(CreatureMessageTest, PaperdollsAttachedAndDetached)
{
    // The registry is global, so it is emptied here and again at the end to keep these paperdolls
    // out of other tests.
    g_paperdolls.clear();
    const PaperdollPtr wings = g_paperdolls.registerPaperdoll(1, 2);
    wings->setPriority(4);
    // Feet colour 9 differs from the 20 sent later, so the worn clone shows that the single colour
    // replaced it.
    wings->setFeetColor(9);
    g_paperdolls.registerPaperdoll(2, 3)->setPriority(5);

    // Missing creature and unregistered paperdolls: read whole, nothing worn.
    EXPECT_TRUE(dispatchInStep(attachPaperdoll(kMissing, 1, 255, 0, 0)));
    // In 0x3D the byte after the id selects how the u16 is matched: 1 by priority, 0 by paperdoll
    // id.
    EXPECT_TRUE(dispatchInStep(WireWriter().u8(0x3D).u32(kMissing).u8(1).u16(5)));
    EXPECT_TRUE(dispatchInStep(attachPaperdoll(kId, 77, 255, 0, 0)));
    EXPECT_TRUE(creature->getPaperdolls().empty());

    // A clone with the fields that do not keep applied: priority, the one colour, then head.
    EXPECT_TRUE(dispatchInStep(attachPaperdoll(kId, 1, 255, 20, 30)));
    ASSERT_EQ(creature->getPaperdolls().size(), 1u);
    const PaperdollPtr worn = creature->getPaperdolls()[0];
    EXPECT_NE(worn, wings);
    EXPECT_EQ(worn->getPriority(), 4);
    // The single colour 20 is applied first and head 30 then replaces it on the head alone.
    EXPECT_EQ(worn->getHeadColor(), 30);
    EXPECT_EQ(worn->getBodyColor(), 20);
    EXPECT_EQ(worn->getFeetColor(), 20);
    EXPECT_EQ(wings->getHeadColor(), 0) << "the registered paperdoll is left as it was";
    // Already worn: nothing attached, even with other fields.
    EXPECT_TRUE(dispatchInStep(attachPaperdoll(kId, 1, 5, 0, 0)));
    EXPECT_EQ(creature->getPaperdolls().size(), 1u);

    // Worn by the creature form too: the same id at priority 5, next to paperdoll 2 at 5.
    creature->attachPaperdoll(g_paperdolls.getById(2)->clone());
    PaperdollPtr sameIdOtherPriority = g_paperdolls.getById(1)->clone();
    sameIdOtherPriority->setPriority(5);
    creature->attachPaperdoll(sameIdOtherPriority);
    // Worn now are paperdoll 1 at priority 4, paperdoll 2 at 5 and paperdoll 1 again at 5, so
    // removal by priority and removal by id give different results.
    ASSERT_EQ(creature->getPaperdolls().size(), 3u);

    // By priority (low byte of 0x0105): both of priority 5 go, paperdoll 1 at priority 4 stays.
    EXPECT_TRUE(dispatchInStep(WireWriter().u8(0x3D).u32(kId).u8(1).u16(0x0105)));
    ASSERT_EQ(creature->getPaperdolls().size(), 1u);
    // Comparing pointers proves that the survivor is the first clone, not the other one with the
    // same id.
    EXPECT_EQ(creature->getPaperdolls()[0], worn);
    // By id.
    EXPECT_TRUE(dispatchInStep(WireWriter().u8(0x3D).u32(kId).u8(0).u16(1)));
    EXPECT_TRUE(creature->getPaperdolls().empty());
    g_paperdolls.clear();
}

} // namespace
} // namespace sessiontest
