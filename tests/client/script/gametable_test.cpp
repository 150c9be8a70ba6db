// The g_game table as script modules meet it: both registrations on a real script state, the scripted
// game server on 127.0.0.1 receiving what the calls send. The argument conversions of its rows, the
// tables its lookups return, the session's and the versions' refusals, one request per action family
// checked byte for byte, and a sweep of every row with nil and wrong kinds, offline and online.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/application.h"
#include "client/actions/onlinesession.h"
#include "client/bindings/clientbindings.h"
#include "client/things/thingtypemanager.h"
#include "client/world/container.h"
#include "client/world/creature.h"
#include "client/world/item.h"
#include "support/datwriter.h"
#include "support/logmark.h"

using namespace actiontest;
using ::testing::HasSubstr;

namespace {

// Every row of g_game, in registration order.
const std::vector<std::string> kRows = {
    "loginWorld", "playRecord", "cancelLogin", "forceLogout", "safeLogout", "walk", "autoWalk", "forceWalk", "turn",
    "stop", "look", "move", "moveToParentContainer", "rotate", "wrap", "use", "useWith", "useInventoryItem",
    "useInventoryItemWith", "findItemInContainers", "open", "openParent", "close", "refreshContainer", "attack",
    "cancelAttack", "follow", "cancelFollow", "cancelAttackAndFollow", "talk", "talkChannel", "talkPrivate",
    "openPrivateChannel", "requestChannels", "joinChannel", "leaveChannel", "closeNpcChannel", "openOwnChannel",
    "inviteToOwnChannel", "excludeFromOwnChannel", "partyInvite", "partyJoin", "partyRevokeInvitation",
    "partyPassLeadership", "partyLeave", "partyShareExperience", "sendPartyAnalyzerReset",
    "sendPartyAnalyzerPriceType", "sendPartyAnalyzerPriceValue", "requestOutfit", "changeOutfit", "addVip",
    "removeVip", "editVip", "editVipGroups", "setChaseMode", "setFightMode", "setPVPMode", "setSafeFight",
    "getChaseMode", "getFightMode", "getPVPMode", "getUnjustifiedPoints", "getOpenPvpSituations", "isSafeFight",
    "inspectNpcTrade", "buyItem", "sellItem", "closeNpcTrade", "requestTrade", "inspectTrade", "acceptTrade",
    "rejectTrade", "openRuleViolation", "closeRuleViolation", "cancelRuleViolation", "reportBug",
    "reportRuleViolation", "debugReport", "editText", "editList", "requestQuestLog", "requestQuestLine", "equipItem",
    "equipItemId", "mount", "requestItemInfo", "ping", "setPingDelay", "changeMapAwareRange", "canReportBugs",
    "canExivaOptions", "sendExivaOptions", "isOnline", "isLogging", "isDead", "isAttacking", "isFollowing",
    "isConnectionOk", "getPing", "getRecivedPacketsCount", "getRecivedPacketsSize", "getContainer",
    "getContainers", "getVips", "getAttackingCreature", "getFollowingCreature", "getServerBeat", "getLocalPlayer",
    "getProtocolGame", "getProtocolVersion", "setProtocolVersion", "getClientVersion", "setClientVersion",
    "setCustomOs", "getOs", "getCharacterName", "getWorldName", "getGMActions", "getFeature", "setFeature",
    "enableFeature", "disableFeature", "isGM", "answerModalDialog", "browseField", "seekInContainer",
    "buyStoreOffer", "sendRequestStoreSearch", "sendRequestStoreOfferById", "sendRequestStorePremiumBoost",
    "sendRequestUsefulThings", "sendRequestStoreHome", "requestTransactionHistory", "requestStoreOffers",
    "openStore", "transferCoins", "openTransactionHistory", "leaveMarket", "browseMarket", "createMarketOffer",
    "cancelMarketOffer", "acceptMarketOffer", "preyAction", "preyRequest", "bountyTaskAction", "weeklyTaskAction",
    "taskHuntingShopRequest", "taskHuntingShopPurchase", "bountyTalismanUpgrade", "bountyPreferredAction",
    "soulsealFightAction", "openPortableForgeRequest", "forgeRequest", "sendForgeBrowseHistoryRequest",
    "applyImbuement", "clearImbuement", "closeImbuingWindow", "selectImbuementItem", "selectImbuementScroll",
    "isUsingProtobuf", "enableTileThingLuaCallback", "isTileThingLuaCallbackEnabled", "stashWithdraw",
    "stashStowItem", "requestHighscore", "imbuementDurations", "requestBless", "sendQuickLoot",
    "requestQuickLootBlackWhiteList", "openContainerQuickLoot", "sendGmTeleport", "inspectionNormalObject",
    "inspectionObject", "inspectCharacter", "requestBestiary", "requestBestiaryOverview", "requestBestiarySearch",
    "BuyCharmRune", "requestCharacterInfo", "requestBosstiaryInfo", "requestBossSlootInfo", "requestBossSlotAction",
    "sendStatusTrackerBestiary", "sendCyclopediaHouseAuction", "getWalkMaxSteps", "setWalkMaxSteps",
    "sendOpenRewardWall", "requestOpenRewardHistory", "requestGetRewardDaily", "sendRequestTrackerQuestLog",
    "openWheel", "sendApplyWheelPoints", "gemAction", "sendWeaponProficiencyAction", "sendWeaponProficiencyApply",
    "sendStartOfflineTraining", "sendTutorialChangeVocation",
};

// The rows that end a session, called last by the online sweep.
const std::vector<std::string> kSessionEnders = {"cancelLogin", "forceLogout", "safeLogout"};

// Sole byte of the frame that g_game.ping() sends; the login test compares a whole frame with it.
constexpr uint8_t kPing = 0x1D;

// What g_game.talk puts on the wire: 0x96, the mode byte 1, then the text. speech("12") is the
// frame expected from g_game.talk(12).
Bytes speech(const std::string& text) { return WireWriter().u8(0x96).u8(1).string(text); }
// An auto walk request: 0x64, the number of steps, then one byte per step in the wire's own
// direction codes. path({1, 7}) is 64 02 01 07. The count is a single byte, so a longer list than
// 255 would not fit it.
Bytes path(std::initializer_list<uint8_t> steps)
{
    // Sized first: GCC 12 takes an insert after a two-byte list for a write past it.
    Bytes body(2 + steps.size());
    body[0] = 0x64;
    body[1] = static_cast<uint8_t>(steps.size());
    std::copy(steps.begin(), steps.end(), body.begin() + 2);
    return body;
}

// Rebuilds the script state for each test and offers helpers that pass chunks of script in and
// bring text back. g_game, g_things and g_logger are globals that outlive a test, so whatever a
// test changes in them has to be put back in TearDown.
class GameTableTest : public OnlineSessionTest
{
protected:
    // The script state as the client builds it: the framework's registration, then the client's, then
    // the fixture's event recorder on the registered g_game.
    void SetUp() override
    {
        // The base fixture goes first, then its script state is dropped, so the functions counted
        // in g_game come from the two registrations below and not from an earlier setup. The
        // recorder runs last because it writes into the g_game table, which exists only after
        // registration.
        OnlineSessionTest::SetUp();
        g_lua.terminate();
        g_lua.init();
        g_app.registerLuaFunctions();
        g_client.registerLuaFunctions();
        run(kRecorder);
    }

