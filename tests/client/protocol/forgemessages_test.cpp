// The forge messages through the dispatcher: one table of (client version, features, bytes) ->
// events with their whole records over the forge data's version and feature edges, the open forge's
// nested lists, results by action and bonus and the history; each row followed by a sentinel that
// must be read where the message stopped; every message cut at every byte.
#include <gtest/gtest.h>

#include "messagefamilytest.h"
#include "windowrecords.h"

using namespace familytest;
using namespace sessiontest;
using namespace windowrecords;

namespace {

// Feature ids, which the cases list for their session and forgeSeedMessages asks g_game for. They
// change the layout of message 0x86 only: 93 decides whether the rates are read before 1530, 119
// whether the convergence bytes and price lists are there.
constexpr uint8_t kForgeRates = 93;
constexpr uint8_t kConvergence = 119;
// A price past 32 bits: it must reach scripts whole.
constexpr uint64_t kWidePrice = (1ull << 32) + 5;

// Each handler named here is replaced by a recorder, so a message shows up as text such as
// "onBrowseForgeHistory(1,1,0,{})". An event left out of this list would not be recorded under its
// name, and its rows would not match.
constexpr const char* kForgeEvents = R"lua(
for _, name in ipairs({ 'forgeData', 'onOpenForge', 'onBrowseForgeHistory', 'onCloseForgeCloseWindows',
    'forgeResultData' }) do
  g_game[name] = recorder(name)
end
)lua";

class ForgeMessagesTest : public MessageFamilyTest
{
protected:
    void SetUp() override
    {
        MessageFamilyTest::SetUp();
        run(kForgeEvents);
    }
};

// The price comes in as finished text, so a value past 32 bits is compared digit for digit.
std::string tierPrice(int tier, const std::string& price) { return rec({{"tier", num(tier)}, {"price", price}}); }

// The class prices every forge data case starts with: class 1 with a small and a wide price.
void writeClassPrices(WireWriter& w) { w.u8(1).u8(1).u8(2).u8(1).u64(100).u8(2).u64(kWidePrice); }

// The record that writeClassPrices must produce; the two change together. The wide price is
// 4294967296 + 5, so a reader that kept only 32 bits would report 5 for tier 2.
std::string classPrices()
{
    return arr({rec({{"classId", "1"}, {"tiers", arr({tierPrice(1, "100"), tierPrice(2, "4294967301")})}})});
}

// The numbers a forgeData event is expected to carry. All members are int and the constants fill
// them by position, so a reordered member still compiles and silently shifts the expectations. The
// two convergence members reach the record only when convergence is on.
struct Rates
{
    int dustPercent, dustToSliver, sliverToCore, dustPercentUpgrade, maxDustLevel, maxDustCap, normalFusion,
        convergenceFusion, normalTransfer, convergenceTransfer, chanceBase, chanceImproved, reduceTierLoss;
};

// Expected from 1530 on, where the message carries one dust byte in place of the rates. The 130
// and 160 are seen only in cases with feature 119.
constexpr Rates kFixedRates = {20, 3, 50, 75, 100, 325, 100, 130, 100, 160, 50, 15, 50};
// All zeros: what scripts get when the rate block is skipped and not read.
constexpr Rates kNoRates = {};

// Builds the whole expected event text. The grade and price lists come in already formatted, with
// "{}" for an empty one; the class prices are the same in every case.
std::string forgeData(const std::string& grades, const std::string& fusionPrices, const std::string& transferPrices,
                      const Rates& r, bool convergence)
{
    Fields fields = {{"classPrices", classPrices()},
                     {"fusionGrades", grades},
                     {"convergenceFusionPrices", fusionPrices},
                     {"convergenceTransferPrices", transferPrices},
                     {"dustPercent", num(r.dustPercent)},
                     {"dustToSliver", num(r.dustToSliver)},
                     {"sliverToCore", num(r.sliverToCore)},
                     {"dustPercentUpgrade", num(r.dustPercentUpgrade)},
                     {"maxDustLevel", num(r.maxDustLevel)},
                     {"maxDustCap", num(r.maxDustCap)},
                     {"normalDustFusion", num(r.normalFusion)},
                     {"normalDustTransfer", num(r.normalTransfer)},
                     {"fusionChanceBase", num(r.chanceBase)},
                     {"fusionChanceImproved", num(r.chanceImproved)},
                     {"fusionReduceTierLoss", num(r.reduceTierLoss)},
                     {"hasConvergence", convergence ? "true" : "false"}};
    // Without convergence these two keys must be missing, not zero, so they are added only here,
    // while hasConvergence is present either way.
    if (convergence) {
        fields.emplace_back("convergenceDustFusion", num(r.convergenceFusion));
        fields.emplace_back("convergenceDustTransfer", num(r.convergenceTransfer));
    }
    return "forgeData(" + rec(fields) + ")";
}

