// Feeds arbitrary qxui text to the widget system: the styles it declares are imported and its main
// widget is created under the root, then destroyed, on the sandboxed script state of fuzzuisandbox.h.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "core/stringutils.h"
#include "fuzzuisandbox.h"
#include "markup/qxmldocument.h"
#include "ui/uiprogressrect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        fuzzui::setUp("fuzz_qxui");
        return true;
    }();
    (void)ready;

    fuzzui::startInput();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    UIWidgetPtr widget;
    try {
        const QXMLDocumentPtr document = QXMLDocument::parseText(text, "/fuzz/fuzz.qxui");
        g_ui.importDocumentStyles(document);
        // The progress widget's class is the client's to register: its styles go to a native one.
        for (const QXMLNodePtr& node : document->children()) {
            std::string name = node->tag().substr(0, node->tag().find('<'));
            stdext::trimSpaces(name);
            if (!name.empty() && name.front() == '#')
                name.erase(0, 1);
            const QXMLNodePtr style = g_ui.getStyle(name);
            if (!style || g_ui.getStyleClass(name) != "UIProgressRect")
                continue;
            // Not started: the clock stands still here, so a cancelled refresh would wait in the
            // dispatcher for good.
            const UIProgressRectPtr progress = UIProgressRect::create();
            progress->applyStyle(style);
            progress->destroy();
        }
        if (const QXMLNodePtr mainNode = UIManager::findMainWidgetNode(document))
            widget = g_ui.createWidgetFromQXML(mainNode, g_ui.getRootWidget());
    } catch (const std::exception&) {
    }
    // Deferred work of the keys (icon lookups, held layout updates) runs before the tree goes.
    g_dispatcher.poll();
    if (widget && !widget->isDestroyed())
        widget->destroy();
    widget.reset();
    // Whatever the scripts left under the root goes too, and the events they posted run before the
    // clean-up, so a widget such an event makes is cleaned up with the others. Events scheduled for
    // later run in a later input and are cleaned up there; the state closed at exit takes the rest.
    g_ui.getRootWidget()->destroyChildren();
    g_dispatcher.poll();
    fuzzui::cleanUp();
    g_ui.clearStyles();
    return 0;
}
