// The imbuing messages through the dispatcher: imbuement records of both wire forms, the window's
// types with the tier byte only for a classified item, the slot map, the scroll window, the
// tracker; one table of (client version, bytes) -> events with their whole records, each row
// followed by a sentinel that must be read where the message stopped; every message cut at every
// byte; a catalogue entry with no type at all.
#include <gtest/gtest.h>

#include "support/logmark.h"
#include "support/thingwirewriters.h"
#include "messagefamilytest.h"
#include "windowrecords.h"

using namespace familytest;
using namespace sessiontest;
using namespace windowrecords;
using namespace thingwire;

namespace {

// The handlers are replaced by recorders, so the tests compare the events as text, arguments
// included.
constexpr const char* kImbuingEvents = R"lua(
for _, name in ipairs({ 'onOpenImbuementWindow', 'onImbuementItem', 'onImbuementScroll', 'onCloseImbuementWindow',
    'onUpdateImbuementTracker' }) do
  g_game[name] = recorder(name)
end
)lua";

class ImbuementMessagesTest : public MessageFamilyTest
{
protected:
    void SetUp() override
    {
        MessageFamilyTest::SetUp();
        run(kImbuingEvents);
    }
};

// One ingredient as it goes on the wire. The id need not exist in the catalogue: rows use 0 and
// kLastItem + 1 on purpose. The description is only pointed to, so it must outlive the call; the
// callers pass literals.
struct Source
{
    uint16_t id;
    const char* description;
    uint16_t count;
};

// One imbuement record of the session's wire form, named by its id; the older form's group is
// "Group <id>", its premium byte 2, success rate 80 and protection cost 5000.
void writeImbuement(WireWriter& w, uint32_t id, uint8_t groupIndex, const std::vector<Source>& sources)
{
    // The form follows the version g_game has when the writer runs, not the version in the table
    // row. The row's lambda must therefore be called while a session of that version is attached.
    const bool indexed = g_game.getClientVersion() >= 1510;
    w.u32(id).string(fmt::format("Imbue {}", id)).string("desc");
    if (indexed)
        w.u8(groupIndex);
    else
        w.string(fmt::format("Group {}", id));
    // Image and cost are derived from the id, so records cannot be mixed up unnoticed: id 3 has
    // image 13 and cost 300.
    w.u16(static_cast<uint16_t>(id + 10)).u32(3600);
    // A premium byte of 2 is expected to reach scripts as true.
    if (!indexed)
        w.u8(2);
    // The count is one byte, so a record can list at most 255 sources.
    w.u8(static_cast<uint8_t>(sources.size()));
    for (const Source& s : sources)
        w.u16(s.id).string(s.description).u16(s.count);
    w.u32(id * 100);
    if (!indexed)
        w.u8(80).u32(5000);
}

// The record as scripts see it: the newer form's group by name and its fixed defaults.
std::string imbuement(uint32_t id, const std::string& group, bool older, const std::vector<std::string>& sources)
{
    // Must stay in step with writeImbuement. The newer form carries no premium byte, success rate
    // or protection cost, so scripts get false, 100 and 0 for them.
    return rec({{"id", num(id)}, {"name", fmt::format("Imbue {}", id)}, {"description", "desc"}, {"group", group},
                {"imageId", num(id + 10)}, {"duration", "3600"}, {"premiumOnly", older ? "true" : "false"},
                {"sources", arr(sources)}, {"cost", num(id * 100)}, {"successRate", older ? "80" : "100"},
                {"protectionCost", older ? "5000" : "0"}});
}

// The item is given as the text "item:<id>:<count>", with id 0 for an id the catalogue does not
// have.
std::string source(const std::string& item, const char* description)
{
    return rec({{"item", item}, {"description", description}});
}

// The two numbers are unsigned because one row sends 0xFFFFFFFF, which must come out as 4294967295
// and not as -1.
std::string slot(const std::string& imbuement, uint32_t first, uint32_t second)
{
    return arr({imbuement, num(first), num(second)});
}

// The id counts from 0, while the key the caller puts in front counts from 1: id 1 stands under
// key 2.
std::string trackerSlot(int id, const char* name, int icon, int duration, bool state)
{
    return rec({{"id", num(id)}, {"name", name}, {"iconId", num(icon)}, {"duration", num(duration)},
                {"state", state ? "true" : "false"}});
}

