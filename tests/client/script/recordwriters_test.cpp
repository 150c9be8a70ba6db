// The client's value and record writers as a handler meets them, raised through the typed raisers
// with the real class registration and the game session installed: the rules each writer follows
// (invalid positions, feature-dependent outfit keys, object holes, keyed slots, optional keys) and
// the values at the edges of their widths.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "app/graphicalapplication.h"
#include "client/client.h"
#include "client/game/game.h"
#include "net/protocol.h"
#include "client/script/characterevents.h"
#include "client/script/outfitfeatures.h"
#include "client/script/preymarketevents.h"
#include "client/script/chatevents.h"
#include "client/script/sessionevents.h"
#include "client/script/storeevents.h"
#include "client/script/trackerevents.h"
#include "net/clientversion.h"
#include "script/luadescribe.h"
#include "script/luatest.h"

namespace {

using namespace gameevents;

// Each case raises one game event from C++ and compares what a Lua handler received with an
// expected text. A test fills plain records and passes checkAll a list of cases; checkAll installs
// a recording handler in the Lua table g_game, runs the raise and lets the script function
// describe render selected parts of the recorded arguments. Cases in a test share one Lua state,
// so each handler is removed after use. The features listed here alter the keys of an outfit
// table, and as they live in the global g_game object, TearDown switches them off again.
constexpr uint16_t kOutfitFeatures[] = {outfitfeatures::kPlayerAddons, outfitfeatures::kPlayerMounts,
                                        outfitfeatures::kFamiliars, outfitfeatures::kWingsAurasEffectsShaders};

// LuaTest supplies run and eval; the real class registration added here is what lets an item
// arrive in a handler as a registered object, which describe prints as "Item".
class RecordWriterTest : public LuaTest
{
protected:
    // The base set-up comes first because the registrations and scripts after it need a Lua state.
    // The describe script has to be loaded before a test calls checkAll, which uses it for each
    // comparison.
    void SetUp() override
    {
        LuaTest::SetUp();
        g_app.registerLuaFunctions();
        g_client.registerLuaFunctions();
        installGameSession();
        run(kDescribeScript);
        // The handlers' table, whether or not the registration made one.
        run("g_game = g_game or {}");
    }

    // Puts back the process-wide objects that a test or SetUp changed, so that the next test
    // starts from the same state, and leaves the Lua state to the base class at the end.
    void TearDown() override
    {
        // Disables all four features whether or not the test enabled them. Left on, they would add
        // keys to the outfit of the featureless case in a later test.
        for (const uint16_t feature : kOutfitFeatures)
            g_game.disableFeature(static_cast<uint8_t>(feature));
        g_game.resetSessionState();
        g_client.resetServices();
        g_app.setGameState(nullptr);
        ClientVersion::setSource(nullptr);
        Protocol::setWorldNameSource(nullptr);
        LuaTest::TearDown();
    }

    // One row of a test: the g_game function to listen on, the C++ call that should reach it, and
    // the Lua expressions whose described values, joined by spaces, must equal the expected text.
    struct Case
    {
        const char* name;
        const char* field;
        std::function<void()> raise;
        // Script expressions over `args` (the packed arguments, `args.n` their count), described.
        const char* read;
        const char* expected;
    };

    // The raise functions capture the test's locals by reference. That works because they run
    // inside this call, while those locals still exist.
    void checkAll(std::initializer_list<Case> cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Clearing args first keeps a raise that reaches no handler from passing on the
            // previous case's values. The count comes from select('#', ...) because the length of
            // a table with nil holes is not reliable in Lua, and several events pass nil.
            run(std::string("args = nil g_game.") + c.field + " = function(...) args = {n = select('#', ...), ...} end");
            c.raise();
            // While args is nil, the "and" stops before the read expressions are evaluated, so a
            // missing event gives 'not raised' instead of a Lua indexing error. EXPECT lets the
            // remaining cases run after a mismatch.
            EXPECT_EQ(eval<std::string>(std::string("args and describe(") + c.read + ") or 'not raised'"), c.expected);
            run(std::string("g_game.") + c.field + " = nil");
        }
    }

    const std::string text = "t";
    // A null pointer, used for the hole in the trade list and for the source without an item.
    const ItemPtr noItem;
};

