// The task board and soulseal messages through the dispatcher: one table of (client version,
// features, bytes) -> events with their whole records, each row followed by a sentinel that must be
// read where the message stopped; races from static data written with the generated schema; the
// remaining days against a held clock; every message cut at every byte; the fuzz seeds.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/world/localplayer.h"
#include "schema/staticdata.pb.h"
#include "support/fixedtime.h"
#include "support/logmark.h"
#include "messagefamilytest.h"
#include "windowrecords.h"

using namespace familytest;
using namespace sessiontest;
using namespace windowrecords;

namespace {

namespace sd = veskar::protobuf::staticdata;

// Feature number that selects the list layout of 0xBA; a session without it reads the older layout
// of that opcode and raises nothing for it.
constexpr uint8_t kSoulsealList = 134;
// Small enough for an unsigned 32-bit end time, so kNow plus a day or so can be written to the
// wire unchanged, while clock arithmetic stays 64-bit.
constexpr int64_t kNow = 1'800'000'000;
constexpr uint32_t kDay = 86400;

// Replaces the game's handlers with recorders, so that a raised event becomes one line of text
// with its whole record, which the tests compare as a string.
constexpr const char* kTaskBoardEvents = R"lua(
for _, name in ipairs({ 'onBountyTaskData', 'onBountyPreferredData', 'onWeeklyTaskData', 'onTaskHuntingShopData',
    'onSoulsealsData' }) do
  g_game[name] = recorder(name)
end
)lua";

// Monsters with and without a category (one past the category byte, one of category 0), a repeated
// id, ids outside the wire's u16 range, an item look and a nameless race; then two bosses.
std::string staticData()
{
    // What the messages make of these races: the preferable list takes monster ids from 1 to 65535
    // once each and ascending, giving 7, 9, 12, 30. The soulseal list takes monsters in that id
    // range that carry a category, in the order they are added here, with both entries of id 30.
    // Changing an entry or the order changes the expectations of several tests.
    sd::Staticdata data;
    // Sets just the id and the name; the caller adds the rest through the returned pointer. A race
    // whose category is never set is different from one of category 0: Rat is listed only when
    // owned, Slime is always listed.
    const auto add = [](google::protobuf::RepeatedPtrField<sd::Creature>* list, uint32_t id, const char* name) {
        sd::Creature* creature = list->Add();
        creature->set_raceid(id);
        creature->set_name(name);
        return creature;
    };
    sd::Creature* wolf = add(data.mutable_monsters(), 30, "Wolf");
    wolf->set_category(2);
    wolf->mutable_outfit()->set_looktype(27);
    wolf->mutable_outfit()->mutable_colors()->set_head(1);
    wolf->mutable_outfit()->mutable_colors()->set_body(2);
    wolf->mutable_outfit()->mutable_colors()->set_legs(3);
    wolf->mutable_outfit()->mutable_colors()->set_feet(4);
    add(data.mutable_monsters(), 12, "Rat")->mutable_outfit()->set_looktype(21);
    // Without a name the race is shown under its id, "7". Category 300 is shown as 255, but the
    // points still come from 300: (300 + 1) * 10 = 3010.
    sd::Creature* nameless = add(data.mutable_monsters(), 7, "");
    nameless->set_category(300);
    nameless->mutable_outfit()->set_lookitem(3031);
    // Shares id 30 with Wolf. When the id is owned, the first entry is marked done and this one
    // stays undone.
    sd::Creature* twin = add(data.mutable_monsters(), 30, "Wolf Twin");
    twin->set_category(1);
    twin->mutable_outfit()->set_looktype(28);
    // Both have a category, so it is their ids alone that keep them off the soulseal list and the
    // preferable list.
    add(data.mutable_monsters(), 70000, "Huge")->set_category(1);
    add(data.mutable_monsters(), 0, "Nothing")->set_category(1);
    add(data.mutable_monsters(), 9, "Slime")->set_category(0);
    // Bosses are in neither list. An owned one is still looked up, so id 40 appears under its name
    // and with its points behind the ordinary races.
    sd::Creature* boss = add(data.mutable_bosses(), 40, "Boss");
    boss->set_category(3);
    boss->mutable_outfit()->set_looktype(50);
    add(data.mutable_bosses(), 5, "Ghost Boss");
    return data.SerializeAsString();
}

// The clock the remaining days are counted against.
FixedTime* g_time = nullptr;

// Gives every test the script recorders, the races above and a held clock. Tests that need other
// races replace them after the setup.
class TaskBoardMessagesTest : public MessageFamilyTest
{
protected:
    void SetUp() override
    {
        // The base comes first, because the recorders are installed through the script environment
        // of the session fixture.
        MessageFamilyTest::SetUp();
        run(kTaskBoardEvents);
        g_things.loadRaces(staticData());
        m_time = std::make_unique<FixedTime>(kNow);
        // The case functions made by at() are free functions without access to the fixture, so
        // they reach the clock through this borrowed pointer.
        g_time = m_time.get();
    }

    void TearDown() override
    {
        // Cleared before the clock is destroyed, so that the pointer never dangles.
        g_time = nullptr;
        m_time.reset();
        // The races belong to the global g_things and would otherwise outlast the test.
        g_things.loadRaces("");
        MessageFamilyTest::TearDown();
    }

private:
    // Owns the clock; g_time points to the same object and is valid from SetUp to TearDown.
    std::unique_ptr<FixedTime> m_time;
};

