// The wheel, weapon proficiency, passive data, highscore and client-event messages through the
// dispatcher: one table of (version, features, bytes) -> events with their whole records, each row
// but the wheel's followed by a sentinel that must be read where the message stopped (the wheel
// takes whatever its message holds after it); the wheel's optional tail and left-over bytes; the
// screenshot request on the local player and without one; every message cut at every byte; the fuzz
// seeds.
#include <gtest/gtest.h>

#include "client/world/localplayer.h"
#include "support/logmark.h"
#include "support/sessionaccess.h"
#include "messagefamilytest.h"
#include "sentinelcases.h"

using namespace familytest;
using namespace sessiontest;

namespace {

constexpr const char* kWheelEvents = R"lua(
for _, name in ipairs({ 'onDestinyWheel', 'onWeaponProficiencyExperience', 'onWeaponProficiency', 'onPassiveData',
    'onProcessHighscores', 'onClientEvent', 'onRuleViolationLock' }) do
  g_game[name] = recorder(name)
end
function recordPlayer(player)
  local record = recorder('onTakeScreenshot')
  player.onTakeScreenshot = function(self, ...) record(...) end
end
)lua";

// A type with a market name in its category, and the plain one beside it without.
constexpr uint16_t kMarketItem = kPlain;
constexpr uint8_t kMarketCategory = 17;

constexpr uint8_t kFeatureScrollByte = 130;
constexpr uint8_t kFeatureScrollWord = 134;

class WheelMessagesTest : public MessageFamilyTest
{
protected:
    void SetUp() override
    {
        MessageFamilyTest::SetUp();
        g_things.editThingTypes(ThingCategoryItem)[kMarketItem]->setMarketData({"Sword", kMarketCategory});
        run(kWheelEvents);
    }

    void TearDown() override
    {
        run("player = nil");
        g_player.reset();
        MessageFamilyTest::TearDown();
    }
};

// ---- the wheel ----

// Player 7 can view, change state 2, vocation 3, 400 points and 50 extra; slot i holds i.
void writeWheelHead(WireWriter& w)
{
    w.u8(0x5F).u32(7).u8(1).u8(2).u8(3).u16(400).u16(50);
    for (uint16_t slot = 0; slot < 36; ++slot)
        w.u16(slot);
}

// Scrolls 11, 12, 13, each with its extra points when the layout has them.
void writeScrolls(WireWriter& w, bool withPoints)
{
    w.u16(3);
    for (uint16_t scroll = 11; scroll <= 13; ++scroll) {
        w.u16(scroll);
        if (withPoints)
            w.u8(1);
    }
}

// No active or revealed gems and no upgrades.
void writeEmptyGems(WireWriter& w) { w.u8(0).u16(0).u8(0).u8(0); }

const std::string kSlots = [] {
    std::string slots = "{";
    for (int slot = 0; slot < 36; ++slot)
        slots += (slot ? "," : "") + std::to_string(slot);
    return slots + "}";
}();

std::string wheel(const std::string& scrolls, const std::string& active, const std::string& revealed,
                  const std::string& basic, const std::string& supreme)
{
    return "onDestinyWheel(7,1,2,3,400,50," + kSlots + "," + scrolls + "," + active + "," + revealed + "," + basic +
           "," + supreme + ",0)";
}

const std::string kScrolls = "{11,12,13}";

std::string gem(int id, int locked, int domain, int type, int lesser, int regular, int supreme)
{
    return fmt::format("{{gemDomain={},gemID={},gemType={},lesserBonus={},locked={},regularBonus={},supremeBonus={}}}",
                       domain, id, type, lesser, locked, regular, supreme);
}

