// Generated HTML ids of widgets built from HTML and the widget ids their elements' id attributes give.
//
// Thread ownership: logic thread only; the counter and the document lookup are process-wide.
#include "ui/uiwidget.h"

#include <string>
#include <utility>

#include "core/logger.h"

namespace {

struct HtmlIdState
{
    // Only grows: ids are never reused within a run. 64 bits, so the count cannot wrap.
    int64_t counter = 0;
    UIWidget::HtmlDocumentModuleLookup moduleOf;
};

HtmlIdState& htmlIds()
{
    static HtmlIdState state;
    return state;
}

} // namespace

void UIWidget::setHtmlDocumentModuleLookup(HtmlDocumentModuleLookup lookup) { htmlIds().moduleOf = std::move(lookup); }

std::optional<std::string> UIWidget::lookupHtmlDocumentModule(uint32_t documentId)
{
    const HtmlIdState& state = htmlIds();
    return state.moduleOf ? state.moduleOf(documentId) : std::nullopt;
}

void UIWidget::ensureUniqueHtmlId()
{
    const UIHtmlNodePtr node = m_htmlNode;
    if (!node)
        return;
    HtmlIdState& state = htmlIds();
    m_htmlId = "html_" + std::to_string(++state.counter);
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
    if (!state.moduleOf)
        return;
    if (const std::optional<std::string> module = state.moduleOf(m_htmlDocumentId))
        g_logger.warning("[{}] Duplicate id '{}' detected. Widget id reassigned to '{}'.", *module, attribute, generated);
}