// An item look travels as type 0 with the item id in aux: the nameless race is outfit(0, 3031). A
// race without a look is outfit(0).
std::string outfit(int type, int aux = 0, int head = 0, int body = 0, int legs = 0, int feet = 0)
{
    return rec({{"type", num(type)}, {"auxType", num(aux)}, {"head", num(head)}, {"body", num(body)},
                {"legs", num(legs)}, {"feet", num(feet)}});
}

// The expected points are ten for each step of category + 1: category 0 gives 10, 2 gives 30. A
// race without a category has 0 points and category 0. One test searches a whole event for "true",
// which works because done is the one field here that prints that word.
std::string soulseal(const char* name, int raceId, int points, int category, bool done, const std::string& look)
{
    return rec({{"name", name}, {"raceId", num(raceId)}, {"soulsealPoints", num(points)}, {"category", num(category)},
                {"done", done ? "true" : "false"}, {"outfit", look}});
}

// ---- bounty ----

struct BountyTask
{
    // The members stand in the order of the wire, so a row of a table reads like the bytes of the
    // message.
    uint8_t index;
    uint16_t race;
    uint16_t total;
    uint32_t xp;
    uint8_t points;
    uint16_t current;
    uint8_t state;
    uint8_t rarity;
};

// Exactly 14 bytes a task, without a count; the caller writes the count before the first one.
void writeTask(WireWriter& w, const BountyTask& t)
{
    w.u8(t.index).u16(t.race).u16(t.total).u32(t.xp).u8(t.points).u16(t.current).u8(t.state).u8(t.rarity);
}

// Rarity, active and completed are passed in, not worked out from the task, so that a table row
// states what the parser must derive. The other values are expected as they were sent.
std::string task(const BountyTask& t, int rarity, int active, int completed)
{
    return rec({{"taskIndex", num(t.index)}, {"raceId", num(t.race)}, {"currentKills", num(t.current)},
                {"totalKills", num(t.total)}, {"rewardXp", num(t.xp)}, {"rewardPoints", num(t.points)},
                {"rewardReroll", "1"}, {"rarity", num(rarity)}, {"isActive", num(active)},
                {"isCompleted", num(completed)}});
}

// One upgrade path as sent. The values shown for it are not on the wire: the parser derives them
// from the level.
struct Talisman
{
    uint8_t level;
    uint8_t active;
    uint16_t cost;
};

void writeTalismans(WireWriter& w, const std::vector<Talisman>& paths)
{
    // No count goes before the paths, so a caller must pass exactly four or the bytes behind them
    // are misread. 0xEE fills a byte that is read but appears in no record; a parser that took it
    // for the active flag or the cost would show it.
    for (const Talisman& t : paths)
        w.u8(t.level).u8(0xEE).u8(t.active).u16(t.cost);
}

// On paths 0 to 2, level 1 is 250 and a level adds 50 up to 1500 at level 26, then 25 up to the
// cap of 5000: level 165 gives 1500 + 139 * 25 = 4975, level 166 gives 5000. Path 3 is 2000 at
// level 20 and adds 50 a level up to 10000 at level 180. Level 0 is 0. The next value is 0 at the
// cap, and also when the cost is 0, as with level 25 at cost 0.
std::string talisman(int current, int next, int cost, int active)
{
    return rec({{"currentValue", num(current)}, {"nextValue", num(next)}, {"upgradeCost", num(cost)},
                {"isActiveUpgrade", num(active)}});
}

// Two of these are not the bytes sent. claimDaily is the reverse of its byte: 0 on the wire gives
// 1. The difficulty is the byte plus one, kept within 1 to 4: 0 gives 1, 3 and 4 both give 4, and
// 255 wraps to 0 and is raised to 1.
std::string bountySummary(int reroll, int claimDaily, int difficulty)
{
    return rec({{"rerollPoints", num(reroll)}, {"claimDaily", num(claimDaily)}, {"difficulty", num(difficulty)}});
}

// Sorted and without the repeated 30. The category does not matter here: Rat, which has none, is
// included as 12.
constexpr const char* kPreferable = "{7,9,12,30}";

// A bounty message without tasks or preferred slots: the summary bytes and the four paths.
MessageCase bountyCase(const char* name, uint8_t difficulty, int shown, const std::vector<Talisman>& paths,
                       const std::vector<std::string>& talismans)
{
    // The paths are captured by value because the writer runs after this function has returned.
    // Even without preferred slots the message raises a second event, which carries the preferable
    // races.
    return {name, 1332, {},
            [difficulty, paths](WireWriter& w) {
                w.u8(0x5B).u8(0).u8(0).u8(0).u8(1).u8(difficulty);
                writeTalismans(w, paths);
                w.u8(0);
            },
            {"onBountyTaskData(" + bountySummary(0, 0, shown) + ",{}," + arr(talismans) + ")",
             std::string("onBountyPreferredData({},0,") + kPreferable + ")"}};
}

// ---- weekly ----

struct WeeklyEnd
{
    // Defaults of zero let a case name just the member it is about, as daysCase does with the end
    // time.
    uint8_t difficulty = 0;
    uint8_t progressFinished = 0;
    uint8_t unlocked = 0;
    uint32_t endTime = 0;
    uint8_t extraSlot = 0;
};

