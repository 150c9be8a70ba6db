// The reward wall, daily reward, reward history and blessings dialog messages through the
// dispatcher: one table of bytes -> events with their whole records, each row followed by a
// sentinel that must be read where the message stopped; every message cut at every byte; the fuzz
// seeds.
#include <gtest/gtest.h>

#include "support/logmark.h"
#include "messagefamilytest.h"
#include "sentinelcases.h"

using namespace familytest;
using namespace sessiontest;

namespace {

// Each listed g_game callback is replaced by a recorder under its own name, so the events in the
// table below are compared as the callback's name followed by its arguments as text.
constexpr const char* kRewardEvents = R"lua(
for _, name in ipairs({ 'onOpenRewardWall', 'onDailyReward', 'onRewardHistory', 'onDailyRewardCollectionState',
    'onUpdateBlessDialog' }) do
  g_game[name] = recorder(name)
end
)lua";

class RewardMessagesTest : public MessageFamilyTest
{
protected:
    // The base set-up must come first: the script needs a running Lua state that already holds
    // g_game and recorder.
    void SetUp() override
    {
        MessageFamilyTest::SetUp();
        run(kRewardEvents);
    }
};

// Expected text of one day's choice. The keys stand in sorted order, as the recorder lists them,
// and doubled braces are how fmt prints a single one. The two lists arrive as finished text, so an
// empty list has to be passed as "{}".
std::string choice(int mode, int toSelect, const std::string& selectable, const std::string& bundle)
{
    return fmt::format("{{bundleItems={},itemsToSelect={},redeemMode={},selectableItems={}}}", bundle, toSelect, mode,
                       selectable);
}

// The parameters follow the order of the wire while the text follows the sorted keys, so the count
// comes last here but second in the output. A field that the bundle type does not send is expected
// as 0 or an empty name.
std::string bundleItem(int type, int itemId, const char* name, int count)
{
    return fmt::format("{{bundleType={},count={},itemId={},name={}}}", type, count, itemId, name);
}

// Text of the whole event, not just of its record. The free and premium lists hold one choice per
// day.
std::string daily(int days, const std::string& free, const std::string& premium, const std::string& bonuses,
                  int dragons)
{
    return fmt::format("onDailyReward({{bonuses={},days={},freeRewards={},maxUnlockableDragons={},premiumRewards={}}})",
                       bonuses, days, free, dragons, premium);
}

// What a day with mode byte 0 gives: that single byte is read and every other field keeps its
// default.
const std::string kEmptyChoice = choice(0, 0, "{}", "{}");