// These three constants mirror the bytes of writeGradesAndPrices: one grade (tier 1, 2 cores), one
// fusion price (tier 3, 7) and one transfer price (tier 4, the wide price).
const std::string kGrades = arr({rec({{"tier", "1"}, {"exaltedCores", "2"}})});
const std::string kFusionPrices = arr({tierPrice(3, "7")});
const std::string kTransferPrices = arr({tierPrice(4, "4294967301")});

// With prices false even the count bytes of the two price lists are left out. That differs from
// empty lists, which still take a zero count each.
void writeGradesAndPrices(WireWriter& w, bool prices)
{
    w.u8(1).u8(1).u8(2);
    if (prices)
        w.u8(1).u8(3).u64(7).u8(1).u8(4).u64(kWidePrice);
}

// A forge data case without the rates feature: the class prices, then the skipped rate block.
MessageCase skippedRates(const char* name, uint16_t version, bool convergence, size_t skipped)
{
    // The skipped count covers only the bytes after the class prices and must be at least 1, as
    // skipped - 1 is unsigned. The block ends in 0xFF so that a reader stopping one byte short
    // meets that byte ahead of the sentinel. The lambda captures the count by value because it
    // runs after this function has returned.
    std::vector<uint8_t> features;
    if (convergence)
        features.push_back(kConvergence);
    return {name, version, features,
            [skipped](WireWriter& w) {
                w.u8(0x86);
                writeClassPrices(w);
                w.zeros(skipped - 1).u8(0xFF);
            },
            {forgeData("{}", "{}", "{}", kNoRates, convergence)}};
}

// Takes the tier even where the wire has none: transfer receivers are expected with tier 0.
std::string item(int id, int tier, int count)
{
    return rec({{"id", num(id)}, {"tier", num(tier)}, {"count", num(count)}});
}

std::string transfer(const std::vector<std::string>& donors, const std::vector<std::string>& receivers)
{
    return rec({{"donors", arr(donors)}, {"receivers", arr(receivers)}});
}

// The right item is fixed to what writeResultHead writes. The left one is a parameter because
// bonuses 4 and 8 replace it with an item read later in the message.
std::string result(int action, bool convergence, bool success, int leftId, int leftTier, int bonus, int cores)
{
    return "forgeResultData(" +
           rec({{"actionType", num(action)}, {"convergence", convergence ? "true" : "false"},
                {"success", success ? "true" : "false"}, {"leftItemId", num(leftId)}, {"leftTier", num(leftTier)},
                {"rightItemId", "101"}, {"rightTier", "3"}, {"bonus", num(bonus)}, {"coreCount", num(cores)}}) +
           ")";
}

// A forge result's common head: left item 100 of tier 2, right item 101 of tier 3.
void writeResultHead(WireWriter& w, uint8_t action, uint8_t convergence, uint8_t success)
{
    // What follows the head depends on the action: with action 1 a single byte that is dropped,
    // otherwise a bonus byte and whatever that bonus brings along.
    w.u8(0x8A).u8(action).u8(convergence).u8(success).u16(100).u8(2).u16(101).u8(3);
}

