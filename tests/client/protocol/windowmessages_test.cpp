// The dialog window messages through the dispatcher: a table of (client version, features, bytes) ->
// (events, every byte read) over the layouts' version and feature edges; the VIP list they keep; an
// item the catalogue lacks; every message cut at every byte; the fuzz seeds of the family.
#include <gtest/gtest.h>

#include "messagefamilytest.h"
#include "support/logmark.h"
#include "support/thingwirewriters.h"

using namespace familytest;
using namespace sessiontest;
using namespace thingwire;

namespace {

// The family's events on g_game.
constexpr const char* kWindowEvents = R"lua(
for _, name in ipairs({ 'onEditText', 'onEditList', 'onOpenOutfitWindow', 'onAddVip', 'onVipStateChange',
    'onVipGroupChange', 'onQuestLog', 'onQuestLine', 'onItemInfo', 'onModalDialog' }) do
  g_game[name] = recorder(name)
end
)lua";

// Binds the family's callbacks on g_game to recorders, so that a test can compare what a message
// raised as text, such as onEditList(9,3,names). An event missing from the name list of
// kWindowEvents is not recorded under its name, so a new message needs its callback added there
// first.
class WindowMessagesTest : public MessageFamilyTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the script below calls recorder without
        // defining it.
        MessageFamilyTest::SetUp();
        run(kWindowEvents);
    }
};

// The outfit window from its outfit on: the mount's colour block and the u16 of 1281, then the lists.
void outfitHead(WireWriter& w, uint16_t mount)
{
    // The opcode is written here too, so a caller appends only what follows the head: a look-type
    // range or the lists. Calling this twice on one writer starts a second window in the same
    // message.
    w.u8(0xC8);
    writeOutfit(w, OutfitForm{kLook, 0, mount}, true);
    // The version is read from the session when the writer runs, not when the table is built, so
    // this must be called with the session already at the version of the case.
    if (g_game.getClientVersion() >= 1281) {
        // A mounted outfit gets no colour bytes here. At 1281 mount 0 therefore adds six bytes
        // after the outfit (four nines and the u16), while mount 7 adds just the two of the u16.
        if (mount == 0)
            w.u8(9).u8(9).u8(9).u8(9);
        w.u16(0);
    }
}

// A catalogue that knows every look type the wire can name (65,536 of them, all the null type).
void knowEveryLookType()
{
    ThingTypeList& types = g_things.editThingTypes(ThingCategoryCreature);
    // The types already in the list stay as they are, and the new slots are filled with copies of
    // the first entry. The highest index is then 65535, the largest look a u16 can name.
    types.resize(size_t{UINT16_MAX} + 1, types.front());
}

// The events' text of the range's entries: {look,,0,0} each.
std::string rangeEntries(int first, int last)
{
    // Both ends belong to the range: 6 to 7 gives {6,,0,0},{7,,0,0}, and a first look above the
    // last gives an empty text. A range from 1000 that is held to 1024 looks ends at 2023.
    std::string text;
    // The counter is an int so that a range ending at 65535 stops; a uint16_t would wrap to 0 and
    // never pass the end.
    for (int look = first; look <= last; ++look)
        text += (look == first ? "" : ",") + fmt::format("{{{},,0,0}}", look);
    return text;
}

