// Container and inventory messages through the dispatcher: containers opened in every layout,
// reopened, filled, changed and emptied page by page with the container's events in order, slots the
// server gets wrong, equipment slots, the carried-item counts, and every message cut short.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/world/item.h"
#include "support/gamesessionfixture.h"
#include "support/logmark.h"
#include "support/thingcatalogue.h"

using namespace sessiontest;

namespace {

// Opens containers from bytes built by OpenForm, then sends add, update and remove messages and
// checks events, item ids, sizes and positions together. The containers and the local player live
// in the global g_game, so loops over rows call resetSessionState to let the next row start
// without them. The dispatch helper gives the unread byte count, where 0 means fully read and -1 a
// parse error. Wire slots count from the start of the container, while event indices and item
// positions count from the start of the page, so slot 14 with first index 10 is index 4.
constexpr uint8_t kPaged = 40;
constexpr uint8_t kOpenTrailer = 113;

// Item types: plain ones from 100 (their ids tell the items of a test apart), and one of each kind the
// messages treat apart.
constexpr uint16_t kPlain = 100;
// In messages its id is followed by one count byte, which plain items do not have.
constexpr uint16_t kStackable = 130;
constexpr uint16_t kBag = 131;
// Gets a classification in SetUp, so the inventory counts keep its tiers apart instead of folding
// them into tier 0.
constexpr uint16_t kClassified = 132;
// The catalogue is filled up to this id, which makes 133 the first invalid one. A kind added after
// it must raise this value, and ids built from kPlain have to stay below 130.
constexpr uint16_t kLastItem = 132;

// The container events, recorded with the container's name and the items' ids.
constexpr const char* kContainerEvents = R"lua(
local function item(v) return v and tostring(v:getId()) or 'nil' end
local function add(text) events[#events + 1] = text end
function Container:onOpen(previous) add('onOpen(' .. self:getName() .. ',' .. (previous and previous:getName() or 'nil') .. ')') end
function Container:onClose() add('onClose(' .. self:getName() .. ')') end
function Container:onSizeChange(size) add('onSizeChange(' .. size .. ')') end
function Container:onAddItem(index, v) add('onAddItem(' .. index .. ',' .. item(v) .. ')') end
function Container:onRemoveItem(index, v) add('onRemoveItem(' .. index .. ',' .. item(v) .. ')') end
function Container:onUpdateItem(index, new, old) add('onUpdateItem(' .. index .. ',' .. item(new) .. ',' .. item(old) .. ')') end
function g_game.updateInventoryItems(...) add('updateInventoryItems(' .. select('#', ...) .. ')') end
)lua";

// The open-container message; the flags say which optional blocks the bytes carry.
struct OpenForm
{
    uint8_t id = 1;
    uint16_t itemId = kBag;
    std::string name = "bag";
    uint8_t capacity = 20;
    bool hasParent = false;
    bool extraByte = false;        // client 1281 and later
    bool pageFields = false;       // feature 40
    bool unlocked = true;
    bool hasPages = false;
    // Counts the items of the whole container, not of the page: a page of three can belong to a
    // size of 5.
    uint16_t size = 0;
    // The container slot that the page's first item occupies.
    uint16_t firstIndex = 0;
    std::vector<uint16_t> items;
    // -1 leaves the block out; 0 still writes it, as a flag byte 1 and a count of 0.
    int trailerEntries = -1;       // feature 113: the block with this many entries
    bool trailingBytes = false;    // client 1340 and later

    Bytes bytes() const
    {
        // The order of the writes is the wire order, and each optional block has its fixed place
        // in it. The flags change only the bytes, so the endpoint needs the matching version and
        // features or it reads the following fields at the wrong offset.
        WireWriter w;
        w.u8(0x6E).u8(id).u16(itemId).string(name).u8(capacity).u8(hasParent ? 1 : 0);
        if (extraByte)
            w.u8(7);
        if (pageFields)
            w.u8(unlocked ? 1 : 0).u8(hasPages ? 1 : 0).u16(size).u16(firstIndex);
        // The item count is a single byte, so a form can hold at most 255 items.
        w.u8(static_cast<uint8_t>(items.size()));
        // Only ids are written. A stackable item would need its count byte as well, so forms list
        // plain items.
        for (const uint16_t item : items)
            w.u16(item);
        if (trailerEntries >= 0) {
            w.u8(1).u8(static_cast<uint8_t>(trailerEntries));
            for (int i = 0; i < trailerEntries; ++i)
                w.u8(static_cast<uint8_t>(i)).string("kind");
        }
        if (trailingBytes)
            w.u8(1).u8(2);
        return w;
    }
};

// A paged container as the server opens it with feature 40.
OpenForm paged(uint8_t id, uint8_t capacity, uint16_t size, uint16_t firstIndex, std::vector<uint16_t> items)
{
    OpenForm form;
    form.id = id;
    form.capacity = capacity;
    // Adds the six bytes of page fields, which an endpoint reads only with feature 40 enabled.
    form.pageFields = true;
    form.hasPages = true;
    form.size = size;
    form.firstIndex = firstIndex;
    form.items = std::move(items);
    return form;
}

// The bytes that clients from 1281 and from 1340 add to the open message.
OpenForm atVersion(OpenForm form, uint16_t version)
{
    // Both flags are overwritten, whatever the form held: 1098 gives neither, 1339 the extra byte
    // only, and 1340 both.
    form.extraByte = version >= 1281;
    form.trailingBytes = version >= 1340;
    return form;
}

std::vector<uint32_t> itemIds(const ContainerPtr& container)
{
    // Ids in page order, so one comparison covers both which items are there and where they sit.
    std::vector<uint32_t> ids;
    for (const ContainerItemPtr& item : container->getItems())
        ids.push_back(item->getId());
    return ids;
}

class ContainerMessagesTest : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // The type manager has to be up before its item types are filled, and the types have to
        // exist before their bits are set.
        g_things.init();
        auto& items = fillThingTypes(ThingCategoryItem, kLastItem);
        items[kStackable]->setBit(ThingBitStackable);
        items[kBag]->setBit(ThingBitContainer);
        items[kClassified]->setClassification(1);
        // Ends the session from inside an event, as a script's logout would.
        g_lua.bindScriptGlobalFunction("endSession", [] { g_game.resetSessionState(); });
        run(kContainerEvents);
    }

    void TearDown() override
    {
        // The player goes before the item types, as it may still hold items of them. g_game and
        // g_things are global, so anything left here would reach the next test.
        GameTestAccess::setLocalPlayer(nullptr);
        g_things.editThingTypes(ThingCategoryItem).clear();
        g_things.terminate();
        SessionTest::TearDown();
    }

    static ProtocolGamePtr prepare(uint16_t version = 1098, std::initializer_list<uint8_t> features = {})
    {
        // By default there is no feature 40, so slots are one byte and additions carry no slot at
        // all.
        return attachEndpointAt(version, features);
    }

    // The session's local player, as a login makes it.
    static LocalPlayerPtr givePlayer()
    {
        // g_game and the caller share the player; a test that wants it to die must give up its own
        // pointer too.
        auto player = std::make_shared<LocalPlayer>();
        GameTestAccess::setLocalPlayer(player);
        return player;
    }

};

} // namespace