    // Undoes what the tests leave in the shared globals: a GM list or vips that survived would
    // change the lookups of the next test, and the offline test expects one walk step and the tile
    // callback off. The catalogue is dropped last, after the base fixture has taken down the
    // session.
    void TearDown() override
    {
        g_game.setGMActions({});
        g_game.vips().clear();
        g_game.enableTileThingLuaCallback(false);
        g_game.setWalkMaxSteps(1);
        g_logger.setLevel(m_logLevel);
        OnlineSessionTest::TearDown();
        g_things.terminate();
    }

    // Read when the fixture is constructed, before the test body can change it, so the level comes
    // back even if a failed assertion leaves the sweep early.
    const Fw::LogLevel m_logLevel = g_logger.getLevel();

    // The text of what the chunk returns.
    static std::string eval(const std::string& chunk)
    {
        // The chunk becomes the body of a function and must return a value, because tostring
        // raises an error when it is given none; calls made for their effect therefore end in
        // something like "return 'ok'". Several results are cut to the first, and nil comes back
        // as the text "nil". The result travels through a global, from which it is popped as a
        // string.
        run("evalResult = tostring((function() " + chunk + " end)())");
        g_lua.getGlobal("evalResult");
        return g_lua.popString();
    }
    // The script error the code raises; "ok" when it raises none.
    static std::string errorOf(const std::string& code)
    {
        // pcall keeps the error inside the script, so the test goes on and can compare the
        // message. Script errors may carry a position in front of the text, which is why callers
        // look for a substring.
        return eval("local ok, e = pcall(function() " + code + " end) return ok and 'ok' or tostring(e)");
    }

    // Runs the code and returns the events it raised.
    static std::vector<std::string> eventsOf(const std::string& code)
    {
        clearEvents();
        run(code);
        return events();
    }

    // Chunks are plain text and can't carry a C++ object, so a test names it here and the chunk
    // uses the name, as with bagItem and rat. The push and setGlobal belong together: the second
    // takes the pushed value off the stack.
    static void setGlobal(const std::string& name, const LuaObjectPtr& object)
    {
        pushScriptValue(object);
        g_lua.setGlobal(name);
    }

    // The id is set before onAppear, so the creature already has it when it appears. It is also
    // what an attack request carries: creature 0x10 gives A1 followed by 0x10 as 32 bits.
    static CreaturePtr creatureOnMap(uint32_t id)
    {
        auto c = std::make_shared<Creature>();
        c->setCreatureId(id);
        c->onAppear();
        return c;
    }

