// The widget record and the tree: construction, adding, inserting, removing, re-parenting, renaming
// and destroying, with the child index, the id lookup and the parent's script fields kept in step.
#include "ui/uiwidget.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include <fmt/format.h>

#include "core/exception.h"
#include "core/logger.h"
#include "markup/qxmlnode.h"
#include "resources/scriptloader.h"
#include "script/luainterface.h"
#include "ui/uianchorlayout.h"
#include "ui/uihtmllayoutstate.h"
#include "ui/uihtmlmeasure.h"
#include "ui/uimanager.h"

namespace {

std::atomic<uint64_t> g_widgetCounter{0};

// Script folders whose functions create widgets on behalf of their callers: the creation source names
// the first caller outside them.
constexpr std::string_view kLibraryMarkers[] = {"corelib", "gamelib", "game_bot/functions/ui", "[C]"};
constexpr int kFirstSourceLevel = 1;
constexpr int kLastSourceLevel = 7;
constexpr size_t kShortestSource = 3;

bool isLibraryLocation(std::string_view location)
{
    return std::any_of(std::begin(kLibraryMarkers), std::end(kLibraryMarkers),
                       [location](std::string_view marker) { return location.find(marker) != std::string_view::npos; });
}

} // namespace

UIWidget::UIWidget() : m_id("widget" + std::to_string(++g_widgetCounter))
{
    recordSourceLocation();
}

UIWidget::~UIWidget() = default;

void UIWidget::recordSourceLocation()
{
    // Level 0 is the native function that creates the widget; level 1 the script that called it.
    if (!g_lua.isInitialized())
        return;
    std::string location = ScriptLoader::getSourceLocation(kFirstSourceLevel);
    for (int level = kFirstSourceLevel + 1; level <= kLastSourceLevel && isLibraryLocation(location); ++level) {
        std::string caller = ScriptLoader::getSourceLocation(level);
        if (caller.size() <= kShortestSource)
            break;
        location = std::move(caller);
    }
    m_source = std::move(location);
}

// ---- Refusals ----

bool UIWidget::isSelfOrAncestor(const UIWidget* widget) const
{
    for (const UIWidget* node = this; node; node = node->m_parent.get())
        if (node == widget)
            return true;
    return false;
}

bool UIWidget::acceptsChild(const UIWidgetPtr& child, std::string_view operation)
{
    if (!child) {
        g_logger.traceWarning(fmt::format("attempt to {} a null child into a UIWidget", operation));
        return false;
    }
    if (child->isDestroyed()) {
        g_logger.traceWarning(fmt::format("attempt to {} a destroyed child into a UIWidget", operation));
        return false;
    }
    if (hasChild(child)) {
        g_logger.traceWarning(fmt::format("attempt to {} a child again into a UIWidget", operation));
        return false;
    }
    // A destroyed parent would keep the child alive in a tree nobody walks any more.
    if (isDestroyed()) {
        g_logger.traceWarning(fmt::format("attempt to {} a child into a destroyed UIWidget", operation));
        return false;
    }
    // The widget itself or one of its ancestors as its child would close a loop that every walk follows.
    if (isSelfOrAncestor(child.get())) {
        g_logger.traceWarning(
            fmt::format("attempt to {} a UIWidget into itself or into one of its descendants", operation));
        return false;
    }
    return true;
}

// ---- Bookkeeping of the children ----

void UIWidget::notePlainChild(const UIWidget& child, bool listed)
{
    const bool textRun = child.m_htmlNode && child.m_htmlNode->getHtmlNodeType() == 1;
    if (child.m_htmlNode && !textRun)
        return;
    size_t& count = textRun ? m_textRunChildren : m_plainChildren;
    if (listed)
        ++count;
    else if (count > 0)
        --count;
}

void UIWidget::setHtmlNode(UIHtmlNodePtr node)
{
    // Built with its parent, a widget is listed as a plain child until its node arrives.
    const bool listed = m_parent && m_parent->listsChild(*this);
    if (listed)
        m_parent->notePlainChild(*this, false);
    m_htmlNode = std::move(node);
    if (listed)
        m_parent->notePlainChild(*this, true);
    // Now it takes marks, and it has none; and the parent's measure reads it as another kind of child.
    if (m_parent && m_parent->listsChild(*this))
        m_parent->forgetMarkedChildrenFrom(m_parent->slotPosition(*this));
}