// Each row gives a name, the client version, the features to switch on, the writer and the
// expected events. Two optional parts follow: the features to switch off, as in the 0xD3 row
// without its status byte, and a step run on the session beforehand, such as startGame or the
// filling of the catalogue.
std::vector<MessageCase> cases()
{
    using namespace Vsk;
    return {
        // ---- edit text ----
        {"0x96 at 1009: a u16 item id", 1009, {},
         [](WireWriter& w) { w.u8(0x96).u32(7).u16(kStackable).u16(200).string("hi").string("bob"); },
         {"onEditText(7,101,200,hi,bob,)"}},
        {"0x96 at 1010: a whole item", 1010, {},
         [](WireWriter& w) {
             // From 1010 on the id is replaced by an item in its full wire form, yet the event is
             // the same as in the row above: the item is reported by its id, 101.
             w.u8(0x96).u32(7);
             writeItem(w, {kStackable});
             w.u16(200).string("hi").string("bob");
         },
         {"onEditText(7,101,200,hi,bob,)"}},
        {"0x96 at 1009 with 101: a whole item with its shader", 1009, {GameItemShader},
         [](WireWriter& w) {
             // The version alone would call for the bare u16 id; the feature is what switches this
             // message to the whole item.
             w.u8(0x96).u32(7);
             writeItem(w, {kFluid});
             w.u16(200).string("hi").string("bob");
         },
         {"onEditText(7,102,200,hi,bob,)"}},
        {"0x96 at 1281: a byte after the writer", 1281, {},
         [](WireWriter& w) {
             // The trailing byte has to be read but does not reach the event, whose last argument,
             // the date, stays empty.
             w.u8(0x96).u32(7);
             writeItem(w, {kPlain});
             w.u16(200).string("hi").string("bob").u8(1);
         },
         {"onEditText(7,100,200,hi,bob,)"}},
        {"0x96 with 51: the date", 1281, {GameEditTextDate},
         [](WireWriter& w) {
             // The date comes after the extra byte. Read the other way round, the 1 would be taken
             // as part of the string's length.
             w.u8(0x96).u32(7);
             writeItem(w, {kPlain});
             w.u16(200).string("hi").string("bob").u8(1).string("today");
         },
         {"onEditText(7,100,200,hi,bob,today)"}},
        {"0x97: the window id first", 1098, {},
         [](WireWriter& w) { w.u8(0x97).u8(3).u32(9).string("names"); }, {"onEditList(9,3,names)"}},

        // ---- outfit window ----
        {"0xC8 look-type range first 5 last 3: no entries", 1098, {},
         [](WireWriter& w) { outfitHead(w, 0); w.u8(5).u8(3); },
         {"onOpenOutfitWindow(creature:5,{},nil,{},{},{},{},{},{})"}},
        {"0xC8 range of a catalogue that knows every look: the message's budget of outfits", 1098, {GameLooktypeU16},
         [](WireWriter& w) { outfitHead(w, 0); w.u16(1000).u16(65535); },
         {"onOpenOutfitWindow(creature:5,{" + rangeEntries(1000, 1000 + ProtocolGame::kRangeOutfitsPerMessage - 1) +
          "},nil,{},{},{},{},{},{})"},
         {}, [](ProtocolGame&) { knowEveryLookType(); }},
        {"0xC8 range of 256 looks: every one", 1098, {GameLooktypeU16},
         [](WireWriter& w) { outfitHead(w, 0); w.u16(128).u16(383); },
         {"onOpenOutfitWindow(creature:5,{" + rangeEntries(128, 383) + "},nil,{},{},{},{},{},{})"}, {},
         [](ProtocolGame&) { knowEveryLookType(); }},
        {"0xC8 range of the whole u8 form: every one", 1098, {},
         [](WireWriter& w) { outfitHead(w, 0); w.u8(0).u8(255); },
         {"onOpenOutfitWindow(creature:5,{" + rangeEntries(0, 255) + "},nil,{},{},{},{},{},{})"}, {},
         [](ProtocolGame&) { knowEveryLookType(); }},
        {"0xC8 range with 42 ending at 65535 of a catalogue that knows it: two entries", 1098, {GameLooktypeU16},
         [](WireWriter& w) { outfitHead(w, 0); w.u16(65534).u16(65535); },
         {"onOpenOutfitWindow(creature:5,{{65534,,0,0},{65535,,0,0}},nil,{},{},{},{},{},{})"}, {},
         [](ProtocolGame&) { knowEveryLookType(); }},
        // The catalogue of the fixture knows look types up to 7: a range gives every look type it
        // names all the same, up to the message's budget.
        {"0xC8 range 0 to 65535 of a small catalogue: the message's budget of outfits", 1098, {GameLooktypeU16},
         [](WireWriter& w) { outfitHead(w, 0); w.u16(0).u16(65535); },
         {"onOpenOutfitWindow(creature:5,{" + rangeEntries(0, ProtocolGame::kRangeOutfitsPerMessage - 1) +
          "},nil,{},{},{},{},{},{})"}},
        {"0xC8 range with 42 ending at 65535 of a catalogue that does not know it: two entries", 1098,
         {GameLooktypeU16}, [](WireWriter& w) { outfitHead(w, 0); w.u16(65534).u16(65535); },
         {"onOpenOutfitWindow(creature:5,{{65534,,0,0},{65535,,0,0}},nil,{},{},{},{},{},{})"}},
        {"0xC8 range from a known look past the catalogue: every look of it", 1098, {},
         [](WireWriter& w) { outfitHead(w, 0); w.u8(6).u8(200); },
         {"onOpenOutfitWindow(creature:5,{" + rangeEntries(6, 200) + "},nil,{},{},{},{},{},{})"}},
        {"0xC8 range wholly past the catalogue: every look of it", 1098, {},
         [](WireWriter& w) { outfitHead(w, 0); w.u8(8).u8(255); },
         {"onOpenOutfitWindow(creature:5,{" + rangeEntries(8, 255) + "},nil,{},{},{},{},{},{})"}},
        {"0xC8 range of one u8 look", 1098, {},
         [](WireWriter& w) { outfitHead(w, 0); w.u8(4).u8(4); },
         {"onOpenOutfitWindow(creature:5,{{4,,0,0}},nil,{},{},{},{},{},{})"}},
        {"0xC8 at 1280 with 49 and 12: u8 counts, no modes", 1280, {GameOutfitList, GameMounts, GameLooktypeU16},
         [](WireWriter& w) {
             // Counts are one byte wide, and an outfit is its look, its name and one more byte.
             // With no mode on the wire the event reports mode 0 for the outfits and the mount
             // alike.
             outfitHead(w, kMountLook);
             w.u8(2).u16(5).string("Citizen").u8(3).u16(6).string("Hunter").u8(0);
             w.u8(1).u16(kMountLook).string("Horse");
         },
         {"onOpenOutfitWindow(creature:5,{{5,Citizen,3,0},{6,Hunter,0,0}},creature:7,{{7,Horse,0}},{},{},{},{},{})"}},
        {"0xC8 at 1281 without a mount: four bytes before the u16; mode 1 skips a u32", 1281,
         {GameOutfitList, GameMounts, GameLooktypeU16},
         [](WireWriter& w) {
             // The u32 follows an entry only when its mode is 1. Citizen has mode 1 and 0xDEADBEEF
             // behind it, which no event shows; Hunter has mode 0 and nothing behind it. If the
             // u32 were not skipped, its bytes would be read as the look of the next outfit.
             outfitHead(w, 0);
             w.u16(2).u16(5).string("Citizen").u8(3).u8(1).u32(0xDEADBEEF).u16(6).string("Hunter").u8(1).u8(0);
             // Mounts follow the same rule: Horse has mode 0 and ends there, Bear has mode 1 and a
             // u32 of 5 that is dropped.
             w.u16(2).u16(kMountLook).string("Horse").u8(0).u16(8).string("Bear").u8(1).u32(5);
             // Three single bytes close the window at 1281. They are read but appear nowhere in
             // the event.
             w.u8(0).u8(0).u8(0);
         },
         {"onOpenOutfitWindow(creature:5,{{5,Citizen,3,1},{6,Hunter,1,0}},creature:0,"
          "{{7,Horse,0},{8,Bear,1}},{},{},{},{},{})"}},
        {"0xC8 at 1281 with a mount: only the u16", 1281, {GameOutfitList, GameMounts, GameLooktypeU16},
         [](WireWriter& w) {
             // With mount 7 the colour block is absent, so the two empty u16 counts come right
             // after the u16 of the head. A reader that expected four colour bytes here would
             // swallow both counts.
             outfitHead(w, kMountLook);
             w.u16(0).u16(0).u8(0).u8(0).u8(0);
         },
         {"onOpenOutfitWindow(creature:5,{},creature:7,{},{},{},{},{},{})"}},
        {"0xC8 with 123: familiars keep id and name", 1281, {GameOutfitList, GameLooktypeU16, GameFamiliars},
         [](WireWriter& w) {
             // GameMounts is off in this row, so the message holds no mount list, and the event's
             // mount is nil rather than the creature:0 that mount 0 gives with the feature on.
             outfitHead(w, 0);
             w.u16(0);
             // Imp's mode 1 brings a u32 as it does for outfits, but neither the mode nor the u32
             // is reported, only the id and the name.
             w.u16(2).u16(40).string("Imp").u8(1).u32(3).u16(41).string("Sprite").u8(0);
             w.u8(0).u8(0).u8(0);
         },
         {"onOpenOutfitWindow(creature:5,{},nil,{},{{40,Imp},{41,Sprite}},{},{},{},{})"}},
        {"0xC8 with 118: wings, auras, effects, shaders in that order", 1281,
         {GameOutfitList, GameMounts, GameLooktypeU16, GameOutfitExtensions},
         [](WireWriter& w) {
             // The extension lists start behind the three closing bytes, each with a one-byte
             // count of its own. The empty third list must still send its 0, or glow would be read
             // as an effect instead of a shader.
             outfitHead(w, 0);
             w.u16(0).u16(0).u8(0).u8(0).u8(0);
             w.u8(1).u16(1).string("wing");
             w.u8(2).u16(2).string("aura").u16(3).string("halo");
             w.u8(0);
             w.u8(1).u16(4).string("glow");
         },
         {"onOpenOutfitWindow(creature:5,{},creature:0,{},{},{{1,wing}},{{2,aura},{3,halo}},{},{{4,glow}})"}},

        // ---- VIP list ----
        {"0xD2 plain: no details, no groups", 1098, {},
         [](WireWriter& w) { w.u8(0xD2).u32(5).string("ann lee").u8(1); },
         {"onAddVip(5,ann lee,1,,0,false,{})"}},
        {"0xD2 with 22, 52 and 96", 1098, {GameFormatCreatureName, GameVipDetails, GameVipGroups},
         [](WireWriter& w) {
             // On the wire the text, the u32 and the flag of GameVipDetails stand before the
             // status, and the groups after it; the event puts the status ahead of the details.
             // The bytes 1, 2, 2, 3, 4 are thus the flag, status 2, a count of two groups, and
             // groups 3 and 4.
             w.u8(0xD2).u32(5).string("ann lee").string("friend").u32(9).u8(1).u8(2).u8(2).u8(3).u8(4);
         },
         {"onAddVip(5,Ann Lee,2,friend,9,true,{3,4})"}},
        {"0xD3 without 35: status 1", 1098, {},
         [](WireWriter& w) { w.u8(0xD3).u32(5); }, {"onVipStateChange(5,1,{})"}, {GameEnterGameOnlyOnEnter},
         startGame},
        {"0xD3 with 35: the status byte", 1098, {},
         [](WireWriter& w) { w.u8(0xD3).u32(5).u8(2); }, {"onVipStateChange(5,2,{})"}},
        {"0xD4 with 96: the groups and the trailing byte", 1098, {GameVipGroups},
         [](WireWriter& w) { w.u8(0xD4).u8(2).u8(1).string("friends").u8(1).u8(2).string("guild").u8(0).u8(3); },
         {"onVipGroupChange({{1,friends,true},{2,guild,false}},3)"}},
        {"0xD4 without 96: a logout", 1098, {},
         [](WireWriter& w) { w.u8(0xD4).u32(5); }, {"onVipStateChange(5,0,{})"}},

        // ---- quests ----
        {"0xF0", 1098, {},
         [](WireWriter& w) { w.u8(0xF0).u16(2).u16(1).string("Rats").u8(1).u16(2).string("Orcs").u8(0); },
         {"onQuestLog({{1,Rats,true},{2,Orcs,false}})"}},
        {"0xF0 empty", 1098, {}, [](WireWriter& w) { w.u8(0xF0).u16(0); }, {"onQuestLog({})"}},
        {"0xF1 at 1199: mission ids 0", 1199, {},
         [](WireWriter& w) { w.u8(0xF1).u16(4).u8(2).string("Find").string("the rat").string("Kill").string("it"); },
         {"onQuestLine(4,{{Find,the rat,0},{Kill,it,0}})"}},
        {"0xF1 at 1200: a u16 mission id first", 1200, {},
         [](WireWriter& w) { w.u8(0xF1).u16(4).u8(1).u16(12).string("Find").string("the rat"); },
         {"onQuestLine(4,{{Find,the rat,12}})"}},

        // ---- item information ----
        {"0xF4: u8 counts; ids 0 and past the catalogue give id 0 with the count", 1098, {},
         [](WireWriter& w) {
             w.u8(0xF4).u8(4).u16(kStackable).u8(5).string("five").u16(kFluid).u8(2).string("milk");
             // An id without a type does not end the message, since every entry here has the same
             // fields: its count and text are read as usual and the next entry is still found.
             w.u16(0).u8(9).string("none").u16(kLastItem + 1).u8(4).string("far");
         },
         {"onItemInfo({{item:101:5,five},{item:102:2,milk},{item:0:9,none},{item:0:4,far}})"}},
        {"0xF4 with 104: u16 counts", 1098, {GameCountU16},
         [](WireWriter& w) { w.u8(0xF4).u8(1).u16(kStackable).u16(300).string("many"); },
         {"onItemInfo({{item:101:300,many}})"}},

        // ---- modal dialog ----
        {"0xFA at 970: enter before escape", 970, {},
         [](WireWriter& w) {
             // The two bytes before the final flag name the enter and the escape button. Here they
             // are 1 and 2, which the event gives in the same order.
             w.u8(0xFA).u32(1).string("Title").string("Text").u8(2).string("Yes").u8(1).string("No").u8(2);
             w.u8(1).string("pick").u8(5).u8(1).u8(2).u8(1);
         },
         {"onModalDialog(1,Title,Text,{{1,Yes},{2,No}},1,2,{{5,pick}},true)"}},
        {"0xFA at 971: escape before enter", 971, {},
         [](WireWriter& w) {
             // The bytes are swapped to 2 and 1 while the event stays 1,2. Both layouts have the
             // same length, so only differing button ids can tell them apart; with equal ids a
             // wrong order would go unnoticed.
             w.u8(0xFA).u32(1).string("Title").string("Text").u8(2).string("Yes").u8(1).string("No").u8(2);
             w.u8(1).string("pick").u8(5).u8(2).u8(1).u8(0);
         },
         {"onModalDialog(1,Title,Text,{{1,Yes},{2,No}},1,2,{{5,pick}},false)"}},
    };
}

} // namespace