void writeWeeklyEnd(WireWriter& w, const WeeklyEnd& e)
{
    // The literals 1000, 2000, 1, 0, 11 and 12 are repeated as text in weeklySummary; change them
    // in both places together.
    w.u8(e.difficulty).u32(1000).u32(2000).u8(1).u8(0).u8(e.progressFinished).u8(e.unlocked).u32(e.endTime);
    w.u8(e.extraSlot).u32(11).u32(12);
}

std::string weeklySummary(int difficulty, int level, int days, int extraSlot, int unlocked, int finished)
{
    // The number of slots is not sent but follows from the extra slot byte: 9 with it, 6 without.
    // The remaining days are derived as well, from the end time and the clock.
    return rec({{"difficulty", num(difficulty)}, {"currentPlayerLevel", num(level)}, {"remainingDays", num(days)},
                {"totalTaskSlots", extraSlot ? "9" : "6"}, {"maxExperience", "1000"},
                {"maxDeliveryExperience", "2000"}, {"completedKillTasks", "1"}, {"completedDeliveryTasks", "0"},
                {"pointsEarned", "11"}, {"soulsealsEarned", "12"}, {"extraSlot", num(extraSlot)},
                {"unlockedDifficulty", num(unlocked)}, {"weeklyProgressFinished", num(finished)}});
}

// Race 0 stands for the overall entry, which comes before the others. The state is 1 once current
// reaches a total above 0: 5 of 5 is done, 3 of 0 is not. Note the order: the wire has the total
// first, this helper the current count.
std::string kill(int raceId, int current, int total, int state)
{
    return rec({{"raceId", num(raceId)}, {"current", num(current)}, {"total", num(total)}, {"state", num(state)}});
}

// As with the kills, the wire has the total before the current count. The state is 1 when the task
// is claimed or when it is full: 4 of 4 unclaimed is done, 2 of 5 unclaimed is not.
std::string delivery(int slot, int item, int current, int total, int claimed, int state)
{
    return rec({{"slotIndex", num(slot)}, {"itemId", num(item)}, {"current", num(current)}, {"total", num(total)},
                {"claimed", num(claimed)}, {"state", num(state)}});
}

// The clock at the instant, and the endpoint's player at the level (none for 0).
std::function<void(ProtocolGame&)> at(int64_t now, uint16_t level = 0)
{
    // The clock pointer is read when the returned function runs, not when the table is built, so
    // the function may be called only while the fixture is set up. Without a player the record
    // shows level 0.
    return [now, level](ProtocolGame& protocol) {
        g_time->setUnixSeconds(now);
        if (level != 0) {
            auto player = std::make_shared<LocalPlayer>();
            player->setLevel(level, 0);
            ProtocolGameTestAccess::setLocalPlayer(protocol, player);
        }
    };
}

// A weekly message without tasks whose end time is given: the remaining days alone.
MessageCase daysCase(const char* name, int64_t now, uint32_t endTime, int days)
{
    // A part of a day counts as a whole one: 86400 seconds ahead is 1 day, 86401 is 2. An end at
    // or before the clock gives 0, and the result stops at 255. With no tasks and no finished byte
    // the difficulty is 0, while the unlocked one is still 0 + 1 = 1.
    return {name, 1332, {},
            [endTime](WireWriter& w) {
                w.u8(0x5B).u8(1).u16(0).u16(0).u8(0).u8(0);
                writeWeeklyEnd(w, {.endTime = endTime});
            },
            {"onWeeklyTaskData(" + weeklySummary(0, 0, days, 0, 1, 0) + ",{},{})"}, {}, at(now)};
}

// ---- shop ----

std::string offer(int id, int type, const char* title, const char* description, int price, int bought, int lookType,
                  int addons, int itemId, int current, int nextCost)
{
    // The id is not on the wire; it is the position of the offer in the list, from 0. maxPurchases
    // is expected to be 0 for every type, and the fields a type does not carry are expected empty
    // or 0.
    return rec({{"id", num(id)}, {"offerType", num(type)}, {"title", title}, {"description", description},
                {"price", num(price)}, {"bought", num(bought)}, {"lookType", num(lookType)},
                {"lookAddons", num(addons)}, {"itemId", num(itemId)}, {"maxPurchases", "0"},
                {"currentPurchases", num(current)}, {"nextCost", num(nextCost)}});
}