    // The id is cut to 8 bits, so callers stay within 0 to 255. They pass the same id to
    // addContainer, which lets a test compare the key in the session's table with the container's
    // own getId.
    static ContainerPtr bagWith(int id, std::initializer_list<ItemPtr> items)
    {
        auto bag = std::make_shared<Container>(static_cast<uint8_t>(id), 20, "bag", nullptr, false, true, false, 0, 0);
        bag->onAddItems(std::vector<ContainerItemPtr>(items));
        return bag;
    }

    // A catalogue of items 100 .. 102 at the version.
    static void loadCatalogue(uint16_t version)
    {
        // The version has to be the one the test set with setVersion, since the layout of the data
        // depends on it. A failed ASSERT here returns from this helper and not from the test that
        // called it; the test is marked as failed but runs on.
        testdat::Layout layout;
        layout.clientVersion = version;
        g_things.init();
        ASSERT_TRUE(g_things.loadDatFromMemory("memory.dat", testdat::plainCatalogue(layout, 3)));
    }
};

} // namespace

TEST_F(GameTableTest, EveryRowIsANativeFunctionOfItsOwn)
{
    // The raw read skips metatables, so a row counts only if it is stored in g_game itself.
    // lua_iscfunction then tells a native function from one written in script.
    for (const std::string& name : kRows) {
        g_lua.getGlobal("g_game");
        g_lua.pushString(name);
        g_lua.rawGet(-2);
        EXPECT_TRUE(lua_iscfunction(g_lua.getState(), -1)) << name;
        // Removes the value and the g_game table, so the stack is level again before the next
        // name.
        g_lua.pop(2);
    }
    // Nothing else but the handlers the fixture set.
    EXPECT_EQ(eval("local n = 0 for k, v in pairs(g_game) do "
                   "if type(v) == 'function' and not k:match('^on') then n = n + 1 end end return n"),
              std::to_string(kRows.size()));
    // Pins the length of the list itself. A row registered without a name in kRows fails the count
    // above; adding or removing a name means changing this number too.
    EXPECT_EQ(kRows.size(), 198u);
}

// Counts, views, lenient lists and exact 64-bit numbers as the server receives them.
TEST_F(GameTableTest, ArgumentsReachTheRequestsConverted)
{
    // The session is opened before the refused calls, so a request that slipped out in spite of
    // its error would show up as an extra frame in the comparison at the end.
    goOnline(1098);
    struct Refused
    {
        const char* code;
        const char* error;
    };
    // The market amount must be a whole number from 0 to 2^53, the range in which a double holds
    // each integer exactly. 2^53 + 2 is itself representable but lies past the limit, so it is
    // refused, while 2^53 goes through below. A list argument may not be nil, although wrong
    // elements inside a list are merely dropped.
    const Refused refused[] = {
        {"g_game.createMarketOffer(1, 0, 0, 1, -1, 0)", "attempt to cast a 'number' lua value to 'unsigned __int64'"},
        {"g_game.createMarketOffer(1, 0, 0, 1, 1.5, 0)", "attempt to cast a 'number' lua value to 'unsigned __int64'"},
        {"g_game.createMarketOffer(1, 0, 0, 1, 2^53 + 2, 0)",
         "attempt to cast a 'number' lua value to 'unsigned __int64'"},
        {"g_game.move(g_game.getLocalPlayer(), nil, 1)", "attempt to cast a 'nil' lua value to"},
        {"g_game.autoWalk(nil, {x = 100, y = 100, z = 7})",
         "attempt to cast a 'nil' lua value to 'class std::vector<enum Vsk::Direction"},
        {"g_game.autoWalk({1}, nil)", "attempt to cast a 'nil' lua value to"},
        {"g_game.requestGetRewardDaily(0, 5)",
         "attempt to cast a 'number' lua value to 'class std::map<unsigned short"},
        // The last refused argument is the one reported.
        {"g_game.answerModalDialog(true, 1, {})", "attempt to cast a 'table' lua value to 'unsigned char'"},
        {"g_game.sendStatusTrackerBestiary(true, true)", "attempt to cast a 'boolean' lua value to 'unsigned short'"},
    };
    // Each call runs in its own pcall, so one refusal doesn't keep the following ones from being
    // tried.
    for (const Refused& r : refused)
        EXPECT_THAT(errorOf(r.code), HasSubstr(r.error)) << r.code;
    // A missing direction counts as 0 and gives 0x65; in the second call 1 gives 0x66 and the
    // surplus arguments are ignored.
    run("g_game.walk() g_game.walk(1, 2, 3)");
    // A number is turned into its text, and a text ends at its first zero byte, so 'a\0b' arrives
    // as "a". The table, the missing argument and nil produce no frame at all.
    run("g_game.talk(12) g_game.talk({}) g_game.talk() g_game.talk(nil) g_game.talk('a\\0b')");
    // The text 'a' is dropped and the remaining directions 1 and 2 go out as the wire codes 1 and
    // 7.
    run("g_game.autoWalk({1, 'a', 2}, {x = 100, y = 100, z = 7})");
    // The low 8 bits of a number truncated toward zero; anything that is no number is left out.
    run("g_game.autoWalk({257, true, 3.9, {}}, {x = 100, y = 100, z = 7})");
    // The two ends of the accepted amount: both must arrive as exact 64-bit values.
    run("g_game.createMarketOffer(1, 0, 0, 1, 2^53, 0) g_game.createMarketOffer(1, 0, 0, 1, 0, 0)");
    // Pairs whose key or value is not a number are left out, so one of the three remains: the
    // count byte is 1, followed by item 3 with 4.
    run("g_game.requestGetRewardDaily(1, {[3] = 4, x = 5, [6] = 'a'})");
    // Frames are compared in the order of the calls. The twelve accepted calls give nine frames,
    // because three of the five talks send nothing. In the second path 257 became 1, and 3.9
    // became 3, whose wire code is 5.
    EXPECT_EQ(finishAfterStart(), (std::vector<Bytes>{
                                      {0x65},
                                      {0x66},
                                      speech("12"),
                                      speech("a"),
                                      path({1, 7}),
                                      path({1, 5}),
                                      WireWriter().u8(0xF6).u8(1).u16(0).u16(1).u64(1ull << 53).u8(0),
                                      WireWriter().u8(0xF6).u8(1).u16(0).u16(1).u64(0).u8(0),
                                      WireWriter().u8(0xDA).u8(1).u8(1).u16(3).u8(4),
                                  }));
}