TEST_F(RecordWriterTest, WritersFollowTheirRules)
{
    const ItemPtr item = Item::create(0);
    ImbuementTrackerEntry tracked;
    // Slot ids 0 and 2 leave a gap, which shows that the Lua key is the id plus one and not the
    // position: by position, the second slot would land at key 2 instead of 3. The distinct
    // numbers also expose swapped fields, as 1 must arrive as iconId and 2 as duration.
    tracked.slots = {{0, ImbuementTrackerSlot{0, "a", 1, 2, true}}, {2, ImbuementTrackerSlot{2, "b", 3, 4, false}}};
    Imbuement imbuement;
    imbuement.sources = {{noItem, "scroll"}};
    BosstiarySlotsData bosses;
    // The slot is unlocked and has a boss id, but its data is left unset. The handler must see nil
    // for the data while the flag and the id still arrive.
    bosses.isSlotOneUnlocked = true;
    bosses.bossIdSlotOne = 9;
    PartyMemberEntry member;
    // Handled as a signed 32-bit number, 4000000000 would reach the script as -294967296.
    member.memberID = 4000000000u;
    // Lua receives this as a double, which holds each whole number only up to 2^53, so the odd
    // value just above it loses its last unit.
    member.loot = 9007199254740993ull;
    checkAll({
        // Only the invalid marker itself is nil; other invalid positions are tables.
        {"the invalid marker", "onTeleport",
         [&] { onTeleport(nullptr, Position(65535, 65535, 255), Position(65535, 65535, 7)); }, "args[2], args[3]",
         "nil {x=65535,y=65535,z=7}"},
        {"a position invalid another way", "onAddAutomapFlag", [&] { onAddAutomapFlag(Position(100, 65535, 255), uint8_t{1}, text); },
         "args[1]", "{x=100,y=65535,z=255}"},
        {"an outfit without its features", "onKillTracker", [&] { onKillTracker(text, Outfit(), {}); }, "args[2]",
         "{auxType=0,body=0,feet=0,head=0,legs=0,type=0}"},
        {"an array of objects with an empty middle", "onOwnTrade", [&] { onOwnTrade(text, {item, noItem, item}); },
         "args[2]", "{1=Item,3=Item}"},
        {"empty lists", "onImbuementScroll", [&] { onImbuementScroll({}, {}); }, "args[1], args[2]", "{} {}"},
        // Slots 0 and 2 at keys 1 and 3; the empty item pointer leaves "item" out.
        {"tracker slots by id + 1", "onUpdateImbuementTracker", [&] { onUpdateImbuementTracker({tracked}); }, "args[1]",
         "{1={slot=0,slots={1={duration=2,iconId=1,id=0,name=\"a\",state=true},3={duration=4,iconId=3,id=2,"
         "name=\"b\",state=false}},totalSlots=0}}"},
        {"an imbuement source without its item", "onImbuementScroll", [&] { onImbuementScroll({imbuement}, {}); },
         "args[1][1].sources", "{1={description=\"scroll\"}}"},
        {"a bosstiary slot without data", "onParseBosstiarySlots", [&] { onParseBosstiarySlots(bosses); },
         "args[1].slotOneData, args[1].isSlotOneUnlocked, args[1].bossIdSlotOne", "nil true 9"},
        // 2^53 + 1 rounds to 2^53; an unsigned 32-bit id above 2^31 stays positive.
        {"64-bit and unsigned 32-bit widths", "onPartyAnalyzer",
         [&] { onPartyAnalyzer(uint32_t{0}, uint32_t{0}, uint8_t{0}, {member}, {}); }, "args[4][1].loot, args[4][1].memberID",
         "9007199254740992 4000000000"},
        {"a soulseal's done is a boolean", "onSoulsealsData", [&] { onSoulsealsData({SoulsealEntry{}}); },
         "args[1][1].done", "false"},
        {"a boss slot's inactive is a number", "onParseBosstiarySlots",
         [&] {
             // An entry with default values is enough: its presence makes the table appear, and
             // its inactive field must then read 0 and not false.
             BosstiarySlotsData withData;
             withData.todaySlotData = BosstiarySlotEntry{};
             onParseBosstiarySlots(withData);
         },
         "args[1].todaySlotData.inactive", "0"},
    });
}

// The featureless outfit has six keys: auxType, body, feet, head, legs and type. The four features
// add seven more, since one of them alone accounts for wings, auras, effects and shaders.
TEST_F(RecordWriterTest, AnOutfitWithEveryFeatureHasThirteenKeys)
{
    // The features must be on before the event is raised, because the outfit table is written
    // during the raise.
    for (const uint16_t feature : kOutfitFeatures)
        g_game.enableFeature(static_cast<uint8_t>(feature));
    checkAll({
        {"all four features", "onKillTracker", [&] { onKillTracker(text, Outfit(), {}); }, "args[2]",
         "{addons=0,auras=0,auxType=0,body=0,effects=0,familiar=0,feet=0,head=0,legs=0,mount=0,shaders=\"\",type=0,"
         "wings=0}"},
    });
}

