// The store messages through the dispatcher: a table of (client version, features, bytes) ->
// (events, every byte read) over the layouts' version and feature edges; the category tree and its
// bound; the coin block's balances, kept when the message is cut; every other message cut at every
// byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "client/world/localplayer.h"
#include "messagefamilytest.h"
#include "support/logmark.h"
#include "support/wirewriter.h"

using namespace familytest;
using namespace sessiontest;

namespace {

// Only the callbacks listed here get a recorder, so an event missing from the list would leave no
// trace in events(). The balance change stands beside the store callbacks because the coin block
// raises it, and one shared list shows the order in which both kinds arrive.
constexpr const char* kStoreEvents = R"lua(
for _, name in ipairs({ 'onParseStoreError', 'onParseStoreOfferDescriptions', 'onParseStoreGetCoin',
    'onParseStoreGetCategories', 'onParseStoreCreateHome', 'onParseStoreCreateProducts', 'onParseStoreGetHistory',
    'onParseStoreGetPurchaseStatus', 'onResourcesBalanceChange' }) do
  g_game[name] = recorder(name)
end
)lua";

// With this feature on, categories carry a state byte, and the pages before 1291 carry a reason
// for a disabled offer and, from 1097, two dates for state 2.
constexpr uint8_t kStates = 74;
// A feature number, not a balance type, although the coin cases also use 92 as a type: the balance
// this feature adds to the coin block is raised as type 93.
constexpr uint8_t kFourthCoin = 92;

class StoreMessagesTest : public MessageFamilyTest
{
protected:
    void SetUp() override
    {
        // The base setup has to come first, because the script calls recorder, which it does not
        // define itself.
        MessageFamilyTest::SetUp();
        run(kStoreEvents);
    }
};

// The endpoint's own local player, whose balances the coin block sets.
void withPlayer(ProtocolGame& protocol)
{
    // Each call makes a new player, so a case that runs this starts with every balance at 0, which
    // the cut test counts on when it checks the balances that were not reached.
    ProtocolGameTestAccess::setLocalPlayer(protocol, std::make_shared<LocalPlayer>());
}

// One category of 0xFB in the session's layout: the dropped string before 1291, the state with 74.
void category(WireWriter& w, const char* name, const char* parent, std::initializer_list<const char*> icons = {})
{
    // The fields go out in wire order, and which of them exist depends on g_game at the moment of
    // the call, so the session's version and features must be set before this runs. The state is
    // written as 4 whenever it is written; without the feature the event shows state=0.
    w.string(name);
    if (g_game.getClientVersion() < 1291)
        w.string("dropped");
    if (g_game.getFeature(kStates))
        w.u8(4);
    // The icon count is a single byte, so a list of more than 255 icons would wrap and no longer
    // match the strings behind it.
    w.u8(static_cast<uint8_t>(icons.size()));
    for (const char* icon : icons)
        w.string(icon);
    w.string(parent);
}

std::function<void(WireWriter&)> categories(std::vector<std::pair<const char*, const char*>> list)
{
    // The list is captured by value because the writer runs after this function has returned. Only
    // the pointers are copied, so the names must outlive the case, as string literals do. No coin
    // block is written, so this fits only versions from 1101 on.
    return [list](WireWriter& w) {
        w.u8(0xFB).u16(static_cast<uint16_t>(list.size()));
        for (const auto& [name, parent] : list)
            category(w, name, parent);
        // From 1332 two more bytes close the message. Without them the 1332 case would end early,
        // and with them at 1331 two bytes would be left unread.
        if (g_game.getClientVersion() >= 1332)
            w.u8(0).u8(0);
    };
}

// A top-level category's table with its children, and a child's.
std::string top(const std::string& name, const std::string& children = "", int state = 4)
{
    // Doubled braces are literal braces in a fmt format. The keys stand in alphabetical order, as
    // the recorder prints them, and a top-level table has no parent key. Pass state 0 for a case
    // without feature 74, since the default 4 is what category writes with it.
    return fmt::format("{{icons={{}},name={},state={},subCategories={{{}}}}}", name, state, children);
}
std::string child(const std::string& name, const std::string& parent, int state = 4)
{
    // A child shows up twice in the event: inside its parent's subCategories and again as an entry
    // of its own right after the parent. For A, B(A), K(B), M(X) the list is A holding B, then B.
    // K is absent because its parent B is not top-level, and M because no category is named X.
    return fmt::format("{{icons={{}},name={},parent={},state={},subCategories={{}}}}", name, parent, state);
}

// A product offer's tail after its type fields: try-on type, collection (a u16 from 1311, a dropped
// string before), popularity, new-until date, configurable and one dropped product entry.
void productTail(WireWriter& w)
{
    // The values differ so that a swapped field shows in the expected tables: tryOnType=1,
    // collection=6 from 1311 or 0 where the string is dropped, popularityScore=7, stateNewUntil=8.
    // The u16(1) before the product entry is the count that appears as productsCapacity=1.
    w.u8(1);
    g_game.getClientVersion() >= 1311 ? w.u16(6).data() : w.string("set").data();
    w.u16(7).u32(8).u8(1).u16(1).string("p").u8(1).u16(2);
}