void UIWidget::forgetMarkedChildrenFrom(size_t position) const
{
    m_markedChildrenEnd = std::min(m_markedChildrenEnd, m_childSlotBase + static_cast<int64_t>(position));
    noteChildrenEditedFrom(position);
}

void UIWidget::noteChildMarkLost() const
{
    // Only the marks: the children list and what the parent's measure reads of it stand as they
    // were, so a row placed in the middle of a long list leaves the list's measure its run.
    if (m_parent && m_parent->listsChild(*this))
        m_parent->m_markedChildrenEnd = std::min(m_parent->m_markedChildrenEnd,
                                                 m_parent->m_childSlotBase + static_cast<int64_t>(m_parent->slotPosition(*this)));
}

void UIWidget::renumberChildren(size_t from) const
{
    forgetMarkedChildrenFrom(from);
    for (size_t i = from; i < m_childSlots.size(); ++i)
        m_childSlots[i]->m_childSlot = m_childSlotBase + static_cast<int64_t>(i);
}

void UIWidget::closeChildHoles() const
{
    if (m_childHoles == 0)
        return;
    // The marked children keep their marks and their order: only their slot numbers change.
    int64_t marked = 0;
    for (const UIWidgetPtr& child : m_childSlots)
        if (child && child->m_childSlot < m_markedChildrenEnd)
            ++marked;
    std::erase(m_childSlots, nullptr);
    m_childHoles = 0;
    renumberChildren(0);
    m_markedChildrenEnd = m_childSlotBase + marked;
}

void UIWidget::trimChildHoles()
{
    while (!m_childSlots.empty() && !m_childSlots.front()) {
        m_childSlots.pop_front();
        ++m_childSlotBase;
        --m_childHoles;
    }
    while (!m_childSlots.empty() && !m_childSlots.back()) {
        m_childSlots.pop_back();
        --m_childHoles;
    }
}

void UIWidget::vacateChildSlot(const UIWidget& child)
{
    noteChildrenEditedFrom(slotPosition(child));
    m_childSlots[slotPosition(child)].reset();
    ++m_childHoles;
    trimChildHoles();
    // Closed once they outnumber the children: each pass is paid for by the removals that made it.
    constexpr size_t kHolesKept = 64;
    if (m_childHoles > kHolesKept && m_childHoles > m_childSlots.size() - m_childHoles)
        closeChildHoles();
}

void UIWidget::enterChildId(const UIWidgetPtr& child)
{
    ChildIdEntry& entry = m_childrenById[child->getId()];
    entry.widget = child;
    ++entry.count;
}

void UIWidget::dropChildId(const UIWidget* child, const std::string& id)
{
    const auto it = m_childrenById.find(id);
    if (it == m_childrenById.end())
        return;
    if (--it->second.count == 0) {
        m_childrenById.erase(it);
        return;
    }
    // A namesake stays findable: getChildById gives the entry to the last remaining child of that id.
    if (it->second.widget.get() == child)
        it->second.widget.reset();
}

bool UIWidget::hasScriptField(const std::string& key)
{
    if (!g_lua.isInitialized())
        return false;
    pushFieldsTable();
    if (g_lua.isNil()) {
        g_lua.pop();
        return false;
    }
    g_lua.getField(-1, key);
    const bool present = !g_lua.isNil();
    g_lua.pop(2);
    return present;
}

void UIWidget::publishChild(const UIWidgetPtr& child)
{
    if (!child->hasFlag(FlagCustomId) || !g_lua.isInitialized() || hasScriptField(child->getId()))
        return;
    g_lua.pushScriptObject(child);
    setFieldByName(child->getId());
}

void UIWidget::withdrawChild(const UIWidgetPtr& child)
{
    if (child->hasFlag(FlagCustomId) && hasScriptField(child->getId()))
        clearField(child->getId());
}

void UIWidget::ensureLayout()
{
    if (!m_layout)
        m_layout = UIAnchorLayout::create(static_self_cast());
}

// ---- Tree ----

bool UIWidget::hasChild(const UIWidgetPtr& child) const
{
    // The slot gives the child's place, so membership needs no search of the children: the anchor
    // layout asks this for every "prev" and "next" anchor of a pass, and each removal asks it once.
    return child && child->m_parent.get() == this && listsChild(*child);
}