std::vector<MessageCase> cases()
{
    // The rows run through the states: 1 and 2 are active, 3 is completed, 0 and 4 are neither.
    // The last two have rarities 7 and 3, which are both shown as 2.
    const BountyTask tasks[] = {
        {0, 30, 100, 5000, 2, 10, 0, 0}, {1, 12, 50, 70000, 1, 50, 1, 1}, {2, 7, 20, 1, 0, 3, 2, 2},
        {3, 9, 10, 2, 0, 10, 3, 7},      {4, 40, 1, 3, 9, 0, 4, 3},
    };
    std::vector<MessageCase> all = {
        // ---- bounty tasks ----
        {"0x5B bounty: states 0 to 4, rarity above 2, difficulty 0, preferred slots 1-based", 1332, {},
         [tasks](WireWriter& w) {
             w.u8(0x5B).u8(0).u8(5);
             for (const BountyTask& t : tasks)
                 writeTask(w, t);
             // Three reroll points, then the daily byte, whose 0 shows as claimDaily 1, then
             // difficulty 0, which shows as 1.
             w.u8(3).u8(0).u8(0);
             // Picked around the bends of the value table: path 0 at 26, where the step changes
             // from 50 to 25, path 1 at its cap, path 2 unused and path 3 at 20.
             writeTalismans(w, {{26, 1, 5}, {166, 0, 5}, {0, 0, 0}, {20, 1, 7}});
             // The byte before the two race ids is the reverse of "locked": 0 gives a locked slot,
             // 1 an open one. The slot number is the position in the list, counted from 1.
             w.u8(2).u8(0).u16(5).u16(6).u8(1).u16(7).u16(8);
         },
         {"onBountyTaskData(" + bountySummary(3, 1, 1) + "," +
              arr({task(tasks[0], 0, 0, 0), task(tasks[1], 1, 1, 0), task(tasks[2], 2, 1, 0), task(tasks[3], 2, 0, 1),
                   task(tasks[4], 2, 0, 0)}) +
              "," +
              arr({talisman(1500, 1525, 5, 1), talisman(5000, 0, 5, 0), talisman(0, 0, 0, 0),
                   talisman(2000, 2050, 7, 1)}) +
              ")",
          "onBountyPreferredData(" +
              arr({rec({{"slot", "1"}, {"locked", "1"}, {"preferred", "5"}, {"unwanted", "6"}, {"price", "0"}}),
                   rec({{"slot", "2"}, {"locked", "0"}, {"preferred", "7"}, {"unwanted", "8"}, {"price", "0"}})}) +
              ",0," + kPreferable + ")"}},
        bountyCase("0x5B bounty: difficulty 3, path 0 past its first levels, path 3 at 21", 3, 4,
                   {{27, 0, 1}, {200, 0, 1}, {165, 0, 3}, {21, 0, 1}},
                   {talisman(1525, 1550, 1, 0), talisman(5000, 0, 1, 0), talisman(4975, 5000, 3, 0),
                    talisman(2050, 2100, 1, 0)}),
        bountyCase("0x5B bounty: difficulty 4, cost 0, path 3 at its cap", 4, 4,
                   {{25, 1, 0}, {1, 0, 1}, {1, 0, 1}, {180, 0, 9}},
                   {talisman(1450, 0, 0, 1), talisman(250, 300, 1, 0), talisman(250, 300, 1, 0),
                    talisman(10000, 0, 9, 0)}),
        bountyCase("0x5B bounty: difficulty 255 wraps to 1; path 3 below its cap", 255, 1,
                   {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {179, 0, 2}},
                   {talisman(0, 0, 0, 0), talisman(0, 0, 0, 0), talisman(0, 0, 0, 0),
                    talisman(9950, 10000, 2, 0)}),

        // ---- weekly tasks ----
        {"0x5B weekly: the overall entry first, 9 slots, one day left, the player's level", 1332, {},
         [](WireWriter& w) {
             // The overall total and current count, then one kill task: race 30, total 10, current
             // 3.
             w.u8(0x5B).u8(1).u16(5).u16(5).u8(1).u16(30).u16(10).u16(3);
             // One delivery in slot 2. 0xAA and 0xBB are read but not raised, and their odd values
             // would show up if they slipped into a neighbouring field. The task is full but
             // unclaimed, and still counts as done.
             w.u8(1).u8(2).u16(3031).u8(0xAA).u8(0xBB).u32(4).u32(4).u8(0);
             // The end is one second after the clock, which rounds up to a whole day.
             writeWeeklyEnd(w, {2, 0, 1, static_cast<uint32_t>(kNow + 1), 1});
         },
         {"onWeeklyTaskData(" + weeklySummary(3, 88, 1, 1, 2, 0) + "," + arr({kill(0, 5, 5, 1), kill(30, 3, 10, 0)}) +
          "," + arr({delivery(2, 3031, 4, 4, 0, 1)}) + ")"},
         {},
         at(kNow, 88)},
        {"0x5B weekly: nothing at all, no player: difficulty 0, level 0, 6 slots", 1332, {},
         [](WireWriter& w) {
             // With both overall counts 0 no overall entry is raised, and without any task the
             // difficulty byte 7 is ignored and shown as 0.
             w.u8(0x5B).u8(1).u16(0).u16(0).u8(0).u8(0);
             // An unlocked difficulty of 255 wraps to 0 when one is added and is then raised to 1.
             writeWeeklyEnd(w, {7, 0, 255, 0, 0});
         },
         {"onWeeklyTaskData(" + weeklySummary(0, 0, 0, 0, 1, 0) + ",{},{})"}, {}, at(kNow)},
        {"0x5B weekly: overall current only, claimed and full tasks done, ends now", 1332, {},
         [](WireWriter& w) {
             // A total of 0 with a current count of 3 is enough to raise the overall entry, but
             // not as done.
             w.u8(0x5B).u8(1).u16(0).u16(3).u8(1).u16(12).u16(10).u16(10);
             // The first delivery is done through its claimed byte; the second, with 2 of 5 and no
             // claim, is open.
             w.u8(2).u8(0).u16(100).u8(0).u8(0).u32(0).u32(0).u8(1);
             w.u8(1).u16(101).u8(0).u8(0).u32(5).u32(2).u8(0);
             writeWeeklyEnd(w, {255, 1, 3, static_cast<uint32_t>(kNow), 0});
         },
         {"onWeeklyTaskData(" + weeklySummary(1, 0, 0, 0, 4, 1) + "," + arr({kill(0, 3, 0, 0), kill(12, 10, 10, 1)}) +
          "," + arr({delivery(0, 100, 0, 0, 1, 1), delivery(1, 101, 2, 5, 0, 0)}) + ")"},
         {},
         at(kNow)},
        {"0x5B weekly: the finished byte alone gives a difficulty", 1332, {},
         [](WireWriter& w) {
             w.u8(0x5B).u8(1).u16(0).u16(0).u8(0).u8(0);
             // The same message with the finished byte 0 shows difficulty 0; this byte turns it
             // into 0 + 1 = 1.
             writeWeeklyEnd(w, {0, 1, 0, 0, 0});
         },
         {"onWeeklyTaskData(" + weeklySummary(1, 0, 0, 0, 1, 1) + ",{},{})"}, {}, at(kNow)},
        daysCase("0x5B weekly: a day ahead is one day", kNow, kNow + kDay, 1),
        daysCase("0x5B weekly: a day and a second ahead is two", kNow, kNow + kDay + 1, 2),
        daysCase("0x5B weekly: far ahead is at most 255", kNow, 0xFFFFFFFF, 255),
        // 32-bit arithmetic would wrap this to a day or none.
        daysCase("0x5B weekly: far ahead of an early clock is still 255", 100, 0xFFFFFFFF, 255),
        daysCase("0x5B weekly: an end in the past is none", kNow, kNow - 5, 0),

        // ---- hunting-task shop ----
        {"0x5B shop: offer types 0 to 4, every value a string", 1332, {},
         [](WireWriter& w) {
             // Of the last byte of an offer, 4 means bought, while 0 and 1 do not. The layout
             // before it depends on the type, so a type read with the wrong fields shifts every
             // offer behind it.
             w.u8(0x5B).u8(2).u8(7);
             w.u8(0).string("Axe").string("sharp").u32(3031).u32(100).u8(4);
             w.u8(1).string("Cape").string("red").u32(130).u32(5).u8(0);
             w.u8(2).string("Hat").string("blue").u32(131).u8(3).u32(6).u8(4);
             // The 999 is read and left out of the record; 77 is the item and 7 the price.
             w.u8(3).string("Scroll").string("x").u32(77).u32(999).u32(7).u8(1);
             // A type 4 offer of price 0 counts as bought although its last byte is 0.
             w.u8(4).u16(0).u32(0).u8(0);
             // The first number of a type 4 offer is one more than the purchases shown: 3 gives 2
             // and 1 gives 0, and the 0 of the offer before stays 0 instead of wrapping. The price
             // doubles as the next cost.
             w.u8(4).u16(3).u32(50).u8(1);
             w.u8(4).u16(1).u32(9).u8(4);
         },
         {"onTaskHuntingShopData(" +
          arr({offer(0, 0, "Axe", "sharp", 100, 1, 0, 0, 3031, 0, 0), offer(1, 1, "Cape", "red", 5, 0, 130, 0, 0, 0, 0),
               offer(2, 2, "Hat", "blue", 6, 1, 131, 3, 0, 0, 0), offer(3, 3, "Scroll", "x", 7, 0, 0, 0, 77, 0, 0),
               offer(4, 4, "", "", 0, 1, 0, 0, 0, 0, 0), offer(5, 4, "", "", 50, 0, 0, 0, 0, 2, 50),
               offer(6, 4, "", "", 9, 1, 0, 0, 0, 0, 9)}) +
          ")"}},
        {"0x5B shop: no offers", 1332, {}, [](WireWriter& w) { w.u8(0x5B).u8(2).u8(0); },
         {"onTaskHuntingShopData({})"}},

        // ---- soulseals ----
        {"0xBA with 134: ordinary races with a category in list order, then the ids left over ascending", 1332,
         {kSoulsealList},
         [](WireWriter& w) { w.u8(0xBA).u16(7).u16(9999).u16(40).u16(0).u16(30).u16(12).u16(9999).u16(9); },
         {"onSoulsealsData(" +
          arr({soulseal("Wolf", 30, 30, 2, true, outfit(27, 0, 1, 2, 3, 4)),
               soulseal("7", 7, 3010, 255, false, outfit(0, 3031)), soulseal("Wolf Twin", 30, 20, 1, false, outfit(28)),
               soulseal("Slime", 9, 10, 0, true, outfit(0)), soulseal("Rat", 12, 0, 0, true, outfit(21)),
               soulseal("Boss", 40, 40, 3, true, outfit(50)), soulseal("9999", 9999, 0, 0, true, outfit(0))}) +
          ")"}},
        {"0xBA with 134: none owned", 1332, {kSoulsealList}, [](WireWriter& w) { w.u8(0xBA).u16(0); },
         {"onSoulsealsData(" +
          arr({soulseal("Wolf", 30, 30, 2, false, outfit(27, 0, 1, 2, 3, 4)),
               soulseal("7", 7, 3010, 255, false, outfit(0, 3031)), soulseal("Wolf Twin", 30, 20, 1, false, outfit(28)),
               soulseal("Slime", 9, 10, 0, false, outfit(0))}) +
          ")"}},
        {"0xBA without 134: the older layout, dropped", 1332, {},
         [](WireWriter& w) { w.u8(0xBA).u16(2).u16(1).u8(2).u16(3).u8(4).u8(1).u8(1).u8(2).u16(3).u16(4).u16(5).u16(6); },
         {}},
    };

    // 0xBB: every kind consumes its fields and the trailing u32, raising nothing.
    struct Kind
    {
        // The fields are raw bytes, since nothing is raised from them: a case proves just that the
        // parser consumes the right number of them.
        uint8_t kind;
        uint16_t version;
        std::vector<uint8_t> fields;
    };
    // Kind 5 appears twice because it grows by one byte at version 1285; the pair stands on the
    // two sides of that border. Kinds 6 and 255 carry nothing of their own.
    const Kind kinds[] = {
        {0, 1332, {9}},
        {1, 1332, {}},
        {2, 1332, {2, 0, 1, 0, 2, 3, 0, 4}},
        {3, 1332, {0, 0}},
        {4, 1332, {1, 0, 2, 3, 0, 4, 0, 5}},
        {5, 1284, {1, 0, 2, 3, 0, 4, 0}},
        {5, 1285, {1, 0, 2, 3, 0, 4, 0, 9}},
        {6, 1332, {}},
        {255, 1332, {}},
    };
    for (const Kind& k : kinds) {
        // The kind is copied into the writer, which runs after the local table is gone; a
        // reference would dangle.
        all.push_back({"0xBB", k.version, {},
                       [k](WireWriter& w) { w.u8(0xBB).u8(7).u8(k.kind).bytes(k.fields).u32(0x01020304); }, {}});
    }
    return all;
}

} // namespace