TEST_F(ContainerMessagesTest, CloseEmptiesTheIdAndRaisesOnCloseOnlyForAnOpenContainer)
{
    const ProtocolGamePtr protocol = prepare();
    auto container = std::make_shared<Container>(4, 20, "bag", Item::create(100), false, true, false, 0, 0);
    g_game.addContainer(4, container);
    g_lua.pushScriptObject(container);
    g_lua.setGlobal("bag");
    // Set on this one object, it takes the place of the class handler and records the number of
    // arguments, which must be 0.
    run("function bag:onClose(...) events[#events + 1] = 'onClose(' .. select('#', ...) .. ')' end");

    // Three closes in one message: an unknown id, the open one, and the same one again. Only the
    // second may raise onClose, and the full read shows that the other two do not stop the
    // dispatcher.
    const InputMessagePtr msg = message(WireWriter().u8(0x6F).u8(9).u8(0x6F).u8(4).u8(0x6F).u8(4));
    protocol->dispatchMessage(msg);
    EXPECT_EQ(msg->getUnreadSize(), 0);
    EXPECT_EQ(events(), (std::vector<std::string>{"onClose(0)"}));
    EXPECT_TRUE(container->isClosed());
    const auto open = g_game.getContainers();
    // The unknown id planted no entry; the closed one is emptied.
    EXPECT_EQ(open.count(9), 0u);
    ASSERT_EQ(open.count(4), 1u);
    EXPECT_EQ(open.at(4), nullptr);
    EXPECT_EQ(g_game.findContainer(4), nullptr);
}

TEST_F(ContainerMessagesTest, ClearSlotEmptiesTheLocalPlayersSlotAndRaisesOnInventoryChange)
{
    setVersion(1098, {});
    server.play({}, [](GameServerScript& s) {
        // Both slots go out at once: slot 3 is cleared, and slot 16 is out of range and only
        // logged.
        s.expectLogin(false);
        s.send(WireWriter().u8(0x79).u8(3).u8(0x79).u8(16));
    });
    const ItemPtr sword = Item::create(300);
    LogMark mark;
    login(server.port());
    const LocalPlayerPtr player = g_game.getLocalPlayer();
    ASSERT_TRUE(player);
    // The server may already have sent its messages, but the client handles them inside pollUntil,
    // so the item and the handler are in place first.
    player->setInventoryItem(3, sword);
    g_lua.pushScriptObject(player);
    g_lua.setGlobal("player");
    run("function player:onInventoryChange(slot, new, old) "
        "events[#events + 1] = 'onInventoryChange(' .. slot .. ',' .. tostring(new) .. ',' .. tostring(old ~= nil) .. ')' end");
    // Drops the events of the login and of equipping the item, so the list starts with the
    // server's message.
    clearEvents();
    ASSERT_TRUE(pollUntil([&] { return !player->getInventoryItem(3); }));
    finishScript();
    // The error for slot 16 may come in a later poll than the cleared slot 3, so it is waited for
    // separately.
    ASSERT_TRUE(pollUntil([&] { return mark.count(Fw::LogError, "invalid slot") == 1; }));
    // The first message of a session without enter-game messages starts the game.
    EXPECT_EQ(events(), (std::vector<std::string>{"onGameStart()", "onInventoryChange(3,nil,true)"}));
}

TEST_F(ContainerMessagesTest, ClearSlotWithoutALocalPlayerReadsItsFieldAndAppliesNothing)
{
    const ProtocolGamePtr protocol = prepare();
    ASSERT_FALSE(g_game.getLocalPlayer());
    // The close that follows is read correctly only if 0x79 took exactly one byte for its slot.
    const InputMessagePtr msg = message(WireWriter().u8(0x79).u8(3).u8(0x6F).u8(1));
    protocol->dispatchMessage(msg);
    EXPECT_EQ(msg->getUnreadSize(), 0);
    EXPECT_TRUE(events().empty());
}