std::vector<MessageCase> cases()
{
    // The dust byte raises the level limit: 0 leaves it at 100, and 255 gives 100 + 255 * 20 =
    // 5200, which no longer fits a byte.
    Rates wide = kFixedRates;
    wide.maxDustLevel = 5200;
    // Every member has its own value, so two fields read in the wrong order show up in the record.
    // 300 and 400 also prove that both bytes of the u16 dust fields are used.
    const Rates read = {1, 2, 3, 4, 300, 400, 5, 6, 7, 8, 9, 10, 11};
    // Before 1316 the two dust fields are single bytes, which cannot hold 300 or 400, hence 200
    // and 250.
    Rates narrow = read;
    narrow.maxDustLevel = 200;
    narrow.maxDustCap = 250;
    return {
        // ---- forge data ----
        {"0x86 at 1530, dust byte 0: the fixed rates, no convergence keys without 119", 1530, {},
         [](WireWriter& w) {
             w.u8(0x86);
             writeClassPrices(w);
             writeGradesAndPrices(w, true);
             w.u8(0);
         },
         {forgeData(kGrades, kFusionPrices, kTransferPrices, kFixedRates, false)}},
        {"0x86 at 1530 with 119, dust byte 255", 1530, {kConvergence},
         [](WireWriter& w) {
             w.u8(0x86);
             writeClassPrices(w);
             // Three empty lists, each just a zero count, then the dust byte.
             w.u8(0).u8(0).u8(0).u8(255);
         },
         {forgeData("{}", "{}", "{}", wide, true)}},
        {"0x86 at 1529 with 93 and 119: prices and u16 dust fields read", 1529, {kForgeRates, kConvergence},
         [](WireWriter& w) {
             w.u8(0x86);
             writeClassPrices(w);
             writeGradesAndPrices(w, true);
             // Fifteen bytes: four rates, two u16 dust fields, then seven bytes in which each
             // convergence cost (6 and 8) follows its normal one (5 and 7). The same total is
             // skipped when feature 93 is off.
             w.u8(1).u8(2).u8(3).u8(4).u16(300).u16(400).u8(5).u8(6).u8(7).u8(8).u8(9).u8(10).u8(11);
         },
         {forgeData(kGrades, kFusionPrices, kTransferPrices, read, true)}},
        {"0x86 at 1316 with 93: u16 dust fields, no convergence", 1316, {kForgeRates},
         [](WireWriter& w) {
             w.u8(0x86);
             writeClassPrices(w);
             writeGradesAndPrices(w, false);
             // Without 119 the bytes 6 and 8 are gone, leaving 13; the values 5, 7, 9, 10 and 11
             // must still land in the same fields as above.
             w.u8(1).u8(2).u8(3).u8(4).u16(300).u16(400).u8(5).u8(7).u8(9).u8(10).u8(11);
         },
         {forgeData(kGrades, "{}", "{}", read, false)}},
        {"0x86 at 1315 with 93: u8 dust fields", 1315, {kForgeRates},
         [](WireWriter& w) {
             w.u8(0x86);
             writeClassPrices(w);
             writeGradesAndPrices(w, false);
             // One byte for each dust field brings the block down to 11.
             w.u8(1).u8(2).u8(3).u8(4).u8(200).u8(250).u8(5).u8(7).u8(9).u8(10).u8(11);
         },
         {forgeData(kGrades, "{}", "{}", narrow, false)}},
        skippedRates("0x86 at 1529 without 93, with 119: 15 bytes skipped", 1529, true, 15),
        skippedRates("0x86 at 1316 without 93: 13 bytes skipped", 1316, false, 13),
        skippedRates("0x86 at 1315 without 93: 11 bytes skipped", 1315, false, 11),
        skippedRates("0x86 at 1315 without 93, with 119: 13 bytes skipped", 1315, true, 13),

        // ---- open forge ----
        {"0x87: nested lists, a transfer with no donors and no receivers", 1281, {},
         [](WireWriter& w) {
             // Two fusion items, each led by a byte 9 that does not appear in the record, then id,
             // tier and count.
             w.u8(0x87).u16(2).u8(9).u16(100).u8(1).u16(5).u8(9).u16(101).u8(0).u16(1);
             // Two convergence groups, each with a byte count: the first holds item 102, the
             // second is empty and must stay in the list as "{}".
             w.u16(2).u8(1).u16(102).u8(2).u16(3).u8(0);
             // A byte count of transfers, then u16 counts of donors and receivers. Donors carry a
             // tier, receivers only id and count: item 104 with 7 is reported with tier 0. The
             // second transfer is two zero counts.
             w.u8(2).u16(1).u16(103).u8(4).u16(1).u16(2).u16(104).u16(7).u16(105).u16(8).u16(0).u16(0);
             // The convergence transfers use the same layout; here one has no donor and a single
             // receiver.
             w.u8(1).u16(0).u16(1).u16(106).u16(1);
             w.u16(250);
         },
         {"onOpenForge(" +
          rec({{"fusionItems", arr({item(100, 1, 5), item(101, 0, 1)})},
               {"convergenceFusion", arr({arr({item(102, 2, 3)}), "{}"})},
               {"transfers", arr({transfer({item(103, 4, 1)}, {item(104, 0, 7), item(105, 0, 8)}), transfer({}, {})})},
               {"convergenceTransfers", arr({transfer({}, {item(106, 0, 1)})})},
               {"dustLevel", "250"}}) +
          ")"}},
        {"0x87: everything empty", 1281, {}, [](WireWriter& w) { w.u8(0x87).u16(0).u16(0).u8(0).u8(0).u16(0); },
         {"onOpenForge(" +
          rec({{"fusionItems", "{}"}, {"convergenceFusion", "{}"}, {"transfers", "{}"}, {"convergenceTransfers", "{}"},
               {"dustLevel", "0"}}) +
          ")"}},

        // ---- history and closing ----
        {"0x88: a page of entries", 1098, {},
         [](WireWriter& w) {
             // The two u16 and the entry count become the first three arguments. Each entry is a
             // u32 time, the action, the description and the bonus, in that order.
             w.u8(0x88).u16(2).u16(5).u8(2).u32(1700000000).u8(1).string("fused").u8(0).u32(5).u8(2).string("").u8(9);
         },
         {"onBrowseForgeHistory(2,5,2," +
          arr({rec({{"createdAt", "1700000000"}, {"actionType", "1"}, {"description", "fused"}, {"bonus", "0"}}),
               rec({{"createdAt", "5"}, {"actionType", "2"}, {"description", ""}, {"bonus", "9"}})}) +
          ")"}},
        {"0x88: an empty page", 1098, {}, [](WireWriter& w) { w.u8(0x88).u16(1).u16(1).u8(0); },
         {"onBrowseForgeHistory(1,1,0,{})"}},
        {"0x89: no arguments", 1098, {}, [](WireWriter& w) { w.u8(0x89); }, {"onCloseForgeCloseWindows()"}},

        // ---- results ----
        {"0x8A at 1280 reads nothing", 1280, {}, [](WireWriter& w) { w.u8(0x8A); }, {}},
        {"0x8A at 1281, action 1: one byte dropped", 1281, {},
         [](WireWriter& w) {
             // With action 1 the byte after the head is not a bonus: 0xEE is consumed, yet the
             // record still says bonus 0.
             writeResultHead(w, 1, 1, 1);
             w.u8(0xEE);
         },
         {result(1, true, true, 100, 2, 0, 0)}},
        {"0x8A, bonus 0; flags other than 1 are false", 1281, {},
         [](WireWriter& w) {
             // A convergence byte of 2 must come out as false, so the flag is compared with 1 and
             // not merely tested for non-zero.
             writeResultHead(w, 0, 2, 0);
             w.u8(0);
         },
         {result(0, false, false, 100, 2, 0, 0)}},
        {"0x8A, bonus 2: a core count", 1281, {},
         [](WireWriter& w) {
             writeResultHead(w, 0, 1, 1);
             w.u8(2).u8(5);
         },
         {result(0, true, true, 100, 2, 2, 5)}},
        {"0x8A, bonus 4: the left item replaced", 1281, {},
         [](WireWriter& w) {
             // The id and tier after the bonus win over the head's: left item 100 of tier 2
             // becomes 200 of tier 6, while the right item stays.
             writeResultHead(w, 2, 0, 1);
             w.u8(4).u16(200).u8(6);
         },
         {result(2, false, true, 200, 6, 4, 0)}},
        {"0x8A, bonus 8: the left item replaced", 1281, {},
         [](WireWriter& w) {
             writeResultHead(w, 0, 0, 1);
             w.u8(8).u16(201).u8(7);
         },
         {result(0, false, true, 201, 7, 8, 0)}},
        {"0x8A, bonus 9: nothing more", 1281, {},
         [](WireWriter& w) {
             // An unlisted bonus is passed on as it is and brings no further bytes.
             writeResultHead(w, 3, 0, 0);
             w.u8(9);
         },
         {result(3, false, false, 100, 2, 9, 0)}},
    };
}

} // namespace