void UIWidget::addChild(UIWidgetPtr child)
{
    if (!acceptsChild(child, "add"))
        return;

    // The old parent is left first, so the index recorded below stays the real position.
    if (child->m_parent)
        child->m_parent->removeChild(child);
    if (!acceptsChild(child, "add"))
        return;

    const UIWidgetPtr oldLastChild = getLastChild();
    m_childSlots.push_back(child);
    notePlainChild(*child, true);
    enterChildId(child);
    child->m_childSlot = m_childSlotBase + static_cast<int64_t>(m_childSlots.size() - 1);
    forgetMarkedChildrenFrom(m_childSlots.size() - 1);
    child->m_parent = static_self_cast();

    ensureLayout();
    m_layout->addWidget(child);
    noteChildEdit(child, false);

    child->updateStates();
    publishChild(child);
    // Only these two of its states follow from the append: its index did not change.
    if (oldLastChild) {
        oldLastChild->updateState(Fw::MiddleState);
        oldLastChild->updateState(Fw::LastState);
    }
    placeChildHtmlNode(child);
    g_ui.updateHoverForWidget(child);
}

void UIWidget::insertChild(int index, UIWidgetPtr child)
{
    if (!acceptsChild(child, "insert"))
        return;
    if (child->m_parent)
        child->m_parent->removeChild(child);
    if (!acceptsChild(child, "insert"))
        return;

    closeChildHoles();
    const int64_t count = static_cast<int64_t>(m_childSlots.size());
    int64_t position = index > 0 ? int64_t(index) - 1 : int64_t(index) + count;
    position = std::clamp<int64_t>(position, 0, count);

    m_childSlots.insert(m_childSlots.begin() + position, child);
    notePlainChild(*child, true);
    enterChildId(child);
    renumberChildren(static_cast<size_t>(position));
    child->m_parent = static_self_cast();

    ensureLayout();
    m_layout->addWidget(child);
    noteChildEdit(child, true);

    child->updateStates();
    updateChildrenIndexStates();
    placeChildHtmlNode(child);
    g_ui.updateHoverForWidget(child);
}

void UIWidget::placeChildHtmlNode(const UIWidgetPtr& child)
{
    // Copies: the node edit may run handlers (a renamed HTML id) that change either widget.
    const UIHtmlNodePtr node = m_htmlNode;
    const UIHtmlNodePtr childNode = child->m_htmlNode;
    if (!node || !childNode || !hasChild(child))
        return;
    UIHtmlNodePtr before;
    for (size_t i = slotPosition(*child) + 1; i < m_childSlots.size() && !before; ++i)
        if (const UIWidgetPtr& next = m_childSlots[i])
            before = next->m_htmlNode;
    node->placeHtmlChild(childNode, before);
    // The runs beside it meet another neighbour there now.
    if (hasChild(child))
        child->recollapseRunsBeside();
}

void UIWidget::removeChild(UIWidgetPtr child)
{
    if (!hasChild(child)) {
        g_logger.traceError("attempt to remove an unknown child from a UIWidget");
        return;
    }
    // A parent that nothing but its children holds (made by a script without a parent, say) would
    // be freed halfway through, as the child lets go of it.
    const UIWidgetPtr self = static_self_cast();

    const bool wasFocused = child == m_focusedChild;
    const int childIndex = child->getChildIndex();
    if (wasFocused)
        focusChild(nullptr, Fw::ActiveFocusReason);
    if (isChildLocked(child))
        unlockChild(child);

    // Asked again: the focus and lock handlers may have removed it already, id entry and all.
    if (hasChild(child)) {
        notePlainChild(*child, false);
        vacateChildSlot(*child);
        dropChildId(child.get(), child->getId());
    }
    child->m_childSlot = -1;
    child->m_parent.reset();
    if (m_htmlNode && child->m_htmlNode)
        m_htmlNode->removeHtmlChild(child->m_htmlNode);

    if (m_layout)
        m_layout->removeWidget(child);
    noteChildEdit(child, true);
    if (m_htmlNode && child->m_htmlNode) {
        // The child after it now follows the one before it; each meets another neighbour there.
        const UIWidgetPtr before = childIndex > 1 ? getChildByIndex(childIndex - 1) : nullptr;
        const UIWidgetPtr after = childIndex > 0 ? getChildByIndex(childIndex) : nullptr;
        if (after)
            after->dropBlankAfterRun();
        for (const UIWidgetPtr& run : {before, after})
            if (run && run->m_parent.get() == this)
                run->recollapseRunBlanks();
        refitTextRuns();
    }
    withdrawChild(child);
    if (!child->isDestroyed())
        child->updateStates();
    updateChildrenIndexStates();

    if (m_autoFocusPolicy != Fw::AutoFocusNone && wasFocused && !m_focusedChild)
        focusPreviousChild(Fw::ActiveFocusReason, true);
    g_ui.updateHoverForWidget(child);
}

