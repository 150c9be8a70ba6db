// The widget system behind the application's and the client's interface seams.
#include <gtest/gtest.h>

#include "client/view/uimap.h"
#include "client/widgetinterface.h"
#include "client/world/map.h"
#include "core/eventdispatcher.h"
#include "ui/uimanager.h"

TEST(WidgetInterface, DrivesTheRootWidgetAndFindsOnlyAMapWidget)
{
    g_dispatcher.init(1);
    WidgetInterface widgets;
    widgets.init();
    const UIWidgetPtr root = g_ui.getRootWidget();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getId(), "root");
    widgets.resizeRoot({640, 480});
    EXPECT_EQ(root->getSize(), Size(640, 480));
    widgets.render();
    widgets.inputEvent(InputEvent{});
    EXPECT_EQ(widgets.findMapWidget("gameMapPanel"), nullptr);

    // A plain widget of that id is no map widget; a map widget is found and wrapped.
    const UIWidgetPtr plain = UIWidget::create();
    plain->setId("gameMapPanel");
    root->addChild(plain);
    EXPECT_EQ(widgets.findMapWidget("gameMapPanel"), nullptr);
    plain->destroy();
    g_map.init();
    const UIMapPtr map = UIMap::create();
    map->setId("gameMapPanel");
    root->addChild(map);
    const MapWidgetPtr found = widgets.findMapWidget("gameMapPanel");
    ASSERT_TRUE(found);
    EXPECT_FALSE(found->isDestroyed());
    map->destroy();
    EXPECT_TRUE(found->isDestroyed());
    widgets.terminate();
    EXPECT_TRUE(root->isDestroyed());
    EXPECT_EQ(g_ui.getRootWidget(), nullptr);
    g_dispatcher.poll();
    g_dispatcher.shutdown();
}
