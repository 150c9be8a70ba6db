// Builds a fragment of arbitrary bytes into a loaded document on a real script state whose widget
// hooks record every call, then queries all widgets, removes the divs and replaces the host's content
// by a second fragment (the input's second half). After each step the widget tree and the node sync
// must hold; nothing may crash or leak.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzzwidgettree.h"
#include "bindings/frameworkbindings.h"
#include "bindings/uibindings.h"
#include "core/eventdispatcher.h"
#include "html/htmlbuildscripts.h"
#include "html/htmldom.h"
#include "html/htmlmanager.h"
#include "platform/tempdir.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"
#include "ui/uimanager.h"

namespace {

void check(const UIWidgetPtr& top)
{
    if (!fuzzui::treeHolds(top) || !htmltest::nodeSyncFault(top).empty())
        std::abort();
}

void run(const char* code)
{
    if (luaL_loadstring(g_lua.getState(), code) != 0)
        std::abort();
    g_lua.protectedCall(0, 0);
}

struct Stage
{
    Stage()
    {
        const std::filesystem::path dir = folder.path();
        fuzzui::writeFile(dir / "ui/styles.qxui", htmltest::kStyles);
        fuzzui::writeFile(dir / "modules/m/page.html",
                  "<style>div { color: red } p:hover { width: 2px }</style><html><div id='host'></div></html>");
        g_resources.init("fuzz_htmlbuild");
        g_resources.addSearchPath(dir.string());
        g_lua.init();
        g_dispatcher.init(1);
        frameworkbindings::registerEvent();
        uibindings::registerUIManager();
        uibindings::registerHtml();
        uibindings::registerWidgets();
        g_ui.init();
        g_ui.importStyle("/ui/styles.qxui");
        run(htmltest::kRecorder);
        std::filesystem::remove_all(dir / "ui");
    }

    // Removed when the fuzzer exits.
    const TempFolderOwner folder{makeTempFolder("fuzz_htmlbuild_")};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Stage stage;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string first(text.substr(0, text.size() / 2));
    const std::string second(text.substr(text.size() / 2));

    const UIWidgetPtr root = g_ui.getRootWidget();
    uint32_t id = 0;
    try {
        id = g_html.load("m", "page.html", root);
        const UIWidgetPtr host = root->recursiveGetChildById("host");
        if (host) {
            g_html.createWidgetFromHTML(first, host, id);
            check(root);
            (void)htmldom::querySelectorAll(host.get(), "*");
            htmldom::remove(host.get(), "div");
            check(root);
            htmldom::html(host.get(), second);
            check(root);
        }
    } catch (const std::exception&) {
        // A cast error of a hook's result or an unreadable link ends the build, as for a script.
    }
    g_html.destroy(id);
    check(root);
    root->destroyChildren();
    run("calls = {} keptGroups = nil collectgarbage()");
    UIWidget::discardHtmlUpdates();
    g_dispatcher.poll();
    return 0;
}
