// The widget system behind the application's and the client's interface seams.
#include <gtest/gtest.h>

#include "client/widgetinterface.h"
#include "core/eventdispatcher.h"
#include "ui/uimanager.h"

TEST(WidgetInterface, DrivesTheRootWidgetAndFindsNoMapWidgetYet)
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
    widgets.terminate();
    EXPECT_TRUE(root->isDestroyed());
    EXPECT_EQ(g_ui.getRootWidget(), nullptr);
    g_dispatcher.poll();
    g_dispatcher.shutdown();
}
