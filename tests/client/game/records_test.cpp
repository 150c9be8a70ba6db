// What the session does with the server's VIP, outfit-window and bestiary records, by direct calls:
// the VIP list kept in step, the outfit window's preview creatures, one monster's bestiary table.
#include <gtest/gtest.h>

#include "client/script/gamevalues.h"
#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/world/attachedeffect.h"
#include "client/world/outfit.h"
#include "support/gamesessionfixture.h"

using namespace sessiontest;

namespace {

// The outfit test switches this feature off and on: on, the window's third argument is a mount
// preview; off, it is nil.
constexpr uint8_t kFeatureMounts = 12;

// The record events, recorded with every table shown in full ({key=value} in key order, arrays as
// {a,b}); the outfit window's arguments are kept in outfitArgs.
constexpr const char* kRecordEvents = R"lua(
g_game.onAddVip = recorder('onAddVip')
g_game.onVipStateChange = recorder('onVipStateChange')
g_game.onUpdateBestiaryMonsterData = recorder('onUpdateBestiaryMonsterData')
g_game.onOpenOutfitWindow = function(...)
  outfitArgs = { n = select('#', ...), ... }
  local parts = {}
  for i = 1, select('#', ...) do
    local v = select(i, ...)
    parts[#parts + 1] = type(v) == 'userdata' and 'creature' or describe(v)
  end
  events[#events + 1] = 'onOpenOutfitWindow(' .. table.concat(parts, ',') .. ')'
end
)lua";

// The handlers in kRecordEvents turn what reaches the scripts into one line of text per event, and
// the tests compare those lines whole. A missing, extra or reordered argument therefore fails the
// test.
class GameRecordsTest : public SessionTest
{
protected:
    void SetUp() override
    {
        // Must come first: kRecordEvents calls recorder() while it loads, so the script state and
        // that helper have to exist by then.
        SessionTest::SetUp();
        g_lua.registerScriptClass<AttachedEffect, LuaObject>();
        run(kRecordEvents);
        clearEvents();
        // Creature looks up to the mount's type, so that the previews take their outfits.
        g_things.init();
        auto& creatures = g_things.editThingTypes(ThingCategoryCreature);
        // Adds 371 types in id order, 0 to 370. The last is the mount used by currentOutfit(), so
        // a higher mount id in a test needs a higher bound here.
        for (uint16_t id = 0; id <= 370; ++id) {
            auto type = std::make_shared<ThingType>();
            type->setIdentity(id, ThingCategoryCreature);
            creatures.push_back(type);
        }
    }

    // The player and the script's outfitArgs let go of their creatures while the script state can
    // still run code. The thing types go last, after the session that used them.
    void TearDown() override
    {
        GameTestAccess::setLocalPlayer(nullptr);
        run("outfitArgs = nil");
        SessionTest::TearDown();
        g_things.terminate();
    }

    // The creature passed as the outfit window's argument at the index (from 1); null for nil.
    static CreaturePtr outfitCreature(int index)
    {
        // Two values go on the Lua stack, the table and then its element. The cast reads the top
        // one without removing it, so pop(2) takes both off and leaves the stack as it was.
        g_lua.getGlobal("outfitArgs");
        lua_rawgeti(g_lua.getState(), -1, index);
        CreaturePtr creature;
        luavalue_cast(-1, creature);
        g_lua.pop(2);
        return creature;
    }

    // Lets Lua's describe() format a value, so that a test compares it as text: "entry" runs
    // described = describe(entry). Each call overwrites the global.
    static std::string describeGlobal(const std::string& expression)
    {
        run("described = describe(" + expression + ")");
        g_lua.getGlobal("described");
        return g_lua.popString();
    }
};

// Head, addons and mount are all set to nonzero values, so comparing a preview with this outfit
// shows when one of them is lost on the way.
Outfit currentOutfit()
{
    Outfit outfit;
    outfit.setCategory(ThingCategoryCreature);
    outfit.setId(128);
    outfit.setHead(10);
    outfit.setAddons(3);
    outfit.setMount(370);
    return outfit;
}

} // namespace

// Follows one entry through add, replace and status change, then an id that was never added, and
// last the reset of the session.
TEST_F(GameRecordsTest, VipEntriesAreReplacedAndStatusesReachEntriesOrMakeBareOnes)
{
    g_game.processVipAdd(7, "Ann", 1, "first", 3, true, {1, 2});
    // Same id and name, but every other value differs from the first call, so anything left of the
    // old entry would show. The groups are replaced and not merged: {1,2} becomes {4}.
    g_game.processVipAdd(7, "Ann", 0, "second", 9, false, {4});
    ASSERT_EQ(g_game.getVips().size(), 1u);
    const VipEntry kept = g_game.getVips().at(7);
    EXPECT_EQ(kept.description, "second");
    EXPECT_EQ(kept.iconId, 9u);
    EXPECT_FALSE(kept.notifyLogin);
    EXPECT_EQ(kept.groupIds, std::vector<uint8_t>{4});

    // Changes only the status, from 0 to 2. The event also carries the entry's groups, hence {4}
    // for this id and {} for the bare entry below.
    g_game.processVipStateChange(7, 2);
    // An id not in the list: a bare entry with only the status.
    g_game.processVipStateChange(99, 1);
    EXPECT_EQ(events(), (std::vector<std::string>{"onAddVip(7,Ann,1,first,3,true,{1,2})",
                                                  "onAddVip(7,Ann,0,second,9,false,{4})", "onVipStateChange(7,2,{4})",
                                                  "onVipStateChange(99,1,{})"}));
    // A copy of the list, so the references into it hold whatever the session does to its own.
    const auto vips = g_game.getVips();
    EXPECT_EQ(vips.at(7).status, 2u);
    EXPECT_EQ(vips.at(7).name, "Ann");
    const VipEntry& bare = vips.at(99);
    EXPECT_EQ(bare.status, 1u);
    EXPECT_TRUE(bare.name.empty());
    EXPECT_TRUE(bare.description.empty());
    EXPECT_EQ(bare.iconId, 0u);
    EXPECT_FALSE(bare.notifyLogin);
    EXPECT_TRUE(bare.groupIds.empty());

    // The script form of an entry: its six values in order.
    pushScriptValue(vips.at(7));
    g_lua.setGlobal("entry");
    // The id is not among the values; it is the key of the list.
    EXPECT_EQ(describeGlobal("entry"), "{Ann,2,second,9,false,{4}}");

    g_game.resetSessionState();
    EXPECT_TRUE(g_game.getVips().empty());
}

// Opens the window with the mount feature off and on, then without a player, and checks both the
// event's text and the creatures passed in it.
TEST_F(GameRecordsTest, OutfitWindowBuildsPreviewsAndPassesTheLists)
{
    const auto player = std::make_shared<LocalPlayer>();
    GameTestAccess::setLocalPlayer(player);
    std::vector<AttachedEffectPtr> attached;
    // Two different ids, so that the order of the copies can be checked as well as their number.
    for (const uint16_t id : {21, 22}) {
        auto effect = std::make_shared<AttachedEffect>();
        effect->setId(id);
        player->attachEffect(effect);
        // Keeps the original pointers, to tell a copied effect from a shared one.
        attached.push_back(effect);
    }

    const OutfitChoiceList outfits = {{128, "Citizen", 3, 1}, {129, "Hunter", 0, 0}};
    const MountChoiceList mounts = {{370, "Horse", 1}};
    const AppearanceChoiceList familiars = {{1, "Cat"}};
    const AppearanceChoiceList wings = {{2, "Feathers"}};
    // Left empty to show that an empty list reaches the script as {} and not as nil, which would
    // be indistinguishable from a missing argument.
    const AppearanceChoiceList auras = {};
    const AppearanceChoiceList effects = {{4, "Sparks"}};
    const AppearanceChoiceList shaders = {{5, "Glow"}, {6, "Dim"}};

    const struct
    {
        const char* name;
        bool mounts;
    } rows[] = {{"without mounts", false}, {"with mounts", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        g_game.setFeature(kFeatureMounts, row.mounts);
        clearEvents();
        g_game.processOpenOutfitWindow(currentOutfit(), outfits, mounts, familiars, wings, auras, effects, shaders);
        // The handler writes any userdata as "creature". Only this argument depends on the
        // feature; the mount list is passed in both rows.
        const std::string mountArg = row.mounts ? "creature" : "nil";
        EXPECT_EQ(events(), std::vector<std::string>{"onOpenOutfitWindow(creature,{{128,Citizen,3,1},{129,Hunter,0,0}}," +
                                                     mountArg +
                                                     ",{{370,Horse,1}},{{1,Cat}},{{2,Feathers}},{},{{4,Sparks}},"
                                                     "{{5,Glow},{6,Dim}})"});

        const CreaturePtr preview = outfitCreature(1);
        ASSERT_TRUE(preview);
        // The preview is a creature of its own, so changing it in the window does not touch the
        // player.
        EXPECT_NE(preview, player);
        EXPECT_EQ(preview->getDirection(), 2);
        EXPECT_EQ(preview->getOutfit(), currentOutfit());
        // Copies of the player's effects, in order; the player keeps its own.
        const auto previewEffects = preview->getAttachedEffects();
        ASSERT_EQ(previewEffects.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_NE(previewEffects[i], attached[i]);
            EXPECT_EQ(previewEffects[i]->getId(), attached[i]->getId());
        }
        EXPECT_EQ(player->getAttachedEffects().size(), 2u);

        const CreaturePtr mount = outfitCreature(3);
        EXPECT_EQ(static_cast<bool>(mount), row.mounts);
        if (mount) {
            EXPECT_EQ(mount->getDirection(), 2);
            // The mount preview wears only the mount's id as a creature type: the rider's head
            // colour, addons and mount are not carried over, so the outfit is built afresh instead
            // of from currentOutfit().
            Outfit expected;
            expected.setCategory(ThingCategoryCreature);
            expected.setId(370);
            EXPECT_EQ(mount->getOutfit(), expected);
        }
    }

    // Without a local player there is nothing to copy.
    GameTestAccess::setLocalPlayer(nullptr);
    clearEvents();
    // The preview is still built from the outfit passed in; only its effects come from the player.
    g_game.processOpenOutfitWindow(currentOutfit(), {}, {}, {}, {}, {}, {}, {});
    ASSERT_EQ(events().size(), 1u);
    const CreaturePtr preview = outfitCreature(1);
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->getAttachedEffects().empty());
}

// The record is filled in full once and sent at levels 1, 2 and 3. A key absent from a lower
// level's table is thus held back by the level and not by missing data.
TEST_F(GameRecordsTest, BestiaryTableGrowsWithTheUnlockedLevel)
{
    BestiaryMonsterData data;
    data.id = 41;
    data.className = "Mammals";
    data.AnimusMasteryBonus = 2;
    data.AnimusMasteryPoints = 3;
    // Chosen above the signed 32-bit range: the table shows the number as signed, so 4294967295
    // becomes -1. In the same way maxHealth becomes 3000000000 - 4294967296 = -1294967296.
    data.killCounter = 4294967295u;
    data.thirdDifficulty = 500;
    data.secondUnlock = 250;
    data.lastProgressKillCount = 25;
    data.difficulty = 1;
    data.ocorrence = 4;
    // The values are item id, difficulty, special event, name and amount. The second item has id
    // 0, an empty name and amount 0, and its keys still appear in the table.
    data.loot = {{3031, 1, 0, "gold coin", 9}, {0, 2, 1, "", 0}};
    data.charmValue = 15;
    data.attackMode = 1;
    data.maxHealth = 3000000000u;
    data.experience = 90;
    data.speed = 120;
    data.armor = 7;
    data.mitigation = 0.25;
    data.combat = {{0, 10}, {3, 5}};
    data.location = "Plains";

    // Key and value text of each level's table; std::map orders the keys as describe() does.
    using Keys = std::map<std::string, std::string>;
    // Keys are matched letter by letter, so these spellings are the ones a script has to use.
    Keys level1 = {{"id", "41"},
                   {"class", "Mammals"},
                   {"currentLevel", "1"},
                   {"AnimusMasteryPoints", "3"},
                   {"AnimusMasteryBonus", "2"},
                   {"killCounter", "-1"},
                   {"thirdDifficulty", "500"},
                   {"secondUnlock", "250"},
                   {"lastProgressKillCount", "25"},
                   {"difficulty", "1"},
                   {"ocorrence", "4"},
                   {"loot", "{{amount=9,diffculty=1,itemId=3031,name=gold coin,specialEvent=0},"
                            "{amount=0,diffculty=2,itemId=0,name=,specialEvent=1}}"}};
    Keys level2 = level1;
    // Assigned by index because insert() leaves a key that already exists unchanged, and the level
    // would stay 1.
    level2["currentLevel"] = "2";
    level2.insert({{"charmValue", "15"},
                   {"attackMode", "1"},
                   {"maxHealth", "-1294967296"},
                   {"experience", "90"},
                   {"speed", "120"},
                   {"armor", "7"},
                   {"mitigation", "0.25"}});
    Keys level3 = level2;
    level3["currentLevel"] = "3";
    // Element 0 under 1, element 3 under 4.
    level3.insert({{"combat", "{1=10,4=5}"}, {"location", "Plains"}});

    // Joins the pairs as describe() prints a table; the comma is put before each pair but the
    // first. Upper case sorts first, so the text starts
    // {AnimusMasteryBonus=2,AnimusMasteryPoints=3,class=Mammals.
    const auto text = [](const Keys& keys) {
        std::string result;
        for (const auto& [key, value] : keys)
            result += (result.empty() ? "" : ",") + key + "=" + value;
        return "{" + result + "}";
    };
    const struct
    {
        uint8_t level;
        std::string table;
    } rows[] = {{1, text(level1)}, {2, text(level2)}, {3, text(level3)}};
    for (const auto& row : rows) {
        // The cast makes the trace print a number; a uint8_t would be printed as a character.
        SCOPED_TRACE(static_cast<int>(row.level));
        data.currentLevel = row.level;
        clearEvents();
        g_game.processUpdateBestiaryMonsterData(data);
        EXPECT_EQ(events(), std::vector<std::string>{"onUpdateBestiaryMonsterData(" + row.table + ")"});
    }
}
