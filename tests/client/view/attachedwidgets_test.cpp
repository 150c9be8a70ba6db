// Widgets attached to map objects as the program runs them: the client's start-up lets an attach find
// the game map widget of the widget tree, the world service moves the widgets over the map as its view
// shows their owners, and the client's shut-down destroys them and forgets the map widget.
#include <memory>
#include <string>

#include "client/client.h"
#include "client/view/uimap.h"
#include "client/view/uiworldwidget.h"
#include "client/widgetinterface.h"
#include "client/world/attachedwidgets.h"
#include "client/world/worldservice.h"
#include "mapviewfixture.h"
#include "bindings/uibindings.h"
#include "ui/uimanager.h"

namespace viewtest {
namespace {

constexpr const char* kNoMapWidget = "there is no map widget to show it";

class AttachedWidgetTest : public MapViewTest
{
protected:
    void SetUp() override
    {
        MapViewTest::SetUp();
        // The fixture's stand-in finder goes: here the client installs its own.
        g_attachedWidgets.setMapWidgetFinder(nullptr);
        uibindings::registerWidgets();
        registerMapWidget();
        m_widgets->init();
        map = UIMap::create();
        map->setId(std::string(Client::kMapWidgetId));
        g_ui.getRootWidget()->addChild(map);
        // A 480 x 352 map rectangle from (1, 1): 15 x 11 tiles of one sprite each, unstretched.
        map->setRect(Rect(0, 0, 482, 354));
        g_dispatcher.poll();
        g_client.setWorld(m_world);
        g_client.setInterface(m_widgets);
    }

    void TearDown() override
    {
        g_client.resetServices();
        m_widgets->terminate();
        map.reset();
        g_dispatcher.poll();
        MapViewTest::TearDown();
    }

    static UIWidgetPtr widget(const std::string& id, const Size& size)
    {
        const UIWidgetPtr w = UIWidget::create();
        w->setId(id);
        w->setDraggable(true);
        w->setRect(Rect(Point(0, 0), size));
        return w;
    }

