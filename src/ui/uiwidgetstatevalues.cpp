// The values an HTML widget's keys had before a state block that alone sets them applied: a sheet's
// state rule (li:hover) holds for as long as the state does, so when the block stops applying the
// widget takes back what it had without it. A qxui style keeps a state-only key instead.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "core/color.h"
#include "markup/qxmlnode.h"
#include "ui/uiwidget.h"

namespace {

using Values = std::vector<std::pair<std::string, std::string>>;
using Reader = std::function<void(const UIWidget&, Values&)>;

// The text written here is read back by the colour keys' own Color read once updateStyle applies
// the returned key.
std::string colorText(const Color& color) { return stdext::colorToString(color); }

// Used for the border-color shorthand and for a single side alike, since the shorthand overwrites
// four colours that may differ. A rule that sets just the left colour therefore keeps, and later
// gives back, the other three sides too.
void sideColors(const UIWidget& w, Values& out)
{
    out.emplace_back("border-color-top", colorText(w.getBorderTopColor()));
    out.emplace_back("border-color-right", colorText(w.getBorderRightColor()));
    out.emplace_back("border-color-bottom", colorText(w.getBorderBottomColor()));
    out.emplace_back("border-color-left", colorText(w.getBorderLeftColor()));
}

// Both spellings of a side, border-top-width and border-width-top, lead here; the kept keys use
// the second one, which the key table also knows.
void sideWidths(const UIWidget& w, Values& out)
{
    out.emplace_back("border-width-top", std::to_string(w.getBorderTopWidth()));
    out.emplace_back("border-width-right", std::to_string(w.getBorderRightWidth()));
    out.emplace_back("border-width-bottom", std::to_string(w.getBorderBottomWidth()));
    out.emplace_back("border-width-left", std::to_string(w.getBorderLeftWidth()));
}

// An automatic margin is kept as the word, because its number alone could not be told from a fixed
// margin: (12, false) gives "12", (12, true) gives "auto".
std::string marginText(int margin, bool automatic) { return automatic ? "auto" : std::to_string(margin); }

void margins(const UIWidget& w, Values& out)
{
    out.emplace_back("margin-top", marginText(w.getMarginTop(), w.isMarginTopAuto()));
    out.emplace_back("margin-right", marginText(w.getMarginRight(), w.isMarginRightAuto()));
    out.emplace_back("margin-bottom", marginText(w.getMarginBottom(), w.isMarginBottomAuto()));
    out.emplace_back("margin-left", marginText(w.getMarginLeft(), w.isMarginLeftAuto()));
}

void paddings(const UIWidget& w, Values& out)
{
    out.emplace_back("padding-top", std::to_string(w.getPaddingTop()));
    out.emplace_back("padding-right", std::to_string(w.getPaddingRight()));
    out.emplace_back("padding-bottom", std::to_string(w.getPaddingBottom()));
    out.emplace_back("padding-left", std::to_string(w.getPaddingLeft()));
}

// Each key a sheet's state rule may set, and the keys that give its present value back. A key not
// listed keeps its state value, as a qxui state block's does.
const absl::flat_hash_map<std::string_view, Reader>& valueReaders()
{
    // Built on the first call and not changed afterwards; the string_view keys point at literals,
    // so they outlive the map.
    static const absl::flat_hash_map<std::string_view, Reader> readers = {
        {"color", [](const UIWidget& w, Values& out) { out.emplace_back("color", colorText(w.getColor())); }},
        {"background", [](const UIWidget& w, Values& out) {
             out.emplace_back("background-color", colorText(w.getBackgroundColor()));
         }},
        {"background-color", [](const UIWidget& w, Values& out) {
             out.emplace_back("background-color", colorText(w.getBackgroundColor()));
         }},
        {"opacity", [](const UIWidget& w, Values& out) { out.emplace_back("opacity", std::to_string(w.getOpacity())); }},
        {"visible", [](const UIWidget& w, Values& out) {
             // Asks for the explicit setting and not the hidden state, which computeState also
             // sets for a hidden ancestor; giving that back would hide the widget itself.
             out.emplace_back("visible", w.isExplicitlyVisible() ? "true" : "false");
         }},
        {"visibility", [](const UIWidget& w, Values& out) {
             out.emplace_back("visibility", w.isExplicitlyVisible() ? "visible" : "hidden");
         }},
        {"border", [](const UIWidget& w, Values& out) {
             sideWidths(w, out);
             sideColors(w, out);
         }},
        {"border-width", sideWidths},
        {"border-width-top", sideWidths},
        {"border-top-width", sideWidths},
        {"border-width-right", sideWidths},
        {"border-right-width", sideWidths},
        {"border-width-bottom", sideWidths},
        {"border-bottom-width", sideWidths},
        {"border-width-left", sideWidths},
        {"border-left-width", sideWidths},
        {"border-color", sideColors},
        {"border-color-top", sideColors},
        {"border-color-right", sideColors},
        {"border-color-bottom", sideColors},
        {"border-color-left", sideColors},
        {"margin", margins},
        {"margin-top", margins},
        {"margin-right", margins},
        {"margin-bottom", margins},
        {"margin-left", margins},
        {"padding", paddings},
        {"padding-top", paddings},
        {"padding-right", paddings},
        {"padding-bottom", paddings},
        {"padding-left", paddings},
    };
    return readers;
}

} // namespace

// Must run before the new state style is applied, as updateStyle does: the readers ask the widget
// for its present values, and after applyStyle those would be the block's.
void UIWidget::keepValuesBeforeState(const QXMLNode& stateBlock)
{
    if (!m_htmlNode || !m_style)
        return;
    for (const QXMLNodePtr& node : stateBlock.allChildren()) {
        // A key the base style defines needs no keeping, since updateStyle takes its value back
        // from m_style.
        if (!node || node->tag().empty() || m_style->get(node->tag()))
            continue;
        // Kept from the first block that set it: the value without any block.
        if (m_valuesBeforeState && m_valuesBeforeState->get(node->tag()))
            continue;
        const auto reader = valueReaders().find(node->tag());
        if (reader == valueReaders().end())
            continue;
        Values values;
        reader->second(*this, values);
        // Stored under the key the block set, with the keys that restore it as children: a block's
        // "background" is kept as a "background" node holding one "background-color".
        const QXMLNodePtr kept = QXMLNode::createWithTag(node->tag(), true);
        for (auto& [tag, value] : values) {
            const QXMLNodePtr key = QXMLNode::createWithTag(tag, true);
            key->write(std::move(value));
            kept->addChild(key);
        }
        if (!m_valuesBeforeState)
            m_valuesBeforeState = QXMLNode::createWithTag({}, false);
        m_valuesBeforeState->addChild(kept);
    }
}

// Called for a key of the last state style that neither the base style nor an applying block sets.
// The kept keys go in before the applying blocks are merged.
void UIWidget::giveBackValuesBeforeState(const std::string& tag, QXMLNode& into)
{
    if (!m_valuesBeforeState)
        return;
    const QXMLNodePtr kept = m_valuesBeforeState->get(tag);
    // Nothing is kept for a key without a reader, nor for a side that came back along with another
    // one; such a key is not added.
    if (!kept)
        return;
    for (const QXMLNodePtr& key : kept->allChildren())
        into.addChild(key->clone());
    // Dropped once given back, so the next time the block applies the value is read afresh. Left
    // in place, it would make keepValuesBeforeState skip the key and a later return bring an
    // outdated value.
    m_valuesBeforeState->removeChild(kept);
}