TEST_F(WindowMessagesTest, MessagesReadEveryByteAndRaiseTheirEvents) { expectEveryCase(cases()); }

TEST_F(WindowMessagesTest, VipMessagesKeepTheListInStep)
{
    const ProtocolGamePtr protocol = attachEndpointAt(1098, {Vsk::GameVipGroups});
    // With this feature on, each 0xD3 below would need a status byte after its id, and the second
    // opcode would be taken for the status of the first.
    g_game.disableFeature(Vsk::GameEnterGameOnlyOnEnter);
    startGame(*protocol);
    // Drops whatever starting the game raised, so that the exact list compared below holds the VIP
    // events alone.
    clearEvents();
    // Entry 5 starts with status 0 and one group, 3, so that the login that follows has both a
    // status to change and a group to keep.
    ASSERT_EQ(dispatch(protocol, WireWriter().u8(0xD2).u32(5).string("ann").u8(0).u8(1).u8(3)), 0);
    // A login (status 1 without the status byte) keeps the groups; the state of an unknown id leaves a
    // bare entry.
    ASSERT_EQ(dispatch(protocol, WireWriter().u8(0xD3).u32(5).u8(0xD3).u32(6)), 0);
    const auto vips = g_game.getVips();
    // Id 6 was never added by a 0xD2; its state message alone made the second entry, with an empty
    // name and no groups.
    ASSERT_EQ(vips.size(), 2u);
    EXPECT_EQ(vips.at(5).name, "ann");
    EXPECT_EQ(vips.at(5).status, 1u);
    EXPECT_EQ(vips.at(5).groupIds, std::vector<uint8_t>{3});
    EXPECT_EQ(vips.at(6).name, "");
    EXPECT_EQ(vips.at(6).status, 1u);
    EXPECT_EQ(events(), (std::vector<std::string>{"onAddVip(5,ann,0,,0,false,{3})", "onVipStateChange(5,1,{3})",
                                                  "onVipStateChange(6,1,{})"}));

    // Without groups the same opcode as the groups message is a logout.
    g_game.disableFeature(Vsk::GameVipGroups);
    clearEvents();
    // Logging out works like logging in for an id not yet in the list: 7 gets an entry with status
    // 0. Entry 5 still reports group 3, as switching the feature off changes how messages are read
    // and not what is stored.
    ASSERT_EQ(dispatch(protocol, WireWriter().u8(0xD4).u32(5).u8(0xD4).u32(7)), 0);
    EXPECT_EQ(g_game.getVips().at(5).status, 0u);
    EXPECT_EQ(g_game.getVips().at(7).status, 0u);
    EXPECT_EQ(events(), (std::vector<std::string>{"onVipStateChange(5,0,{3})", "onVipStateChange(7,0,{})"}));
}