std::vector<MessageCase> wheelCases()
{
    return {
        {"0x5F canView 0", 1100, {}, [](WireWriter& w) { w.u8(0x5F).u32(7).u8(0); },
         {"onDestinyWheel(7,0,0,0,0,0,{},{},{},{},{},{},0)"}},
        {"0x5F scrolls 1499", 1499, {},
         [](WireWriter& w) {
             writeWheelHead(w);
             writeScrolls(w, false);
             writeEmptyGems(w);
         },
         {wheel(kScrolls, "{}", "{}", "{}", "{}")}},
        {"0x5F scrolls 1500", 1500, {},
         [](WireWriter& w) {
             writeWheelHead(w);
             writeScrolls(w, true);
             writeEmptyGems(w);
         },
         {wheel(kScrolls, "{}", "{}", "{}", "{}")}},
        {"0x5F feature 130", 1100, {kFeatureScrollByte},
         [](WireWriter& w) {
             writeWheelHead(w);
             writeScrolls(w, false);
             w.u8(0xEE);
             writeEmptyGems(w);
         },
         {wheel(kScrolls, "{}", "{}", "{}", "{}")}},
        {"0x5F feature 134", 1100, {kFeatureScrollWord},
         [](WireWriter& w) {
             writeWheelHead(w);
             writeScrolls(w, false);
             w.u16(0xEEEE);
             writeEmptyGems(w);
         },
         {wheel(kScrolls, "{}", "{}", "{}", "{}")}},
        {"0x5F features 130 and 134", 1100, {kFeatureScrollByte, kFeatureScrollWord},
         [](WireWriter& w) {
             writeWheelHead(w);
             w.u16(0);
             w.u8(0xEE).u16(0xEEEE);
             writeEmptyGems(w);
         },
         {wheel("{}", "{}", "{}", "{}", "{}")}},
        {"0x5F gems and upgrades", 1100, {},
         [](WireWriter& w) {
             writeWheelHead(w);
             w.u16(0);
             w.u8(2).u16(5).u16(6);
             w.u16(3);
             w.u16(20).u8(1).u8(2).u8(0).u8(4);
             w.u16(21).u8(0).u8(3).u8(1).u8(5).u8(6);
             w.u16(22).u8(1).u8(1).u8(2).u8(7).u8(8).u8(9);
             // Position 3 twice: the later value stays.
             w.u8(3).u8(3).u8(10).u8(10).u8(1).u8(3).u8(20);
             w.u8(1).u8(4).u8(9);
         },
         {wheel("{}", "{5,6}", "{" + gem(20, 1, 2, 0, 4, 0, 0) + "," + gem(21, 0, 3, 1, 5, 6, 0) + "," +
                                   gem(22, 1, 1, 2, 7, 8, 9) + "}",
                "{10=1,3=20}", "{4=9}")}},
        {"0x5F tail byte 1510", 1510, {},
         [](WireWriter& w) {
             writeWheelHead(w);
             writeScrolls(w, true);
             writeEmptyGems(w);
             w.u8(0xEE);
         },
         {wheel(kScrolls, "{}", "{}", "{}", "{}")}},
        {"0x5F left-over bytes", 1100, {},
         [](WireWriter& w) {
             writeWheelHead(w);
             writeScrolls(w, false);
             writeEmptyGems(w);
             w.u8(0x0A).u8(0xFF).u8(0x00);
         },
         {wheel(kScrolls, "{}", "{}", "{}", "{}")}},
    };
}

// ---- the highscore page ----