// Large values are chosen so that a narrowing anywhere on the way to Lua changes the result
// visibly; the other cases pin down types, key bases and values that the raiser adds itself.
TEST_F(RecordWriterTest, ValuesAtTheEdges)
{
    GeneralStatsData general;
    // Above the signed 32-bit maximum of 2147483647; taken as signed it would arrive as
    // -1294967296.
    general.xperiencee = 3000000000ull;
    BossCooldownEntry cooldown;
    // Cut to 32 bits this would be 5, so the expected 4294967301 proves that the upper half
    // survives.
    cooldown.cooldownTime = (uint64_t{1} << 32) + 5;
    ForgeConfigData forge;
    forge.hasConvergence = true;
    // The entries start with 2 and 3 yet are read at index 1, so these price lists are keyed by
    // position. Cut to 32 bits, 5000000000 would read 705032704.
    forge.classPrices = {ForgeClassPrice{1, {ForgeTierPrice{2, 5000000000ull}}}};
    forge.convergenceFusionPrices = {ForgeTierPrice{3, 6000000000ull}};
    BestiaryCharmsData charms;
    charms.resetAllCharmsCost = 7000000000ull;
    ImbuementSlots slots;
    // The array index is also the Lua key, and the final 2 is read back as the third element of
    // the slot's table. In the read expression, next stands in the middle of an argument list, so
    // Lua keeps just its first result, the key 0.
    slots[0] = {Imbuement{}, 1, 2};
    checkAll({
        {"experience above 32 bits", "onParseCyclopediaCharacterGeneralStats",
         [&] { onParseCyclopediaCharacterGeneralStats(general, {}, {}); }, "args.n, args[1].xperiencee", "3 3000000000"},
        {"a boss cooldown above 32 bits", "onBossCooldown", [&] { onBossCooldown({cooldown}); },
         "args[1][1].cooldownTime", "4294967301"},
        {"a task shop price is text", "onTaskHuntingShopData", [&] { onTaskHuntingShopData({{{"price", "0"}}}); },
         "args[1][1].price", "\"0\""},
        {"the tracker flag is a number", "onParseSendBosstiary", [&] { onParseSendBosstiary({BosstiaryData{}}); },
         "args[1][1].isTrackerActived", "0"},
        {"a highscore entry with an empty name", "onProcessHighscores",
         [&] {
             // The entry list is the ninth argument, hence args[9]. The empty name must still take
             // up position 2: if it were left out as nil, the fields after it would no longer
             // follow on without a hole.
             onProcessHighscores(text, text, uint8_t{0}, uint8_t{0}, {}, {}, uint16_t{0}, uint16_t{0},
                                 {HighscoreEntry{1, "", "v", 2, "w", 3, 4, 5}}, uint32_t{0});
         },
         "#args[9][1], args[9][1][2]", "8 \"\""},
        // The points are a 64-bit value: above 2^53 they arrive rounded, as every such amount does.
        {"a highscore entry's points above 2^53", "onProcessHighscores",
         [&] {
             // The points are the eighth field. The read expression formats them into a string,
             // which is why the expected text carries quotes.
             onProcessHighscores(text, text, uint8_t{0}, uint8_t{0}, {}, {}, uint16_t{0}, uint16_t{0},
                                 {HighscoreEntry{1, "a", "v", 2, "w", 3, 4, 9007199254740993ull}}, uint32_t{0});
         },
         "string.format('%.0f', args[9][1][8])", "\"9007199254740992\""},
        // Forge prices and the charm reset cost stay whole; with convergence its two dust keys are set.
        {"forge prices above 32 bits", "forgeData", [&] { forgeData(forge); },
         "args[1].classPrices[1].tiers[1].price, args[1].convergenceFusionPrices[1].price, "
         "args[1].convergenceDustFusion, args[1].convergenceDustTransfer",
         "5000000000 6000000000 0 0"},
        {"the charm reset cost above 32 bits", "onUpdateBestiaryCharmsData", [&] { onUpdateBestiaryCharmsData(charms); },
         "args[1].resetAllCharmsCost", "7000000000"},
        // Slot keys count from 0: the first slot is at key 0, not 1.
        {"imbuement slots from 0", "onImbuementItem",
         [&] { onImbuementItem(uint16_t{1}, uint8_t{0}, uint8_t{3}, slots, {}, {}); }, "args.n, next(args[4]), args[4][0][3]",
         "6 0 2"},
        {"the prey's ninth value", "onPreyActive",
         [&] {
             // Nine values go in and ten come out: the raiser puts a 0 in ninth place, which moves
             // the last value passed here, 6, to the tenth.
             onPreyActive(uint8_t{0}, text, Outfit(), uint8_t{1}, uint16_t{2}, uint8_t{3}, uint16_t{4}, uint32_t{5},
                          uint8_t{6});
         },
         "args.n, args[9], args[10]", "10 0 6"},
        {"a wheel the player may not open", "onDestinyWheel", [&] { onDestinyWheel(uint32_t{7}, uint8_t{0}); },
         "args.n, args[3], args[6], args[7], args[10], args[12], args[13]", "13 0 0 {} {} {} 0"},
    });
}

} // namespace
