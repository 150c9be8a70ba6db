// Outfit and VIP actions as the scripted game server receives them, and what the VIP actions do to
// the local list: removal drops the entry before sending, an edit changes it only when its message
// could be built.
#include <gtest/gtest.h>

#include "actioncase.h"
#include "client/world/outfit.h"
#include "support/logmark.h"

using namespace actiontest;

namespace {

using SocialActionsTest = OnlineSessionTest;

constexpr uint32_t kFriend = 0x01020304;

// Every field distinct; the type is wider than a byte so that the u8 form shows its cut.
Outfit outfit(uint16_t mount)
{
    Outfit o;
    o.setId(0x0180);
    o.setHead(1);
    o.setBody(2);
    o.setLegs(3);
    o.setFeet(4);
    o.setAddons(3);
    o.setMount(mount);
    o.setFamiliar(0x0203);
    o.setWing(0x0011);
    o.setAura(0x0012);
    o.setEffect(0x0013);
    o.setShader("glow");
    return o;
}

// A friend on the list as the server's VIP entry left it.
void listFriend()
{
    VipEntry entry;
    entry.name = "Bob";
    entry.description = "old";
    entry.iconId = 1;
    entry.notifyLogin = false;
    entry.groupIds = {9};
    g_game.vips()[kFriend] = entry;
}

void expectFriendUnchanged()
{
    const auto vips = g_game.getVips();
    ASSERT_EQ(vips.count(kFriend), 1u);
    const VipEntry& entry = vips.at(kFriend);
    EXPECT_EQ(entry.description, "old");
    EXPECT_EQ(entry.iconId, 1u);
    EXPECT_FALSE(entry.notifyLogin);
    EXPECT_EQ(entry.groupIds, std::vector<uint8_t>{9});
}


} // namespace

const ActionCase kOutfitCases[] = {
    {"RequestOutfit", 1100, {}, [] { g_game.requestOutfit(); }, {0xD2}},
    {"OutfitPlain", 860, {}, [] { g_game.changeOutfit(outfit(0x0105)); }, {0xD3, 0x80, 1, 2, 3, 4}},
    {"OutfitWideTypeAddonsMount", 1098, {kLooktypeU16, kPlayerAddons, kMounts},
     [] { g_game.changeOutfit(outfit(0x0105)); }, {0xD3, 0x80, 0x01, 1, 2, 3, 4, 3, 0x05, 0x01}},
    // The framing zero bytes and the mount's colours start at 1281, not before.
    {"OutfitAt1280", 1280, {kLooktypeU16, kPlayerAddons, kMounts}, [] { g_game.changeOutfit(outfit(0x0105)); },
     {0xD3, 0x80, 0x01, 1, 2, 3, 4, 3, 0x05, 0x01}},
    {"OutfitAt1281", 1281, {kLooktypeU16, kPlayerAddons, kMounts}, [] { g_game.changeOutfit(outfit(0x0105)); },
     {0xD3, 0x00, 0x80, 0x01, 1, 2, 3, 4, 3, 0x05, 0x01, 0, 0, 0, 0, 0x00}},
    {"OutfitAt1281WithoutMounts", 1281, {}, [] { g_game.changeOutfit(outfit(0x0105)); },
     {0xD3, 0x00, 0x80, 1, 2, 3, 4, 0x00}},
    {"OutfitAt1334WithoutAMount", 1334, {kMounts}, [] { g_game.changeOutfit(outfit(0)); },
     {0xD3, 0x00, 0x80, 1, 2, 3, 4, 0x00, 0x00, 0, 0, 0, 0, 0x00, 0x00}},
    // The riding flag does not depend on the mounts feature.
    {"OutfitAt1334RidingWithoutMounts", 1334, {}, [] { g_game.changeOutfit(outfit(0x0105)); },
     {0xD3, 0x00, 0x80, 1, 2, 3, 4, 0x01, 0x00}},
    {"OutfitAt1334WithEverything", 1334,
     {kLooktypeU16, kPlayerAddons, kMounts, kOutfitExtensions, kPlayerFamiliars},
     [] { g_game.changeOutfit(outfit(0x0105)); },
     WireWriter()
         .u8(0xD3)
         .u8(0)
         .u16(0x0180)
         .u8(1)
         .u8(2)
         .u8(3)
         .u8(4)
         .u8(3)
         .u16(0x0105)
         .zeros(4)
         .u8(1)
         .u16(0x0203)
         .u8(0)
         .u16(0x0011)
         .u16(0x0012)
         .u16(0x0013)
         .string("glow")},
    {"OutfitFamiliarAndExtensionsBelow1281", 1100, {kOutfitExtensions, kPlayerFamiliars},
     [] { g_game.changeOutfit(outfit(0)); },
     WireWriter().u8(0xD3).u8(0x80).u8(1).u8(2).u8(3).u8(4).u16(0x0203).u16(0x11).u16(0x12).u16(0x13).string("glow")},
};
INSTANTIATE_TEST_SUITE_P(Outfit, ActionCaseTest, ::testing::ValuesIn(kOutfitCases), actionCaseName);