// A product offer of one plain sub-offer and the type's fields.
std::function<void(WireWriter&)> productPage(const char* page, uint8_t type, std::function<void(WireWriter&)> typeFields)
{
    // Everything is captured by copy since the writer runs later; page must therefore point at a
    // string that lives on, such as a literal.
    return [=](WireWriter& w) {
        // The redirect id 0xFFFFFFFF comes out as redirectId=-1. After it come one skipped byte, a
        // filter list of one entry, shown as menuFilter={all}, and a string that no event shows.
        w.u8(0xFC).string(page).u32(0xFFFFFFFF).u8(0).u8(1).string("all").string("dropped");
        // The list of reason texts exists from 1310 on: a u16 count and that many strings, shown
        // as disableReasons={sold out}.
        if (g_game.getClientVersion() >= 1310)
            w.u16(1).string("sold out");
        // One offer with one sub-offer: id 11, count 1, price 250, then coin type, disabled flag
        // and state, all 0. As the sub-offer is neither disabled nor in state 2, no reasons and no
        // dates follow its flags.
        w.u16(1).string("Offer").u8(1).u32(11).u16(1).u32(250).u8(0).u8(0).u8(0);
        w.u8(type);
        typeFields(w);
        productTail(w);
        // The Search page alone ends with one more byte, which becomes tooManyResults. The
        // comparison goes through string_view because two char pointers would be compared by
        // address.
        if (std::string_view(page) == "Search")
            w.u8(1);
    };
}

// A keyed table as the recorder shows it: the "key=value" entries in key order.
std::string keyed(std::vector<std::string> entries)
{
    // Only the part before the equals sign is compared. Sorting whole entries would put
    // unknownByte2=0 before unknownByte=0, since the character 2 sorts before the equals sign,
    // while the key order has the shorter key first.
    std::sort(entries.begin(), entries.end(), [](const std::string& a, const std::string& b) {
        return a.substr(0, a.find('=')) < b.substr(0, b.find('='));
    });
    std::string text;
    for (const std::string& entry : entries)
        text += (text.empty() ? "" : ",") + entry;
    return "{" + text + "}";
}

// The script tables of productPage's offer from 1310, and before 1310 (the older keys, all empty).
std::string newProduct(std::vector<std::string> typeKeys, int collection, std::vector<std::string> sub = {})
{
    // The caller passes only the sub-offer keys that differ from productPage's plain one; the
    // values common to both are added here, and keyed sorts them afterwards, so the order of
    // adding does not matter.
    for (const char* entry : {"coinType=0", "count=1", "id=11", "price=250", "state=0"})
        sub.emplace_back(entry);
    // The default is added only if the caller gave no disabled entry, otherwise the key would
    // appear twice. The prefix includes the equals sign, so disabledReason=0 alone does not count
    // as one.
    if (std::none_of(sub.begin(), sub.end(), [](const std::string& e) { return e.rfind("disabled=", 0) == 0; }))
        sub.emplace_back("disabled=false");
    for (const std::string& entry : {fmt::format("collection={}", collection), std::string("configurable=true"),
                                    std::string("name=Offer"), std::string("popularityScore=7"),
                                    std::string("productsCapacity=1"), std::string("stateNewUntil=8"),
                                    std::string("tryOnType=1"), "subOffers={" + keyed(sub) + "}"})
        typeKeys.push_back(entry);
    return keyed(typeKeys);
}
std::string midProduct(std::vector<std::string> typeKeys)
{
    // Here the offer itself also has id, price, basePrice and state, which stay 0 because the wire
    // carries id 11 and price 250 in the sub-offer. The collection stays 0 since these versions
    // send a dropped string in its place, and the configurable byte shows up under no key.
    for (const char* entry : {"basePrice=0", "collection=0", "description=", "disabled=false", "id=0", "name=Offer",
                              "popularityScore=7", "price=0", "productsCapacity=1", "state=0", "stateNewUntil=8",
                              "tryOnType=1",
                              "subOffers={{coinType=0,count=1,description=,disabled=false,icons={},id=11,name=,"
                              "parent=,price=250,state=0}}"})
        typeKeys.emplace_back(entry);
    return keyed(typeKeys);
}

