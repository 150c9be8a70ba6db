// Fixture of the tests that load HTML pages on the shipped work directory: the repository's data/
// (and its modules/ folder) as resource roots, read only, a temporary folder for the test's own
// module pages, the script interface a module uses, and the data/html module loaded, which gives
// every page its widget style, its default sheet and its fonts. The root widget is 256 x 256.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "bindings/frameworkbindings.h"
#include "bindings/graphicsbindings.h"
#include "html/htmlmanager.h"
#include "html/htmlnode.h"
#include "platform/tempdir.h"
#include "resources/modulemanager.h"
#include "resources/resourcemanager.h"
#include "testpaths.h"
#include "text/fontmanager.h"
#include "text/ttfloader.h"
#include "ui/uimanager.h"
#include "ui/uitest.h"

namespace htmltest {

class ShippedHtmlTest : public UiTest
{
public:
    static constexpr int kRootSize = 256;

protected:
    void SetUp() override
    {
        UiTest::SetUp();
        uibindings::registerHtml();
        frameworkbindings::registerResources();
        frameworkbindings::registerModules();
        frameworkbindings::registerModule();
        frameworkbindings::registerLogger();
        graphicsbindings::registerFonts();
        g_resources.init("html_tests");
        ASSERT_TRUE(g_resources.addSearchPath(VESKAR_DATA_DIR));
        ASSERT_TRUE(g_resources.addSearchPath(std::string(VESKAR_DATA_DIR) + "/modules"));
        ASSERT_TRUE(g_resources.addSearchPath(m_tmp.path().string()));
        TTFLoader::init();
        g_ui.init();
        g_ui.getRootWidget()->setRect(Rect(0, 0, kRootSize, kRootSize));
        run("g_modules.discoverModules()\ng_modules.ensureModuleLoaded('html')");
    }

    void TearDown() override
    {
        g_modules.unloadModules();
        g_html.destroyDocuments();
        // The html module's default sheet would reach the pages of the tests after this one.
        g_html.clearGlobalStyles();
        UIWidget::discardHtmlUpdates();
        g_ui.clearStyles();
        g_ui.terminate();
        UiTest::TearDown();
        g_fonts.clearFonts();
        TTFLoader::terminate();
        g_resources.terminate();
    }

    // A page of the test's own module "page", built under the root.
    void loadPage(const std::string& html)
    {
        m_tmp.write("modules/page/page.html", html);
        run("pageId = g_html.load('page', 'page.html')");
        settle();
    }

    // A widget of that id under the root, as wide as it and by default as tall, for a page of its
    // own, so that two pages can be built side by side and compared.
    UIWidgetPtr parentAt(const std::string& id, int height = kRootSize)
    {
        const UIWidgetPtr parent = makeWidget(id);
        g_ui.getRootWidget()->addChild(parent);
        parent->setRect(Rect(0, 0, kRootSize, height));
        return parent;
    }

    // The page `file` of the module "page", built under `parent` and settled; its document's id.
    uint32_t loadInto(const std::string& file, const std::string& html, const UIWidgetPtr& parent)
    {
        m_tmp.write("modules/page/" + file, html);
        const uint32_t id = g_html.load("page", file, parent);
        settle();
        return id;
    }

    // Until the HTML pass has no run posted and the layouts it owes have run; bounded.
    static void settle()
    {
        int quiet = 0;
        for (int i = 0; i < 200 && quiet <= 3; ++i) {
            poll();
            quiet = UIWidget::isHtmlUpdateScheduled() ? 0 : quiet + 1;
        }
    }

    // The widget of the page's element with that id attribute.
    static UIWidgetPtr byId(const std::string& id)
    {
        const UIWidgetPtr widget = g_ui.getRootWidget()->recursiveGetChildById(id);
        EXPECT_TRUE(widget) << "no widget '" << id << "'";
        return widget;
    }

    // The widget of the n-th child node (from 0) of that widget's element, a text run included.
    static UIWidgetPtr childOf(const UIWidgetPtr& widget, size_t n)
    {
        const auto node = std::dynamic_pointer_cast<HtmlNode>(widget->getHtmlNode());
        if (!node || n >= node->children.size())
            return nullptr;
        return node->children[n]->widget.lock();
    }

    TempDir m_tmp;
};

} // namespace htmltest
