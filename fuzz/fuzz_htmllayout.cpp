// Loads a document and a style sheet of arbitrary bytes through g_html into a sized host on the
// sandboxed script state, lets the deferred layout pass run until it is quiet (a bounded number of
// polls), then lays everything out a second time in a narrower host with every widget marked. The
// widget tree must hold after each layout; nothing may crash, overflow or leak.
//
// Input: the document's body, then optionally a line "%%" and the sheet, which the page links.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzzuisandbox.h"
#include "fuzzwidgettree.h"
#include "html/htmlbuildscripts.h"
#include "html/htmlmanager.h"
#include "platform/tempdir.h"

namespace {

constexpr std::string_view kSeparator = "\n%%\n";
// The pass posts itself again for what is left of a large tree; an input that keeps it busy
// longer than this is left to the next input's clean-up.
constexpr int kMaxPolls = 256;

std::filesystem::path g_module;

void settle()
{
    for (int i = 0; i < kMaxPolls && UIWidget::isHtmlUpdateScheduled(); ++i)
        g_dispatcher.poll();
}

std::vector<UIWidgetPtr> checkedTree(const UIWidgetPtr& top)
{
    std::vector<UIWidgetPtr> all;
    if (!fuzzui::treeHolds(top, &all))
        std::abort();
    return all;
}

void setUp()
{
    fuzzui::setUp("fuzz_htmllayout");
    // Removed when the fuzzer exits.
    static const TempFolderOwner folder(makeTempFolder("fuzz_htmllayout_"));
    const std::filesystem::path dir = folder.path();
    g_module = dir / "modules" / "m";
    std::filesystem::create_directories(g_module);
    std::filesystem::create_directories(dir / "ui");
    fuzzui::writeFile(dir / "ui" / "styles.qxui", htmltest::kStyles);
    g_resources.addSearchPath(dir.string());
    uibindings::registerHtml();
    g_ui.importStyle("/ui/styles.qxui");
    std::filesystem::remove_all(dir / "ui");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        setUp();
        return true;
    }();
    (void)ready;

    fuzzui::startInput();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const size_t split = text.find(kSeparator);
    const std::string_view body = text.substr(0, split);
    const std::string_view sheet = split == std::string_view::npos ? std::string_view() : text.substr(split + kSeparator.size());
    fuzzui::writeFile(g_module / "page.css", sheet);
    // Only the root's children link, so the link stands before the html element.
    fuzzui::writeFile(g_module / "page.html", "<link href='page.css'><html>" + std::string(body) + "</html>");

    const UIWidgetPtr root = g_ui.getRootWidget();
    const UIWidgetPtr host = UIWidget::create();
    root->addChild(host);
    host->setRect(Rect(0, 0, 800, 600));
    uint32_t id = 0;
    try {
        id = g_html.load("m", "page.html", host);
        settle();
        const std::vector<UIWidgetPtr> widgets = checkedTree(root);
        host->setRect(Rect(0, 0, 320, 200));
        for (const UIWidgetPtr& widget : widgets) {
            if (widget->isDestroyed())
                continue;
            widget->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);
            widget->scheduleHtmlUpdate(UIWidget::FlagHtmlLayoutDirty);
        }
        settle();
        (void)checkedTree(root);
    } catch (const std::exception&) {
        // An unreadable link or a script's error ends the load, as it would for a module.
    }
    g_html.destroy(id);
    root->destroyChildren();
    UIWidget::discardHtmlUpdates();
    g_dispatcher.poll();
    fuzzui::cleanUp();
    return 0;
}
