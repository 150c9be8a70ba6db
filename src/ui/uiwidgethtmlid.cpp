// Generated HTML ids of widgets built from HTML and the widget ids their elements' id attributes give.
//
// Thread ownership: logic thread only; the counter and the document lookup are kept in the layout
// state (uihtmllayoutstate.h).
#include "ui/uiwidget.h"

#include <string>
#include <utility>

#include "core/logger.h"
#include "ui/uihtmllayoutstate.h"

void UIWidget::setHtmlDocumentModuleLookup(HtmlDocumentModuleLookup lookup)
{
    htmlLayoutState().moduleOfDocument = std::move(lookup);
}

std::optional<std::string> UIWidget::lookupHtmlDocumentModule(uint32_t documentId)
{
    const HtmlLayoutState& state = htmlLayoutState();
    return state.moduleOfDocument ? state.moduleOfDocument(documentId) : std::nullopt;
}

void UIWidget::ensureUniqueHtmlId()
{
    const UIHtmlNodePtr node = m_htmlNode;
    if (!node)
        return;
    HtmlLayoutState& state = htmlLayoutState();
    m_htmlId = "html_" + std::to_string(++state.idCounter);
    const std::string attribute = node->getAttr("id");
    if (attribute.empty())
        return;
    bool duplicate = false;
    if (m_parent) {
        if (const UIHtmlNodePtr parentNode = m_parent->m_htmlNode) {
            // Only another element holding the id makes a duplicate: the element of a fragment is not
            // in the parent's tree yet when its widget is made.
            const UIHtmlNodePtr holder = parentNode->findHtmlElementById(attribute);
            duplicate = holder && holder != node;
        } else {
            // Under a parent without HTML (a page without body under the root, opened twice; HTML put
            // into a qxui window) the parent's children are the only scope: a sibling that holds the id
            // already would share it, and the anchors that name it would hook the wrong one or their own.
            const UIWidgetPtr holder = m_parent->getChildById(attribute);
            duplicate = holder && holder.get() != this;
        }
    }
    if (!duplicate) {
        setId(attribute);
        return;
    }
    const std::string generated = m_htmlId;
    setId(generated);
    if (!state.moduleOfDocument)
        return;
    if (const std::optional<std::string> module = state.moduleOfDocument(m_htmlDocumentId))
        g_logger.warning("[{}] Duplicate id '{}' detected. Widget id reassigned to '{}'.", *module, attribute, generated);
}