TEST_F(WindowMessagesTest, RangeWindowsPastTheMessagesBudgetAreDroppedWithOneLine)
{
    // Windows of 256 looks each: the budget holds four; the fifth and sixth are read and dropped, and
    // the message behind them is read as ever. The next message has the budget afresh.
    const ProtocolGamePtr protocol = attachEndpointAt(1098, {});
    knowEveryLookType();
    const std::string window = "onOpenOutfitWindow(creature:5,{" + rangeEntries(0, 255) + "},nil,{},{},{},{},{},{})";
    // The window counts and the 1024 in the log texts below are written out as numbers and hold
    // only for this budget, so a change to the constant stops the test here first.
    ASSERT_EQ(ProtocolGame::kRangeOutfitsPerMessage, 4u * 256);
    WireWriter w;
    // Six windows ask for 1536 outfits. The first four use up the 1024 exactly, which also checks
    // that a window that just fits is not dropped.
    for (int i = 0; i < 6; ++i) {
        outfitHead(w, 0);
        w.u8(0).u8(255);
    }
    // A different message at the end shows that the two dropped windows were consumed to their
    // last byte; a single byte too few or too many would make this opcode unreadable.
    w.u8(0x97).u8(3).u32(9).string("names");
    LogMark mark;
    ASSERT_EQ(dispatch(protocol, w), 0);
    EXPECT_EQ(events(), (std::vector<std::string>{window, window, window, window, "onEditList(9,3,names)"}));
    // Two windows are dropped, but the warning is expected once for the whole message.
    EXPECT_EQ(mark.count(Fw::LogWarning, "Outfit windows past 1024 look-type range outfits in one message are dropped"), 1);

    clearEvents();
    WireWriter next;
    outfitHead(next, 0);
    next.u8(0).u8(255);
    ASSERT_EQ(dispatch(protocol, next), 0);
    EXPECT_EQ(events(), std::vector<std::string>{window});

    // A range longer than the budget gives the budget's worth, says so, and leaves nothing to a later
    // window of the message; a window of listed outfits costs only its bytes.
    clearEvents();
    // A one-byte range covers at most 256 looks, so a single range can pass the budget only in the
    // u16 form. The feature goes on before the writers so that the bytes and the reader agree on
    // the width.
    g_game.enableFeature(Vsk::GameLooktypeU16);
    WireWriter cut;
    outfitHead(cut, 0);
    cut.u16(0).u16(65535);
    outfitHead(cut, 0);
    // One look is the smallest range there is. It is dropped all the same, because the range
    // before it was cut at 1024 and left nothing over.
    cut.u16(7).u16(7);
    LogMark cutMark;
    ASSERT_EQ(dispatch(protocol, cut), 0);
    EXPECT_EQ(events(), std::vector<std::string>{"onOpenOutfitWindow(creature:5,{" + rangeEntries(0, 1023) +
                                                 "},nil,{},{},{},{},{},{})"});
    EXPECT_EQ(cutMark.count(Fw::LogWarning, "Look-type range 0 to 65535 gives its first 1024 outfits"), 1);
    // The cut range and the dropped window each get a line of their own: the first window is still
    // raised with its 1024 outfits, the second is not raised at all.
    EXPECT_EQ(cutMark.count(Fw::LogWarning, "are dropped"), 1);

    clearEvents();
    // From here the windows carry a counted list in place of a range, so the entries are bounded
    // by the bytes sent.
    g_game.enableFeature(Vsk::GameOutfitList);
    WireWriter listed;
    for (int i = 0; i < 2; ++i) {
        outfitHead(listed, 0);
        listed.u8(1).u16(7).string("seven").u8(0);
    }
    ASSERT_EQ(dispatch(protocol, listed), 0);
    EXPECT_EQ(events().size(), 2u);
}