TEST_F(TaskBoardMessagesTest, MessagesReadEveryByteAndRaiseTheirRecords) { expectEveryCase(withSentinels(cases())); }

TEST_F(TaskBoardMessagesTest, EveryMessageCutAtEveryByteIsAParseErrorAndTheNextReadsNormally)
{
    expectEveryCutFails(cases());
}

TEST_F(TaskBoardMessagesTest, AnUnknownSubtypeIsAParseErrorNamingIt)
{
    const ProtocolGamePtr protocol = attachEndpointAt(1332, {});
    LogMark mark;
    // The dispatcher returns -1 for a parse error and otherwise the number of bytes it left
    // unread, so 0 is a frame read to its end. Subtypes 0 to 2 are the known ones.
    EXPECT_EQ(dispatch(protocol, WireWriter().u8(0x5B).u8(3).u8(0x18).u8(4)), -1);
    EXPECT_TRUE(mark.has(Fw::LogError, "[ProtocolGame::parseTaskBoardData] Unknown subtype 3"));
    EXPECT_TRUE(events().empty());
}

TEST_F(TaskBoardMessagesTest, WithoutStaticDataThePreferableRacesAndSoulsealsAreOnlyTheWiresOwn)
{
    // Undoes the races loaded by the setup, before the first message can build a list from them.
    g_things.loadRaces("");
    const ProtocolGamePtr protocol = attachEndpointAt(1332, {kSoulsealList});
    WireWriter w;
    w.u8(0x5B).u8(0).u8(0).u8(0).u8(1).u8(0);
    writeTalismans(w, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    w.u8(0);
    // Sent as 30, 5 and expected as 5, 30: ids that match no race are sorted, named by their
    // number, and have no points, category or look.
    w.u8(0xBA).u16(2).u16(30).u16(5);
    EXPECT_EQ(dispatch(protocol, w), 0);
    const std::string none = talisman(0, 0, 0, 0);
    EXPECT_EQ(events(), (std::vector<std::string>{
                            "onBountyTaskData(" + bountySummary(0, 0, 1) + ",{}," + arr({none, none, none, none}) + ")",
                            "onBountyPreferredData({},0,{})",
                            "onSoulsealsData(" + arr({soulseal("5", 5, 0, 0, true, outfit(0)),
                                                      soulseal("30", 30, 0, 0, true, outfit(0))}) +
                                ")"}));
}

TEST_F(TaskBoardMessagesTest, SoulsealListsThatFollowEachOtherRaiseTheLastOnce)
{
    // Each list costs a script table per race for three bytes of message: of a thousand copies in a
    // row only the last is raised; a list followed by another message is raised before it.
    const ProtocolGamePtr protocol = attachEndpointAt(1332, {kSoulsealList});
    WireWriter w;
    w.u8(0xBA).u16(1).u16(30);
    w.u8(0x5B).u8(0).u8(0).u8(0).u8(1).u8(0);
    writeTalismans(w, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    w.u8(0);
    // These lists own nothing and are each replaced by the next one, so none of them reaches the
    // script.
    for (int i = 0; i < 1000; ++i)
        w.u8(0xBA).u16(0);
    // Owning 9 tells this list from the empty ones before it: the last event must show Slime as
    // done.
    w.u8(0xBA).u16(1).u16(9);
    ASSERT_EQ(dispatch(protocol, w), 0);
    const auto raised = events();
    // The first list, the two events of the bounty message, and the last list.
    ASSERT_EQ(raised.size(), 4u);
    const std::string wolf = soulseal("Wolf", 30, 30, 2, true, outfit(27, 0, 1, 2, 3, 4));
    // The closing brace is cut off the expected text, so this compares the start of the list: Wolf
    // done, whatever follows it.
    EXPECT_NE(raised[0].find("onSoulsealsData(" + arr({wolf}).substr(0, arr({wolf}).size() - 1)), std::string::npos)
        << raised[0];
    EXPECT_EQ(raised[1].rfind("onBountyTaskData(", 0), 0u);
    EXPECT_EQ(raised[2].rfind("onBountyPreferredData(", 0), 0u);
    EXPECT_EQ(raised[3], "onSoulsealsData(" +
                             arr({soulseal("Wolf", 30, 30, 2, false, outfit(27, 0, 1, 2, 3, 4)),
                                  soulseal("7", 7, 3010, 255, false, outfit(0, 3031)),
                                  soulseal("Wolf Twin", 30, 20, 1, false, outfit(28)),
                                  soulseal("Slime", 9, 10, 0, true, outfit(0))}) +
                             ")");

    // A list whole before a message that fails is still raised; a cut list is not.
    clearEvents();
    // The second list announces two ids and holds one. The parse fails, but the whole list before
    // it was waiting and is raised.
    EXPECT_EQ(dispatch(protocol, WireWriter().u8(0xBA).u16(0).u8(0xBA).u16(2).u16(9)), -1);
    ASSERT_EQ(events().size(), 1u);
    // The list raised owns nothing; had the cut one been used, its id 9 would have marked Slime as
    // done.
    EXPECT_EQ(events()[0].find("true"), std::string::npos) << events()[0];
}

TEST_F(TaskBoardMessagesTest, AListWhoseHandlerEndsTheSessionEndsTheFrame)
{
    // The handler of the list logs out: the bounty message behind it is not read, not even its opcode.
    const ProtocolGamePtr protocol = attachEndpointAt(1332, {kSoulsealList});
    // The handler records the call before it logs out, so the test can still count it.
    run(R"lua(
        local record = g_game.onSoulsealsData
        g_game.onSoulsealsData = function(...) record(...) g_game.forceLogout() end
    )lua");
    WireWriter bounty;
    bounty.u8(0x5B).u8(0).u8(0).u8(0).u8(1).u8(0);
    writeTalismans(bounty, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    bounty.u8(0);
    WireWriter w;
    w.u8(0x0F).u8(0xBA).u16(1).u16(30).bytes(bounty.data());
    // The unread rest is the complete bounty message with its opcode: the waiting list is raised,
    // and the session checked, before the next opcode is taken.
    EXPECT_EQ(dispatch(protocol, w), static_cast<int>(bounty.size()));
    EXPECT_FALSE(g_game.isOnline());
    const auto raised = events();
    EXPECT_EQ(std::count_if(raised.begin(), raised.end(), [](const std::string& e) { return e.starts_with("onSoulsealsData("); }), 1);
    EXPECT_EQ(std::count_if(raised.begin(), raised.end(), [](const std::string& e) { return e.starts_with("onBounty"); }), 0);

    // A hook ends the session on the list after a whole one: the list kept for the frame's end is not
    // raised to the ended session.
    detachEndpoint();
    const ProtocolGamePtr hooked = attachEndpointAt(1332, {kSoulsealList});
    // The endpoint becomes a script global so that the script below can define the opcode hook on
    // it.
    g_lua.pushScriptObject(hooked);
    g_lua.setGlobal("protocol");
    // Returning false leaves a message to the normal parser, so the first list is read and kept.
    // On the second the hook logs out and returns true, which claims the message.
    run(R"lua(
        g_game.onSoulsealsData = recorder('onSoulsealsData')
        local lists = 0
        function protocol:onOpcode(opcode, msg)
          if opcode ~= 0xBA then return false end
          lists = lists + 1
          if lists < 2 then return false end
          g_game.forceLogout()
          return true
        end
    )lua");
    // The 2 bytes left are the count of the second list, whose opcode was already taken.
    EXPECT_EQ(dispatch(hooked, WireWriter().u8(0x0F).u8(0xBA).u16(1).u16(30).u8(0xBA).u16(0)), 2);
    EXPECT_FALSE(g_game.isOnline());
    for (const std::string& e : events())
        EXPECT_FALSE(e.starts_with("onSoulsealsData(")) << e;
    // Releases the script's global reference to the endpoint once the test is done with it.
    run("protocol = nil");
}

TEST_F(TaskBoardMessagesTest, TheSoulsealListFollowsTheStaticDataLoadedLast)
{
    // The list drawn from the races is kept between messages: replacing the races must replace it.
    const ProtocolGamePtr protocol = attachEndpointAt(1332, {kSoulsealList});
    // Wolf undone, with name, points and look from the static data, so its presence shows that the
    // list came from the races.
    const std::string wolf = soulseal("Wolf", 30, 30, 2, false, outfit(27, 0, 1, 2, 3, 4));
    ASSERT_EQ(dispatch(protocol, WireWriter().u8(0xBA).u16(0)), 0);
    ASSERT_EQ(events().size(), 1u);
    EXPECT_NE(events()[0].find(wolf), std::string::npos) << events()[0];

    // Were the kept list still used, 30 would appear as Wolf among the other races instead of
    // alone under its number.
    g_things.loadRaces("");
    clearEvents();
    ASSERT_EQ(dispatch(protocol, WireWriter().u8(0xBA).u16(1).u16(30)), 0);
    EXPECT_EQ(events(), (std::vector<std::string>{"onSoulsealsData(" + arr({soulseal("30", 30, 0, 0, true, outfit(0))}) + ")"}));

    // The change back is checked too: the list kept while there were no races must not survive
    // either.
    g_things.loadRaces(staticData());
    clearEvents();
    ASSERT_EQ(dispatch(protocol, WireWriter().u8(0xBA).u16(0)), 0);
    ASSERT_EQ(events().size(), 1u);
    EXPECT_NE(events()[0].find(wolf), std::string::npos) << events()[0];
}

namespace {

// Every message of the family in the form of the session's version and features: each sub-type,
// the soulseal list in the session's layout and every kind of 0xBB.
std::vector<Bytes> taskBoardSeedMessages()
{
    // Built for the session that is current at the call, because the feature and version below are
    // read from g_game; the endpoint must be set up first.
    std::vector<Bytes> messages;
    messages.push_back(WireWriter().u8(0x0F));

    WireWriter bounty;
    bounty.u8(0x5B).u8(0).u8(2);
    writeTask(bounty, {0, 30, 100, 5000, 2, 10, 1, 7});
    writeTask(bounty, {1, 12, 50, 70000, 1, 50, 3, 1});
    bounty.u8(3).u8(0).u8(2);
    writeTalismans(bounty, {{26, 1, 5}, {166, 0, 5}, {0, 0, 0}, {21, 1, 7}});
    bounty.u8(2).u8(0).u16(30).u16(12).u8(1).u16(0).u16(0);
    messages.push_back(bounty);

    WireWriter weekly;
    weekly.u8(0x5B).u8(1).u16(5).u16(5).u8(1).u16(30).u16(10).u16(3);
    weekly.u8(1).u8(2).u16(100).u8(0).u8(0).u32(4).u32(4).u8(0);
    writeWeeklyEnd(weekly, {2, 0, 1, 0xFFFFFFFF, 1});
    messages.push_back(weekly);

    WireWriter shop;
    shop.u8(0x5B).u8(2).u8(5);
    shop.u8(0).string("Axe").string("sharp").u32(100).u32(100).u8(4);
    shop.u8(1).string("Cape").string("red").u32(130).u32(5).u8(0);
    shop.u8(2).string("Hat").string("blue").u32(131).u8(3).u32(6).u8(4);
    shop.u8(3).string("Scroll").string("x").u32(77).u32(999).u32(7).u8(1);
    shop.u8(4).u16(3).u32(50).u8(1);
    messages.push_back(shop);

    WireWriter soulseals;
    // The same opcode has two unrelated layouts, and the bytes of one would be misread as the
    // other.
    if (g_game.getFeature(kSoulsealList))
        soulseals.u8(0xBA).u16(4).u16(30).u16(40).u16(0).u16(9999);
    else
        soulseals.u8(0xBA).u16(1).u16(1).u8(2).u8(1).u8(1).u8(2).u16(3).u16(4).u16(5).u16(6);
    messages.push_back(soulseals);

    // The same border as in the table of cases: from 1285 on kind 5 ends with one more byte.
    const bool longKindFive = g_game.getClientVersion() >= 1285;
    const std::vector<std::vector<uint8_t>> kinds = {
        {0, 9}, {1}, {2, 1, 0, 1, 0, 2}, {3, 0, 0}, {4, 1, 0, 2, 3, 0, 4, 0, 5},
        longKindFive ? std::vector<uint8_t>{5, 1, 0, 2, 3, 0, 4, 0, 9} : std::vector<uint8_t>{5, 1, 0, 2, 3, 0, 4, 0},
        {6}};
    // Here the first byte of an entry is the kind itself, so the entry is written whole behind the
    // leading 7.
    for (const auto& kind : kinds)
        messages.push_back(WireWriter().u8(0xBB).u8(7).bytes(kind).u32(1));
    return messages;
}

// The bounty message raises its tasks and its preferred list; the dropped messages raise nothing.
size_t taskBoardSeedEvents(const Bytes& message)
{
    // Must agree with taskBoardSeedMessages: a message added there that raises other than one
    // event needs a branch here. Messages must not be empty, as the opcode is read unchecked.
    if (message[0] == 0x5B && message[1] == 0)
        return 2;
    if (message[0] == 0xBB || (message[0] == 0xBA && !g_game.getFeature(kSoulsealList)))
        return 0;
    return 1;
}

} // namespace

TEST_F(TaskBoardMessagesTest, FuzzSeedsReachEveryMessageOfEveryLayout)
{
    // The three sessions together reach every layout: 1332 has the soulseal list, 1285 the older
    // 0xBA with the long kind 5, and 1281 the older 0xBA with the short kind 5.
    expectSeed("taskboard1332", 7, 1332, {Vsk::GameEnterGameOnlyOnEnter, kSoulsealList}, taskBoardSeedMessages,
               taskBoardSeedEvents);
    expectSeed("taskboard1285", 23, 1285, {Vsk::GameEnterGameOnlyOnEnter}, taskBoardSeedMessages,
               taskBoardSeedEvents);
    expectSeed("taskboard1281", 4, 1281, {Vsk::GameEnterGameOnlyOnEnter}, taskBoardSeedMessages,
               taskBoardSeedEvents);
}