void UIWidget::removeChildByIndex(int index)
{
    const UIWidgetList& list = children();
    const int64_t count = static_cast<int64_t>(list.size());
    const int64_t position = index > 0 ? int64_t(index) - 1 : int64_t(index) + count;
    if (position < 0 || position >= count)
        return;
    removeChild(list[static_cast<size_t>(position)]);
}

void UIWidget::setParent(UIWidgetPtr parent)
{
    if (parent == m_parent)
        return;
    const UIWidgetPtr self = static_self_cast();
    // The parent is only ever set by the new parent's addChild, so a refused add leaves no parent
    // link that the parent's children do not match.
    if (parent)
        parent->addChild(self);
    else if (m_parent)
        m_parent->removeChild(self);
}

void UIWidget::setId(const std::string& id)
{
    if (id == m_id)
        return;
    setFlag(FlagCustomId, true);
    const std::string oldId = m_id;
    m_id = id;
    if (m_parent) {
        const UIWidgetPtr self = static_self_cast();
        const UIWidgetPtr parent = m_parent;
        if (g_lua.isInitialized()) {
            parent->clearField(oldId);
            g_lua.pushScriptObject(self);
            parent->setFieldByName(id);
        }
        parent->dropChildId(this, oldId);
        parent->enterChildId(self);
    }
    callLuaField("onIdChange", id);
}

void UIWidget::setLayout(const UILayoutPtr& layout)
{
    if (!layout)
        throw stdext::exception("attempt to set a nil layout to a widget");
    // The current layout again would only drop and re-add every anchor.
    if (layout == m_layout)
        return;
    if (layout->getParentWidget() && layout->getParentWidget().get() != this) {
        g_logger.traceWarning("attempt to set a layout that another widget uses");
        return;
    }

    const UILayoutPtr oldLayout = m_layout;
    if (oldLayout)
        oldLayout->disableUpdates();
    layout->setParent(static_self_cast());
    layout->disableUpdates();
    const UIWidgetList children = this->children();
    for (const UIWidgetPtr& child : children) {
        if (oldLayout)
            oldLayout->removeWidget(child);
        layout->addWidget(child);
    }
    if (oldLayout) {
        oldLayout->enableUpdates();
        oldLayout->setParent(nullptr);
    }
    layout->enableUpdates();
    m_layout = layout;
}

void UIWidget::addOnDestroyCallback(const std::string& name, std::function<void()> callback)
{
    if (!isDestroyed())
        m_onDestroyCallbacks[name] = std::move(callback);
}

void UIWidget::removeOnDestroyCallback(const std::string& name)
{
    if (!isDestroyed())
        m_onDestroyCallbacks.erase(name);
}

// ---- Destruction ----

void UIWidget::destroy()
{
    if (isDestroyed()) {
        // Running it again would repeat "onDestroy", the callbacks and the bookkeeping.
        g_logger.warning(fmt::format("Attempt to destroy widget '{}' ({}) two times", m_id, m_source));
        return;
    }
    const UIWidgetPtr self = static_self_cast();
    setFlag(FlagDestroyed, true);
    if (m_parent)
        m_parent->removeChild(self);
    // Also under a parent that was not built from HTML: the node leaves its document's tree and
    // indexes, so queries never meet a destroyed widget. Its subtree goes with it.
    if (const UIHtmlNodePtr node = m_htmlNode)
        node->detachHtml();
    internalDestroy();
}