TEST_F(WindowMessagesTest, AnEditTextItemPastTheCatalogueFailsTheMessage)
{
    // The item form's fields depend on the type, so the rest of the message cannot be found.
    const ProtocolGamePtr protocol = attachEndpointAt(1010, {});
    LogMark mark;
    // Id 105 is one past the last item of the catalogue. Compare 0xF4, where the same id gives an
    // entry with item 0: its fields do not depend on the type, so reading can go on there.
    EXPECT_EQ(dispatch(protocol, WireWriter().u8(0x96).u32(7).u16(kLastItem + 1).u16(200).string("hi").string("b")),
              -1);
    EXPECT_TRUE(mark.has(Fw::LogError, "unable to create item with invalid id 105"));
    // The event is raised only after the whole message has been read, so a failure at the item
    // leaves no half-filled window behind.
    EXPECT_TRUE(events().empty());
}

TEST_F(WindowMessagesTest, EveryMessageCutAtEveryByteIsAParseErrorAndTheNextReadsNormally)
{
    // The whole table goes in, so it may hold only messages whose every shorter form is
    // incomplete. A row ending in bytes that are read only when present would be accepted when cut
    // there and fail this test; such a case belongs in a test of its own.
    expectEveryCutFails(cases());
}

namespace {

// The game message fuzz target's version list (its input's first byte indexes it) and the features
// its seeds set: one band per version edge of these messages, the older ones with the plain forms.
struct SeedBand
{
    const char* file;
    // The index follows the target's list and not the order of versions: 960 is entry 11 while
    // 1100 is entry 2. It must name the same version as the next field, or the seed's bytes would
    // be replayed under a layout they were not written for.
    uint8_t versionIndex;
    uint16_t version;
    // A reference, so bands share one list instead of copying it; the list has to live as long as
    // the table.
    const std::vector<uint8_t>& features;
};
// Even the plain bands keep this feature on, which is why their 0xD3 seed carries a status byte.
const std::vector<uint8_t> kPlainForms = {Vsk::GameEnterGameOnlyOnEnter};
const std::vector<uint8_t> kAllForms = {Vsk::GameEnterGameOnlyOnEnter, Vsk::GameFormatCreatureName,
                                        Vsk::GameMounts,     Vsk::GameLooktypeU16,
                                        Vsk::GameOutfitList, Vsk::GameEditTextDate,
                                        Vsk::GameVipDetails, Vsk::GameVipGroups,
                                        Vsk::GameCountU16,   Vsk::GameOutfitExtensions,
                                        Vsk::GameFamiliars};
// The versions fall on both sides of each edge: 740 and 960 write a bare item id and 1037 a whole
// item, 1200 adds the mission id to the quest line, and 1281 adds the wide counts and modes of the
// outfit window and the byte after the edit text.
const SeedBand kSeedBands[] = {
    {"windows740", 0, 740, kPlainForms},    {"windows960", 11, 960, kPlainForms},
    {"windows1037", 12, 1037, kPlainForms}, {"windows1100", 2, 1100, kAllForms},
    {"windows1200", 3, 1200, kAllForms},    {"windows1281", 4, 1281, kAllForms},
};

// Every message of the family in the form of the session's version and features, each raising one
// event. Plain items only: the fuzz target's catalogue has no other kind.
std::vector<Bytes> seedMessages()
{
    // Version and features come from the session in force at the call, so the function is handed
    // to expectSeed uncalled and one body serves every band.
    const uint16_t version = g_game.getClientVersion();
    const auto has = [](uint8_t f) { return g_game.getFeature(f); };
    const bool newWindow = version >= 1281;
    std::vector<Bytes> messages;
    messages.push_back(WireWriter().u8(0x0F));

    WireWriter edit;
    edit.u8(0x96).u32(7);
    // The same two conditions as in the edit text rows of the table: either the version or the
    // feature alone is enough for the whole item.
    if (version >= 1010 || has(Vsk::GameItemShader))
        writeItem(edit, {kPlain});
    else
        edit.u16(kPlain);
    edit.u16(200).string("hi").string("bob");
    if (newWindow)
        edit.u8(1);
    if (has(Vsk::GameEditTextDate))
        edit.string("today");
    messages.push_back(edit);
    messages.push_back(WireWriter().u8(0x97).u8(3).u32(9).string("names"));

    WireWriter outfit;
    outfitHead(outfit, 0);
    // The list feature is asked first because a window with a list holds no range, whatever the
    // width of its look types. Without it the range is 4 to 6, three looks, in u16 or u8.
    if (has(Vsk::GameOutfitList)) {
        newWindow ? outfit.u16(1) : outfit.u8(1);
        outfit.u16(kLook).string("Citizen").u8(3);
        // Mode 1 is chosen so that the seed also carries the u32 that this mode brings.
        if (newWindow)
            outfit.u8(1).u32(5);
    } else if (has(Vsk::GameLooktypeU16)) {
        outfit.u16(4).u16(6);
    } else {
        outfit.u8(4).u8(6);
    }
    if (has(Vsk::GameMounts)) {
        newWindow ? outfit.u16(1) : outfit.u8(1);
        outfit.u16(kMountLook).string("Horse");
        if (newWindow)
            outfit.u8(0);
    }
    // Unlike the outfit and mount counts, this one is a u16 in the bands before 1281 as well, and
    // the closing byte is the mode, here 0 and so without a u32.
    if (has(Vsk::GameFamiliars))
        outfit.u16(1).u16(40).string("Imp").u8(0);
    // These three bytes stand between the familiars and the extension lists; moved behind the
    // lists, they would be read as empty counts and shift everything after them.
    if (newWindow)
        outfit.u8(0).u8(0).u8(0);
    if (has(Vsk::GameOutfitExtensions)) {
        // One entry for each of the four lists, in the order wings, auras, effects, shaders; only
        // the names differ, as the ids are separate for each list.
        for (const char* name : {"wing", "aura", "glow", "shade"})
            outfit.u8(1).u16(1).string(name);
    }
    messages.push_back(outfit);

    WireWriter vip;
    vip.u8(0xD2).u32(5).string("ann lee");
    // The details go before the status and the groups after it, so the status byte cannot be
    // written together with either.
    if (has(Vsk::GameVipDetails))
        vip.string("friend").u32(9).u8(1);
    vip.u8(1);
    if (has(Vsk::GameVipGroups))
        vip.u8(1).u8(3);
    messages.push_back(vip);
    messages.push_back(has(Vsk::GameEnterGameOnlyOnEnter) ? WireWriter().u8(0xD3).u32(5).u8(1)
                                                          : WireWriter().u8(0xD3).u32(5));
    // One opcode with two unrelated bodies: a list of groups closed by an extra byte, or the u32
    // id of an entry that logs out.
    messages.push_back(has(Vsk::GameVipGroups) ? WireWriter().u8(0xD4).u8(1).u8(1).string("friends").u8(1).u8(2)
                                               : WireWriter().u8(0xD4).u32(5));

    messages.push_back(WireWriter().u8(0xF0).u16(1).u16(1).string("Rats").u8(1));
    WireWriter line;
    line.u8(0xF1).u16(4).u8(1);
    if (version >= 1200)
        line.u16(12);
    messages.push_back(line.string("Find").string("the rat"));
    WireWriter info;
    info.u8(0xF4).u8(1).u16(kPlain);
    has(Vsk::GameCountU16) ? info.u16(1) : info.u8(1);
    messages.push_back(info.string("thing"));
    // Enter and escape are both button 1, so these bytes mean the same on either side of the order
    // change at 971 and need no version check.
    messages.push_back(WireWriter().u8(0xFA).u32(1).string("Title").string("Text").u8(1).string("Ok").u8(1)
                           .u8(1).string("pick").u8(5).u8(1).u8(1).u8(0));
    return messages;
}

} // namespace

TEST_F(WindowMessagesTest, FuzzSeedsReachEveryMessageOfEveryBand)
{
    // The file name, index, version and features of a band are passed together, so a new band
    // needs just a row in the table, as long as seedMessages knows the layout of its version.
    for (const SeedBand& band : kSeedBands)
        expectSeed(band.file, band.versionIndex, band.version, band.features, seedMessages);
}