// A row holds a name, the client version, the features, the writer of the bytes and the expected
// events in order. Rows often come in pairs on both sides of a version edge, such as 1290 and
// 1291. The cut test uses the same table, so a new row must also be one where every shorter prefix
// is a parse error.
std::vector<MessageCase> cases()
{
    // For a product type without fields of its own: the common tail then follows the type byte
    // directly.
    const auto none = [](WireWriter&) {};
    return {
        // ---- errors, descriptions, coins, purchases ----
        {"0xE0: the text first", 1291, {}, [](WireWriter& w) { w.u8(0xE0).u8(3).string("oops"); },
         {"onParseStoreError(oops,3)"}},
        {"0xEA", 1291, {}, [](WireWriter& w) { w.u8(0xEA).u32(0xFFFFFFFF).string("warm"); },
         {"onParseStoreOfferDescriptions(4294967295,warm)"}},
        {"0xF2 at 1290: one byte dropped", 1290, {}, [](WireWriter& w) { w.u8(0xF2).u8(1); }, {}},
        {"0xF2 at 1291 flag 0: one byte", 1291, {}, [](WireWriter& w) { w.u8(0xF2).u8(0); }, {}},
        {"0xF2 at 1291", 1291, {}, [](WireWriter& w) { w.u8(0xF2).u8(1).u8(0).u8(0).u32(5).u32(6).u32(7); },
         {"onParseStoreGetCoin(5,6)"}},
        {"0xF2 at 1291 with 92: one more u32", 1291, {kFourthCoin},
         [](WireWriter& w) { w.u8(0xF2).u8(1).u8(0).u8(0).u32(5).u32(6).u32(7).u32(8); },
         {"onParseStoreGetCoin(5,6)"}},
        {"0xFE at 1290: the coin event first", 1290, {},
         [](WireWriter& w) { w.u8(0xFE).u8(0).string("done").u32(5).u32(6); },
         {"onParseStoreGetCoin(5,6)", "onParseStoreGetPurchaseStatus(done)"}},
        {"0xFE at 1291", 1291, {}, [](WireWriter& w) { w.u8(0xFE).u8(0).string("done"); },
         {"onParseStoreGetPurchaseStatus(done)"}},

        // ---- history ----
        {"0xFD at 1096: page 0 of 0, coin type 1, signed amounts", 1096, {},
         [](WireWriter& w) { w.u8(0xFD).u16(3).u8(4).u8(1).u32(7).u8(1).u32(0xFFFFFFFF).string("buy"); },
         {"onParseStoreGetHistory(0,0,{{7,1,-1,1,buy}})"}},
        {"0xFD at 1097: the pages", 1097, {},
         [](WireWriter& w) { w.u8(0xFD).u32(2).u32(5).u8(1).u32(7).u8(1).u32(10).string("buy"); },
         {"onParseStoreGetHistory(2,5,{{7,1,10,1,buy}})"}},
        {"0xFD at 1291: the coin type of each entry", 1291, {},
         [](WireWriter& w) {
             // Pages 0 of 1 and two entries. The leading u32 99 and the closing byte of each entry
             // appear in no event; they only prove that the parser steps over them. The first
             // entry becomes {7,1,10,0,buy}, its coin type 0 read from the wire, where versions
             // before 1291 report a fixed 1.
             w.u8(0xFD).u32(0).u32(1).u8(2);
             w.u32(99).u32(7).u8(1).u32(10).u8(0).string("buy").u8(0);
             w.u32(99).u32(8).u8(0).u32(20).u8(2).string("gift").u8(1);
         },
         {"onParseStoreGetHistory(0,1,{{7,1,10,0,buy},{8,0,20,2,gift}})"}},

        // ---- categories ----
        {"0xFB at 1100: a coin block of one byte first", 1100, {},
         [](WireWriter& w) {
             // The 0 is the coin block's flag and means that no balances follow, so the category
             // count comes next. At 1101 that byte is gone, and the count directly follows the
             // opcode.
             w.u8(0xFB).u8(0).u16(1);
             category(w, "A", "", {"a.png", "b.png"});
         },
         {"onParseStoreGetCategories({{icons={a.png,b.png},name=A,state=0,subCategories={}}})"}},
        {"0xFB at 1101: no coin block", 1101, {}, categories({{"A", ""}}), {"onParseStoreGetCategories({" + top("A", "", 0) + "})"}},
        {"0xFB tree of A, B(A), K(B), M(X) with 74", 1291, {kStates},
         categories({{"A", ""}, {"B", "A"}, {"K", "B"}, {"M", "X"}}),
         {"onParseStoreGetCategories({" + top("A", child("B", "A")) + "," + child("B", "A") + "})"}},
        {"0xFB two top-level A each take every child", 1291, {kStates},
         categories({{"A", ""}, {"B", "A"}, {"A", ""}, {"C", "A"}}),
         {"onParseStoreGetCategories({" + top("A", child("B", "A") + "," + child("C", "A")) + "," + child("B", "A") +
          "," + child("C", "A") + "," + top("A", child("B", "A") + "," + child("C", "A")) + "," + child("B", "A") +
          "," + child("C", "A") + "})"}},
        {"0xFB an empty name takes no top-level category", 1291, {kStates}, categories({{"", ""}, {"A", ""}}),
         {"onParseStoreGetCategories({" + top("") + "," + top("A") + "})"}},
        {"0xFB at 1331: nothing after the categories", 1331, {}, categories({{"A", ""}}),
         {"onParseStoreGetCategories({" + top("A", "", 0) + "})"}},
        {"0xFB at 1332: two bytes after the categories", 1332, {}, categories({{"A", ""}}),
         {"onParseStoreGetCategories({" + top("A", "", 0) + "})"}},

        // ---- pages before 1291 ----
        {"0xFC at 1290 with 74: dates of state 2, the reason, the last icon; fields reset per offer", 1290, {kStates},
         [](WireWriter& w) {
             // Two offers, the second nearly empty, so that anything kept from the first would
             // show. Sword is in state 2 and therefore has 50 and 120, shown as stateNewUntil and
             // basePrice; it is disabled, so the reason follows; and of its icons a, b and c only
             // c is kept. Shield must show none of these, and its price 0xFFFFFFFF reads as -1.
             w.u8(0xFC).string("Cat").u16(2);
             w.u32(1).string("Sword").string("sharp").u32(100).u8(2).u32(50).u32(120).u8(1).string("no");
             w.u8(3).string("a").string("b").string("c").u16(1).string("s").string("sd").u8(1).string("si").string("p");
             w.u32(2).string("Shield").string("").u32(0xFFFFFFFF).u8(0).u8(0).u8(0).u16(0);
         },
         {"onParseStoreCreateProducts({categoryName=Cat,disableReasons={},menuFilter={},offers={"
          "{basePrice=120,collection=0,description=sharp,disabled=true,icon=c,id=1,name=Sword,popularityScore=0,"
          "price=100,productsCapacity=0,reasonIdDisable=no,state=2,stateNewUntil=50,subOffers={{coinType=0,count=0,"
          "description=sd,disabled=false,icons={si},id=0,name=s,parent=p,price=0,state=0}},tryOnType=0,type=0},"
          "{basePrice=0,collection=0,description=,disabled=false,icon=,id=2,name=Shield,popularityScore=0,price=-1,"
          "productsCapacity=0,state=0,stateNewUntil=0,subOffers={},tryOnType=0,type=0}},redirectId=0})"}},
        {"0xFC at 1096 with 74: no dates", 1096, {kStates},
         [](WireWriter& w) {
             // State 2 is followed at once by the disabled flag, the icon count and the sub-offer
             // count, all 0: at 1096 the feature alone does not bring the dates.
             w.u8(0xFC).string("Cat").u16(1);
             w.u32(1).string("Sword").string("").u32(100).u8(2).u8(0).u8(0).u16(0);
         },
         {"onParseStoreCreateProducts({categoryName=Cat,disableReasons={},menuFilter={},offers={"
          "{basePrice=0,collection=0,description=,disabled=false,icon=,id=1,name=Sword,popularityScore=0,price=100,"
          "productsCapacity=0,state=2,stateNewUntil=0,subOffers={},tryOnType=0,type=0}},redirectId=0})"}},
        {"0xFC at 1290 without 74: no dates, no reason", 1290, {},
         [](WireWriter& w) {
             // The offer is disabled, but without the feature no reason string is on the wire. The
             // event still has the key reasonIdDisable, only with an empty value.
             w.u8(0xFC).string("Cat").u16(1);
             w.u32(1).string("Sword").string("").u32(100).u8(2).u8(1).u8(0).u16(0);
         },
         {"onParseStoreCreateProducts({categoryName=Cat,disableReasons={},menuFilter={},offers={"
          "{basePrice=0,collection=0,description=,disabled=true,icon=,id=1,name=Sword,popularityScore=0,price=100,"
          "productsCapacity=0,reasonIdDisable=,state=2,stateNewUntil=0,subOffers={},tryOnType=0,type=0}},"
          "redirectId=0})"}},
        {"0xFC at 1290 named Home: the products in the Home layout", 1290, {},
         [](WireWriter& w) {
             // The bytes are those of an ordinary page of this version. The name Home only adds
             // bannerDelay and banners to the event, and the page still arrives through
             // onParseStoreCreateProducts.
             w.u8(0xFC).string("Home").u16(1);
             w.u32(1).string("Sword").string("").u32(100).u8(0).u8(0).u8(0).u16(0);
         },
         {"onParseStoreCreateProducts({bannerDelay=0,banners={},categoryName=Home,disableReasons={},menuFilter={},"
          "offers={{basePrice=0,collection=0,description=,disabled=false,icon=,id=1,name=Sword,popularityScore=0,"
          "price=100,productsCapacity=0,state=0,stateNewUntil=0,subOffers={},tryOnType=0,type=0}},redirectId=0})"}},

        // ---- the home page ----
        {"0xFC at 1299 Home: a disabled offer's reason string, the next offer's index 0, banners", 1299, {},
         [](WireWriter& w) {
             // The header is redirect id 3, a skipped byte, an empty filter list, an empty string
             // and the offer count. There is no list of reasons, since that starts at 1310.
             w.u8(0xFC).string("Home").u32(3).u8(0).u8(0).string("").u16(2);
             // Horse has unknownByte 1, id 2, unknownU16 3, price 40 and coin type 1. It is
             // disabled, so the byte 9 and the string are read and dropped, leaving
             // disabledReasonIndex=0. Then come unknownByte2 5, type 1 and the mount 77.
             w.string("Horse").u8(1).u32(2).u16(3).u32(40).u8(1).u8(1).u8(9).string("why").u8(5).u8(1).u16(77);
             // The tail of a home offer: tryOnType, collection, popularity, new-until date,
             // configuration and capacity. The collection is a u16 here even at 1299, while a
             // product page sends a string until 1311.
             w.u8(0).u16(0).u16(1).u32(2).u8(0).u16(0);
             // Type 2 reads the sex id 128 and then four colours in the order head, body, legs,
             // feet, so 1, 2, 3, 4 end up as lookHead=1, lookBody=2, lookLegs=3 and lookFeet=4.
             w.string("Cap").u8(0).u32(3).u16(0).u32(0xFFFFFFFF).u8(0).u8(0).u8(0).u8(2).u16(128).u8(1).u8(2).u8(3).u8(4);
             // The values 1 to 6 are all different, so a swap of two tail fields would show. The
             // last one, the capacity 6, has no product entries after it, unlike the count on a
             // product page.
             w.u8(1).u16(2).u16(3).u32(4).u8(5).u16(6);
             // One banner with its image, type 1, offer id 2 and the bytes 3 and 4, then the delay
             // of 10 that belongs to the whole list.
             w.u8(1).string("big.png").u8(1).u32(2).u8(3).u8(4).u8(10);
         },
         {"onParseStoreCreateHome({bannerDelay=10,banners={{bannerType=1,image=big.png,offerId=2,unknownByte1=3,"
          "unknownByte2=4}},categoryName=Home,disableReasons={},menuFilter={},offers={"
          "{coinType=1,collection=0,disabledReasonIndex=0,id=2,mountClientId=77,name=Horse,popularityScore=1,price=40,"
          "productsCapacity=0,stateNewUntil=2,tryOnType=0,type=1,unknownByte=1,unknownByte2=5,unknownU16=3,"
          "userConfiguration=0},"
          "{coinType=0,collection=2,disabledReasonIndex=0,id=3,name=Cap,outfit={lookBody=2,lookFeet=4,lookHead=1,"
          "lookLegs=3},popularityScore=3,price=-1,productsCapacity=6,sexId=128,stateNewUntil=4,tryOnType=1,type=2,"
          "unknownByte=0,unknownByte2=0,unknownU16=0,userConfiguration=5}},redirectId=3})"}},
        {"0xFC at 1300 Home: one u16 reason whatever the skipped byte; items and icons", 1300, {},
         [](WireWriter& w) {
             w.u8(0xFC).string("Home").u32(3).u8(0).u8(0).string("").u16(3);
             // The byte 200 before the reason is not a count: exactly one u16, 12, follows and
             // becomes disabledReasonIndex. If it were taken as a count, the parser would run past
             // the end of the message.
             w.string("Axe").u8(0).u32(2).u16(0).u32(40).u8(0).u8(1).u8(200).u16(12).u8(0).u8(3).u16(kPlain);
             w.u8(0).u16(0).u16(0).u32(0).u8(0).u16(0);
             w.string("Box").u8(0).u32(3).u16(0).u32(1).u8(0).u8(0).u8(0).u8(0).string("box.png");
             w.u8(0).u16(0).u16(0).u32(0).u8(0).u16(0);
             // Type 9 is not one the parser has fields for, so it reads nothing for it and goes on
             // with the tail. The offer is still reported, with type=9 and no extra key.
             w.string("Odd").u8(0).u32(4).u16(0).u32(1).u8(0).u8(0).u8(0).u8(9);
             w.u8(0).u16(0).u16(0).u32(0).u8(0).u16(0);
             w.u8(0).u8(0);
         },
         {"onParseStoreCreateHome({bannerDelay=0,banners={},categoryName=Home,disableReasons={},menuFilter={},offers={"
          "{coinType=0,collection=0,disabledReasonIndex=12,id=2,itemType=100,name=Axe,popularityScore=0,price=40,"
          "productsCapacity=0,stateNewUntil=0,tryOnType=0,type=3,unknownByte=0,unknownByte2=0,unknownU16=0,"
          "userConfiguration=0},"
          "{coinType=0,collection=0,disabledReasonIndex=0,icon=box.png,id=3,name=Box,popularityScore=0,price=1,"
          "productsCapacity=0,stateNewUntil=0,tryOnType=0,type=0,unknownByte=0,unknownByte2=0,unknownU16=0,"
          "userConfiguration=0},"
          "{coinType=0,collection=0,disabledReasonIndex=0,id=4,name=Odd,popularityScore=0,price=1,"
          "productsCapacity=0,stateNewUntil=0,tryOnType=0,type=9,unknownByte=0,unknownByte2=0,unknownU16=0,"
          "userConfiguration=0}},redirectId=3})"}},

        // ---- product pages ----
        {"0xFC at 1291 named home: a product page", 1291, {},
         productPage("home", 1, [](WireWriter& w) { w.u16(9); }),
         {"onParseStoreCreateProducts({categoryName=home,disableReasons={},menuFilter={all},offers={" +
          midProduct({"mountId=9", "type=1"}) + "},redirectId=-1})"}},
        {"0xFC at 1309: an outfit; the collection a string", 1309, {},
         productPage("Cat", 2, [](WireWriter& w) { w.u16(128).u8(1).u8(2).u8(3).u8(4); }),
         {"onParseStoreCreateProducts({categoryName=Cat,disableReasons={},menuFilter={all},offers={" +
          midProduct({"outfitBody=2", "outfitFeet=4", "outfitHead=1", "outfitId=128", "outfitLegs=3", "type=2"}) + "},redirectId=-1})"}},
        {"0xFC at 1310: the disable reasons, a collection string, the newer keys", 1310, {},
         productPage("Cat", 3, [](WireWriter& w) { w.u16(kPlain); }),
         {"onParseStoreCreateProducts({categoryName=Cat,disableReasons={sold out},menuFilter={all},offers={" +
          newProduct({"itemId=100", "type=3"}, 0) + "},redirectId=-1})"}},
        {"0xFC at 1311: a u16 collection; a sex-dependent outfit", 1311, {},
         productPage("Cat", 4, [](WireWriter& w) { w.u8(1).u16(128).u16(136).u8(1).u8(2).u8(3).u8(4); }),
         {"onParseStoreCreateProducts({categoryName=Cat,disableReasons={sold out},menuFilter={all},offers={" +
          newProduct({"femaleOutfitId=136", "maleOutfitId=128", "outfitBody=2", "outfitFeet=4", "outfitHead=1",
                      "outfitLegs=3", "sex=1", "type=4"},
                     6) +
          "},redirectId=-1})"}},
        {"0xFC at 1311 Search: too many results; an icon", 1311, {},
         productPage("Search", 0, [](WireWriter& w) { w.string("i.png"); }),
         {"onParseStoreCreateProducts({categoryName=Search,disableReasons={sold out},menuFilter={all},offers={" +
          newProduct({"icon=i.png", "type=0"}, 6) + "},redirectId=-1,tooManyResults=true})"}},
        {"0xFC at 1311: an unknown type reads nothing more", 1311, {}, productPage("Cat", 7, none),
         {"onParseStoreCreateProducts({categoryName=Cat,disableReasons={sold out},menuFilter={all},offers={" +
          newProduct({"type=7"}, 6) + "},redirectId=-1})"}},
        {"0xFC at 1299: a disabled sub-offer reads its reason strings; state 2 its dates", 1299, {},
         [](WireWriter& w) {
             // The sub-offer is disabled with two reason strings, read but not kept, so
             // reasonIdDisable stays 0. State 2 then brings 30 as validUntil and 300 as basePrice.
             // The case has no features, so on these pages the dates do not depend on feature 74.
             w.u8(0xFC).string("Cat").u32(1).u8(0).u8(0).string("").u16(1);
             w.string("Offer").u8(1).u32(11).u16(1).u32(250).u8(0).u8(1).u8(2).string("a").string("b").u8(2);
             w.u32(30).u32(300).u8(7);
             productTail(w);
         },
         {"onParseStoreCreateProducts({categoryName=Cat,disableReasons={},menuFilter={},offers={"
          "{basePrice=0,collection=0,description=,disabled=false,id=0,name=Offer,popularityScore=7,price=0,"
          "productsCapacity=1,state=0,stateNewUntil=8,subOffers={{basePrice=300,coinType=0,count=1,description=,"
          "disabled=true,disabledReason=0,icons={},id=11,name=,parent=,price=250,reasonIdDisable=0,state=2,"
          "validUntil=30}},tryOnType=1,type=7}},redirectId=1})"}},
        {"0xFC at 1311: a disabled sub-offer keeps the last reason id", 1311, {},
         [](WireWriter& w) {
             // The first u16(0) is the empty list of reason texts and the second u16 the offer
             // count. Here the byte after the disabled flag is a real count: two ids follow, 4 and
             // 5, and the 5 overwrites the 4.
             w.u8(0xFC).string("Cat").u32(1).u8(0).u8(0).string("").u16(0).u16(1);
             w.string("Offer").u8(1).u32(11).u16(1).u32(250).u8(0).u8(1).u8(2).u16(4).u16(5).u8(0).u8(7);
             productTail(w);
         },
         {"onParseStoreCreateProducts({categoryName=Cat,disableReasons={},menuFilter={},offers={" +
          newProduct({"type=7"}, 6, {"disabled=true", "disabledReason=0", "reasonIdDisable=5"}) +
          "},redirectId=1})"}},
    };
}