const ActionCase kVipCases[] = {
    {"AddVip", 1100, {}, [] { g_game.addVip("Bob"); }, WireWriter().u8(0xDC).string("Bob")},
    {"RemoveVip", 1100, {},
     [] {
         listFriend();
         g_game.removeVip(kFriend);
     },
     WireWriter().u8(0xDD).u32(kFriend)},
    {"EditVip", 1100, {kAdditionalVipInfo},
     [] {
         listFriend();
         g_game.editVip(kFriend, "pal", 7, true, {4, 5, 6});
     },
     WireWriter().u8(0xDE).u32(kFriend).string("pal").u32(7).u8(1)},
    {"EditVipWithGroups", 1100, {kAdditionalVipInfo, kVipGroups},
     [] {
         listFriend();
         g_game.editVip(kFriend, "pal", 7, true, {4, 5, 6});
     },
     WireWriter().u8(0xDE).u32(kFriend).string("pal").u32(7).u8(1).u8(3).u8(4).u8(5).u8(6)},
    // 255 ids are the most the count byte holds.
    {"EditVipWith255Groups", 1100, {kAdditionalVipInfo, kVipGroups},
     [] {
         listFriend();
         g_game.editVip(kFriend, "", 0, false, std::vector<uint8_t>(255, 2));
     },
     WireWriter().u8(0xDE).u32(kFriend).string("").u32(0).u8(0).u8(255).bytes(std::vector<uint8_t>(255, 2))},
    {"AddVipGroup", 1100, {}, [] { g_game.editVipGroups(1, 7, "Guild"); }, WireWriter().u8(0xDF).u8(1).string("Guild")},
    {"RenameVipGroup", 1100, {}, [] { g_game.editVipGroups(2, 7, "Guild"); },
     WireWriter().u8(0xDF).u8(2).u8(7).string("Guild")},
    {"RemoveVipGroup", 1100, {}, [] { g_game.editVipGroups(3, 7, "Guild"); }, {0xDF, 0x03, 0x07}},
};
INSTANTIATE_TEST_SUITE_P(Vip, ActionCaseTest, ::testing::ValuesIn(kVipCases), actionCaseName);

TEST_F(SocialActionsTest, RemoveVipDropsTheEntryAtOnceAndOnlyOnce)
{
    goOnline(1100);
    listFriend();
    g_game.vips()[7] = VipEntry{};
    g_game.removeVip(kFriend);
    EXPECT_EQ(g_game.getVips().count(kFriend), 0u);
    g_game.removeVip(kFriend);
    // An id never listed sends nothing either.
    g_game.removeVip(99);
    EXPECT_EQ(g_game.getVips().size(), 1u);
    EXPECT_EQ(finishAfterStart(), std::vector<Bytes>{WireWriter().u8(0xDD).u32(kFriend)});
}

TEST_F(SocialActionsTest, AClosedGateLeavesTheVipListAlone)
{
    goOnline(1100, {});
    g_game.enableFeature(kAdditionalVipInfo);
    listFriend();
    g_game.setDead(true);
    g_game.removeVip(kFriend);
    g_game.editVip(kFriend, "pal", 7, true, {4});
    g_game.setDead(false);
    expectFriendUnchanged();
    EXPECT_EQ(finishAfterStart(), std::vector<Bytes>{});
}

TEST_F(SocialActionsTest, EditVipOfAnUnlistedIdDoesNothing)
{
    goOnline(1100);
    g_game.enableFeature(kAdditionalVipInfo);
    LogMark mark;
    g_game.editVip(kFriend, "pal", 7, true, {4});
    EXPECT_TRUE(g_game.getVips().empty());
    EXPECT_EQ(mark.entries().size(), 0u);
    EXPECT_EQ(finishAfterStart(), std::vector<Bytes>{});
}

// Without the feature the server keeps no such fields: the entry changes, nothing goes out, and
// with nothing to build there is nothing to refuse either.
TEST_F(SocialActionsTest, EditVipWithoutAdditionalInfoStaysLocal)
{
    goOnline(1100);
    g_game.enableFeature(kVipGroups);
    listFriend();
    g_game.editVip(kFriend, "pal", 7, true, std::vector<uint8_t>(300, 4));
    const VipEntry entry = g_game.getVips().at(kFriend);
    EXPECT_EQ(entry.name, "Bob");
    EXPECT_EQ(entry.description, "pal");
    EXPECT_EQ(entry.iconId, 7u);
    EXPECT_TRUE(entry.notifyLogin);
    EXPECT_EQ(entry.groupIds.size(), 300u);
    EXPECT_EQ(finishAfterStart(), std::vector<Bytes>{});
}

TEST_F(SocialActionsTest, AnEditTheMessageCannotCarryLeavesTheEntryAsTheServerKnowsIt)
{
    goOnline(1100);
    g_game.enableFeature(kAdditionalVipInfo);
    g_game.enableFeature(kVipGroups);
    listFriend();

    // More ids than the count byte holds: refused by the writer, logged.
    LogMark mark;
    g_game.editVip(kFriend, "pal", 7, true, std::vector<uint8_t>(256, 4));
    EXPECT_EQ(mark.count(Fw::LogError, "256 groups"), 1);
    expectFriendUnchanged();

    // A description that fits as a string, but not with the groups after it; and one no string
    // holds. The write throws before the entry changes.
    EXPECT_THROW(g_game.editVip(kFriend, std::string(65400, 'd'), 7, true, std::vector<uint8_t>(255, 4)),
                 stdext::exception);
    expectFriendUnchanged();
    EXPECT_THROW(g_game.editVip(kFriend, std::string(70000, 'd'), 7, true, {4}), stdext::exception);
    expectFriendUnchanged();

    EXPECT_EQ(finishAfterStart(), std::vector<Bytes>{});
}

TEST_F(SocialActionsTest, VipGroupEditsOutsideTheKnownTypesSendNothing)
{
    goOnline(1100);
    for (const uint8_t type : {0, 4, 255})
        g_game.editVipGroups(type, 7, "Guild");
    EXPECT_EQ(finishAfterStart(), std::vector<Bytes>{});
}