TEST_F(GameTableTest, LookupsReturnTablesKeyedAsTheSessionKeepsThem)
{
    // The session's tables are filled directly, without a login. The vip ids become the keys of
    // the script table, and each entry becomes a list in the order of its fields, with the groups
    // as a nested list.
    g_game.vips()[7] = VipEntry{"Rat", 1, "note", 4, true, {2, 3}};
    g_game.vips()[9] = VipEntry{"Bob", 0, "", 0, false, {}};
    // The ids leave a gap on purpose of the check below: a table renumbered from 1 would give the
    // keys 1 and 2 in place of 3 and 12.
    g_game.addContainer(3, bagWith(3, {}));
    g_game.addContainer(12, bagWith(12, {}));
    g_game.setGMActions({5, 1});
    EXPECT_EQ(eval("return describe(g_game.getVips())"), "{7={Rat,1,note,4,true,{2,3}},9={Bob,0,,0,false,{}}}");
    // pairs visits keys in no fixed order, so the texts are sorted before they are joined. They
    // sort as strings, which puts "12:12" ahead of "3:3".
    EXPECT_EQ(eval("local t = g_game.getContainers() local ks = {} "
                   "for k, c in pairs(t) do ks[#ks + 1] = k .. ':' .. c:getId() end table.sort(ks) "
                   "return table.concat(ks, ' ')"),
              "12:12 3:3");
    // The list keeps the order it was set in, 5 before 1. isGM follows from it: true while the
    // list has entries, false once it is empty.
    EXPECT_EQ(eval("return describe(g_game.getGMActions())"), "{5,1}");
    EXPECT_EQ(eval("return g_game.isGM()"), "true");
    EXPECT_EQ(eval("return describe(g_game.getUnjustifiedPoints())"),
              "{killsDay=0,killsDayRemaining=0,killsMonth=0,killsMonthRemaining=0,killsWeek=0,killsWeekRemaining=0,"
              "skullTime=0}");
    EXPECT_EQ(eval("return g_game.getContainer(12):getId()"), "12");
    // Looking up ids without an open container leaves the session's containers as they were.
    EXPECT_EQ(eval("for id = 0, 99 do if g_game.getContainer(id) and id ~= 3 and id ~= 12 then return id end end "
                   "return g_game.getContainer(5)"),
              "nil");
    // A lookup that inserted an entry for each missing id, the way operator[] of a map does, would
    // have raised this from 2 to 100 after the loop over 0 to 99.
    EXPECT_EQ(g_game.getContainers().size(), 2u);
    g_game.setGMActions({});
    g_game.vips().clear();
    EXPECT_EQ(eval("return describe(g_game.getGMActions()) .. tostring(g_game.isGM())"), "{}false");
    EXPECT_EQ(eval("return describe(g_game.getVips())"), "{}");
}