// The messages whose coin block stores balances as it reads them.
std::vector<MessageCase> coinCases()
{
    // These rows stand apart from cases() because balance events are raised while the message is
    // still being read, so a cut message can already have raised some. After the flag byte 1 come
    // u32 balances: types 90 and 91, type 92 from version 1281, and type 93 with the feature. The
    // last field of a row is the step that gives the session a player.
    return {
        {"0xDF at 1280: two balances", 1280, {}, [](WireWriter& w) { w.u8(0xDF).u8(1).u32(10).u32(20); },
         {"onResourcesBalanceChange(10,0,90)", "onResourcesBalanceChange(20,0,91)"}, {}, withPlayer},
        // Each field has its type: below 1281 the feature's value is still type 93, and 92 stays untouched.
        {"0xDF at 1280 with 92: three balances, the feature's as type 93", 1280, {kFourthCoin},
         [](WireWriter& w) { w.u8(0xDF).u8(1).u32(10).u32(20).u32(40); },
         {"onResourcesBalanceChange(10,0,90)", "onResourcesBalanceChange(20,0,91)",
          "onResourcesBalanceChange(40,0,93)"},
         {}, withPlayer},
        {"0xDF at 1281 without 92: three balances", 1281, {},
         [](WireWriter& w) { w.u8(0xDF).u8(1).u32(10).u32(20).u32(30); },
         {"onResourcesBalanceChange(10,0,90)", "onResourcesBalanceChange(20,0,91)",
          "onResourcesBalanceChange(30,0,92)"},
         {}, withPlayer},
        {"0xDF at 1281 with 92: four balances, each raised once", 1281, {kFourthCoin},
         [](WireWriter& w) { w.u8(0xDF).u8(1).u32(10).u32(20).u32(30).u32(40); },
         {"onResourcesBalanceChange(10,0,90)", "onResourcesBalanceChange(20,0,91)",
          "onResourcesBalanceChange(30,0,92)", "onResourcesBalanceChange(40,0,93)"},
         {}, withPlayer},
        {"0xFB at 1100: the coin block first", 1100, {},
         [](WireWriter& w) {
             // The flag is 1 this time, so two balances stand between it and the category count.
             // Their events come before the categories event because each is raised as soon as it
             // is read.
             w.u8(0xFB).u8(1).u32(10).u32(20).u16(1);
             category(w, "A", "");
         },
         {"onResourcesBalanceChange(10,0,90)", "onResourcesBalanceChange(20,0,91)",
          "onParseStoreGetCategories({" + top("A", "", 0) + "})"},
         {}, withPlayer},
        {"0xFB at 1100 with 92: the feature's balance as type 93, then the categories", 1100, {kFourthCoin},
         [](WireWriter& w) {
             // The third balance, 40, is raised as type 93 and not as 92: the type follows from
             // what brought the field, not from its position.
             w.u8(0xFB).u8(1).u32(10).u32(20).u32(40).u16(1);
             category(w, "A", "");
         },
         {"onResourcesBalanceChange(10,0,90)", "onResourcesBalanceChange(20,0,91)",
          "onResourcesBalanceChange(40,0,93)", "onParseStoreGetCategories({" + top("A", "", 0) + "})"},
         {}, withPlayer},
    };
}

} // namespace