TEST_F(ContainerMessagesTest, OpenContainerReadsEveryLayoutToItsLastByte)
{
    struct Row
    {
        const char* name;
        uint16_t version;
        std::vector<uint8_t> features;
        OpenForm form;
    };
    OpenForm plain;
    plain.items = {kPlain, kPlain + 1};
    // Unlocked, parent and pages are all set against the defaults, so the checks below can pass
    // only with values taken from the message.
    OpenForm withPages = paged(1, 8, 30, 16, {kPlain, kPlain + 1, kPlain + 2});
    withPages.unlocked = false;
    withPages.hasParent = true;
    OpenForm extra = plain;
    extra.extraByte = true;
    OpenForm trailing = extra;
    trailing.trailingBytes = true;
    // The rows come in pairs around a limit: 1280 and 1281 for the extra byte, 1339 and 1340 for
    // the trailing bytes.
    std::vector<Row> rows = {
        {"without pages: unlocked, no pages, size 0, first index 0", 1098, {}, plain},
        {"with pages: the four values from the message", 1098, {kPaged}, withPages},
        {"1280 has no extra byte", 1280, {}, plain},
        {"1281 has the extra byte", 1281, {}, extra},
        {"1339 has no trailing bytes", 1339, {}, extra},
        {"1340 has the trailing bytes", 1340, {}, trailing},
    };
    // Zero, one and two entries cover an empty block, a single entry and the repeat. The rows
    // share a name, so the trace adds the entry count.
    for (const int entries : {0, 1, 2}) {
        OpenForm form = plain;
        form.trailerEntries = entries;
        rows.push_back({"feature 113", 1098, {kOpenTrailer}, form});
    }
    for (Row& row : rows) {
        SCOPED_TRACE(fmt::format("{} ({} trailer entries)", row.name, row.form.trailerEntries));
        const ProtocolGamePtr protocol = prepare(row.version);
        // Features are enabled one by one because prepare takes an initializer list, which cannot
        // be made from the row's vector.
        for (const uint8_t feature : row.features)
            g_game.enableFeature(feature);
        const Bytes bytes = row.form.bytes();
        const InputMessagePtr msg = message(bytes);
        protocol->dispatchMessage(msg);
        EXPECT_EQ(msg->getReadSize(), static_cast<int>(bytes.size()));
        EXPECT_EQ(events(), (std::vector<std::string>{"onOpen(bag,nil)"}));

        const ContainerPtr container = g_game.findContainer(row.form.id);
        ASSERT_TRUE(container);
        const OpenForm& f = row.form;
        EXPECT_EQ(container->getContainerItem()->getId(), kBag);
        EXPECT_EQ(container->getName(), "bag");
        EXPECT_EQ(container->getCapacity(), f.capacity);
        EXPECT_EQ(container->hasParent(), f.hasParent);
        EXPECT_EQ(container->isUnlocked(), f.unlocked);
        EXPECT_EQ(container->hasPages(), f.hasPages);
        EXPECT_EQ(container->getSize(), f.size);
        EXPECT_EQ(container->getFirstIndex(), f.firstIndex);
        EXPECT_FALSE(container->isClosed());
        ASSERT_EQ(container->getItemsCount(), static_cast<int>(f.items.size()));
        for (int i = 0; i < container->getItemsCount(); ++i) {
            EXPECT_EQ(container->getItem(i)->getId(), f.items[static_cast<size_t>(i)]);
            // The second coordinate is 0x40 combined with the container id, 0x41 for id 1. The
            // third is the index in the page: the third item is at 2 even when the page starts at
            // slot 16.
            EXPECT_EQ(container->getItem(i)->getPosition(), Position(0xFFFF, 0x40 | f.id, static_cast<uint8_t>(i)));
        }
        // Without this the next row would reopen id 1 and onOpen would name the old container
        // instead of nil. Ending the session raises onClose, but only after the comparison above.
        g_game.resetSessionState();
    }
}

TEST_F(ContainerMessagesTest, ReopeningAnIdHandsTheOldContainerToTheNewOneThenClosesIt)
{
    const ProtocolGamePtr protocol = prepare();
    OpenForm first;
    first.id = 3;
    first.name = "old";
    first.items = {kPlain};
    // Copied from the first form so that the id stays the same, which is what makes this a
    // reopening.
    OpenForm second = first;
    second.name = "new";
    second.items = {kPlain + 1, kPlain + 2, kPlain + 3};
    EXPECT_EQ(dispatch(protocol, first.bytes()), 0);
    // Held here because the game lets go of the old container when the new one takes its id.
    const ContainerPtr old = g_game.findContainer(3);
    ASSERT_TRUE(old);
    clearEvents();

    EXPECT_EQ(dispatch(protocol, second.bytes()), 0);
    // The old container is closed after onOpen, so a handler can still take over from it.
    EXPECT_EQ(events(), (std::vector<std::string>{"onOpen(new,old)", "onClose(old)"}));
    EXPECT_TRUE(old->isClosed());
    const ContainerPtr current = g_game.findContainer(3);
    ASSERT_TRUE(current);
    EXPECT_NE(current, old);
    EXPECT_FALSE(current->isClosed());
    EXPECT_EQ(g_game.getContainers().size(), 1u);
    // Positions start again at 0 for the new container; 0x43 is 0x40 combined with id 3.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(current->getItem(i)->getPosition(), Position(0xFFFF, 0x43, static_cast<uint8_t>(i)));
}

