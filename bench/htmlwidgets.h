// What the HTML benchmarks share. Widgets that carry HTML nodes of their own, made by hand for the
// layout benchmarks: the layouts read the node, and the holder keeps every node as long as the
// widgets it made. And the stage of the benchmarks that load pages: a folder of their own whose
// module 'bench' holds the pages they write, the HTML engine up over it, the shipped html module
// (its widget style, default sheet and fonts) when asked for, torn down in the reverse order.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bindings/frameworkbindings.h"
#include "bindings/graphicsbindings.h"
#include "bindings/uibindings.h"
#include "core/eventdispatcher.h"
#include "html/htmlmanager.h"
#include "html/htmlnode.h"
#include "markup/qxmldocument.h"
#include "resources/modulemanager.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"
#include "text/fontmanager.h"
#include "text/ttfloader.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace benchhtml {

struct NodeHolder
{
    std::vector<HtmlNodePtr> nodes;

    UIWidgetPtr link(HtmlNodeType type = HtmlNodeType::Element, const std::string& tag = "div")
    {
        const HtmlNodePtr node = HtmlNode::create(type, tag);
        const UIWidgetPtr widget = UIWidget::create();
        widget->setHtmlNode(node);
        node->widget = widget;
        nodes.push_back(node);
        return widget;
    }
};

// The qxui rows the HTML rows are set against: one line of text in the shipped font.
inline std::string qxuiRowStyle(const std::string& name)
{
    return name + " < UIWidget\n  font: DejaVuSans_14\n  text-align: top-left\n  height: 17\n";
}

// `name` names the program to g_resources and the folder under /tmp.
struct HtmlStage
{
    explicit HtmlStage(const std::string& name)
    {
        std::string folder = "/tmp/" + name + "_XXXXXX";
        if (!mkdtemp(folder.data()))
            std::abort();
        dir = folder;
        std::filesystem::create_directories(dir / "modules/bench");
        g_resources.init(name.c_str());
        g_resources.addSearchPath(dir.string());
        g_lua.init();
        g_dispatcher.init(1);
        frameworkbindings::registerEvent();
        uibindings::registerUIManager();
        uibindings::registerHtml();
        uibindings::registerWidgets();
        g_ui.init();
    }

    ~HtmlStage()
    {
        if (shipped) {
            g_modules.unloadModules();
            g_html.clearGlobalStyles();
        }
        g_html.destroyDocuments();
        UIWidget::discardHtmlUpdates();
        g_ui.clearStyles();
        g_ui.terminate();
        g_dispatcher.poll();
        g_dispatcher.shutdown();
        g_lua.terminate();
        if (shipped) {
            g_fonts.clearFonts();
            TTFLoader::terminate();
        }
        g_resources.terminate();
        std::filesystem::remove_all(dir);
    }

    // With the shipped html module of `dataDir` from the start, and then the qxui `styles`.
    HtmlStage(const std::string& name, const std::string& dataDir, const std::string& styles = {})
        : HtmlStage(name)
    {
        loadShippedHtml(dataDir, styles);
    }

    HtmlStage(const HtmlStage&) = delete;
    HtmlStage& operator=(const HtmlStage&) = delete;

    // The html module of `dataDir` as a module writer's page gets it, under a root of 800 x 600, and
    // then the qxui `styles`. From then on the module's default sheet reaches every build and its
    // UIHTML style replaces any imported before.
    void loadShippedHtml(const std::string& dataDir, const std::string& styles = {})
    {
        if (shipped)
            return;
        shipped = true;
        frameworkbindings::registerResources();
        frameworkbindings::registerModules();
        frameworkbindings::registerModule();
        frameworkbindings::registerLogger();
        graphicsbindings::registerFonts();
        g_resources.addSearchPath(dataDir);
        g_resources.addSearchPath(dataDir + "/modules");
        TTFLoader::init();
        g_modules.discoverModules();
        g_modules.ensureModuleLoaded("html");
        if (!styles.empty())
            g_ui.importDocumentStyles(QXMLDocument::parseText(styles, "/bench/styles.qxui"));
        g_ui.getRootWidget()->setRect(Rect(0, 0, 800, 600));
    }

    std::filesystem::path dir;
    bool shipped = false;
};

// Until the HTML pass has no run posted: what a change owes before it is drawn.
inline void settleHtml()
{
    do
        g_dispatcher.poll();
    while (UIWidget::isHtmlUpdateScheduled());
}

// `document` as the page of the module 'bench' under the root, laid out to the end, and destroyed
// with this; `element` is its element of the id asked for, which the benchmark wrote there.
struct Page
{
    Page(const HtmlStage& stage, const std::string& document, const std::string& elementId)
    {
        std::ofstream(stage.dir / "modules/bench/page.html") << document;
        id = g_html.load("bench", "page.html", nullptr);
        settleHtml();
        element = g_ui.getRootWidget()->recursiveGetChildById(elementId);
        if (!element)
            std::abort();
    }

    ~Page()
    {
        element.reset();
        g_html.destroy(id);
        settleHtml();
    }

    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    uint32_t id = 0;
    UIWidgetPtr element;
};

} // namespace benchhtml