TEST_F(StoreMessagesTest, MessagesReadEveryByteAndRaiseTheirEvents)
{
    expectEveryCase(cases());
    expectEveryCase(coinCases());
}

TEST_F(StoreMessagesTest, EveryMessageCutAtEveryByteIsAParseErrorAndTheNextReadsNormally)
{
    // The coin rows are left out, since their cuts leave events behind; the next test covers them.
    expectEveryCutFails(cases());
}

// The balances read before the cut stay stored, each raised once; the rest of the message is lost.
TEST_F(StoreMessagesTest, ACoinBlockCutShortKeepsTheBalancesReadBeforeTheCut)
{
    for (const MessageCase& c : coinCases()) {
        const Bytes whole = bytesOf(c);
        // Lengths start at 1 so that the opcode is always there, and stop one short of the whole
        // so that at least one byte is always missing.
        for (size_t length = 1; length < whole.size(); ++length) {
            SCOPED_TRACE(fmt::format("{} cut to {}", c.name, length));
            // Every cut gets its own endpoint and player. With a shared one, balances stored by an
            // earlier cut would still be there and hide a missing write.
            const ProtocolGamePtr protocol = prepare(c);
            LogMark mark;
            EXPECT_EQ(dispatch(protocol, Bytes(whole.begin(), whole.begin() + static_cast<long>(length))), -1);
            // Exactly one error means that parsing stops at the first read past the end and does
            // not try the fields behind it.
            EXPECT_EQ(mark.count(Fw::LogError, "InputMessage eof reached"), 1);
            const std::vector<std::string> raised = events();
            // At least one event must be missing, since the last one needs the message's last
            // byte. The check also has to come before std::equal, which would otherwise read past
            // the end of c.events. For 0xDF at 1280 the whole is 10 bytes: cuts to 1 to 5 raise
            // nothing, cuts to 6 to 9 raise only type 90.
            ASSERT_LT(raised.size(), c.events.size());
            EXPECT_TRUE(std::equal(raised.begin(), raised.end(), c.events.begin()));
            // Every balance raised before the cut is stored; the others stay 0.
            std::map<unsigned, unsigned> stored;
            for (const std::string& event : raised) {
                unsigned value = 0, type = 0;
                // Both numbers must match, so an event of another kind is passed over and adds no
                // balance.
                if (std::sscanf(event.c_str(), "onResourcesBalanceChange(%u,0,%u)", &value, &type) == 2)
                    stored[type] = value;
            }
            const LocalPlayerPtr& player = protocol->getLocalPlayer();
            // Indexing the map creates a 0 for a type that was never raised, so one comparison
            // checks both the stored balances and the untouched ones.
            for (unsigned type = 90; type <= 93; ++type)
                EXPECT_EQ(player->getResourceBalance(static_cast<uint8_t>(type)), stored[type]) << "type " << type;
            detachEndpoint();
        }
    }
}