TEST_F(ForgeMessagesTest, MessagesReadEveryByteAndRaiseTheirRecords) { expectEveryCase(withSentinels(cases())); }

TEST_F(ForgeMessagesTest, EveryMessageCutAtEveryByteIsAParseErrorAndTheNextReadsNormally)
{
    // The bare cases are used here, without sentinels, so that each cut falls inside a message of
    // the forge family.
    expectEveryCutFails(cases());
}

namespace {

// Every message of the family in the form of the session's version and features, with a result of
// each bonus form.
std::vector<Bytes> forgeSeedMessages()
{
    // The layout is taken from g_game at the time of the call, so this must run while the session
    // it writes for is set up.
    const uint16_t version = g_game.getClientVersion();
    const bool rates = g_game.getFeature(kForgeRates);
    const bool convergence = g_game.getFeature(kConvergence);
    std::vector<Bytes> messages;
    messages.push_back(WireWriter().u8(0x0F));

    WireWriter data;
    data.u8(0x86);
    writeClassPrices(data);
    // The version is tested before the feature: from 1530 on feature 93 makes no difference, and
    // the price lists are written even without 119.
    if (version >= 1530) {
        writeGradesAndPrices(data, true);
        data.u8(3);
    } else if (rates) {
        // Before 1530 the two price lists are present only together with feature 119.
        writeGradesAndPrices(data, convergence);
        data.u8(1).u8(2).u8(3).u8(4);
        version >= 1316 ? data.u16(300).u16(400) : data.u8(30).u8(40);
        data.u8(5);
        // Each convergence byte sits right after its normal counterpart, so the two cannot be
        // written as one block at the end.
        if (convergence)
            data.u8(6);
        data.u8(7);
        if (convergence)
            data.u8(8);
        data.u8(9).u8(10).u8(11);
    } else {
        // The same totals as in the skippedRates rows: 11 at least, 13 with either addition, 15
        // with both.
        data.zeros(11 + (version >= 1316 ? 2 : 0) + (convergence ? 2 : 0));
    }
    messages.push_back(data);

    WireWriter open;
    open.u8(0x87).u16(1).u8(9).u16(100).u8(1).u16(5);
    open.u16(1).u8(1).u16(102).u8(2).u16(3);
    open.u8(1).u16(1).u16(103).u8(4).u16(1).u16(1).u16(104).u16(7);
    open.u8(1).u16(0).u16(0);
    open.u16(250);
    messages.push_back(open);

    messages.push_back(WireWriter().u8(0x88).u16(2).u16(5).u8(1).u32(1700000000).u8(1).string("fused").u8(0));
    messages.push_back(WireWriter().u8(0x89));
    // What follows the head in each result: the dropped byte, bonus 0, bonus 2 with 5 cores, bonus
    // 4 with item 200 of tier 6, and bonus 9.
    const std::vector<std::vector<uint8_t>> tails = {{0xEE}, {0}, {2, 5}, {4, 200, 0, 6}, {9}};
    for (size_t i = 0; i < tails.size(); ++i) {
        WireWriter result;
        // Only the first tail belongs to action 1. Under action 0 its 0xEE would be taken for a
        // bonus.
        writeResultHead(result, i == 0 ? 1 : 0, 1, 1);
        result.bytes(tails[i]);
        messages.push_back(result);
    }
    return messages;
}

} // namespace

// The five sessions take each branch of the 0x86 layout: the fixed rates, rates with u16 and with
// u8 dust fields, and the skipped block once at 1510 without 119 and once at 1281 with it, 13
// bytes both times.
TEST_F(ForgeMessagesTest, FuzzSeedsReachEveryMessageOfEveryLayout)
{
    const uint8_t enter = Vsk::GameEnterGameOnlyOnEnter;
    expectSeed("forge1530", 9, 1530, {enter, kConvergence}, forgeSeedMessages);
    expectSeed("forge1316", 24, 1316, {enter, kForgeRates, kConvergence}, forgeSeedMessages);
    expectSeed("forge1285", 23, 1285, {enter, kForgeRates}, forgeSeedMessages);
    expectSeed("forge1510", 21, 1510, {enter}, forgeSeedMessages);
    expectSeed("forge1281", 4, 1281, {enter, kConvergence}, forgeSeedMessages);
}
