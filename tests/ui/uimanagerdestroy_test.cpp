// The delayed reference check of destroyed widgets while modules reload themselves.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "core/clock.h"
#include "core/logger.h"
#include "resources/modulemanager.h"
#include "support/logmark.h"
#include "ui/uimanager.h"
#include "ui/uitest.h"

namespace {

class DestroyCheckTest : public UiTest
{
protected:
    void TearDown() override
    {
        g_ui.terminate();
        g_modules.resetAutoReloadForTesting();
        UiTest::TearDown();
    }

    const LogMark m_mark;

    // Reports since the test began: the log's history is the whole process's, a repeated run's too.
    int reports(const std::string& id) const
    {
        return m_mark.count(Fw::LogWarning, "Widget '" + id + "' destroyed but still have");
    }

    // Lets the check's second and its follow-up pass.
    static void waitForTheCheck()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1050));
        g_clock.update();
        poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        g_clock.update();
        poll();
    }
};

} // namespace

TEST_F(DestroyCheckTest, WidgetsStillHeldAfterASecondAreReportedOnce)
{
    g_ui.init();
    g_modules.enableAutoReload();
    const UIWidgetPtr root = g_ui.getRootWidget();
    UIWidgetPtr held = UIWidget::create();
    held->setId("held-by-script");
    UIWidgetPtr free = UIWidget::create();
    free->setId("held-by-nobody");
    root->addChild(held);
    root->addChild(free);
    setGlobal("keep", held);
    held.reset();
    root->getChildById("held-by-script")->destroy();
    std::weak_ptr<UIWidget> freeWatch = free;
    free->destroy();
    free.reset();
    // The list holds the widget until the check ran.
    EXPECT_FALSE(freeWatch.expired());

    waitForTheCheck();
    EXPECT_EQ(reports("held-by-script"), 1);
    EXPECT_EQ(reports("held-by-nobody"), 0);
    EXPECT_TRUE(freeWatch.expired());
    waitForTheCheck();
    EXPECT_EQ(reports("held-by-script"), 1);
    run("keep = nil");
}

TEST_F(DestroyCheckTest, WithoutAutoReloadNothingIsHeld)
{
    g_ui.init();
    UIWidgetPtr widget = UIWidget::create();
    g_ui.getRootWidget()->addChild(widget);
    std::weak_ptr<UIWidget> watch = widget;
    widget->destroy();
    widget.reset();
    // Once the deferred work of the removal and the script state let go of it, nothing else waits.
    poll();
    run("collectgarbage() collectgarbage()");
    EXPECT_TRUE(watch.expired());
}