TEST_F(StoreMessagesTest, WithoutALocalPlayerTheCoinBlockIsReadAndAppliedToNothing)
{
    // The row is copied because its player step is removed below.
    for (MessageCase c : coinCases()) {
        SCOPED_TRACE(c.name);
        c.before = {};
        const ProtocolGamePtr protocol = prepare(c);
        EXPECT_EQ(dispatch(protocol, bytesOf(c)), 0);
        std::vector<std::string> expected;
        for (const std::string& event : c.events) {
            // Without a player only the balance events drop out. The 0xDF rows then expect nothing
            // at all, while the 0xFB rows still expect their categories, which shows that the
            // balances were read over and the parser is at the right byte afterwards.
            if (event.rfind("onResourcesBalanceChange", 0) != 0)
                expected.push_back(event);
        }
        EXPECT_EQ(events(), expected);
        detachEndpoint();
    }
}

// Same-named top-level categories each copy every child: a tree past 65,536 entries fails the
// message before anything is copied, and raises nothing.
TEST_F(StoreMessagesTest, ACategoryTreePastItsBoundFailsTheMessage)
{
    const ProtocolGamePtr protocol = attachEndpointAt(1291, {});
    // Every top is named A and every child B has the parent A, so each top takes all the children.
    // A top accounts for itself, its children inside it and the same children listed again behind
    // it, which is where the factor 2 in the sums below comes from.
    const auto tree = [](uint16_t tops, uint16_t children) {
        WireWriter w;
        w.u8(0xFB).u16(static_cast<uint16_t>(tops + children));
        for (uint16_t i = 0; i < tops; ++i)
            category(w, "A", "");
        for (uint16_t i = 0; i < children; ++i)
            category(w, "B", "A");
        return w;
    };
    // 128 tops of 255 children each: 128 * (1 + 2 * 255) = 65,408 entries.
    EXPECT_EQ(dispatch(protocol, tree(128, 255)), 0);
    // However large the tree, it arrives as a single event.
    ASSERT_EQ(events().size(), 1u);
    clearEvents();
    // One child more: 128 * 513 = 65,664.
    LogMark mark;
    // The mark above was set after the accepted message, so the error found must belong to this
    // one.
    EXPECT_EQ(dispatch(protocol, tree(128, 256)), -1);
    EXPECT_TRUE(mark.has(Fw::LogError, "ProtocolGame::parseStoreGetCategories: category tree too large"));
    EXPECT_TRUE(events().empty());
    // Top-level categories, one of them of an empty name, take none of each other as children.
    clearEvents();
    WireWriter flat;
    // Every parent here is the empty string and the first name is empty too. A plain comparison of
    // names would make that first category the parent of all 5000; an empty parent must mean
    // top-level instead.
    flat.u8(0xFB).u16(5000);
    for (int i = 0; i < 5000; ++i)
        category(flat, i == 0 ? "" : "A", "");
    EXPECT_EQ(dispatch(protocol, flat), 0);
    EXPECT_EQ(events().size(), 1u);
}