    std::shared_ptr<MapWorldService> m_world = std::make_shared<MapWorldService>();
    std::shared_ptr<WidgetInterface> m_widgets = std::make_shared<WidgetInterface>();
    UIMapPtr map;
};

TEST_F(AttachedWidgetTest, TheClientsStartUpGivesAttachedWidgetsTheGameMapAndItsShutDownTakesItAway)
{
    const Position camera(100, 100, 7);
    groundSquare(camera, 3);
    const ThingPtr lamp = item(kLamp);
    g_map.addThing(lamp, camera);
    const UIWidgetPtr label = widget("label", Size(20, 10));
    {
        LogMark mark;
        lamp->attachWidget(worldWidgetOf(label));
        EXPECT_TRUE(logged(mark, kNoMapWidget)) << "before the client starts nothing shows attached widgets";
    }
    EXPECT_EQ(label->getParent(), nullptr);

    g_client.init();
    {
        LogMark mark;
        lamp->attachWidget(worldWidgetOf(label));
        EXPECT_FALSE(logged(mark, kNoMapWidget));
    }
    EXPECT_EQ(label->getParent(), map) << "the widget goes under the game map widget";
    EXPECT_FALSE(label->isDraggable());
    ASSERT_EQ(lamp->getAttachedWidgets().size(), 1u);
    EXPECT_EQ(uiWidgetOf(lamp->getAttachedWidgets().front()), label);
    lamp->attachWidget(worldWidgetOf(label));
    EXPECT_EQ(lamp->getAttachedWidgets().size(), 1u) << "the same widget comes back as the same attachment";

    g_client.terminate();
    EXPECT_TRUE(label->isDestroyed()) << "the shut-down forgets the map's dynamic things";
    EXPECT_TRUE(lamp->getAttachedWidgets().empty());
    EXPECT_EQ(g_attachedWidgets.size(), 0u);
    const UIWidgetPtr late = widget("late", Size(20, 10));
    LogMark mark;
    lamp->attachWidget(worldWidgetOf(late));
    EXPECT_TRUE(logged(mark, kNoMapWidget)) << "after the shut-down the finder is gone";
    EXPECT_EQ(late->getParent(), nullptr);
}

TEST_F(AttachedWidgetTest, EachFrameMovesTheWidgetsOverTheirOwnersAsTheViewShowsThem)
{
    // The start-up first: its aware-range reset sweeps what lies around no central position.
    g_client.init();
    const Position camera(100, 100, 7);
    groundSquare(camera, 3);
    const ThingPtr lamp = item(kLamp);
    g_map.addThing(lamp, camera);
    // A creature one tile east, on a tile lifted by an elevated item.
    const Position east(101, 100, 7);
    g_map.addThing(item(kElevated), east);
    const CreaturePtr walker = creature(7);
    g_map.addThing(walker, east);
    const int lift = g_map.getTile(east)->getElevation();
    ASSERT_GT(lift, 0);
    const TilePtr southTile = g_map.getTile(Position(100, 101, 7));

    const UIWidgetPtr label = widget("label", Size(20, 10));
    const UIWidgetPtr badge = widget("badge", Size(8, 6));
    const UIWidgetPtr marker = widget("marker", Size(32, 32));
    const UIWidgetPtr hidden = widget("hidden", Size(4, 4));
    lamp->attachWidget(worldWidgetOf(label));
    walker->attachWidget(worldWidgetOf(badge));
    southTile->attachWidget(worldWidgetOf(marker));
    southTile->attachWidget(worldWidgetOf(hidden));
    hidden->hide();

    UIMapHandle handle(map);
    EXPECT_FALSE(m_world->updateAttachedWidgets(handle)) << "the view has shown nothing yet";
    EXPECT_EQ(label->getRect(), Rect(0, 0, 20, 10));

    map->setCameraPosition(camera);
    handle.updateMapView();
    EXPECT_TRUE(m_world->updateAttachedWidgets(handle));
    // The camera tile spans x 225..256 and y 161..192 of the map rectangle that starts at (1, 1).
    EXPECT_EQ(label->getRect(), Rect(225, 161, 20, 10)) << "on its item's tile";
    EXPECT_EQ(badge->getRect(), Rect(257 - lift, 161 - lift, 8, 6))
        << "on the creature's tile, lifted by its elevation";
    EXPECT_EQ(marker->getRect(), Rect(225, 193, 32, 32)) << "a tile's widget of the tile's size covers it";
    EXPECT_EQ(hidden->getRect(), Rect(0, 0, 4, 4)) << "a hidden widget stays where it is";
    EXPECT_FALSE(m_world->updateAttachedWidgets(handle)) << "nothing moved since the last frame";

    // The camera steps east: every widget moves one tile west.
    map->setCameraPosition(east);
    handle.updateMapView();
    EXPECT_TRUE(m_world->updateAttachedWidgets(handle));
    EXPECT_EQ(label->getRect(), Rect(193, 161, 20, 10));
    EXPECT_EQ(marker->getRect(), Rect(193, 193, 32, 32));

    // A destroyed widget leaves the table; an item taken into a container is off the map.
    marker->destroy();
    EXPECT_FALSE(southTile->getAttachedWidgetById("marker"));
    lamp->setPosition(Position(0xFFFF, 0x40 | 2, 1));
    map->setCameraPosition(camera);
    handle.updateMapView();
    EXPECT_TRUE(m_world->updateAttachedWidgets(handle));
    EXPECT_EQ(label->getRect(), Rect(193, 161, 20, 10)) << "an owner off the map leaves its widget";
    EXPECT_EQ(badge->getRect(), Rect(257 - lift, 161 - lift, 8, 6));
    g_client.terminate();
}

} // namespace
} // namespace viewtest
