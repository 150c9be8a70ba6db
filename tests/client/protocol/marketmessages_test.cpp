// The market messages through the dispatcher: a table of (client version, features, bytes) ->
// (events, every byte read) over the layouts' version edges, the description count of every edge,
// the browse values and the classified types; the offers a browse cut short has already raised;
// every other message cut at every byte.
#include <gtest/gtest.h>

#include "client/world/localplayer.h"
#include "messagefamilytest.h"
#include "support/fixedtime.h"
#include "support/logmark.h"
#include "support/wirewriter.h"

using namespace familytest;
using namespace sessiontest;

namespace {

// The detail's descriptions are shown by their index in number order, as the recorder would show a
// table with holes in an order that depends on its border.
constexpr const char* kMarketEvents = R"lua(
for _, name in ipairs({ 'onMarketEnter', 'onMarketReadOffer', 'onMarketBrowse' }) do
  g_game[name] = recorder(name)
end
function g_game.onMarketDetail(itemId, descriptions, first, second, tier)
  local keys = {}
  for k in pairs(descriptions) do keys[#keys + 1] = k end
  table.sort(keys)
  local parts = {}
  for _, k in ipairs(keys) do parts[#parts + 1] = k .. '=' .. descriptions[k] end
  events[#events + 1] = string.format('onMarketDetail(%d,{%s},%s,%s,%d)', itemId, table.concat(parts, ','),
    describe(first), describe(second), tier)
end
)lua";

// A day well after 2001, five thousand seconds in: the statistics carry the start of the day before.
constexpr int64_t kNow = 86400LL * 19000 + 5000;
// The clock stands at 1641605000; cut down to its day that is 1641600000, and one day less gives
// 1641513600, or 86400 * 18999.
constexpr const char* kYesterday = "1641513600";
// A u64 value past 2^32 that a double still holds exactly.
constexpr uint64_t kBig = (1ULL << 40) + 1;
// 2^40 + 1 in decimal. A balance or price cut to its low 32 bits would show as 1 instead.
constexpr const char* kBigText = "1099511627777";

// The base fixture supplies the items and the session, this one the market's event handlers and a
// fixed clock.
class MarketMessagesTest : public MessageFamilyTest
{
protected:
    void SetUp() override
    {
        // Must come first: the market script calls recorder() as it loads, and its handlers use
        // the describe() that the base replaces to show things.
        MessageFamilyTest::SetUp();
        run(kMarketEvents);
    }

    // A member, so the clock is fixed from before SetUp until the test ends; the expected
    // kYesterday holds only under it.
    FixedTime m_time{kNow};
};

// The endpoint's local player, of the vocation (the player's own, from its basic data).
std::function<void(ProtocolGame&)> playerOfVocation(uint8_t vocation)
{
    // Captures by value, since prepare() runs the hook long after this function has returned.
    return [vocation](ProtocolGame& protocol) {
        auto player = std::make_shared<LocalPlayer>();
        player->setPlayerVocation(vocation);
        // The creature vocation is another value, which the market never reads.
        player->setVocation(static_cast<uint8_t>(vocation + 50));
        ProtocolGameTestAccess::setLocalPlayer(protocol, player);
    };
}

// The description strings of 0xF8 up to the last index, "d<index>" for each but index 2, which is
// empty; index 16 only with the feature.
void detailDescriptions(WireWriter& w, int last)
{
    // Reads the features of g_game, so it may run only once the session has those of the case.
    // Without the feature index 16 is left out entirely, not sent as an empty string, and index 17
    // follows 15.
    for (int index = 1; index <= last; ++index) {
        if (index == 16 && !g_game.getFeature(Vsk::GameMarketDetailExtra))
            continue;
        // The empty string still takes its place in the message, but the expected table has no
        // entry 2.
        w.string(index == 2 ? std::string() : "d" + std::to_string(index));
    }
}

// The table text expected for detailDescriptions(). The feature comes as an argument because the
// case table is built before any session has the case's features. For last 4 the text is
// {1=d1,3=d3,4=d4}; for last 17 without the feature, 15=d15 is followed by 17=d17.
std::string describedDescriptions(int last, bool sixteen)
{
    std::string text;
    for (int index = 1; index <= last; ++index) {
        if (index == 2 || (index == 16 && !sixteen))
            continue;
        text += (text.empty() ? "" : ",") + fmt::format("{}=d{}", index, index);
    }
    return "{" + text + "}";
}

// One case for one side of a version edge. The item is plain, so no tier byte follows its id even
// from 1281 on, and the same bytes serve every version but for the descriptions.
MessageCase descriptionCase(uint16_t version, int last, bool sixteen = false)
{
    std::vector<uint8_t> features;
    if (sixteen)
        features.push_back(Vsk::GameMarketDetailExtra);
    return {"0xF8 description count", version, features,
            [last](WireWriter& w) {
                w.u8(0xF8).u16(kPlain);
                detailDescriptions(w, last);
                // Both statistics lists are empty; they are the two {} of the event. A wrong
                // description count would take these bytes for a string, or leave strings to be
                // read as statistics.
                w.u8(0).u8(0);
            },
            {fmt::format("onMarketDetail(100,{},{{}},{{}},0)", describedDescriptions(last, sixteen))}};
}

// One offer of a browse whose offers carry their own item id (browse values 1, 2, 0xFFFE, 0xFFFF).
void ownOffer(WireWriter& w, uint32_t firstKey, uint16_t itemId, bool tier, bool wide, bool state)
{
    // The order on the wire is key, 9, item id, tier, 30, price, state. The event shows them as
    // 30, 9, id, name, price, state, key, browse value, tier, with the name empty.
    w.u32(firstKey).u16(9).u16(itemId);
    // The flags must agree with the version, the browse value and the item's classification: one
    // byte too many or too few shifts everything read after it.
    if (tier)
        w.u8(4);
    w.u16(30);
    wide ? w.u64(kBig) : w.u32(500);
    if (state)
        w.u8(2);
}

// Cases come in pairs around an edge, such as 949 and 950 or 1280 and 1281, so that moving a
// version check by one fails a case. A {} before playerOfVocation() fills featuresOff. At 949 the
// message's vocation 3 must win over the player's 7; at 950 the player's 7 is shown.
std::vector<MessageCase> cases()
{
    using namespace Vsk;
    // A std::string, because two string literals and a const char* cannot be joined with +.
    const std::string big = kBigText;
    std::vector<MessageCase> all = {
        // ---- market enter ----
        {"0xF6 at 949: u32 balance, the vocation byte", 949, {},
         [](WireWriter& w) { w.u8(0xF6).u32(1000).u8(3).u8(2).u16(1).u16(kPlain).u16(5); },
         {"onMarketEnter({{100,5}},2,1000,3)"}, {}, playerOfVocation(7)},
        {"0xF6 at 950: the local player's vocation", 950, {},
         [](WireWriter& w) { w.u8(0xF6).u32(1000).u8(2).u16(1).u16(kPlain).u16(5); },
         {"onMarketEnter({{100,5}},2,1000,7)"}, {}, playerOfVocation(7)},
        {"0xF6 at 950 without a local player: vocation 0", 950, {},
         [](WireWriter& w) { w.u8(0xF6).u32(1000).u8(2).u16(0); }, {"onMarketEnter({},2,1000,0)"}},
        {"0xF6 at 980: u32 balance", 980, {},
         [](WireWriter& w) { w.u8(0xF6).u32(0xFFFFFFFF).u8(2).u16(0); }, {"onMarketEnter({},2,4294967295,0)"}},
        {"0xF6 at 981: u64 balance, whole", 981, {},
         [](WireWriter& w) { w.u8(0xF6).u64(kBig).u8(2).u16(0); }, {"onMarketEnter({},2," + big + ",0)"}},
        {"0xF6 at 1280: the older layout", 1280, {},
         [](WireWriter& w) { w.u8(0xF6).u64(5).u8(2).u16(1).u16(kClassified).u16(6); },
         {"onMarketEnter({{104,6}},2,5,0)"}},
        {"0xF6 at 1281: tiers for classified ids only, then -1, -1", 1281, {},
         [](WireWriter& w) { w.u8(0xF6).u8(2).u16(2).u16(kPlain).u16(5).u16(kClassified).u8(3).u16(6); },
         {"onMarketEnter({{100,0,5},{104,3,6}},2,-1,-1)"}},

        // ---- market detail ----
        descriptionCase(1099, 15), descriptionCase(1100, 17), descriptionCase(1100, 17, true),
        descriptionCase(1269, 17), descriptionCase(1270, 22), descriptionCase(1281, 22),
        descriptionCase(1282, 23), descriptionCase(1499, 23), descriptionCase(1500, 25),
        descriptionCase(1509, 25), descriptionCase(1510, 26), descriptionCase(1510, 26, true),
        {"0xF8 at 1280: u32 statistics, no tier", 1280, {},
         [](WireWriter& w) {
             // The item is classified, yet no tier is written: at 1280 the descriptions follow the
             // id at once, and the event ends in tier 0.
             w.u8(0xF8).u16(kClassified);
             detailDescriptions(w, 22);
             w.u8(1).u32(7).u32(1).u32(2).u32(3);
             // Two entries in the second list, shown with 1 after the day where the first list
             // shows 0. The last value, 0xFFFFFFFF, must arrive as 4294967295 and not as -1.
             w.u8(2).u32(8).u32(4).u32(5).u32(6).u32(9).u32(0).u32(0).u32(0xFFFFFFFF);
         },
         {fmt::format("onMarketDetail(104,{},{{{{{},0,7,1,2,3}}}},{{{{{},1,8,4,5,6}},{{{},1,9,0,0,4294967295}}}},0)",
                      describedDescriptions(22, false), kYesterday, kYesterday, kYesterday)}},
        {"0xF8 at 1281: u64 statistics, the tier of a classified id", 1281, {},
         [](WireWriter& w) {
             // From 1281 a classified id is followed by its tier, here 5, before the descriptions.
             w.u8(0xF8).u16(kClassified).u8(5);
             detailDescriptions(w, 22);
             // Only the last three numbers widen to u64; the 7 before them stays u32.
             w.u8(1).u32(7).u64(kBig).u64(2).u64(3);
             w.u8(0);
         },
         {fmt::format("onMarketDetail(104,{},{{{{{},0,7,{},2,3}}}},{{}},5)", describedDescriptions(22, false),
                      kYesterday, kBigText)}},

        // ---- market browse ----
        {"0xF9 both counts 0", 1281, {}, [](WireWriter& w) { w.u8(0xF9).u8(1).u32(0).u32(0); },
         {"onMarketBrowse({},{})"}},
        {"0xF9 at 1280, browse value 0xFFFF: own ids and a state", 1280, {},
         [](WireWriter& w) {
             // Before 1281 the browse value is a u16, followed by a u32 count for each of the two
             // lists.
             w.u8(0xF9).u16(0xFFFF).u32(1);
             ownOffer(w, 1, kClassified, false, false, true);
             w.u32(0);
         },
         {"onMarketReadOffer(0,30,9,104,,500,2,1,65535,0)", "onMarketBrowse({{0,30,9,104,500,2,1,65535,0}},{})"}},
        {"0xF9 at 1280, browse value 0xFFFE: own ids, no state, no name", 1280, {},
         [](WireWriter& w) {
             // The first list is empty and the offer stands in the second, so its event starts
             // with 1. No state is sent, and it shows as 0.
             w.u8(0xF9).u16(0xFFFE).u32(0).u32(1);
             ownOffer(w, 1, kPlain, false, false, false);
         },
         {"onMarketReadOffer(1,30,9,100,,500,0,1,65534,0)", "onMarketBrowse({{1,30,9,100,500,0,1,65534,0}},{})"}},
        {"0xF9 at 1280, browse value of an item: a name, no id", 1280, {},
         [](WireWriter& w) { w.u8(0xF9).u16(kPlain).u32(1).u32(7).u16(9).u16(30).u32(500).string("Ann").u32(0); },
         {"onMarketReadOffer(0,30,9,100,Ann,500,0,7,100,0)", "onMarketBrowse({{0,30,9,100,500,0,7,100,0}},{Ann})"}},
        {"0xF9 at 1281, kind 1: own ids, tiers of classified ones, u64 prices, a state", 1281, {},
         [](WireWriter& w) {
             // From 1281 a kind byte replaces the u16. The two offers carry no name, but each
             // still adds an empty one to the names, so the list prints as {,}.
             w.u8(0xF9).u8(1).u32(2);
             ownOffer(w, 1, kClassified, true, true, true);
             // A plain item in the same list has no tier byte: the tier is decided for each offer
             // by its own item id, and shows as 0 here.
             ownOffer(w, 2, kPlain, false, true, true);
             w.u32(0);
         },
         {"onMarketReadOffer(0,30,9,104,," + big + ",2,1,1,4)", "onMarketReadOffer(0,30,9,100,," + big + ",2,2,1,0)",
          "onMarketBrowse({{0,30,9,104," + big + ",2,1,1,4},{0,30,9,100," + big + ",2,2,1,0}},{,})"}},
        {"0xF9 at 1281, kind 2: own ids, no state", 1281, {},
         [](WireWriter& w) {
             w.u8(0xF9).u8(2).u32(0).u32(1);
             ownOffer(w, 3, kClassified, true, true, false);
         },
         {"onMarketReadOffer(1,30,9,104,," + big + ",0,3,2,4)", "onMarketBrowse({{1,30,9,104," + big + ",0,3,2,4}},{})"}},
        {"0xF9 at 1281, kind 3 of a plain id", 1281, {},
         [](WireWriter& w) { w.u8(0xF9).u8(3).u16(kPlain).u32(1).u32(7).u16(9).u16(30).u64(5).string("Bob").u32(0); },
         {"onMarketReadOffer(0,30,9,100,Bob,5,0,7,100,0)", "onMarketBrowse({{0,30,9,100,5,0,7,100,0}},{Bob})"}},
        {"0xF9 at 1281, kind 3 of a classified id: a byte dropped, offers without id or tier", 1281, {},
         [](WireWriter& w) {
             // The 4 after the id is read but reaches no event: both offers show tier 0. The
             // offers take their id, 104, from the browse and bring a name of their own.
             w.u8(0xF9).u8(3).u16(kClassified).u8(4).u32(1).u32(7).u16(9).u16(30).u64(5).string("Bob").u32(1);
             w.u32(8).u16(10).u16(31).u64(6).string("Cid");
         },
         {"onMarketReadOffer(0,30,9,104,Bob,5,0,7,104,0)", "onMarketReadOffer(1,31,10,104,Cid,6,0,8,104,0)",
          "onMarketBrowse({{0,30,9,104,5,0,7,104,0},{1,31,10,104,6,0,8,104,0}},{Bob,Cid})"}},
        {"0xF9 at 1281, another kind: the kind is the browse value", 1281, {},
         [](WireWriter& w) { w.u8(0xF9).u8(5).u32(1).u32(7).u16(9).u16(30).u64(5).string("Dee").u32(0); },
         {"onMarketReadOffer(0,30,9,5,Dee,5,0,7,5,0)", "onMarketBrowse({{0,30,9,5,5,0,7,5,0}},{Dee})"}},
    };
    return all;
}

// Writes the message without the case's session, so a detail may lack its index 16; only the first
// byte, which depends on no feature, is used.
bool isBrowse(const MessageCase& c) { return bytesOf(c).at(0) == 0xF9; }

} // namespace

// The read position is compared as well as the events, since a handler that left bytes unread
// could still raise the right event.
TEST_F(MarketMessagesTest, MessagesReadEveryByteAndRaiseTheirEvents) { expectEveryCase(cases()); }

TEST_F(MarketMessagesTest, EveryMessageButABrowseCutAtEveryByteIsAParseErrorAndTheNextReadsNormally)
{
    std::vector<MessageCase> cut;
    for (MessageCase& c : cases()) {
        // Browses are left out because expectEveryCutFails() wants no event at all from a cut
        // message, and a browse raises its offers while it is being read. Moving the case out is
        // fine: the table is a temporary of this loop.
        if (!isBrowse(c))
            cut.push_back(std::move(c));
    }
    expectEveryCutFails(cut);
}

// The offers read before the cut have raised theirs; the browse itself is never raised.
TEST_F(MarketMessagesTest, ABrowseCutShortRaisedTheOffersReadBeforeTheCut)
{
    for (const MessageCase& c : cases()) {
        if (!isBrowse(c))
            continue;
        const ProtocolGamePtr protocol = prepare(c);
        const Bytes whole = bytesOf(c);
        // The last event of each browse case is onMarketBrowse itself; all before it are offers,
        // none for an empty browse.
        const std::vector<std::string> offers(c.events.begin(), c.events.end() - 1);
        // Starts at 1 to keep the message's type byte and stops before the whole length, which
        // would read normally. In the kind 1 case the offers end at bytes 26 and 45 of 49, so a
        // cut to 30 falls inside the second offer.
        for (size_t length = 1; length < whole.size(); ++length) {
            SCOPED_TRACE(fmt::format("{} cut to {}", c.name, length));
            // Drops the events of the whole message dispatched at the end of the previous round.
            clearEvents();
            LogMark mark;
            EXPECT_EQ(dispatch(protocol, Bytes(whole.begin(), whole.begin() + static_cast<long>(length))), -1);
            EXPECT_EQ(mark.count(Fw::LogError, "InputMessage eof reached"), 1);
            const std::vector<std::string> raised = events();
            // Stops the test here if there are too many, as std::equal below would otherwise run
            // past the end of offers.
            ASSERT_LE(raised.size(), offers.size());
            EXPECT_TRUE(std::equal(raised.begin(), raised.end(), offers.begin()));
            // The same endpoint must still read a whole message after the failed one.
            EXPECT_EQ(dispatch(protocol, whole), 0);
        }
        detachEndpoint();
    }
}

// The counts of a browse are u32: a count the message cannot hold fails at the end of its data.
TEST_F(MarketMessagesTest, ABrowseCountPastTheMessageEndsAtTheEndOfTheData)
{
    const ProtocolGamePtr protocol = attachEndpointAt(1281, {});
    LogMark mark;
    // Four bytes of the first offer are present, then the data ends. One logged error shows that
    // reading stops at the first failure instead of going on through 4294967295 offers.
    EXPECT_EQ(dispatch(protocol, WireWriter().u8(0xF9).u8(5).u32(0xFFFFFFFF).u32(7)), -1);
    EXPECT_EQ(mark.count(Fw::LogError, "InputMessage eof reached"), 1);
    EXPECT_TRUE(events().empty());
}

namespace {

// Every market message in the form of the session's version and features, each raising one event
// (a browse of no offers). Plain items only: the fuzz target's catalogue has no other kind.
std::vector<Bytes> marketSeedMessages()
{
    // expectSeed() attaches the session before it calls this function, so the version and the
    // features of g_game are those of the seed.
    const uint16_t version = g_game.getClientVersion();
    std::vector<Bytes> messages;
    // Starts the game. It must stay first, as expectSeed() does not check the message at index 0.
    messages.push_back(WireWriter().u8(0x0F));
    WireWriter enter;
    enter.u8(0xF6);
    if (version >= 1281) {
        enter.u8(2).u16(1).u16(kPlain).u16(5);
    } else {
        version >= 981 ? enter.u64(1000) : enter.u32(1000);
        // Only versions before 950 send the vocation, between the balance and the byte after it.
        if (version < 950)
            enter.u8(3);
        enter.u8(2).u16(1).u16(kPlain).u16(5);
    }
    messages.push_back(enter);
    WireWriter detail;
    detail.u8(0xF8).u16(kPlain);
    int last = 15;
    // Ordered from the newest down, as the first match ends the search: 1281 passes 1510, 1500 and
    // 1282 and takes 22 from 1270; 860 matches none and keeps 15.
    for (const auto& [from, count] : {std::pair{1510, 26}, {1500, 25}, {1282, 23}, {1270, 22}, {1100, 17}}) {
        if (version >= from) {
            last = count;
            break;
        }
    }
    detailDescriptions(detail, last);
    // One entry in the first list, so that the seed reaches the statistics fields too.
    detail.u8(1).u32(7);
    for (int i = 0; i < 3; ++i)
        version >= 1281 ? detail.u64(i) : detail.u32(i);
    detail.u8(0);
    messages.push_back(detail);
    WireWriter browse;
    browse.u8(0xF9);
    version >= 1281 ? browse.u8(3).u16(kPlain) : browse.u16(kPlain);
    // Both counts are 0, since every offer would raise an event of its own and expectSeed()
    // expects exactly one for each message.
    messages.push_back(browse.u32(0).u32(0));
    return messages;
}

} // namespace

TEST_F(MarketMessagesTest, FuzzSeedsReachEveryMessageOfEveryBand)
{
    using namespace Vsk;
    const std::vector<uint8_t> plain = {GameEnterGameOnlyOnEnter};
    // The feature adds description 16, so it matters only where the count passes 15, as at 1100
    // and 1530.
    const std::vector<uint8_t> extra = {GameEnterGameOnlyOnEnter, GameMarketDetailExtra};
    expectSeed("market860", 1, 860, plain, marketSeedMessages);
    expectSeed("market1100", 2, 1100, extra, marketSeedMessages);
    expectSeed("market1281", 4, 1281, plain, marketSeedMessages);
    expectSeed("market1530", 9, 1530, extra, marketSeedMessages);
}

// Over a real connection: a logged-in session receives the market, the store's categories and an
// inspected character in one message from the scripted server, in the order sent.
TEST_F(MarketMessagesTest, AnOnlineSessionReceivesMarketStoreAndInspectionInOrder)
{
    run("g_game.onParseStoreGetCategories = recorder('onParseStoreGetCategories')\n"
        "g_game.onParseCharacterInspection = recorder('onParseCharacterInspection')");
    // At 1098 the market's balance is a u64 and no vocation byte is sent.
    setVersion(1098, {});
    server.play({}, [](GameServerScript& s) {
        s.expectLogin(false);
        s.send(WireWriter().u8(0x17).u32(5).u16(50).u8(0).u8(0).u8(0).u8(0x0F));
        // The three messages share one buffer with nothing between them, so each handler must stop
        // exactly at its last byte or the next type byte is misread.
        WireWriter w;
        w.u8(0xF6).u64(kBig).u8(2).u16(1).u16(kPlain).u16(5);
        w.u8(0xFB).u8(0).u16(1).string("A").string("dropped").u8(0).string("");
        // The colours 1 to 4 all differ, so a swapped pair would show in the expected outfit.
        w.u8(0x76).u8(1).u8(0).u32(9).u8(0).string("Ann").u8(kLook).u8(1).u8(2).u8(3).u8(4).u8(0);
        s.send(w);
    });
    login(server.port());
    // The inspection is sent last, so once its event is the newest the other two must already be
    // there.
    ASSERT_TRUE(pollUntil([] {
        const auto all = events();
        return !all.empty() && all.back().rfind("onParseCharacterInspection", 0) == 0;
    }));
    finishScript();
    std::vector<std::string> family;
    // Keeps only the three events under test, in the order raised; the login may raise others.
    for (const std::string& event : events()) {
        for (const char* name : {"onMarketEnter(", "onParseStoreGetCategories(", "onParseCharacterInspection("}) {
            if (event.rfind(name, 0) == 0)
                family.push_back(event);
        }
    }
    EXPECT_EQ(family,
              (std::vector<std::string>{
                  fmt::format("onMarketEnter({{{{100,5}}}},2,{},0)", kBigText),
                  "onParseStoreGetCategories({{icons={},name=A,state=0,subCategories={}}})",
                  "onParseCharacterInspection({creatureId=9,inspectionType=3,inventoryItems={},"
                  "outfit={auxType=0,body=2,feet=4,head=1,legs=3,type=5},playerDescriptions={},playerName=Ann})"}));
}