namespace {

// Every store message that raises one event at the session's version, in its form there: the coin
// block and the older coin messages raise none or two and are left to the message table.
std::vector<Bytes> storeSeedMessages()
{
    // The forms are chosen from the running session, so this is handed to expectSeed as a function
    // and not as a finished list; its result is right only for the version and features set when
    // it is called.
    const uint16_t version = g_game.getClientVersion();
    const bool newStore = version >= 1291;
    std::vector<Bytes> messages;
    messages.push_back(WireWriter().u8(0x0F));
    messages.push_back(WireWriter().u8(0xE0).u8(3).string("oops"));
    messages.push_back(WireWriter().u8(0xEA).u32(7).string("warm"));
    // Before 1291 the message 0xF2 raises nothing and 0xFE raises two events, so neither fits a
    // list in which each message raises exactly one.
    if (newStore) {
        WireWriter coin;
        coin.u8(0xF2).u8(1).u8(0).u8(0).u32(5).u32(6).u32(7);
        if (g_game.getFeature(kFourthCoin))
            coin.u32(8);
        messages.push_back(coin);
        messages.push_back(WireWriter().u8(0xFE).u8(0).string("done"));
    }
    WireWriter tree;
    tree.u8(0xFB);
    // A flag of 0 keeps the coin block free of balances, so the categories event stays the only
    // one.
    if (version <= 1100)
        tree.u8(0);
    tree.u16(3);
    category(tree, "A", "", {"a.png"});
    category(tree, "B", "A");
    category(tree, "C", "B");
    if (version >= 1332)
        tree.u8(0).u8(0);
    messages.push_back(tree);
    WireWriter history;
    // Both page numbers are u32, which holds from 1097 on, the lowest version seeded below. The
    // form of 1096 is different and is covered only by the table.
    history.u8(0xFD).u32(0).u32(1).u8(1);
    newStore ? history.u32(9).u32(7).u8(1).u32(10).u8(0).string("buy").u8(0)
             : history.u32(7).u8(1).u32(10).string("buy");
    messages.push_back(history);
    if (!newStore) {
        WireWriter page;
        page.u8(0xFC).string("Cat").u16(1).u32(1).string("Sword").string("").u32(100).u8(2);
        // The feature alone decides about the dates here, without a look at the version, because
        // the seeds start at 1097. A seed at 1096 would need them left out.
        if (g_game.getFeature(kStates))
            page.u32(50).u32(120);
        page.u8(1);
        if (g_game.getFeature(kStates))
            page.string("no");
        page.u8(1).string("i").u16(1).string("s").string("sd").u8(0).string("p");
        messages.push_back(page);
        // The older versions end here: the Search and Home pages below use layouts that start at
        // 1291.
        return messages;
    }
    WireWriter search;
    // productPage only returns a writer; the second pair of brackets runs it on search at once.
    // Type 4 has the longest set of type fields in these tests, and the page name adds the closing
    // byte.
    productPage("Search", 4, [](WireWriter& w) { w.u8(1).u16(128).u16(136).u8(1).u8(2).u8(3).u8(4); })(search);
    messages.push_back(search);
    WireWriter home;
    home.u8(0xFC).string("Home").u32(3).u8(0).u8(0).string("");
    // From 1310 the list of reason texts stands before the offer count, here empty.
    if (version >= 1310)
        home.u16(0);
    home.u16(1).string("Horse").u8(1).u32(2).u16(3).u32(40).u8(1).u8(1).u8(9);
    // The reason of a disabled home offer is a u16 from 1300 and a string before, and the byte 9
    // ahead of it is skipped in both forms.
    version >= 1300 ? home.u16(4).data() : home.string("why").data();
    home.u8(5).u8(2).u16(128).u8(1).u8(2).u8(3).u8(4).u8(0).u16(0).u16(1).u32(2).u8(0).u16(0);
    home.u8(1).string("big.png").u8(1).u32(2).u8(3).u8(4).u8(10);
    messages.push_back(home);
    return messages;
}

} // namespace

