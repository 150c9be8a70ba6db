// The inspection messages through the dispatcher: a table of (client version, features, bytes) ->
// (events, every byte read) over the kinds and the outfit extensions; the character reader called on
// its own with an id and count of the caller's message; the five-byte messages; every message cut at
// every byte.
#include <gtest/gtest.h>

#include "client/game/inspectiondata.h"
#include "client/world/item.h"
#include "messagefamilytest.h"
#include "support/logmark.h"
#include "support/thingwirewriters.h"

using namespace familytest;
using namespace sessiontest;
using namespace thingwire;

namespace {

constexpr const char* kInspectionEvents = R"lua(
for _, name in ipairs({ 'onParseCharacterInspection', 'onParseItemDetail', 'onInspectionState' }) do
  g_game[name] = recorder(name)
end
)lua";

class InspectionMessagesTest : public MessageFamilyTest
{
protected:
    void SetUp() override
    {
        MessageFamilyTest::SetUp();
        run(kInspectionEvents);
    }
};

// A description list of the pairs given.
void descriptions(WireWriter& w, std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    w.u8(static_cast<uint8_t>(pairs.size()));
    for (const auto& [key, value] : pairs)
        w.string(key).string(value);
}

// The character's look, mount block off, and with 118 its wings 11, aura 12, effect 13 and shader.
void inspectionOutfit(WireWriter& w)
{
    writeOutfit(w, OutfitForm{kLook}, false);
    if (g_game.getFeature(Vsk::GameOutfitExtensions))
        w.u16(11).u16(12).u16(13).string("ghost");
}

// The character part after the id and count: equipment in slots 1 and 6, the name, look and lines.
void characterBody(WireWriter& w)
{
    w.u8(1).string("Helmet");
    writeItem(w, {kPlain});
    w.u8(2).u16(7).u16(8);
    descriptions(w, {{"Armor", "5"}});
    w.u8(6).string("Arrows");
    writeItem(w, {kStackable, 0, 0, 0, 30});
    w.u8(0);
    descriptions(w, {});
    w.string("Ann");
    inspectionOutfit(w);
    descriptions(w, {{"Level", "20"}, {"Vocation", "Knight"}});
}

constexpr const char* kOutfit = "{auxType=0,body=2,feet=4,head=1,legs=3,type=5}";
constexpr const char* kDecoratedOutfit =
    "{auras=12,auxType=0,body=2,effects=13,feet=4,head=1,legs=3,shaders=ghost,type=5,wings=11}";

std::string characterEvent(const char* outfit)
{
    return fmt::format("onParseCharacterInspection({{creatureId=-2,inspectionType=3,inventoryItems={{"
                       "{{descriptions={{{{key=Armor,value=5}}}},imbuements={{7,8}},item=item:100:0,name=Helmet,slot=1}},"
                       "{{descriptions={{}},imbuements={{}},item=item:101:30,name=Arrows,slot=6}}}},"
                       "outfit={},playerDescriptions={{{{key=Level,value=20}},{{key=Vocation,value=Knight}}}},"
                       "playerName=Ann}})",
                       outfit);
}

// An item detail of the kind: the header's type 4, one dropped byte, then the item's fields.
std::function<void(WireWriter&)> itemDetail(uint8_t kind)
{
    return [kind](WireWriter& w) {
        w.u8(0x76).u8(kind).u8(4).u32(0x80000001).u8(9).string("Sword");
        writeItem(w, {kPlain});
        w.u8(1).u16(3);
        descriptions(w, {{"Attack", "30"}});
    };
}

constexpr const char* kItemDetailEvent =
    "onParseItemDetail({creatureId=-2147483647,descriptions={{key=Attack,value=30}},imbuements={3},"
    "inspectionType=4,item=item:100:0,name=Sword})";