TEST_F(ContainerMessagesTest, PagedContainerFollowsAdditionsAndRemovalsInEventOrder)
{
    const ProtocolGamePtr protocol = prepare(1098, {kPaged});
    // A page of three, full, out of five items.
    ASSERT_EQ(dispatch(protocol, paged(1, 3, 5, 0, {kPlain, kPlain + 1, kPlain + 2}).bytes()), 0);
    const ContainerPtr bag = g_game.findContainer(1);
    ASSERT_TRUE(bag);

    struct Step
    {
        const char* name;
        Bytes bytes;
        std::vector<std::string> events;
        std::vector<uint32_t> items;
        uint16_t size;
    };
    // The steps share one container, so each starts from what the one before left, and their order
    // matters. In the second step the size is 6 and the page is full: item 102 is moved out,
    // giving 5, then the addition counts both itself and the moved item, giving 7. In the third
    // step the refill gives 8 and the removal takes two off, giving 6. Scripts see these values in
    // between, while the net change is one item each time.
    const std::vector<Step> steps = {
        {"a slot past the page only grows the size", WireWriter().u8(0x70).u8(1).u16(4).u16(kPlain + 10),
         {"onSizeChange(6)"}, {kPlain, kPlain + 1, kPlain + 2}, 6},
        {"a full page moves its last item out first", WireWriter().u8(0x70).u8(1).u16(1).u16(kPlain + 11),
         {"onSizeChange(5)", "onRemoveItem(2,102)", "onSizeChange(7)", "onAddItem(1,111)"},
         {kPlain, kPlain + 11, kPlain + 1}, 7},
        {"a removal with a last item refills the page",
         WireWriter().u8(0x72).u8(1).u16(0).u16(kPlain + 12),
         {"onSizeChange(8)", "onAddItem(2,112)", "onSizeChange(6)", "onRemoveItem(0,100)"},
         {kPlain + 11, kPlain + 1, kPlain + 12}, 6},
        {"a removal with last-item id 0 reads five bytes", WireWriter().u8(0x72).u8(1).u16(2).u16(0),
         {"onSizeChange(5)", "onRemoveItem(2,112)"}, {kPlain + 11, kPlain + 1}, 5},
        {"a removal past the page only shrinks the size", WireWriter().u8(0x72).u8(1).u16(9).u16(0),
         {"onSizeChange(4)"}, {kPlain + 11, kPlain + 1}, 4},
        {"an update in the page", WireWriter().u8(0x71).u8(1).u16(1).u16(kPlain + 13),
         {"onUpdateItem(1,113,101)"}, {kPlain + 11, kPlain + 13}, 4},
        {"an unknown id consumes its fields and changes nothing",
         WireWriter().u8(0x70).u8(9).u16(0).u16(kPlain).u8(0x71).u8(9).u16(0).u16(kPlain)
             .u8(0x72).u8(9).u16(0).u16(kPlain),
         {}, {kPlain + 11, kPlain + 13}, 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        clearEvents();
        EXPECT_EQ(dispatch(protocol, step.bytes), 0);
        EXPECT_EQ(events(), step.events);
        EXPECT_EQ(itemIds(bag), step.items);
        EXPECT_EQ(bag->getSize(), step.size);
        // Positions are checked after every step, because an insertion or a removal shifts the
        // items behind it and each must be renumbered.
        for (int i = 0; i < bag->getItemsCount(); ++i)
            EXPECT_EQ(bag->getItem(i)->getPosition(), Position(0xFFFF, 0x41, static_cast<uint8_t>(i)));
    }
    // Handlers look containers up without planting entries.
    EXPECT_EQ(g_game.getContainers().count(9), 0u);
}

TEST_F(ContainerMessagesTest, WithoutPagesSlotsAreBytesAndNewItemsEnterAtTheTop)
{
    const ProtocolGamePtr protocol = prepare();
    OpenForm form;
    form.id = 2;
    form.capacity = 10;
    form.items = {kPlain, kPlain + 1};
    ASSERT_EQ(dispatch(protocol, form.bytes()), 0);
    const ContainerPtr bag = g_game.findContainer(2);
    ASSERT_TRUE(bag);
    clearEvents();

    // Without feature 40 the addition has no slot field and enters at index 0, so the bag becomes
    // 102, 100, 101.
    EXPECT_EQ(dispatch(protocol, WireWriter().u8(0x70).u8(2).u16(kPlain + 2)), 0);
    // Slot 2 is therefore item 101, which had been at index 1 when the bag was opened.
    EXPECT_EQ(dispatch(protocol, WireWriter().u8(0x71).u8(2).u8(2).u16(kPlain + 3)), 0);
    EXPECT_EQ(dispatch(protocol, WireWriter().u8(0x72).u8(2).u8(0)), 0);
    // This layout sends no size, so the count starts at 0 although two items are shown: the
    // addition makes it 1 and the removal 0 again.
    EXPECT_EQ(events(), (std::vector<std::string>{"onSizeChange(1)", "onAddItem(0,102)", "onUpdateItem(2,103,101)",
                                                  "onSizeChange(0)", "onRemoveItem(0,102)"}));
    EXPECT_EQ(itemIds(bag), (std::vector<uint32_t>{kPlain, kPlain + 3}));
}

TEST_F(ContainerMessagesTest, SlotsTheServerGetsWrongAreGuarded)
{
    struct Row
    {
        const char* name;
        OpenForm form;
        Bytes bytes;
        std::vector<std::string> events;
        std::vector<uint32_t> items;
        uint16_t size;
        // How many error lines containing "slot" the message must log.
        int slotErrors;
    };
    // Two items in slots 10 and 11 of a container of 12, with room for five on the page. The other
    // forms change one or two of its values each.
    OpenForm pagedFrom10 = paged(1, 5, 12, 10, {kPlain, kPlain + 1});
    OpenForm unpagedFrom10 = pagedFrom10;
    unpagedFrom10.hasPages = false;
    OpenForm unpaged = unpagedFrom10;
    unpaged.firstIndex = 0;
    unpaged.capacity = 10;
    OpenForm noCapacity = unpaged;
    noCapacity.capacity = 0;
    OpenForm pagedNoCapacity = pagedFrom10;
    pagedNoCapacity.capacity = 0;
    // Emptied as well, since a page without capacity has no place for items.
    pagedNoCapacity.items = {};
    // Whether the container has pages decides how a bad slot is treated. With pages, an addition
    // at slot 5 is before the page, so only the size grows, from 12 to 13. Without pages the same
    // slot is an error and the size stays. Slot 7 in an unpaged bag of two items is past the end
    // and the item is appended at index 2. A removal that finds no item changes nothing and is
    // logged, also when the container has pages.
    const std::vector<Row> rows = {
        {"paged, below the first index: the size only", pagedFrom10, WireWriter().u8(0x70).u8(1).u16(5).u16(kPlain + 5),
         {"onSizeChange(13)"}, {kPlain, kPlain + 1}, 13, 0},
        {"unpaged, below the first index: logged and refused", unpagedFrom10,
         WireWriter().u8(0x70).u8(1).u16(5).u16(kPlain + 5), {}, {kPlain, kPlain + 1}, 12, 1},
        {"unpaged, past the items: appended", unpaged, WireWriter().u8(0x70).u8(1).u16(7).u16(kPlain + 5),
         {"onSizeChange(13)", "onAddItem(2,105)"}, {kPlain, kPlain + 1, kPlain + 5}, 13, 0},
        {"unpaged, capacity 0: the size counts the item once", noCapacity,
         WireWriter().u8(0x70).u8(1).u16(0).u16(kPlain + 5), {"onSizeChange(13)", "onAddItem(0,105)"},
         {kPlain + 5, kPlain, kPlain + 1}, 13, 1},
        {"paged, capacity 0: the size only", pagedNoCapacity, WireWriter().u8(0x70).u8(1).u16(10).u16(kPlain + 5),
         {"onSizeChange(13)"}, {}, 13, 0},
        {"unpaged, removal past the items: logged", unpaged, WireWriter().u8(0x72).u8(1).u16(2).u16(0), {},
         {kPlain, kPlain + 1}, 12, 1},
        {"removal below the first index: logged", pagedFrom10, WireWriter().u8(0x72).u8(1).u16(9).u16(0), {},
         {kPlain, kPlain + 1}, 12, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Feature 40 is on for every row, so slots take two bytes even for the unpaged forms; only
        // the container's own flag differs.
        const ProtocolGamePtr protocol = prepare(1098, {kPaged});
        ASSERT_EQ(dispatch(protocol, row.form.bytes()), 0);
        const ContainerPtr bag = g_game.findContainer(1);
        ASSERT_TRUE(bag);
        clearEvents();
        // Taken after the container is opened, so only the tested message can add to the count.
        LogMark mark;
        EXPECT_EQ(dispatch(protocol, row.bytes), 0);
        EXPECT_EQ(events(), row.events);
        EXPECT_EQ(itemIds(bag), row.items);
        EXPECT_EQ(bag->getSize(), row.size);
        EXPECT_EQ(mark.count(Fw::LogError, "slot"), row.slotErrors);
        g_game.resetSessionState();
    }
}

TEST_F(ContainerMessagesTest, UpdateItemReplacesOnlySlotsOfThePage)
{
    const ProtocolGamePtr protocol = prepare(1098, {kPaged});
    const OpenForm form = paged(4, 5, 30, 10, {kPlain, kPlain + 1, kPlain + 2, kPlain + 3, kPlain + 4});
    ASSERT_EQ(dispatch(protocol, form.bytes()), 0);
    const ContainerPtr bag = g_game.findContainer(4);
    ASSERT_TRUE(bag);
    clearEvents();
    LogMark mark;
    // The page holds slots 10 to 14. Slots 9 and 15 lie just outside and are logged; 10 and 14 are
    // its ends and become indices 0 and 4.
    for (const uint16_t slot : {9, 10, 14, 15})
        EXPECT_EQ(dispatch(protocol, WireWriter().u8(0x71).u8(4).u16(slot).u16(static_cast<uint16_t>(kPlain + slot))),
                  0);
    EXPECT_EQ(events(), (std::vector<std::string>{"onUpdateItem(0,110,100)", "onUpdateItem(4,114,104)"}));
    EXPECT_EQ(mark.count(Fw::LogError, "slot not found"), 2);
    EXPECT_EQ(itemIds(bag), (std::vector<uint32_t>{kPlain + 10, kPlain + 1, kPlain + 2, kPlain + 3, kPlain + 14}));
    EXPECT_EQ(bag->getItem(0)->getPosition(), Position(0xFFFF, 0x44, 0));
    EXPECT_EQ(bag->getItem(4)->getPosition(), Position(0xFFFF, 0x44, 4));
    // An update replaces an item, so the size is the one the open message gave.
    EXPECT_EQ(bag->getSize(), 30);
}

TEST_F(ContainerMessagesTest, InventorySlotGetsTheItemAtItsSlotPositionAndRaisesTheChange)
{
    const ProtocolGamePtr protocol = prepare();
    const LocalPlayerPtr player = givePlayer();
    g_lua.pushScriptObject(player);
    g_lua.setGlobal("player");
    run("function player:onInventoryChange(slot, new, old) "
        "events[#events + 1] = 'onInventoryChange(' .. slot .. ',' .. (new and new:getId() or 'nil') .. ',' .. "
        "(old and old:getId() or 'nil') .. ')' end");
    LogMark mark;
    // The first item is plain and ends after its id; the second is stackable and takes the count
    // 12 as well. Reading a count for the first would shift the second message.
    EXPECT_EQ(dispatch(protocol, WireWriter().u8(0x78).u8(3).u16(kPlain).u8(0x78).u8(3).u16(kStackable).u8(12)), 0);
    const ItemPtr stack = player->getInventoryItem(3);
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->getId(), kStackable);
    EXPECT_EQ(stack->getCount(), 12);
    // Equipment has the slot itself as second coordinate, while container items have 0x40 combined
    // with the container id there.
    EXPECT_EQ(stack->getPosition(), Position(65535, 3, 0));
    // Clearing first makes the next change report nil as the old item instead of 130.
    EXPECT_EQ(dispatch(protocol, WireWriter().u8(0x79).u8(3).u8(0x78).u8(3).u16(kPlain + 1)), 0);
    EXPECT_EQ(player->getInventoryItem(3)->getPosition(), Position(65535, 3, 0));
    // Slot 16 is past the player's slots: logged, and the item read in full.
    EXPECT_EQ(dispatch(protocol, WireWriter().u8(0x78).u8(16).u16(kPlain + 2).u8(0x79).u8(0)), 0);
    EXPECT_EQ(mark.count(Fw::LogError, "invalid slot"), 1);
    EXPECT_EQ(events(), (std::vector<std::string>{"onInventoryChange(3,100,nil)", "onInventoryChange(3,130,100)",
                                                  "onInventoryChange(3,nil,130)", "onInventoryChange(3,101,nil)",
                                                  "onInventoryChange(0,nil,nil)"}));
}

TEST_F(ContainerMessagesTest, InventoryCountsReadEveryAmountForm)
{
    struct Row
    {
        const char* name;
        uint16_t version;
        Bytes amount;
        uint32_t value;
    };
    // From 1500 on, the top two bits of the lead byte give the length. With 00 it is one byte, up
    // to 63. With 01 it is two bytes, the high part first: 0x7F 0xFF is 63 * 256 + 255 = 16383.
    // With the top bit set it is four bytes and only the last three count: 1, 2, 3 give 65536 +
    // 512 + 3 = 66051. At 1499 the amount is a plain two-byte number, low byte first, so 0x3F 0x00
    // is 63.
    const std::vector<Row> rows = {
        {"1500, one byte: 0", 1500, {0x00}, 0},
        {"1500, one byte: 0x3F", 1500, {0x3F}, 63},
        {"1500, two bytes: lowest", 1500, {0x40, 0x00}, 0},
        {"1500, two bytes: 0x40 0x01", 1500, {0x40, 0x01}, 1},
        {"1500, two bytes: highest", 1500, {0x7F, 0xFF}, 16383},
        {"1500, four bytes: lowest", 1500, {0x80, 0x00, 0x00, 0x00}, 0},
        {"1500, four bytes: 0x80 1 2 3", 1500, {0x80, 0x01, 0x02, 0x03}, 66051},
        {"1500, four bytes: the lead byte's low bits are not part of it", 1500, {0xFF, 0xFF, 0xFF, 0xFF}, 16777215},
        {"1499, two bytes even below 0x40", 1499, {0x3F, 0x00}, 63},
        {"1499, two bytes", 1499, {0xFF, 0xFF}, 65535},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ProtocolGamePtr protocol = prepare(row.version);
        // A new player for each row, so the table compared below cannot hold an earlier row's
        // amounts.
        const LocalPlayerPtr player = givePlayer();
        // One entry: the id, the tier byte, then the amount in the form under test.
        const Bytes bytes = WireWriter().u8(0xF5).u16(1).u16(kPlain).u8(0).bytes(row.amount);
        EXPECT_EQ(dispatch(protocol, bytes), 0);
        EXPECT_EQ(player->getInventoryCounts(), (LocalPlayer::InventoryCounts{{{kPlain, 0}, row.value}}));
        EXPECT_EQ(events(), (std::vector<std::string>{"updateInventoryItems(0)"}));
    }
}

TEST_F(ContainerMessagesTest, InventoryCountsSumEqualKeysAndFoldTiersOfUntieredTypes)
{
    const ProtocolGamePtr protocol = prepare(1500);
    const LocalPlayerPtr player = givePlayer();
    WireWriter w;
    w.u8(0xF5).u16(6);
    // The plain type has no classification, so its tiers 1 and 2 both count under tier 0: 5 + 7 =
    // 12. The classified type keeps them apart, with 3 for tier 1 and 4 + 6 = 10 for tier 2.
    w.u16(kPlain).u8(1).u8(5);
    w.u16(kPlain).u8(2).u8(7);
    w.u16(kClassified).u8(1).u8(3);
    w.u16(kClassified).u8(2).u8(4);
    w.u16(kClassified).u8(2).u8(6);
    // An id no item type has counts under tier 0.
    w.u16(900).u8(3).u8(1);
    EXPECT_EQ(dispatch(protocol, w), 0);
    EXPECT_EQ(player->getInventoryCounts(),
              (LocalPlayer::InventoryCounts{
                  {{kPlain, 0}, 12}, {{kClassified, 1}, 3}, {{kClassified, 2}, 10}, {{900, 0}, 1}}));
    EXPECT_EQ(player->getInventoryCount(kPlain, 0), 12u);

    // 257 of the largest amounts pass 2^32: the sum stops at its largest value.
    WireWriter many;
    many.u8(0xF5).u16(257);
    // 256 amounts of 16777215 make 4294967040, which still fits in 32 bits; the 257th is the first
    // to pass the limit.
    for (int i = 0; i < 257; ++i)
        many.u16(kStackable).u8(0).u8(0x80).u8(0xFF).u8(0xFF).u8(0xFF);
    EXPECT_EQ(dispatch(protocol, many), 0);
    // The earlier entries are gone: each message replaces the whole table instead of adding to it.
    EXPECT_EQ(player->getInventoryCounts(), (LocalPlayer::InventoryCounts{{{kStackable, 0}, 4294967295u}}));

    // Count 0 replaces the table with an empty one and still raises.
    EXPECT_EQ(dispatch(protocol, WireWriter().u8(0xF5).u16(0)), 0);
    EXPECT_TRUE(player->getInventoryCounts().empty());
    EXPECT_EQ(events(), (std::vector<std::string>(3, "updateInventoryItems(0)")));
}

TEST_F(ContainerMessagesTest, InventoryCountsOfTenThousandAreReadAndMoreAreRefused)
{
    const ProtocolGamePtr protocol = prepare(1500);
    const LocalPlayerPtr player = givePlayer();
    WireWriter full;
    full.u8(0xF5).u16(10000);
    // The ids run from 1000 to 10999 without a repeat. Equal ids would be summed and the table
    // would end up smaller than 10000.
    for (uint16_t i = 0; i < 10000; ++i)
        full.u16(static_cast<uint16_t>(1000 + i)).u8(0).u8(1);
    EXPECT_EQ(dispatch(protocol, full), 0);
    EXPECT_EQ(player->getInventoryCounts().size(), 10000u);

    // Past the limit: the warning, the old table kept, nothing raised, and the rest of the message
    // (an entry that would read as opcodes, and a close) dropped.
    ASSERT_EQ(dispatch(protocol, atVersion(OpenForm{}, 1500).bytes()), 0);
    clearEvents();
    LogMark mark;
    const int recordsBefore = packetLogRecords();
    const InputMessagePtr msg = message(WireWriter().u8(0xF5).u16(10001).u16(kPlain).u8(0).u8(1).u8(0x6F).u8(1));
    protocol->dispatchMessage(msg);
    // The opcode and the count are read, and the six bytes after them are left: four of the entry
    // and two of the close.
    EXPECT_EQ(msg->getUnreadSize(), 6);
    EXPECT_EQ(mark.count(Fw::LogWarning,
                         "[game_actionBar][parsePlayerInventory]: inventory size 10001 exceeds maximum allowed 10000"),
              1);
    EXPECT_EQ(packetLogRecords(), recordsBefore + 1);
    EXPECT_EQ(player->getInventoryCounts().size(), 10000u);
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(g_game.findContainer(1));
}

TEST_F(ContainerMessagesTest, WithoutALocalPlayerEveryMessageReadsItsFieldsAndAppliesNothing)
{
    const ProtocolGamePtr protocol = prepare(1500);
    ASSERT_FALSE(g_game.getLocalPlayer());
    // The stackable item brings its count byte and the counts message one full entry, so a handler
    // that returned early without a player would leave bytes to be read as opcodes.
    const Bytes bytes =
        WireWriter().u8(0x78).u8(1).u16(kStackable).u8(4).u8(0xF5).u16(1).u16(kPlain).u8(0).u8(9).u8(0x79).u8(1);
    EXPECT_EQ(dispatch(protocol, bytes), 0);
    EXPECT_TRUE(events().empty());
}

TEST_F(ContainerMessagesTest, AnItemPastTheCatalogueAbandonsTheOpenMessage)
{
    const ProtocolGamePtr protocol = prepare();
    OpenForm form;
    // The first item is valid and the second is one past the catalogue, so the failure comes when
    // part of the content has already been read.
    form.items = {kPlain, kLastItem + 1};
    LogMark mark;
    const int recordsBefore = packetLogRecords();
    Bytes bytes = form.bytes();
    // A close that follows in the same message is dropped with the rest.
    bytes.insert(bytes.end(), {0x6F, 1});
    const InputMessagePtr msg = message(bytes);
    protocol->dispatchMessage(msg);
    // The bad id ends the open message, so what is left is exactly the two bytes of the close.
    EXPECT_EQ(msg->getUnreadSize(), 2);
    EXPECT_EQ(mark.count(Fw::LogError, "invalid id 133"), 1);
    EXPECT_EQ(packetLogRecords(), recordsBefore + 1);
    EXPECT_FALSE(g_game.findContainer(1));
    // No empty entry is left under the id either: the container is registered only once its
    // message has been read.
    EXPECT_TRUE(g_game.getContainers().empty());
    EXPECT_TRUE(events().empty());
}

TEST_F(ContainerMessagesTest, ScriptsMayEndTheSessionInsideEveryEvent)
{
    // The named event ends the session, which drops every container; each event collects garbage, so
    // only what the native call holds keeps a container or an item alive.
    run(R"lua(
for _, name in ipairs({ 'onOpen', 'onClose', 'onSizeChange', 'onAddItem', 'onRemoveItem', 'onUpdateItem' }) do
  Container[name] = function()
    collectgarbage() collectgarbage()
    events[#events + 1] = name
    if endOn == name then endOn = nil endSession() end
    collectgarbage() collectgarbage()
  end
end
)lua");
    struct Row
    {
        const char* endOn;
        Bytes bytes;
        std::vector<std::string> events;
    };
    // Each list shows onClose, raised by the ending session, right after the event that ended it.
    // The rest of the list shows that the native call carries on with the container it holds: the
    // addition still removes, resizes and adds. In the reopening row there are two, one from the
    // session's end and one from the reopening itself.
    const std::vector<Row> rows = {
        {"onOpen", paged(1, 2, 2, 0, {kPlain + 2, kPlain + 3}).bytes(), {"onOpen", "onClose", "onClose"}},
        {"onSizeChange", WireWriter().u8(0x70).u8(1).u16(0).u16(kPlain + 4),
         {"onSizeChange", "onClose", "onRemoveItem", "onSizeChange", "onAddItem"}},
        {"onRemoveItem", WireWriter().u8(0x70).u8(1).u16(0).u16(kPlain + 4),
         {"onSizeChange", "onRemoveItem", "onClose", "onSizeChange", "onAddItem"}},
        {"onAddItem", WireWriter().u8(0x72).u8(1).u16(0).u16(kPlain + 4),
         {"onSizeChange", "onAddItem", "onClose", "onSizeChange", "onRemoveItem"}},
        {"onUpdateItem", WireWriter().u8(0x71).u8(1).u16(1).u16(kPlain + 4), {"onUpdateItem", "onClose"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(fmt::format("0x{:02X}, session ended in {}", row.bytes[0], row.endOn));
        const ProtocolGamePtr protocol = prepare(1098, {kPaged});
        // Two slots, both taken, so an addition must first move an item out and passes through the
        // size, remove and add events.
        ASSERT_EQ(dispatch(protocol, paged(1, 2, 2, 0, {kPlain, kPlain + 1}).bytes()), 0);
        // Set after the container is opened; otherwise the first row would end the session in this
        // preparation.
        run(fmt::format("endOn = '{}'", row.endOn));
        clearEvents();
        EXPECT_EQ(dispatch(protocol, row.bytes), 0);
        EXPECT_EQ(events(), row.events);
        EXPECT_TRUE(g_game.getContainers().empty());
    }

    // The inventory's event ends the session too: the player is held until the call is done.
    const ProtocolGamePtr protocol = prepare();
    LocalPlayerPtr player = givePlayer();
    g_lua.pushScriptObject(player);
    g_lua.setGlobal("player");
    run("function player:onInventoryChange() endSession() end");
    // Watches the player without keeping it alive. After the reset below, only the game and the
    // script's global hold it between calls.
    const std::weak_ptr<LocalPlayer> watched = player;
    player.reset();
    EXPECT_EQ(dispatch(protocol, WireWriter().u8(0x78).u8(2).u16(kPlain)), 0);
    EXPECT_FALSE(g_game.getLocalPlayer());
    // The script's reference goes with the global and the collection. If the player still lived
    // after that, the native call would have leaked a reference.
    run("player = nil collectgarbage() collectgarbage()");
    EXPECT_TRUE(watched.expired());
}

TEST_F(ContainerMessagesTest, EveryMessageCutShortIsAParseErrorAndTheNextReadsNormally)
{
    // Carries every optional block of the open message at once, so the cuts fall inside each of
    // them.
    OpenForm open = atVersion(paged(1, 4, 6, 0, {kPlain, kPlain + 1}), 1500);
    open.trailerEntries = 1;
    // What the other messages work on: a page of three.
    OpenForm setup = atVersion(paged(1, 4, 6, 0, {kPlain, kPlain + 1, kPlain + 2}), 1500);
    // The block must be present even when empty, because the endpoint below has feature 113
    // enabled and reads it.
    setup.trailerEntries = 0;
    // One amount takes two bytes and the other four, so cuts fall inside both forms, and also
    // after a complete first entry.
    std::vector<uint8_t> counts = WireWriter().u8(0xF5).u16(2).u16(kPlain).u8(0).u8(0x41).u8(2).u16(kClassified).u8(1)
                                      .u8(0x80).u8(1).u8(2).u8(3);
    const std::vector<Bytes> messages = {
        open.bytes(),
        WireWriter().u8(0x6F).u8(1),
        WireWriter().u8(0x70).u8(1).u16(1).u16(kStackable).u8(3),
        WireWriter().u8(0x71).u8(1).u16(0).u16(kStackable).u8(9),
        WireWriter().u8(0x72).u8(1).u16(0).u16(kStackable).u8(2),
        WireWriter().u8(0x78).u8(4).u16(kStackable).u8(20),
        WireWriter().u8(0x79).u8(4),
        counts,
    };
    for (const Bytes& whole : messages) {
        // Leaves out length 0, which has no opcode, and the full length, which is the valid
        // message sent afterwards.
        for (size_t length = 1; length < whole.size(); ++length) {
            SCOPED_TRACE(fmt::format("0x{:02X} cut to {}", whole[0], length));
            const ProtocolGamePtr protocol = prepare(1500, {kPaged, kOpenTrailer});
            const LocalPlayerPtr player = givePlayer();
            g_lua.pushScriptObject(player);
            g_lua.setGlobal("player");
            run("function player:onInventoryChange(slot) "
                "events[#events + 1] = 'onInventoryChange(' .. slot .. ')' end");
            // The open message starts without a container, so a cut one must leave none behind.
            // The others get a page and an equipped item that a half-applied message would alter.
            if (whole[0] != 0x6E) {
                ASSERT_EQ(dispatch(protocol, setup.bytes()), 0);
                player->setInventoryItem(4, Item::create(kPlain));
            }
            const ItemPtr equipped = player->getInventoryItem(4);
            const ContainerPtr before = g_game.findContainer(1);
            // Opening the container and equipping the item raised events of their own.
            clearEvents();
            LogMark mark;
            const int recordsBefore = packetLogRecords();
            EXPECT_EQ(dispatch(protocol, Bytes(whole.begin(), whole.begin() + static_cast<long>(length))), -1);
            EXPECT_EQ(mark.count(Fw::LogError, "InputMessage eof reached"), 1);
            EXPECT_EQ(packetLogRecords(), recordsBefore + 1);
            EXPECT_TRUE(events().empty());
            // The same object as before, or still none in the case of the open message.
            EXPECT_EQ(g_game.findContainer(1), before);
            if (before) {
                EXPECT_EQ(itemIds(before), (std::vector<uint32_t>{kPlain, kPlain + 1, kPlain + 2}));
            }
            // Holds even when the first entry was complete, so the table is replaced only after
            // the last entry has been read.
            EXPECT_TRUE(player->getInventoryCounts().empty());
            EXPECT_EQ(player->getInventoryItem(4), equipped);
            // The next message reads normally.
            EXPECT_EQ(dispatch(protocol, whole), 0);
            // Every message in the list raises at least one event when whole, which shows that it
            // is applied and not merely read.
            EXPECT_FALSE(events().empty());
            // The whole message changed the container, so the next cut starts from a fresh session
            // and a fresh player.
            g_game.resetSessionState();
            GameTestAccess::setLocalPlayer(nullptr);
        }
    }
}