void UIWidget::internalDestroy()
{
    const UIWidgetPtr self = static_self_cast();
    setFlag(FlagDestroyed, true);
    htmlLayoutState().forgetDestroyedWidget(*this);
    setFlag(FlagVisible | FlagEnabled, false);
    m_focusedChild.reset();
    if (m_layout) {
        m_layout->setParent(nullptr);
        m_layout.reset();
    }
    m_parent.reset();
    m_childSlot = -1;
    m_lockedChildren.clear();
    m_childrenById.clear();

    // Copies taken out first: the callbacks and the children's handlers may edit the originals. A
    // leaf (most widgets destroyed) makes no copy.
    if (!m_childSlots.empty()) {
        closeChildHoles();
        const UIWidgetList children = std::move(m_childSlots);
        m_childSlots.clear();
        m_plainChildren = 0;
        m_textRunChildren = 0;
        for (const UIWidgetPtr& child : children)
            child->internalDestroy();
    }

    auto callbacks = std::move(m_onDestroyCallbacks);
    m_onDestroyCallbacks.clear();
    for (auto& [name, callback] : callbacks)
        if (callback)
            callback();

    callLuaField("onDestroy");
    releaseScriptFields();
    g_ui.onWidgetDestroy(self);
    m_htmlNode.reset();
}

void UIWidget::releaseScriptFields()
{
    if (getFieldsTableRef() < 0)
        return;
    g_lua.releaseReference(getFieldsTableRef(), getFieldsTableGeneration());
    setFieldsTableRef(-1, 0);
}

void UIWidget::destroyChildren()
{
    const UILayoutPtr layout = m_layout;
    if (layout)
        layout->disableUpdates();
    m_focusedChild.reset();
    m_lockedChildren.clear();
    m_childrenById.clear();
    noteChildrenEditedFrom(0);
    // The HTML layout hears of the emptied box once, as it would of each child removed alone: a
    // box (a table cell) emptied by html('') would otherwise keep the size its content gave it.
    // Told before the child is destroyed, which takes it out of the HTML tree.
    bool htmlTold = false;
    while (!m_childSlots.empty()) {
        const UIWidgetPtr child = m_childSlots.front();
        notePlainChild(*child, false);
        m_childSlots.pop_front();
        ++m_childSlotBase;
        trimChildHoles();
        child->m_parent.reset();
        if (layout)
            layout->removeWidget(child);
        if (!htmlTold && child->isOnHtml()) {
            htmlTold = true;
            noteChildEdit(child, true);
        }
        child->destroy();
        child->m_childSlot = -1;
        withdrawChild(child);
    }
    if (layout)
        layout->enableUpdates();
}

void UIWidget::removeChildren()
{
    const UILayoutPtr layout = m_layout;
    if (layout)
        layout->disableUpdates();
    m_focusedChild.reset();
    m_lockedChildren.clear();
    while (!m_childSlots.empty())
        removeChild(m_childSlots.front());
    if (layout)
        layout->enableUpdates();
}

void UIWidget::hideChildren()
{
    const UIWidgetList children = this->children();
    for (const UIWidgetPtr& child : children)
        child->setVisible(false);
}

void UIWidget::showChildren()
{
    const UIWidgetList children = this->children();
    for (const UIWidgetPtr& child : children)
        child->setVisible(true);
}

// ---- Simple queries of the tree ----

int UIWidget::getChildIndex(const UIWidgetPtr& child) const
{
    if (!child)
        return m_parent && m_parent->listsChild(*this) ? m_parent->indexOfListed(*this) : -1;
    return hasChild(child) ? indexOfListed(*child) : -1;
}

int UIWidget::indexOfListed(const UIWidget& child) const
{
    const size_t position = slotPosition(child);
    if (position == 0)
        return 1;
    if (position + 1 == m_childSlots.size())
        return getChildCount();
    closeChildHoles();
    return static_cast<int>(slotPosition(child) + 1);
}

bool UIWidget::listsChild(const UIWidget& child) const
{
    if (child.m_childSlot < m_childSlotBase)
        return false;
    const size_t position = slotPosition(child);
    return position < m_childSlots.size() && m_childSlots[position].get() == &child;
}

UIWidgetPtr UIWidget::getNextWidget() const
{
    if (!m_parent || !m_parent->listsChild(*this))
        return nullptr;
    const UIWidgetList& siblings = m_parent->children();
    const size_t next = m_parent->slotPosition(*this) + 1;
    return next < siblings.size() ? siblings[next] : nullptr;
}

UIWidgetPtr UIWidget::getPrevWidget() const
{
    if (!m_parent || !m_parent->listsChild(*this))
        return nullptr;
    const UIWidgetList& siblings = m_parent->children();
    const size_t position = m_parent->slotPosition(*this);
    return position > 0 ? siblings[position - 1] : nullptr;
}

std::string UIWidget::getStyleName() const { return m_style ? m_style->tag() : std::string(); }