std::vector<MessageCase> cases()
{
    using namespace Vsk;
    return {
        {"0x76 kind 1 with no equipment: name, outfit and lines still read", 1281, {},
         [](WireWriter& w) {
             w.u8(0x76).u8(1).u8(7).u32(9).u8(0).string("Ann");
             inspectionOutfit(w);
             descriptions(w, {{"Level", "20"}});
         },
         {fmt::format("onParseCharacterInspection({{creatureId=9,inspectionType=3,inventoryItems={{}},outfit={},"
                      "playerDescriptions={{{{key=Level,value=20}}}},playerName=Ann}})",
                      kOutfit)}},
        {"0x76 kind 1 with equipment", 1281, {},
         [](WireWriter& w) {
             w.u8(0x76).u8(1).u8(7).u32(0xFFFFFFFE).u8(2);
             characterBody(w);
         },
         {characterEvent(kOutfit)}},
        {"0x76 kind 1 with 118: wings, aura, effect and shader follow the look", 1281, {GameOutfitExtensions},
         [](WireWriter& w) {
             w.u8(0x76).u8(1).u8(7).u32(0xFFFFFFFE).u8(2);
             characterBody(w);
         },
         {characterEvent(kDecoratedOutfit)}},
        {"0x76 kind 0 is an item", 1281, {}, itemDetail(0), {kItemDetailEvent}},
        {"0x76 kind 2 is an item", 1281, {}, itemDetail(2), {kItemDetailEvent}},
        {"0x76 kind 255 is an item", 1281, {}, itemDetail(255), {kItemDetailEvent}},
        {"0x76 item with 118: the item form's own fields only", 1281, {GameOutfitExtensions}, itemDetail(0),
         {kItemDetailEvent}},
        {"0x77", 1281, {}, [](WireWriter& w) { w.u8(0x77).u32(0xFFFFFFFF).u8(2); },
         {"onInspectionState(4294967295,2)"}},
        {"0x98: five bytes dropped", 1281, {}, [](WireWriter& w) { w.u8(0x98).u32(1).u8(2); }, {}},
        {"0xE1: five bytes dropped", 1281, {}, [](WireWriter& w) { w.u8(0xE1).u32(1).u8(2); }, {}},
    };
}

} // namespace

TEST_F(InspectionMessagesTest, MessagesReadEveryByteAndRaiseTheirEvents) { expectEveryCase(cases()); }

TEST_F(InspectionMessagesTest, EveryMessageCutAtEveryByteIsAParseErrorAndTheNextReadsNormally)
{
    expectEveryCutFails(cases());
}

// Another message carries a character after an id and count of its own layout: the reader takes them
// and reads from where that message stands.
TEST_F(InspectionMessagesTest, TheCharacterReaderTakesTheCallersIdAndCount)
{
    const ProtocolGamePtr protocol = attachEndpointAt(1281, {Vsk::GameOutfitExtensions});
    WireWriter w;
    characterBody(w);
    w.u8(0xAB);
    const InputMessagePtr msg = message(w);
    const CharacterInspectionData data = protocol->readCharacterInspection(*msg, 0xFFFFFFFE, 2);
    EXPECT_EQ(msg->getU8(), 0xAB);
    EXPECT_EQ(data.inspectionType, 3);
    EXPECT_EQ(data.creatureId, -2);
    ASSERT_EQ(data.inventoryItems.size(), 2u);
    EXPECT_EQ(data.inventoryItems[0].inspectionType, 1);
    EXPECT_EQ(data.inventoryItems[0].imbuements, (std::vector<uint16_t>{7, 8}));
    EXPECT_EQ(data.inventoryItems[1].name, "Arrows");
    EXPECT_EQ(data.inventoryItems[1].item->getCountOrSubType(), 30);
    EXPECT_EQ(data.playerName, "Ann");
    EXPECT_EQ(data.outfit.getId(), kLook);
    EXPECT_EQ(data.outfit.getWing(), 11);
    EXPECT_EQ(data.outfit.getAura(), 12);
    EXPECT_EQ(data.outfit.getEffect(), 13);
    EXPECT_EQ(data.outfit.getShader(), "ghost");
    ASSERT_EQ(data.playerDescriptions.size(), 2u);
    EXPECT_EQ(data.playerDescriptions[1].value, "Knight");
}

// A count larger than the message can hold fails at the end of the data, having reserved no more
// entries than the bytes could carry.
TEST_F(InspectionMessagesTest, CountsPastTheMessageEndAtTheEndOfTheData)
{
    const ProtocolGamePtr protocol = attachEndpointAt(1281, {});
    for (const uint8_t kind : {0, 1}) {
        SCOPED_TRACE(kind);
        WireWriter w;
        w.u8(0x76).u8(kind).u8(7).u32(9);
        if (kind == 1)
            w.u8(255).u8(1).string("Helmet");
        else
            w.u8(0).string("Sword").u16(kPlain).u8(0).u8(255).string("a").string("b");
        LogMark mark;
        EXPECT_EQ(dispatch(protocol, w), -1);
        EXPECT_EQ(mark.count(Fw::LogError, "InputMessage eof reached"), 1);
        EXPECT_TRUE(events().empty());
    }
}