std::vector<MessageCase> cases()
{
    return {
        // ---- item window ----
        {"0xEB at 1509: no type byte, no tier for a plain item, slots 1, 0, 1 keyed 0 and 2", 1509, {},
         [](WireWriter& w) {
             // A plain item has no tier byte, so the 3 after the id is already the slot count and
             // the tier is reported as 0.
             w.u8(0xEB).u16(kPlain).u8(3);
             w.u8(1);
             // A source with id 0 is kept in the record as "item:0:2".
             writeImbuement(w, 1, 0, {{kStackable, "vial", 5}, {0, "none", 2}});
             w.u32(7).u32(8);
             // An empty slot is a lone zero byte. It gets no entry but still uses up its index, so
             // the next slot is keyed 2 and not 1.
             w.u8(0);
             w.u8(1);
             writeImbuement(w, 2, 0, {});
             w.u32(9).u32(10);
             w.u16(1);
             // An id past the catalogue turns into item 0, but its count of 3 and its description
             // survive.
             writeImbuement(w, 3, 0, {{kLastItem + 1, "far", 3}});
             // The needed items: a u32 count, then id and count pairs. The last one is past the
             // catalogue and comes out as "item:0:3".
             w.u32(2).u16(kStackable).u16(5).u16(kLastItem + 1).u16(3);
         },
         {"onImbuementItem(100,0,3,{0=" +
          slot(imbuement(1, "Group 1", true, {source("item:101:5", "vial"), source("item:0:2", "none")}), 7, 8) +
          ",2=" + slot(imbuement(2, "Group 2", true, {}), 9, 10) + "}," +
          arr({imbuement(3, "Group 3", true, {source("item:0:3", "far")})}) + ",{item:101:5,item:0:3})"}},
        {"0xEB at 1509: a classified item's tier byte; markers other than 1 leave the slot out", 1509, {},
         [](WireWriter& w) { w.u8(0xEB).u16(kClassified).u8(4).u8(2).u8(2).u8(0).u16(0).u32(0); },
         {"onImbuementItem(104,4,2,{},{},{})"}},
        {"0xEB at 1510, type 1: the dropped byte, the tier byte, group indexes", 1510, {},
         [](WireWriter& w) {
             // After the type comes the dropped 0xEE, then the id; the tier byte 9 is there
             // because the item is classified. One slot follows, with marker 1.
             w.u8(0xEB).u8(1).u8(0xEE).u16(kClassified).u8(9).u8(1).u8(1);
             writeImbuement(w, 4, 1, {{kPlain, "dust", 1}});
             // Both ends of the u32 range, to show that neither slot value is narrowed or read as
             // signed.
             w.u32(0).u32(0xFFFFFFFF);
             w.u16(0).u32(0);
         },
         {"onImbuementItem(104,9,1,{0=" +
          slot(imbuement(4, "Intricate", false, {source("item:100:1", "dust")}), 0, 4294967295u) + "},{},{})"}},
        {"0xEB at 1510, type 1: an id past the catalogue has no tier", 1510, {},
         [](WireWriter& w) { w.u8(0xEB).u8(1).u8(0).u16(kLastItem + 1).u8(0).u16(0).u32(0); },
         {"onImbuementItem(105,0,0,{},{},{})"}},
        {"0xEB at 1510, type 0: seven bytes after the type", 1510, {},
         [](WireWriter& w) { w.u8(0xEB).u8(0).u8(0xEE).u16(kPlain).u32(123456); },
         {"onOpenImbuementWindow(100,123456)"}},
        {"0xEB at 1510, type 2: group indexes 0 to 3 and 255", 1510, {},
         [](WireWriter& w) {
             // The three bytes after the type are dropped; they are non-zero so that taking them
             // for part of the count would show. The record count is a u16.
             w.u8(0xEB).u8(2).u8(1).u8(2).u8(3).u16(5);
             // Indexes 0 to 2 have names. 3 is the first without one and 255 the largest a byte
             // holds, and both must give "Unknown" and not fail.
             const uint8_t groups[] = {0, 1, 2, 3, 255};
             for (uint32_t i = 0; i < 5; ++i)
                 writeImbuement(w, 10 + i, groups[i], {});
             w.u32(1).u16(kPlain).u16(1);
         },
         {"onImbuementScroll(" +
          arr({imbuement(10, "Basic", false, {}), imbuement(11, "Intricate", false, {}),
               imbuement(12, "Powerful", false, {}), imbuement(13, "Unknown", false, {}),
               imbuement(14, "Unknown", false, {})}) +
          ",{item:100:1})"}},
        {"0xEB at 1510, type 2: empty lists", 1510, {},
         [](WireWriter& w) { w.u8(0xEB).u8(2).u8(0).u8(0).u8(0).u16(0).u32(0); }, {"onImbuementScroll({},{})"}},
        {"0xEB at 1510, type 3: nothing more is read", 1510, {}, [](WireWriter& w) { w.u8(0xEB).u8(3); }, {}},
        {"0xEB at 1510, type 255: nothing more is read", 1510, {}, [](WireWriter& w) { w.u8(0xEB).u8(255); }, {}},
        {"0xEC", 1510, {}, [](WireWriter& w) { w.u8(0xEC); }, {"onCloseImbuementWindow()"}},

        // ---- tracker ----
        {"0x5D: filled slots keyed by index + 1, any marker but 0 fills", 1510, {},
         [](WireWriter& w) {
             // Two tracked items. Each entry has its slot, the item, the number of imbuement slots
             // and then the slots themselves.
             w.u8(0x5D).u8(2);
             w.u8(1);
             writeItem(w, {kPlain});
             // Of two slots the first is empty, so the only entry has key 2 and id 1.
             w.u8(2).u8(0).u8(1).string("Crit").u16(3).u32(600).u8(1);
             w.u8(5);
             writeItem(w, {kStackable, 0, 0, 0, 7});
             // Markers 2 and 1 both fill a slot, unlike in the item window where only 1 does. The
             // state byte 7 likewise counts as true, and the empty middle slot leaves keys 1 and
             // 3.
             w.u8(3).u8(2).string("A").u16(1).u32(2).u8(0).u8(0).u8(1).string("B").u16(4).u32(5).u8(7);
         },
         {"onUpdateImbuementTracker(" +
          arr({rec({{"slot", "1"}, {"totalSlots", "2"}, {"item", "item:100:0"},
                    {"slots", "{2=" + trackerSlot(1, "Crit", 3, 600, true) + "}"}}),
               rec({{"slot", "5"}, {"totalSlots", "3"}, {"item", "item:101:7"},
                    {"slots", "{1=" + trackerSlot(0, "A", 1, 2, false) + ",3=" + trackerSlot(2, "B", 4, 5, true) +
                                  "}"}})}) +
          ")"}},
        {"0x5D: no entries", 1510, {}, [](WireWriter& w) { w.u8(0x5D).u8(0); }, {"onUpdateImbuementTracker({})"}},
    };
}

} // namespace