// The values within a message mostly differ, so two swapped fields show up in the text. In the
// first 0xE2 row the byte 0xEE is read but appears nowhere in the event, and the u32 5 is raised
// after the u16 6 that follows it on the wire.
std::vector<MessageCase> cases()
{
    return {
        {"0xE2 d 0", 1332, {}, [](WireWriter& w) { w.u8(0xE2).u8(1).u32(2).u8(3).u8(0).u8(0xEE).u32(5).u16(6).u16(7); },
         {"onOpenRewardWall(1,2,3,0,,6,5,7)"}},
        {"0xE2 d 1 flag 0", 1332, {}, [](WireWriter& w) { w.u8(0xE2).u8(1).u32(2).u8(3).u8(1).string("Wall").u8(0).u16(7); },
         {"onOpenRewardWall(1,2,3,1,Wall,0,0,7)"}},
        {"0xE2 d 1 flag 1", 1332, {},
         [](WireWriter& w) { w.u8(0xE2).u8(1).u32(2).u8(3).u8(1).string("Wall").u8(1).u16(6).u16(7); },
         {"onOpenRewardWall(1,2,3,1,Wall,6,0,7)"}},
        {"0xE4 days 0", 1332, {}, [](WireWriter& w) { w.u8(0xE4).u8(0).u8(1).string("Bonus").u8(4).u8(9); },
         {daily(0, "{}", "{}", "{{id=4,name=Bonus}}", 9)}},
        {"0xE4 days 2", 1332, {},
         [](WireWriter& w) {
             // Two days, each written as its free choice and then its premium choice, so four
             // choices follow before the bonuses.
             w.u8(0xE4).u8(2);
             // Day one, free: mode 1, two to select, then a list of one item with id, name and
             // weight.
             w.u8(1).u8(2).u8(1).u16(3031).string("Gold").u32(10);
             // Day one, premium: mode 2 with four bundle entries, whose length depends on their
             // type. Type 1 carries id, name and count, type 2 only the count 6, type 3 only the
             // u16 7, and type 7 nothing. The names expected for types 2 and 3 are not in the
             // bytes; the reader supplies them.
             w.u8(2).u8(4).u8(1).u16(3035).string("Platinum").u8(5).u8(2).u8(6).u8(3).u16(7).u8(7);
             w.u8(0);
             // An unlisted mode, 9, is kept in the record and takes no further bytes.
             w.u8(9);
             w.u8(0).u8(3);
         },
         {daily(2, "{" + choice(1, 2, "{{itemId=3031,name=Gold,weight=10}}", "{}") + "," + kEmptyChoice + "}",
                "{" +
                    choice(2, 0, "{}",
                           "{" + bundleItem(1, 3035, "Platinum", 5) + "," + bundleItem(2, 0, "Prey Wildcards", 6) +
                               "," + bundleItem(3, 7, "XP Boost", 0) + "," + bundleItem(7, 0, "", 0) + "}") +
                    "," + choice(9, 0, "{}", "{}") + "}",
                "{}", 3)}},
        {"0xE5", 1332, {},
         [](WireWriter& w) { w.u8(0xE5).u8(2).u32(100).u8(1).string("Gold").u16(5).u32(200).u8(0).string("").u16(0); },
         {"onRewardHistory({{100,true,Gold,5},{200,false,,0}})"}},
        {"0xE5 empty", 1332, {}, [](WireWriter& w) { w.u8(0xE5).u8(0); }, {"onRewardHistory({})"}},
        {"0xDE", 1332, {}, [](WireWriter& w) { w.u8(0xDE).u8(2); }, {"onDailyRewardCollectionState(2)"}},
        {"0x9B empty", 1332, {},
         [](WireWriter& w) { w.u8(0x9B).u8(0).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u8(7).u8(8).u8(9).u8(0); },
         {"onUpdateBlessDialog({aol=9,blesses={},equipPveLoss=7,equipPvpLoss=6,logs={},premium=1,promotion=2,"
          "pveExpLoss=5,pvpMaxXpLoss=4,pvpMinXpLoss=3,skull=8,totalBless=0})"}},
        {"0x9B", 1332, {},
         [](WireWriter& w) {
             // Two blessings of u16, u8 and u8. The leading count is also what totalBless reports,
             // and 0x8000 must come out as 32768, not as a negative number.
             w.u8(0x9B).u8(2).u16(1).u8(1).u8(0).u16(0x8000).u8(2).u8(1);
             w.u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u8(7).u8(8).u8(9);
             w.u8(1).u32(1'700'000'000).u8(3).string("Bought");
         },
         {"onUpdateBlessDialog({aol=9,blesses={{blessBitwise=1,playerBlessCount=1,store=0},"
          "{blessBitwise=32768,playerBlessCount=2,store=1}},equipPveLoss=7,equipPvpLoss=6,"
          "logs={{colorMessage=3,historyMessage=Bought,timestamp=1700000000}},premium=1,promotion=2,"
          "pveExpLoss=5,pvpMaxXpLoss=4,pvpMinXpLoss=3,skull=8,totalBless=2})"}},
    };
}

} // namespace

TEST_F(RewardMessagesTest, MessagesReadEveryByteAndRaiseTheirRecords) { expectEveryCase(withSentinel(cases())); }

// The plain cases are used, without the sentinel, so that every cut falls inside the message under
// test.
TEST_F(RewardMessagesTest, EveryMessageCutAtEveryByteIsAParseErrorAndTheNextReadsNormally)
{
    expectEveryCutFails(cases());
}

namespace {

// Seeds cover both 0xE2 layouts and each of the other reward messages, with 0x0F in front to enter
// the game. The daily reward seed joins two days of choices with a bonus, which the table above
// only tests apart.
std::vector<Bytes> rewardSeedMessages()
{
    std::vector<Bytes> messages;
    messages.push_back(WireWriter().u8(0x0F));
    messages.push_back(WireWriter().u8(0xE2).u8(1).u32(2).u8(3).u8(0).u8(0).u32(5).u16(6).u16(7));
    messages.push_back(WireWriter().u8(0xE2).u8(1).u32(2).u8(3).u8(1).string("W").u8(1).u16(6).u16(7));
    WireWriter dailyReward;
    dailyReward.u8(0xE4).u8(2);
    dailyReward.u8(1).u8(2).u8(1).u16(3031).string("G").u32(10);
    dailyReward.u8(2).u8(4).u8(1).u16(3035).string("P").u8(5).u8(2).u8(6).u8(3).u16(7).u8(7);
    dailyReward.u8(0).u8(9);
    dailyReward.u8(1).string("B").u8(4).u8(3);
    messages.push_back(dailyReward);
    messages.push_back(WireWriter().u8(0xE5).u8(1).u32(100).u8(1).string("G").u16(5));
    messages.push_back(WireWriter().u8(0xDE).u8(2));
    WireWriter bless;
    bless.u8(0x9B).u8(1).u16(1).u8(1).u8(0).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u8(7).u8(8).u8(9);
    bless.u8(1).u32(1).u8(3).string("B");
    messages.push_back(bless);
    return messages;
}

} // namespace

TEST_F(RewardMessagesTest, FuzzSeedsReachEveryMessage)
{
    expectSeed("rewards1332", 7, 1332, {Vsk::GameEnterGameOnlyOnEnter}, rewardSeedMessages);
}
