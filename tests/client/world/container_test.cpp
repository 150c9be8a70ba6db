// Open containers: items placed and taken out page by page with their events, positions kept in the
// container form, and the slots that lie off the page, below it or past its items.
#include <gtest/gtest.h>

#include "client/world/container.h"
#include "client/world/item.h"
#include "worldfixture.h"

namespace {

using worldtest::WorldTest;

// Script callbacks append what a container does to the global table `events`, and events() joins
// and empties that table, so a test compares exactly what was raised since its last call. open()
// and fill() build a container with known tags, a test changes it, and expectPositions() confirms
// that the remaining items know their own slots. Size and item events share the one table, which
// makes their order part of the comparison.
class ContainerTest : public WorldTest
{
public:
    void SetUp() override
    {
        WorldTest::SetUp();
        g_lua.registerScriptClass<Container, LuaObject>();
        g_lua.registerScriptClass<Item, Thing>();
        runLua("events = {}");
    }

    // The handlers are set on the finished object, so nothing the constructor does is recorded.
    // The default id 3 gives the items' positions a y of 0x40 | 3 = 0x43.
    ContainerPtr open(uint8_t capacity, bool paged, uint16_t size, uint16_t firstIndex = 0, uint8_t id = 3)
    {
        auto container = std::make_shared<Container>(id, capacity, "bag", nullptr, false, true, paged, size, firstIndex);
        setGlobal("container", container);
        runLua("container.onSizeChange = function(self, size) table.insert(events, 'size:' .. size) end\n"
               "container.onAddItem = function(self, i, item) table.insert(events, 'add:' .. i .. ':' .. item.tag) end\n"
               "container.onRemoveItem = function(self, i, item) table.insert(events, 'remove:' .. i .. ':' .. item.tag) end");
        return container;
    }
    // An item whose script field `tag` names it in the events.
    ItemPtr item(int tag)
    {
        auto thing = Item::create(kPlainItem);
        setGlobal("item", thing);
        // The tag has to be set before the item enters a container: the handlers concatenate
        // item.tag, and a nil there would be a script error.
        runLua("item.tag = " + std::to_string(tag));
        return thing;
    }
    // Index i gets tag 100 + i, so `remove:19:119` names the item that stood at index 19. Filling
    // raises no `add` events; tests that do not drain the table afterwards rely on that.
    void fill(const ContainerPtr& container, int count)
    {
        std::vector<ContainerItemPtr> items;
        for (int i = 0; i < count; ++i)
            items.push_back(item(100 + i));
        container->onAddItems(items);
    }
    std::string events()
    {
        runLua("joined = table.concat(events, ' ') events = {}");
        return luaGlobal("joined");
    }
    static void expectPositions(const Container& container)
    {
        // The z coordinate is the index within the page, counted from 0 even where the first index
        // is 5, so an item that shifted without getting its new position fails here.
        for (int i = 0; i < container.getItemsCount(); ++i)
            EXPECT_EQ(container.getItem(i)->getPosition(), Position(0xFFFF, 0x40 | container.getId(), i)) << i;
    }
};

TEST_F(ContainerTest, PagedSlotsOffThePageOnlyCount)
{
    // With capacity 20 and first index 0 the page holds slots 0 to 19. Slot 25 therefore changes
    // the size from 30 to 31 but stores no item, and 20 is the first slot beyond the page.
    const ContainerPtr container = open(20, true, 30);
    container->addItem(item(1), 25);
    EXPECT_EQ(events(), "size:31");
    container->addItem(item(2), 20);
    EXPECT_EQ(events(), "size:32") << "slot 20 is the next page too";
    EXPECT_EQ(container->getItemsCount(), 0);

    // This page starts at slot 40. Slot 45 would be index 5 on it, but the page holds no items, so
    // the removal just takes the size from 31 back to 30.
    const ContainerPtr later = open(20, true, 30, 40);
    later->addItem(item(3), 10);
    EXPECT_EQ(events(), "size:31") << "a slot below the first index: an earlier page";
    later->removeItem(45, nullptr);
    EXPECT_EQ(events(), "size:30") << "a paged slot past the items";
}

TEST_F(ContainerTest, AddingToAFullPageMovesItsLastItemOn)
{
    const ContainerPtr container = open(20, true, 40);
    fill(container, 20);
    container->addItem(item(1), 0);
    // The displaced item leaves first, taking the size from 40 to 39. The next size event already
    // counts both it and the new item, giving 41, one more than at the start.
    EXPECT_EQ(events(), "size:39 remove:19:119 size:41 add:0:1");
    EXPECT_EQ(container->getSize(), 41);
    EXPECT_EQ(container->getItemsCount(), 20);
    expectPositions(*container);
}

TEST_F(ContainerTest, RemovingShiftsTheLaterItems)
{
    const ContainerPtr container = open(20, false, 5);
    fill(container, 5);
    // Taken before the removal, because afterwards the same item is found at index 3 and index 4
    // is empty.
    const ContainerItemPtr fifth = container->getItem(4);
    container->removeItem(3, nullptr);
    EXPECT_EQ(events(), "size:4 remove:3:103");
    EXPECT_EQ(container->getItemsCount(), 4);
    EXPECT_EQ(container->getItem(3), fifth);
    EXPECT_EQ(fifth->getPosition(), Position(0xFFFF, 0x43, 3));
    EXPECT_EQ(container->getSlotPosition(7), Position(0xFFFF, 0x43, 7));
    EXPECT_EQ(container->getItem(-1), nullptr);
    EXPECT_EQ(container->getItem(4), nullptr);
}

TEST_F(ContainerTest, RemovingWithARefillKeepsThePageFull)
{
    const ContainerPtr container = open(4, true, 10);
    fill(container, 4);
    container->removeItem(1, item(9));
    // The refill is announced first, in slot 3 where it ends up, with a passing size of 11. The
    // removal then reports 9, which is 10 - 1: the refill was already part of the total.
    EXPECT_EQ(events(), "size:11 add:3:9 size:9 remove:1:101");
    EXPECT_EQ(container->getSize(), 9);
    EXPECT_EQ(container->getItemsCount(), 4);
    expectPositions(*container);
}

TEST_F(ContainerTest, BadSlots)
{
    struct Case
    {
        const char* name;
        uint8_t capacity;
        bool paged;
        uint16_t size;
        uint16_t firstIndex;
        int items;
        // The fixture is passed in so that a row can make its own item. This needs item() to be
        // public, since the lambdas reach it through a ContainerTest reference.
        std::function<void(Container&, ContainerTest&)> call;
        std::string events;
        uint16_t sizeAfter;
        int countAfter;
        std::string log;
    };
    // In the first row slot 10 lies on the page but three items are there, so the new one lands at
    // index 3. With capacity 0 an empty page already counts as full: the attempt to move an item
    // on is logged and the new item is still added.
    const Case cases[] = {
        {"gap in a page appends", 20, true, 3, 0, 3, [](Container& c, ContainerTest& t) { c.addItem(t.item(1), 10); },
         "size:4 add:3:1", 4, 4, ""},
        {"non-paged past the end appends", 20, false, 2, 0, 2, [](Container& c, ContainerTest& t) { c.addItem(t.item(1), 9); },
         "size:3 add:2:1", 3, 3, ""},
        {"non-paged below the first index", 20, false, 2, 5, 2, [](Container& c, ContainerTest& t) { c.addItem(t.item(1), 2); },
         "", 2, 2, "slot 2 is below the first index 5"},
        {"removing outside the page", 20, false, 2, 0, 2, [](Container& c, ContainerTest&) { c.removeItem(7, nullptr); },
         "", 2, 2, "slot not found"},
        {"capacity 0 finds nothing to move on", 0, false, 0, 0, 0, [](Container& c, ContainerTest& t) { c.addItem(t.item(1), 0); },
         "size:1 add:0:1", 1, 1, "slot not found"},
        {"the size never wraps down", 20, true, 0, 0, 0, [](Container& c, ContainerTest&) { c.removeItem(0, nullptr); },
         "size:0", 0, 0, ""},
        {"the size never wraps up", 20, true, 0xFFFF, 0, 0, [](Container& c, ContainerTest& t) { c.addItem(t.item(1), 30); },
         "size:65535", 0xFFFF, 0, ""},
    };
    for (const Case& c : cases) {
        const ContainerPtr container = open(c.capacity, c.paged, c.size, c.firstIndex);
        fill(container, c.items);
        // Drops whatever opening and filling recorded; the log mark is set after that too, so both
        // comparisons cover the row's call alone.
        events();
        LogMark mark;
        c.call(*container, *this);
        EXPECT_EQ(events(), c.events) << c.name;
        EXPECT_EQ(container->getSize(), c.sizeAfter) << c.name;
        EXPECT_EQ(container->getItemsCount(), c.countAfter) << c.name;
        // A row without an expected text demands that nothing at all was logged, not merely that
        // no known error appeared.
        if (!c.log.empty())
            EXPECT_EQ(mark.count(Fw::LogError, c.log), 1) << c.name;
        else
            EXPECT_TRUE(mark.entries().empty()) << c.name;
        expectPositions(*container);
    }
}

} // namespace