TEST_F(ImbuementMessagesTest, MessagesReadEveryByteAndRaiseTheirRecords) { expectEveryCase(withSentinels(cases())); }

TEST_F(ImbuementMessagesTest, EveryMessageCutAtEveryByteIsAParseErrorAndTheNextReadsNormally)
{
    // Cut messages go in without the sentinel, so a cut is never in a byte that belongs to another
    // message.
    expectEveryCutFails(cases());
}

TEST_F(ImbuementMessagesTest, AnUnexpectedWindowTypeIsLoggedOnce)
{
    const ProtocolGamePtr protocol = attachEndpointAt(1510, {});
    // The mark is set after the attach and right before the dispatch, so that the count is about
    // this one message.
    LogMark mark;
    // The unknown type is not a parse error: the dispatch returns 0, with a warning and no event.
    EXPECT_EQ(dispatch(protocol, WireWriter().u8(0xEB).u8(3)), 0);
    EXPECT_EQ(mark.count(Fw::LogWarning, "ProtocolGame::parseImbuementWindow: unexpected windowType 3"), 1);
    EXPECT_TRUE(events().empty());
}

TEST_F(ImbuementMessagesTest, AnItemWithoutAnyTypeFailsFrom1510AndReadsNoTierBefore)
{
    // This is a reference into the shared catalogue, so clearing the entry affects every later
    // lookup until it is put back.
    ThingTypeList& items = g_things.editThingTypes(ThingCategoryItem);
    // The copied pointer keeps the type at hand while its entry is null.
    const ThingTypePtr kept = items[kClassified];
    items[kClassified] = nullptr;

    ProtocolGamePtr protocol = attachEndpointAt(1510, {});
    LogMark mark;
    // From 1510 on the reader needs the type to know whether a tier byte follows; with none it
    // cannot go on, so the message fails and raises no event.
    EXPECT_EQ(dispatch(protocol, WireWriter().u8(0xEB).u8(1).u8(0).u16(kClassified).u8(0).u16(0).u32(0)), -1);
    EXPECT_TRUE(mark.has(Fw::LogError, "unable to resolve thing type for item id 104"));
    EXPECT_TRUE(events().empty());
    detachEndpoint();

    protocol = attachEndpointAt(1509, {});
    // At 1509 the same gap is harmless to the reading: no tier byte is expected, and the event
    // arrives with tier 0.
    EXPECT_EQ(dispatch(protocol, WireWriter().u8(0xEB).u16(kClassified).u8(0).u16(0).u32(0)), 0);
    EXPECT_EQ(events(), std::vector<std::string>{"onImbuementItem(104,0,0,{},{},{})"});
    // The checks above are EXPECT and not ASSERT, so a failed one does not return early and this
    // line still restores the entry for the tests that follow.
    items[kClassified] = kept;
}