// Kind 0 with a first list of count entries (the first of them dropped), one vocation and one entry.
void writeHighscores(WireWriter& w, uint8_t count)
{
    w.u8(0xB1).u8(0).u8(0xEE).string("World").string("Experience").u8(4).u8(5);
    w.u8(count).u32(99).string("dropped");
    for (uint8_t i = 1; i < count; ++i)
        w.u32(10u + i).string(fmt::format("W{}", i));
    w.u32(0xDDDDDDDD);
    w.u8(1).u8(2).string("Knight");
    w.u8(0xEE).u16(3).u16(9);
    w.u8(1).u32(1).string("Ann").string("Title").u8(2).string("Nova").u16(300).u8(1).u64(12'884'901'888ull);
    w.u8(0xEE).u8(0xEE).u8(0xEE).u32(77);
}

std::string highscores(const std::string& firstList)
{
    return "onProcessHighscores(World,Experience,4,5," + firstList +
           ",{{2,Knight}},3,9,{{1,Ann,Title,2,Nova,300,1,12884901888}},77)";
}

std::vector<MessageCase> cases()
{
    return {
        // ---- weapon proficiency and passive data ----
        {"0x5C flag 1", 1100, {}, [](WireWriter& w) { w.u8(0x5C).u16(7).u32(70000).u8(2); },
         {"onWeaponProficiencyExperience(7,70000,true)"}},
        {"0x5C flag 0", 1100, {}, [](WireWriter& w) { w.u8(0x5C).u16(7).u32(0).u8(0); },
         {"onWeaponProficiencyExperience(7,0,false)"}},
        {"0xC4 market item", 1100, {},
         [](WireWriter& w) { w.u8(0xC4).u16(kMarketItem).u32(500).u8(2).u8(1).u8(2).u8(3).u8(4); },
         {"onWeaponProficiency(100,500,{{1,2},{3,4}},17)"}},
        {"0xC4 without a market name", 1100, {}, [](WireWriter& w) { w.u8(0xC4).u16(kStackable).u32(1).u8(0); },
         {"onWeaponProficiency(101,1,{},32)"}},
        {"0xC4 id 0", 1100, {}, [](WireWriter& w) { w.u8(0xC4).u16(0).u32(1).u8(1).u8(5).u8(6); },
         {"onWeaponProficiency(0,1,{{5,6}},32)"}},
        {"0xC4 past the catalogue", 1100, {}, [](WireWriter& w) { w.u8(0xC4).u16(kLastItem + 1).u32(1).u8(0); },
         {"onWeaponProficiency(105,1,{},32)"}},
        {"0x5E kind 0", 1100, {}, [](WireWriter& w) { w.u8(0x5E).u8(0xEE).u8(0).u32(1).u32(70000).u8(1); },
         {"onPassiveData(1,70000,true)"}},
        {"0x5E kind 0 flag 0", 1100, {}, [](WireWriter& w) { w.u8(0x5E).u8(0xEE).u8(0).u32(1).u32(2).u8(0); },
         {"onPassiveData(1,2,false)"}},
        {"0x5E kind 1", 1100, {}, [](WireWriter& w) { w.u8(0x5E).u8(0xEE).u8(1).u8(3).u8(4); }, {}},
        {"0x5E kind 2", 1100, {}, [](WireWriter& w) { w.u8(0x5E).u8(0xEE).u8(2); }, {}},

        // ---- highscores ----
        {"0xB1 at 1309", 1309, {}, [](WireWriter& w) { w.u8(0xB1); }, {"onRuleViolationLock()"}},
        {"0xB1 kind 1", 1310, {}, [](WireWriter& w) { w.u8(0xB1).u8(1); }, {}},
        {"0xB1 first list 0", 1310, {}, [](WireWriter& w) { writeHighscores(w, 0); }, {highscores("{}")}},
        {"0xB1 first list 1", 1310, {}, [](WireWriter& w) { writeHighscores(w, 1); }, {highscores("{}")}},
        {"0xB1 first list 3", 1310, {}, [](WireWriter& w) { writeHighscores(w, 3); },
         {highscores("{{11,W1},{12,W2}}")}},

        // ---- client events ----
        {"0x75 1520", 1520, {}, [](WireWriter& w) { w.u8(0x75).u8(200); }, {"onTakeScreenshot(200)"}, {}, bindPlayer},
        {"0x75 1520 without a player", 1520, {}, [](WireWriter& w) { w.u8(0x75).u8(200); }, {}},
        {"0x75 type 1 value 8", 1521, {}, [](WireWriter& w) { w.u8(0x75).u8(1).u8(8); }, {"onTakeScreenshot(8)"}, {},
         bindPlayer},
        {"0x75 type 1 value 0", 1521, {}, [](WireWriter& w) { w.u8(0x75).u8(1).u8(0); }, {"onTakeScreenshot(0)"}, {},
         bindPlayer},
        {"0x75 type 1 value 8 without a player", 1521, {}, [](WireWriter& w) { w.u8(0x75).u8(1).u8(8); }, {}},
        {"0x75 type 1 value 9", 1521, {}, [](WireWriter& w) { w.u8(0x75).u8(1).u8(9); }, {"onClientEvent(1,9)"}, {},
         bindPlayer},
        {"0x75 type 2", 1521, {}, [](WireWriter& w) { w.u8(0x75).u8(2).string("shot"); }, {"onClientEvent(2,shot)"}},
        {"0x75 type 3", 1521, {}, [](WireWriter& w) { w.u8(0x75).u8(3).string(""); }, {"onClientEvent(3,)"}},
        {"0x75 type 4", 1521, {}, [](WireWriter& w) { w.u8(0x75).u8(4).u16(0xFFFF); }, {"onClientEvent(4,65535)"}},
        {"0x75 type 5", 1521, {}, [](WireWriter& w) { w.u8(0x75).u8(5).u8(6).u16(700); },
         {"onClientEvent(5,6,700)"}},
        {"0x75 type 6", 1521, {}, [](WireWriter& w) { w.u8(0x75).u8(6).u16(700).u8(6); },
         {"onClientEvent(6,700,6)"}},
        {"0x75 type 7", 1521, {}, [](WireWriter& w) { w.u8(0x75).u8(7).u16(1).u8(2); }, {"onClientEvent(7,1,2)"}},
        {"0x75 type 8", 1521, {}, [](WireWriter& w) { w.u8(0x75).u8(8).string("Rat").u8(3); },
         {"onClientEvent(8,Rat,3)"}},
        {"0x75 type 9", 1521, {}, [](WireWriter& w) { w.u8(0x75).u8(9).u16(4).string("Rat").u8(3); },
         {"onClientEvent(9,4,Rat,3)"}},
        {"0x75 type 10", 1521, {}, [](WireWriter& w) { w.u8(0x75).u8(10).u16(4).string("Rat"); },
         {"onClientEvent(10,4,Rat)"}},
        {"0x75 type 11", 1521, {}, [](WireWriter& w) { w.u8(0x75).u8(11).u16(11); }, {"onClientEvent(11,11)"}},
        {"0x75 type 12", 1521, {}, [](WireWriter& w) { w.u8(0x75).u8(12).u16(12); }, {"onClientEvent(12,12)"}},
        {"0x75 type 13", 1521, {}, [](WireWriter& w) { w.u8(0x75).u8(13).u32(4'000'000'000u); },
         {"onClientEvent(13,4000000000)"}},
        {"0x75 type 0", 1521, {}, [](WireWriter& w) { w.u8(0x75).u8(0); }, {}, {}, bindPlayer},
        {"0x75 type 14", 1521, {}, [](WireWriter& w) { w.u8(0x75).u8(14); }, {}, {}, bindPlayer},
    };
}

} // namespace

TEST_F(WheelMessagesTest, MessagesReadEveryByteAndRaiseTheirRecords)
{
    expectEveryCase(withSentinel(cases()));
    expectEveryCase(wheelCases());
}

// The wheel's optional bytes are read only when the message still holds them, so a message without
// them is not cut short, and a message with more than its fields leaves none of it to the dispatcher.
TEST_F(WheelMessagesTest, TheWheelsOptionalBytesAreReadOnlyWhenPresentAndTheRestIsDropped)
{
    const auto expectWheel = [this](uint16_t version, const Bytes& bytes, int leftOverWarnings) {
        SCOPED_TRACE(version);
        const ProtocolGamePtr protocol = attachEndpointAt(version, {});
        LogMark mark;
        EXPECT_EQ(dispatch(protocol, bytes), 0);
        EXPECT_EQ(mark.count(Fw::LogWarning, "[ProtocolGame::parseOpenWheelWindow]"), leftOverWarnings);
        EXPECT_EQ(events(), std::vector<std::string>{wheel(kScrolls, "{}", "{}", "{}", "{}")});
        detachEndpoint();
    };
    // At 1499 neither the scroll points nor the tail byte belong to the message.
    WireWriter bare;
    writeWheelHead(bare);
    writeScrolls(bare, false);
    writeEmptyGems(bare);
    expectWheel(1499, bare, 0);
    // At 1510 a message that ends after the upgrades has no tail byte, and that is no fault.
    WireWriter tailless;
    writeWheelHead(tailless);
    writeScrolls(tailless, true);
    writeEmptyGems(tailless);
    expectWheel(1510, tailless, 0);

    // Three bytes past the fields: the count, then each byte as two lower-case digits and a blank.
    const ProtocolGamePtr protocol = attachEndpointAt(1100, {});
    WireWriter extra;
    writeWheelHead(extra);
    writeScrolls(extra, false);
    writeEmptyGems(extra);
    extra.u8(0x0A).u8(0xFF).u8(0x00);
    LogMark mark;
    const InputMessagePtr msg = message(extra);
    protocol->dispatchMessage(msg);
    EXPECT_EQ(msg->getReadSize(), static_cast<int>(extra.size()));
    EXPECT_EQ(mark.count(Fw::LogWarning, "[ProtocolGame::parseOpenWheelWindow] 3 bytes left over"), 1);
    EXPECT_EQ(mark.count(Fw::LogWarning, "[ProtocolGame::parseOpenWheelWindow] left-over bytes: 0a ff 00 "), 1);
    EXPECT_EQ(mark.count(Fw::LogWarning, "Unhandled opcode"), 0);
    EXPECT_EQ(events(), std::vector<std::string>{wheel(kScrolls, "{}", "{}", "{}", "{}")});
}

TEST_F(WheelMessagesTest, AClientEventOfAnUnknownTypeWarnsAndReadsNothingMore)
{
    for (const uint8_t type : {0, 14, 255}) {
        SCOPED_TRACE(type);
        const ProtocolGamePtr protocol = attachEndpointAt(1521, {});
        bindPlayer(*protocol);
        LogMark mark;
        EXPECT_EQ(dispatch(protocol, WireWriter().u8(0x75).u8(type).u8(0x18).u8(4)), 0);
        EXPECT_EQ(mark.count(Fw::LogWarning, fmt::format("[ProtocolGame::parseClientEvent] Unknown event type {}", type)),
                  1);
        EXPECT_EQ(events(), std::vector<std::string>{"onSessionEnd(4)"});
        detachEndpoint();
    }
}

// The wheel cases without optional bytes at their end: a cut there is a whole wheel without them.
TEST_F(WheelMessagesTest, EveryMessageCutAtEveryByteIsAParseErrorAndTheNextReadsNormally)
{
    std::vector<MessageCase> all = cases();
    for (MessageCase& c : wheelCases()) {
        if (std::string_view(c.name) != "0x5F tail byte 1510" && std::string_view(c.name) != "0x5F left-over bytes")
            all.push_back(std::move(c));
    }
    expectEveryCutFails(all);
}

namespace {

// Every message of the family in the form of the session's versions and features: the scroll
// points, the tail byte and the client event's type follow them; the wheel goes last, as it takes
// what its message holds after its fields.
std::vector<Bytes> wheelSeedMessages()
{
    const uint16_t protocol = g_game.getProtocolVersion();
    const uint16_t client = g_game.getClientVersion();
    std::vector<Bytes> messages;
    messages.push_back(WireWriter().u8(0x0F));
    messages.push_back(WireWriter().u8(0x5C).u16(7).u32(70000).u8(1));
    messages.push_back(WireWriter().u8(0xC4).u16(kMarketItem).u32(500).u8(2).u8(1).u8(2).u8(3).u8(4));
    messages.push_back(WireWriter().u8(0xC4).u16(kClassified).u32(500).u8(0));
    messages.push_back(WireWriter().u8(0x5E).u8(0).u8(0).u32(1).u32(2).u8(1));
    if (client >= 1310) {
        WireWriter page;
        writeHighscores(page, 3);
        messages.push_back(page);
    }
    if (client >= 1521) {
        messages.push_back(WireWriter().u8(0x75).u8(1).u8(9));
        messages.push_back(WireWriter().u8(0x75).u8(2).string("shot"));
        messages.push_back(WireWriter().u8(0x75).u8(5).u8(6).u16(700));
        messages.push_back(WireWriter().u8(0x75).u8(9).u16(4).string("Rat").u8(3));
        messages.push_back(WireWriter().u8(0x75).u8(13).u32(9));
    }
    WireWriter wheel;
    writeWheelHead(wheel);
    writeScrolls(wheel, protocol >= 1500);
    if (g_game.getFeature(kFeatureScrollByte))
        wheel.u8(0);
    if (g_game.getFeature(kFeatureScrollWord))
        wheel.u16(0);
    wheel.u8(1).u16(5).u16(2);
    wheel.u16(20).u8(1).u8(2).u8(0).u8(4);
    wheel.u16(22).u8(1).u8(1).u8(2).u8(7).u8(8).u8(9);
    wheel.u8(1).u8(3).u8(10).u8(1).u8(4).u8(9);
    if (protocol >= 1510)
        wheel.u8(0);
    messages.push_back(wheel);
    return messages;
}

} // namespace

TEST_F(WheelMessagesTest, FuzzSeedsReachEveryMessageOfEveryLayout)
{
    expectSeed("wheel1310", 15, 1310, {Vsk::GameEnterGameOnlyOnEnter, kFeatureScrollByte}, wheelSeedMessages);
    expectSeed("wheel1510", 21, 1510, {Vsk::GameEnterGameOnlyOnEnter, kFeatureScrollWord}, wheelSeedMessages);
    expectSeed("wheel1521", 22, 1521, {Vsk::GameEnterGameOnlyOnEnter, kFeatureScrollByte, kFeatureScrollWord},
               wheelSeedMessages);
    expectSeed("wheel1100", 2, 1100, {Vsk::GameEnterGameOnlyOnEnter}, wheelSeedMessages);
}