TEST_F(StoreMessagesTest, FuzzSeedsReachEveryMessageOfEveryBand)
{
    using namespace Vsk;
    const std::vector<uint8_t> plain = {GameEnterGameOnlyOnEnter};
    // Versions run with both feature sets so that the optional fields are seeded present and
    // absent: 1097 has the old page with dates and reason, 1100 the same page without them. Of the
    // newer ones, 1310 adds the list of reasons, and 1332 the u16 collection and the two bytes
    // after the categories.
    const std::vector<uint8_t> all = {GameEnterGameOnlyOnEnter, kStates, kFourthCoin};
    expectSeed("store1097", 6, 1097, all, storeSeedMessages);
    expectSeed("store1100", 2, 1100, plain, storeSeedMessages);
    expectSeed("store1291", 14, 1291, all, storeSeedMessages);
    expectSeed("store1310", 15, 1310, plain, storeSeedMessages);
    expectSeed("store1332", 7, 1332, all, storeSeedMessages);
}

// Few entries can still copy much text: one long child under thousands of same-named top-level
// categories would copy it twice for each. Such a tree fails the message like one of too many entries.
TEST_F(StoreMessagesTest, ACategoryTreeCopyingTooMuchTextFailsTheMessage)
{
    const ProtocolGamePtr protocol = attachEndpointAt(1291, {});
    WireWriter w;
    // By entries this tree is small: 5000 tops with one child make 5000 * (1 + 2) = 15,000, far
    // below 65,536. The failure can therefore only come from the amount of text, 2 * 5000 copies
    // of a 30,000-character name, or 300,000,000 characters.
    w.u8(0xFB).u16(5001);
    for (int i = 0; i < 5000; ++i)
        category(w, "A", "");
    // The temporary string lives until the end of this statement, so the pointer stays valid while
    // category writes the name.
    category(w, std::string(30000, 'b').c_str(), "A");
    LogMark mark;
    EXPECT_EQ(dispatch(protocol, w), -1);
    EXPECT_TRUE(mark.has(Fw::LogError, "ProtocolGame::parseStoreGetCategories: category tree too large"));
    EXPECT_TRUE(events().empty());
}