namespace {

// Every message of the family in the form of the session's version: each window type the version
// has, the close and the tracker. Plain items only: the fuzz target's catalogue has no other kind.
std::vector<Bytes> imbuingSeedMessages()
{
    // Decides which window messages are written; writeImbuement checks the same version for the
    // record form, so the two must keep the same limit.
    const bool typed = g_game.getClientVersion() >= 1510;
    std::vector<Bytes> messages;
    messages.push_back(WireWriter().u8(0x0F));

    WireWriter item;
    item.u8(0xEB);
    if (typed)
        item.u8(1).u8(0);
    // Two slots, the first filled and the second closed by a zero marker further down, so both
    // slot paths are in the seed.
    item.u16(kPlain).u8(2).u8(1);
    writeImbuement(item, 1, 2, {{kPlain, "vial", 5}});
    item.u32(7).u32(8).u8(0).u16(1);
    writeImbuement(item, 2, 3, {});
    item.u32(1).u16(kPlain).u16(2);
    messages.push_back(item);
    if (typed) {
        messages.push_back(WireWriter().u8(0xEB).u8(0).u8(0).u16(kPlain).u32(5));
        WireWriter scroll;
        scroll.u8(0xEB).u8(2).u8(0).u8(0).u8(0).u16(1);
        writeImbuement(scroll, 3, 0, {{kPlain, "dust", 1}});
        scroll.u32(1).u16(kPlain).u16(3);
        messages.push_back(scroll);
        // Accepted but raises nothing, which is why imbuingSeedEvents has to single it out.
        messages.push_back(WireWriter().u8(0xEB).u8(3));
    }
    messages.push_back(WireWriter().u8(0xEC));

    WireWriter tracker;
    tracker.u8(0x5D).u8(1).u8(1);
    writeItem(tracker, {kPlain});
    tracker.u8(2).u8(0).u8(1).string("Crit").u16(3).u32(600).u8(1);
    messages.push_back(tracker);
    return messages;
}

// How many events a seed message should raise. The second byte is looked at only after 0xEB, so
// one-byte messages such as 0xEC are not read past their end. Before 1510 that byte belongs to the
// id of kPlain, 100, and so cannot be mistaken for type 3.
size_t imbuingSeedEvents(const Bytes& message) { return message[0] == 0xEB && message[1] == 3 ? 0 : 1; }

} // namespace

// One session on each side of 1510, the version where the typed window and the indexed record form
// begin.
TEST_F(ImbuementMessagesTest, FuzzSeedsReachEveryMessageOfEveryLayout)
{
    expectSeed("imbuing1510", 21, 1510, {Vsk::GameEnterGameOnlyOnEnter}, imbuingSeedMessages, imbuingSeedEvents);
    expectSeed("imbuing1405", 5, 1405, {Vsk::GameEnterGameOnlyOnEnter}, imbuingSeedMessages, imbuingSeedEvents);
}