TEST_F(GameTableTest, OfflineQueriesAndRefusedRequests)
{
    // Order matters here: the version first, a catalogue for that same version next, and then
    // items whose ids 100 and 101 the catalogue contains.
    setVersion(1098);
    loadCatalogue(1098);
    const ItemPtr anyTier = Item::create(100);
    // Item 100 gets tier 1 and item 101 keeps tier 0. The search for 100 therefore fails with tier
    // 0 and succeeds with tier 1, while 101 is found with tier 0.
    anyTier->setTier(1);
    const ItemPtr tierZero = Item::create(101);
    g_game.addContainer(2, bagWith(2, {anyTier, tierZero}));
    setGlobal("bagItem", tierZero);
    struct Case
    {
        const char* chunk;
        const char* result;
    };
    // Offline, requests answer with a refusal value in place of an error: false for a walk, -1 for
    // opening a container. The ping delay 66536 is 65536 + 1000, more than 16 bits hold, and is
    // still accepted without an error.
    const Case cases[] = {
        {"return g_game.walk(0)", "false"},
        {"return g_game.open(bagItem, nil)", "-1"},
        {"return g_game.getPing()", "-1"},
        {"return g_game.getRecivedPacketsCount()", "0"},
        {"return g_game.getRecivedPacketsSize()", "0"},
        {"return g_game.isConnectionOk()", "false"},
        {"return g_game.isOnline()", "false"},
        {"return g_game.isLogging()", "false"},
        {"return g_game.getLocalPlayer()", "nil"},
        {"return g_game.getProtocolGame()", "nil"},
        {"return g_game.getAttackingCreature()", "nil"},
        {"return g_game.getWalkMaxSteps()", "1"},
        {"return g_game.isTileThingLuaCallbackEnabled()", "false"},
        // Subtype -1 matches any subtype; the tier must match exactly.
        {"return g_game.findItemInContainers(101, -1, 0) == bagItem", "true"},
        {"return g_game.findItemInContainers(100, -1, 0)", "nil"},
        {"return g_game.findItemInContainers(100, -1, 1):getId()", "100"},
        {"g_game.setPingDelay(66536) return 'ok'", "ok"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval(c.chunk), c.result) << c.chunk;
}

TEST_F(GameTableTest, FeaturesRefuseNumbersPastTheLastFeature)
{
    // Gives the set one known member, so the comparison below would notice a refused call that
    // cleared features as well as one that added some. The check with 278 relies on it too, since
    // 278 - 256 is 22.
    g_game.enableFeature(22);
    // A copy by value, not a view of the live set; otherwise the comparison after the refusals
    // would compare the set with itself.
    const Game::Features before = g_game.getFeatures();
    EXPECT_THAT(errorOf("g_game.getFeature(137)"), HasSubstr("invalid bitset position"));
    // -1 cut to its low 8 bits is 255, which lies past the last feature and is refused like the
    // others.
    EXPECT_THAT(errorOf("g_game.enableFeature(-1)"), HasSubstr("invalid bitset position"));
    EXPECT_THAT(errorOf("g_game.setFeature(200, true)"), HasSubstr("invalid bitset position"));
    EXPECT_THAT(errorOf("g_game.disableFeature(255)"), HasSubstr("invalid bitset position"));
    EXPECT_EQ(g_game.getFeatures(), before);
    // The low 8 bits of the number name the feature; nil is feature 0.
    EXPECT_EQ(eval("return g_game.getFeature(278)"), "true");
    EXPECT_EQ(eval("return g_game.getFeature()"), "false");
    // The same missing argument read as false just before, so feature 0 was off and this call is
    // what turned it on.
    EXPECT_EQ(eval("g_game.enableFeature() return g_game.getFeature(0)"), "true");
}

TEST_F(GameTableTest, VersionChangesAreCheckedAndAnnounced)
{
    // Lowers the upper limit to 740, which is also the lowest version accepted, so 739 and 741
    // fall just outside on either side.
    g_gameConfig.setLastSupportedVersion(740);
    struct Case
    {
        const char* code;
        const char* error;
        std::vector<std::string> events;
    };
    // The rows build on each other and can't be reordered. The second change to 740 raises no
    // event because the version is already 740, and 0 is accepted although it lies below the
    // supported range.
    const Case cases[] = {
        {"g_game.setProtocolVersion(739)", "Protocol version 739 not supported", {}},
        {"g_game.setProtocolVersion(741)", "Protocol version 741 not supported", {}},
        {"g_game.setProtocolVersion(740)", "ok", {"onProtocolVersionChange(740)"}},
        {"g_game.setProtocolVersion(740)", "ok", {}},
        {"g_game.setProtocolVersion(0)", "ok", {"onProtocolVersionChange(0)"}},
        {"g_game.setClientVersion(739)", "739", {}},
        {"g_game.setClientVersion(740)", "ok", {"onClientVersionChange(740)"}},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so an event left by the row before is not counted again.
        clearEvents();
        // The code has to run before the events are read, so its outcome is kept in a variable
        // first.
        const std::string error = errorOf(c.code);
        EXPECT_THAT(error, HasSubstr(c.error)) << c.code;
        EXPECT_EQ(events(), c.events) << c.code;
    }
    g_gameConfig.setLastSupportedVersion(kLastVersion);
    // Another client version turns every feature off; the same one keeps them.
    run("g_game.enableFeature(22) g_game.enableFeature(100) g_game.setClientVersion(740)");
    // The client version was already 740 from the last row above, so setting it again left both
    // features on.
    EXPECT_EQ(eval("return tostring(g_game.getFeature(22)) .. tostring(g_game.getFeature(100))"), "truetrue");
    run("g_game.setClientVersion(1098)");
    EXPECT_TRUE(g_game.getFeatures().none());
    // Protobuf from 1281 on, unless feature 100 says otherwise.
    EXPECT_EQ(eval("g_game.setProtocolVersion(1280) return g_game.isUsingProtobuf()"), "false");
    // Feature 100 must be off for this to be true. It is, because the change to client version
    // 1098 cleared the features enabled earlier.
    EXPECT_EQ(eval("g_game.setProtocolVersion(1281) return g_game.isUsingProtobuf()"), "true");
    EXPECT_EQ(eval("g_game.enableFeature(100) return g_game.isUsingProtobuf()"), "false");
}

TEST_F(GameTableTest, LoginIsRefusedWithoutAVersionAndWhileLogging)
{
    // No version has been set at this point. The check comes before a player or a protocol is
    // created, as the two nils below confirm.
    EXPECT_THAT(errorOf("g_game.loginWorld('1', 'pw', 'W', '127.0.0.1', 7171, 'Hero', '', '', '')"),
                HasSubstr("Must set a valid game protocol version before logging."));
    EXPECT_EQ(eval("return tostring(g_game.getLocalPlayer()) .. tostring(g_game.getProtocolGame())"), "nilnil");
    EXPECT_THAT(errorOf("g_game.playRecord('none.record')"),
                HasSubstr("Must set a valid game protocol version before logging."));

    setVersion(1098);
    Bytes start = loginAndStart(1098, {});
    // The script is handed over before the client connects, and it captures the start bytes by
    // value, so it holds a copy of its own.
    server.play({}, [start](GameServerScript& s) {
        s.expectLogin(false);
        s.send(start);
        // Other frames may arrive before the logout, so they are read and ignored until the single
        // byte 0x14 comes.
        while (s.expectFrame() != Bytes{0x14}) {
        }
    });
    const std::string login = "g_game.loginWorld('1234', 'secret', 'Veskaria', '127.0.0.1', " +
                              std::to_string(server.port()) + ", 'Hero', '', '', '')";
    EXPECT_EQ(errorOf(login), "ok");
    // loginWorld returns before the session is online, and the time in between counts as logging.
    // A second login or a record is refused in that state.
    EXPECT_EQ(eval("return g_game.isLogging()"), "true");
    EXPECT_THAT(errorOf(login), HasSubstr("Unable to login into a world while already online or logging."));
    EXPECT_THAT(errorOf("g_game.playRecord('none.record')"),
                HasSubstr("Unable to login into a world while already online or logging."));
    // Polling lets the client work through the server's answer. The test stops here if it never
    // gets online, since the checks below depend on it.
    ASSERT_TRUE(pollUntil([] { return g_game.isOnline(); }));
    EXPECT_EQ(eval("return tostring(g_game.isLogging()) .. tostring(g_game.isOnline())"), "falsetrue");
    EXPECT_EQ(eval("return g_game.getCharacterName() .. '@' .. g_game.getWorldName()"), "Hero@Veskaria");
    // Sends the 0x14 that the server's loop is waiting for, so the script can finish.
    run("g_game.safeLogout()");
    finishScript();
}

// With a protocol but not online, only the login's own requests and the ping go out.
TEST_F(GameTableTest, DuringALoginOnlyTheDebugReportAndTheCancelGoOut)
{
    setVersion(1098);
    // The server never sends a start, which keeps the client between login and online. The first
    // frame after the login must be the ping, so anything sent by the four calls made before it
    // would fail here.
    server.play({}, [](GameServerScript& s) {
        s.expectLogin(false);
        EXPECT_EQ(s.expectFrame(), (Bytes{kPing}));
        EXPECT_EQ(s.expectFrame(), WireWriter().u8(0xE8).string("a").string("b").string("c").string("d").data());
        EXPECT_EQ(s.expectFrame(), (Bytes{0x14}));
    });
    login(server.port());
    // The protocol exists before its login packet has gone out. Waiting for the packet makes sure
    // that the calls below meet an open connection and that their frames follow the login.
    ASSERT_TRUE(pollUntil([] { return g_game.getProtocolGame() && g_game.getProtocolGame()->isLoginSent(); }));
    run("g_game.walk(0) g_game.talk('hi') g_game.attack(g_game.getLocalPlayer()) g_game.safeLogout()");
    // The ping needs only the connection.
    run("g_game.ping()");
    // The second text is cut at its zero byte, so the server reads "b". The cancel is what sends
    // the closing 0x14.
    run("g_game.debugReport('a', 'b\\0x', 'c', 'd') g_game.cancelLogin()");
    finishScript();
    EXPECT_EQ(eval("return g_game.getProtocolGame()"), "nil");
}

TEST_F(GameTableTest, OnlineRefusalsAndRepeats)
{
    goOnline(1098);
    // Appends to the recorder's event list, so a walk that was announced in spite of being refused
    // would be visible.
    run("function g_game.onWalk(d) events[#events + 1] = 'walk(' .. d .. ')' end");
    const CreaturePtr rat = creatureOnMap(0x10);
    setGlobal("rat", rat);
    EXPECT_EQ(eval("return g_game.getPing()"), "-1");
    EXPECT_THAT(errorOf("g_game.setProtocolVersion(1100)"),
                HasSubstr("Unable to change protocol version while online"));
    EXPECT_EQ(eval("return g_game.getProtocolVersion()"), "1098");
    // Direction 8 is refused before anything happens: the result is false, no onWalk is raised,
    // and none of the four frames checked at the end belongs to it.
    EXPECT_EQ(eval("return g_game.walk(8)"), "false");
    EXPECT_EQ(events(), std::vector<std::string>{});
    {
        LogMark mark;
        // One step over the limit refuses the whole path: it is logged once and not shortened to
        // 127 steps.
        run("local p = {} for i = 1, 128 do p[i] = 1 end g_game.autoWalk(p, {x = 100, y = 100, z = 7})");
        EXPECT_EQ(mark.count(Fw::LogError, "Auto walk path too great"), 1);
    }
    run("local p = {} for i = 1, 127 do p[i] = 1 end g_game.autoWalk(p, {x = 100, y = 100, z = 7})");
    {
        LogMark mark;
        // 256 bytes are one too many and are logged, not cut; the 255 bytes sent below still pass.
        run("g_game.talk(string.rep('a', 256))");
        EXPECT_EQ(mark.count(Fw::LogError, "message too large"), 1);
    }
    run("g_game.talk(string.rep('a', 255))");
    // Attacking the current target again cancels the attack, so the two calls on the rat send its
    // id 0x10 and then 0. Attacking the local player sends nothing.
    run("g_game.attack(rat) g_game.attack(rat) g_game.attack(g_game.getLocalPlayer())");
    clearEvents();
    // Setting the mode that is already in force changes nothing, so it neither raises an event nor
    // sends a frame.
    run("g_game.setChaseMode(g_game.getChaseMode())");
    EXPECT_EQ(events(), std::vector<std::string>{});
    const std::vector<Bytes> frames = finishAfterStart();
    // An ASSERT, because the lines below index the frames and would read past the end of a shorter
    // list.
    ASSERT_EQ(frames.size(), 4u);
    // 129 is the opcode, the count byte and 127 steps; the count byte 0x7F is 127.
    EXPECT_EQ(frames[0].size(), 129u);
    EXPECT_EQ(frames[0][1], 0x7F);
    EXPECT_EQ(frames[1], speech(std::string(255, 'a')));
    EXPECT_EQ(frames[2], WireWriter().u8(0xA1).u32(0x10).data());
    EXPECT_EQ(frames[3], WireWriter().u8(0xA1).u32(0).data());
}

namespace {

// One request of each action family, as a script makes it.
struct RequestRow
{
    // Also becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    // The protocol version the session is opened with before the code runs.
    uint16_t version;
    const char* code;
    // The one frame the code must cause, opcode first.
    Bytes expected;
};

// Found by the test framework through the type's namespace, so it has to stay next to RequestRow.
// A failing row is then reported by name and not as raw bytes.
void PrintTo(const RequestRow& row, std::ostream* os) { *os << row.name; }

// Derives from the session fixture directly, so these rows run on the script state that fixture
// provides, without the rebuild and the recorder of GameTableTest.
class GameRequestRowTest : public OnlineSessionTest, public ::testing::WithParamInterface<RequestRow>
{
};

// Some bytes don't come straight from the call. The group id 7 is not sent with action 1, the bug
// report gains a 3 before its text, and a new fight mode is followed by two further bytes. Daily
// rewards leave in ascending order of item id, 5, 70, 300, however the script wrote them. 65537 -
// 65536 is 1, hence the clash in the last row.
const RequestRow kRequestRows[] = {
    {"Turn", 1098, "g_game.turn(2)", {0x71}},
    {"Stop", 1098, "g_game.stop()", {0x69}},
    {"CancelAttackAndFollow", 1098, "g_game.cancelAttackAndFollow()", {0xBE}},
    {"TalkChannel", 1100, "g_game.talkChannel(6, 0x0109, 'hi')", WireWriter().u8(0x96).u8(6).u16(0x0109).string("hi")},
    {"TalkPrivate", 1100, "g_game.talkPrivate(5, 'Bob', 'hi')", WireWriter().u8(0x96).u8(5).string("Bob").string("hi")},
    {"PartyInvite", 1100, "g_game.partyInvite(0x10203040)", WireWriter().u8(0xA3).u32(0x10203040)},
    {"AddVip", 1100, "g_game.addVip('Bob')", WireWriter().u8(0xDC).string("Bob")},
    {"EditVipGroups", 1100, "g_game.editVipGroups(1, 7, 'Guild')", WireWriter().u8(0xDF).u8(1).string("Guild")},
    {"FightMode", 1100, "g_game.setFightMode(3)", {0xA0, 0x03, 0x00, 0x01}},
    {"AcceptTrade", 1098, "g_game.acceptTrade()", {0x7F}},
    {"LeaveMarket", 1098, "g_game.leaveMarket()", {0xF4}},
    {"ReportBug", 1001, "g_game.reportBug('stuck')", WireWriter().u8(0xE6).u8(3).string("stuck")},
    {"QuestLog", 1098, "g_game.requestQuestLog()", {0xF0}},
    {"StoreHome", 1098, "g_game.sendRequestStoreHome()", {0xFB, 0x00}},
    {"PreyRequest", 1332, "g_game.preyRequest()", {0xED}},
    {"PortableForgeIsThePreyRequest", 1332, "g_game.openPortableForgeRequest()", {0xED}},
    {"Bestiary", 1332, "g_game.requestBestiary()", {0xE1}},
    {"RewardDaily", 1332, "g_game.requestGetRewardDaily(1, {[300] = 2, [5] = 1, [70] = 9})",
     WireWriter().u8(0xDA).u8(1).u8(3).u16(5).u8(1).u16(70).u8(9).u16(300).u8(2)},
    // 65537 cuts to item 1 and, visited after the array part, replaces its count.
    {"RewardDailyLastVisitedWins", 1332, "g_game.requestGetRewardDaily(0, {[1] = 7, [2] = 8, [65537] = 9})",
     WireWriter().u8(0xDA).u8(0).u8(2).u16(1).u8(9).u16(2).u8(8)},
};

} // namespace

// Comparing with a list of one frame also fails when the call sends nothing or sends a second
// frame.
TEST_P(GameRequestRowTest, ReachesTheServerByteForByte)
{
    const RequestRow& row = GetParam();
    goOnline(row.version);
    run(row.code);
    EXPECT_EQ(finishAfterStart(), std::vector<Bytes>{row.expected});
}

INSTANTIATE_TEST_SUITE_P(Families, GameRequestRowTest, ::testing::ValuesIn(kRequestRows),
                         [](const ::testing::TestParamInfo<RequestRow>& info) { return info.param.name; });

namespace {

// Calls every listed row with nil for every argument, then with one argument at a time of a wrong kind
// (true, a table, a text); every failure must be a script error with one of the expected texts.
constexpr const char* kSweep = R"lua(
local allowed = { 'attempt to cast a', 'invalid bitset position', 'Unable to login into a world',
  'Must set a valid game protocol version', 'not supported', 'Unable to change protocol version',
  'Unable to change client version' }
sweepFailures = {}
sweepCalls = 0
local function check(name, ok, err)
  sweepCalls = sweepCalls + 1
  if ok then return end
  for _, text in ipairs(allowed) do
    if string.find(tostring(err), text, 1, true) then return end
  end
  sweepFailures[#sweepFailures + 1] = name .. ': ' .. tostring(err)
end
function sweep(names)
  for _, name in ipairs(names) do
    local f = g_game[name]
    check(name, pcall(f))
    for position = 1, 10 do
      for _, wrong in ipairs({ true, {}, 'abc' }) do
        local args = {}
        args[position] = wrong
        check(name, pcall(f, unpack(args, 1, 10)))
      end
    end
  end
end
)lua";

// Joins the collected failures, one per line, so an empty text means none and a failed comparison
// prints them all.
std::string sweepFailures()
{
    g_lua.getGlobal("sweepFailures");
    std::string all;
    const int count = static_cast<int>(lua_objlen(g_lua.getState(), -1));
    for (int i = 1; i <= count; ++i) {
        // Pushes one entry, which popString takes off again, so index -1 is the failure table at
        // the start of each turn.
        lua_rawgeti(g_lua.getState(), -1, i);
        all += g_lua.popString() + "\n";
    }
    // Drops the table itself, which stayed on the stack during the loop.
    g_lua.pop();
    return all;
}

// The rows as a script list, the session enders last.
std::string rowList()
{
    // Builds the source of a table constructor; script syntax allows the comma after the last
    // name, so no special case is needed.
    std::string list = "{";
    for (const std::string& name : kRows) {
        // The enders are skipped here and appended afterwards. In the middle of the list they
        // would end the session, and the rows behind them would be tried offline once more.
        if (std::find(kSessionEnders.begin(), kSessionEnders.end(), name) == kSessionEnders.end())
            list += "'" + name + "',";
    }
    for (const std::string& name : kSessionEnders)
        list += "'" + name + "',";
    return list + "}";
}

} // namespace

TEST_F(GameTableTest, SweepOfflineThenOnline)
{
    // Refused calls may log errors, and the sweep makes thousands of them. TearDown restores the
    // level.
    g_logger.setLevel(Fw::LogFatal);
    // Run once for both passes, since it resets the counters: calls and failures add up over the
    // offline and the online sweep.
    run(kSweep);
    run("sweep(" + rowList() + ")");
    EXPECT_EQ(sweepFailures(), "");
    EXPECT_FALSE(g_game.isOnline());
    // Offline the version is whatever the sweep left; going online sets it again.
    g_game.setProtocolVersion(0);
    // Both versions go back to 0, so goOnline starts from the same point whichever version a swept
    // call managed to set.
    g_game.setClientVersion(0);
    goOnline(1098);
    run("sweep(" + rowList() + ")");
    EXPECT_EQ(sweepFailures(), "");
    // Each row is called once without arguments and then with 3 wrong kinds in each of 10
    // positions, 31 calls. Two passes over 198 rows make 12276, which shows that neither pass
    // stopped early.
    EXPECT_EQ(eval("return sweepCalls"), std::to_string(2 * kRows.size() * 31));
    finishScript();
    // The session enders at the end of the list have closed the session by now.
    EXPECT_FALSE(g_game.isOnline());
}
