// Flow placement of HTML widgets: each marked widget's CSS case (placement keyword, table-cell
// content, absolute box, or normal flow with inline runs, blocks, floats and clear) becomes anchors
// in its parent's anchor layout.
//
// Thread ownership: logic thread only, inside the deferred HTML pass. The running walks of the
// siblings below are kept in the layout state (uihtmllayoutstate.h), like the pass's queue.
#include "ui/uiwidget.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "ui/uianchorlayout.h"
#include "ui/uihtmllayoutstate.h"
#include "ui/uihtmlmeasure.h"
#include "ui/uihtmltable.h"

namespace {

constexpr int clampToInt(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool isInlineLevel(DisplayType display)
{
    return display == DisplayType::Inline || display == DisplayType::InlineBlock ||
           display == DisplayType::InlineFlex || display == DisplayType::InlineGrid;
}

bool isTableDisplay(DisplayType display)
{
    return display >= DisplayType::Table && display <= DisplayType::TableCaption;
}

bool isInFlow(const UIWidget& widget)
{
    return widget.getDisplay() != DisplayType::None && widget.isInHtmlLayout() &&
           widget.getPositionType() != PositionType::Absolute;
}

int64_t outerWidth(const UIWidget& widget)
{
    return int64_t(widget.getWidth()) + widget.getPaddingLeft() + widget.getPaddingRight() + widget.getMarginLeft() +
           widget.getMarginRight();
}

int64_t outerHeight(const UIWidget& widget)
{
    return int64_t(widget.getHeight()) + widget.getPaddingTop() + widget.getPaddingBottom() + widget.getMarginTop() +
           widget.getMarginBottom();
}

using FlowWalk = HtmlLayoutState::FlowWalk;

std::vector<FlowWalk>& flowWalks() { return htmlLayoutState().flowWalks; }

FlowWalk* findFlowWalk(const UIWidget* parent)
{
    for (FlowWalk& walk : flowWalks())
        if (walk.parent == parent)
            return &walk;
    return nullptr;
}

void dropFlowWalk(const FlowWalk* walk)
{
    std::vector<FlowWalk>& walks = flowWalks();
    walks.erase(walks.begin() + (walk - walks.data()));
}

// The walk over the parent's children, made the latest; a new one when none was kept.
FlowWalk& takeFlowWalk(const UIWidget* parent)
{
    std::vector<FlowWalk>& walks = flowWalks();
    if (FlowWalk* walk = findFlowWalk(parent)) {
        std::rotate(walk, walk + 1, walks.data() + walks.size());
        return walks.back();
    }
    if (walks.size() >= HtmlLayoutState::kKeptWalks)
        walks.erase(walks.begin());
    walks.emplace_back();
    return walks.back();
}

// Text values that line widgets up inside a table cell.
Fw::AnchorEdge cellHorizontalEdge(const std::string& textAlign)
{
    if (textAlign == "center")
        return Fw::AnchorHorizontalCenter;
    if (textAlign == "right")
        return Fw::AnchorRight;
    return Fw::AnchorLeft;
}

Fw::AnchorEdge cellVerticalEdge(const std::string& verticalAlign)
{
    if (verticalAlign == "middle" || verticalAlign == "center")
        return Fw::AnchorVerticalCenter;
    if (verticalAlign == "bottom")
        return Fw::AnchorBottom;
    return Fw::AnchorTop;
}

struct PlacementAnchors
{
    uint32_t value;
    Fw::AnchorEdge first;
    Fw::AnchorEdge second;
};

constexpr PlacementAnchors kPlacementAnchors[] = {
    {5, Fw::AnchorLeft, Fw::AnchorTop},
    {6, Fw::AnchorRight, Fw::AnchorTop},
    {9, Fw::AnchorLeft, Fw::AnchorBottom},
    {10, Fw::AnchorRight, Fw::AnchorBottom},
    {20, Fw::AnchorTop, Fw::AnchorHorizontalCenter},
    {24, Fw::AnchorBottom, Fw::AnchorHorizontalCenter},
    {33, Fw::AnchorLeft, Fw::AnchorVerticalCenter},
    {34, Fw::AnchorRight, Fw::AnchorVerticalCenter},
    {48, Fw::AnchorVerticalCenter, Fw::AnchorHorizontalCenter},
};

enum class FlowAlign
{
    None,
    Center,
    Start,
    End
};

constexpr const char* kParent = "parent";

// The alignment of a line by its box's text alignment: the horizontal part alone, since a sheet's
// left and right arrive vertically centred and a script may give either form. Left is the flow's
// own start.
FlowAlign lineAlignOf(Fw::AlignmentFlag textAlign)
{
    if (Fw::alignsRight(textAlign))
        return FlowAlign::End;
    if (Fw::alignsHorizontalCenter(textAlign))
        return FlowAlign::Center;
    return FlowAlign::None;
}

} // namespace

// ---- The sibling walk ----

void HtmlLayoutState::FlowWalk::step(const UIWidgetPtr& child, int32_t position)
{
    if (!isInFlow(*child))
        return;
    const int kind = child->getFloatKind();
    if (kind == 1) {
        context.leftFloat = child;
        context.leftFloatIndex = position;
    } else if (kind == 2) {
        context.rightFloat = child;
        context.rightFloatIndex = position;
    } else {
        context.previous = child;
        context.previousIndex = position;
    }
    lastOfKind[kind] = child;
    if (kind != 0)
        return;
    if (isInlineLevel(child->getDisplay())) {
        const int top = child->getRect().top();
        if (!hasLineTop) {
            hasLineTop = true;
            lineTop = top;
        } else if (top > lineTop) {
            lineWidth = 0;
            lineTop = top;
            context.tallest.reset();
            tallestHeight = -1;
        }
        lineWidth += outerWidth(*child);
        const int64_t height = outerHeight(*child);
        if (height > tallestHeight) {
            context.tallest = child;
            tallestHeight = height;
        }
    } else {
        lineWidth = 0;
        hasLineTop = false;
        context.tallest.reset();
        tallestHeight = -1;
    }
}

// ---- Small readers ----

int UIWidget::getFloatKind() const
{
    switch (m_floatType) {
    case 1:
    case 3: return 1;
    case 2:
    case 4: return 2;
    default: return 0;
    }
}

bool UIWidget::isOffsetSet(Fw::AnchorEdge side) const
{
    switch (side) {
    case Fw::AnchorTop: return m_positionTop.mode != SizeMode::Auto;
    case Fw::AnchorBottom: return m_positionBottom.mode != SizeMode::Auto;
    case Fw::AnchorLeft: return m_positionLeft.mode != SizeMode::Auto;
    case Fw::AnchorRight: return m_positionRight.mode != SizeMode::Auto;
    default: return false;
    }
}

int UIWidget::getOffsetPixels(Fw::AnchorEdge side) const
{
    const SizeSpec* offset = side == Fw::AnchorTop      ? &m_positionTop
                             : side == Fw::AnchorBottom ? &m_positionBottom
                             : side == Fw::AnchorLeft   ? &m_positionLeft
                             : side == Fw::AnchorRight  ? &m_positionRight
                                                        : nullptr;
    if (!offset || offset->mode == SizeMode::Auto)
        return 0;
    return offset->resolved;
}

std::string UIWidget::getInheritedStyle(const std::string& property) const
{
    if (m_htmlNode) {
        std::string value = m_htmlNode->getStyle(property);
        if (!value.empty())
            return value;
    }
    for (const UIWidget* ancestor = m_parent.get(); ancestor && isTableDisplay(ancestor->m_display);
         ancestor = ancestor->m_parent.get()) {
        if (!ancestor->m_htmlNode)
            continue;
        std::string value = ancestor->m_htmlNode->getStyle(property);
        if (!value.empty())
            return value;
    }
    return {};
}

void UIWidget::noteTextAlignGivenByScript()
{
    if (!isOnHtml() || isDestroyed() || !isTableDisplay(m_display))
        return;
    // The content of every cell at or below it is lined up by the alignment now. Marking runs no
    // handler: the lists hold still.
    std::vector<const UIWidget*> pending{this};
    while (!pending.empty()) {
        const UIWidget* box = pending.back();
        pending.pop_back();
        for (const UIWidgetPtr& child : box->children()) {
            if (!child || child->isDestroyed() || !child->m_htmlNode)
                continue;
            if (box->m_display == DisplayType::TableCell)
                child->schedulePlacement();
            if (child->hasChildren())
                pending.push_back(child.get());
        }
    }
}

void UIWidget::clearAnchors()
{
    if (isDestroyed())
        return;
    if (const UIAnchorLayoutPtr layout = getAnchoredLayout())
        if (const UIAnchorGroupPtr group = layout->getAnchorGroup(this))
            group->clearAnchors();
}

// ---- The running walk ----

void UIWidget::noteFlowChange() const
{
    recheckHtmlContentRunAt(*this);
    noteFlowMove();
}

void UIWidget::noteFlowMove() const
{
    const FlowWalk* walk = m_parent ? findFlowWalk(m_parent.get()) : nullptr;
    if (!walk)
        return;
    // A child the walk has not reached yet changes nothing it holds.
    if (m_parent->m_childHoles == 0 && m_parent->listsChild(*this) && m_parent->slotPosition(*this) >= walk->next)
        return;
    dropFlowWalk(walk);
}

void UIWidget::forgetFlowWalk() { flowWalks().clear(); }

void UIWidget::endFlowWalkRun()
{
    // An inline sibling's line is read off its rectangle, which moves without telling the walk.
    std::erase_if(flowWalks(), [](const FlowWalk& walk) { return walk.hasLineTop; });
}

void forgetFlowWalksHolding(const UIWidget& widget)
{
    const auto holds = [&widget](const UIWidgetPtr& held) { return held.get() == &widget; };
    std::erase_if(flowWalks(), [&](const FlowWalk& walk) {
        return walk.parent == &widget || walk.lastWalked == &widget || holds(walk.context.previous) ||
               holds(walk.context.leftFloat) || holds(walk.context.rightFloat) || holds(walk.context.tallest) ||
               holds(walk.lastOfKind[0]) || holds(walk.lastOfKind[1]) || holds(walk.lastOfKind[2]);
    });
}

void UIWidget::noteChildrenEditedFrom(size_t position) const
{
    forgetHtmlContentRunFrom(*this, position);
    // What a row box's measure read of its rows, and what a table keeps of them, hold while the
    // rows they cover stand where they stood.
    forgetHtmlRowMemoFrom(*this, position);
    noteTablePartListEdit(*this, position);
    if (const FlowWalk* walk = findFlowWalk(this); walk && position < walk->next)
        dropFlowWalk(walk);
}

void UIWidget::replaceBlockAfterLine()
{
    if (!isInlineLevel(m_display) || !m_parent || !m_parent->listsChild(*this) || !isInFlow(*this))
        return;
    const UIWidgetPtr parent = m_parent;
    // Only a box placed before: the first layout sizes the boxes of a line before it places them,
    // and the block after the line is placed after them.
    const UIAnchorLayoutPtr layout = getAnchoredLayout();
    if (!layout || !layout->getAnchorGroup(this))
        return;
    // The scan ends with the line: a box on a later line means the block hangs from another line.
    const int top = m_rect.top();
    const UIWidgetList& siblings = parent->children();
    for (size_t i = parent->slotPosition(*this) + 1; i < siblings.size(); ++i) {
        const UIWidgetPtr& sibling = siblings[i];
        if (!sibling || !isInFlow(*sibling) || sibling->getFloatKind() != 0)
            continue;
        if (!isInlineLevel(sibling->m_display)) {
            sibling->schedulePlacement();
            return;
        }
        if (sibling->m_rect.top() > top)
            return;
    }
}

void UIWidget::replaceAfterResizedRun()
{
    if (!m_parent || !m_parent->listsChild(*this) || !isInFlow(*this))
        return;
    const UIAnchorLayoutPtr layout = getAnchoredLayout();
    if (!layout || !layout->getAnchorGroup(this))
        return;
    // The walk over the siblings counted this run at its old width.
    noteFlowChange();
    const UIWidgetPtr parent = m_parent;
    const UIWidgetList& siblings = parent->children();
    for (size_t i = parent->slotPosition(*this) + 1; i < siblings.size(); ++i) {
        const UIWidgetPtr& sibling = siblings[i];
        if (!sibling || !isInFlow(*sibling) || sibling->getFloatKind() != 0)
            continue;
        sibling->schedulePlacement();
        if (!isInlineLevel(sibling->m_display))
            return;
    }
}

FlowContext UIWidget::collectFlowContext(int kind)
{
    if (m_positionType == PositionType::Absolute || !m_parent || kind < 0 || kind > 2)
        return {};
    const UIWidgetList& siblings = m_parent->children();
    if (!m_parent->listsChild(*this))
        return {};
    const size_t position = m_parent->slotPosition(*this);
    FlowWalk& walk = takeFlowWalk(m_parent.get());
    // Children appended since leave the walked ones where they were; any other edit of the list
    // before the walk's end dropped it (noteChildrenEditedFrom).
    const bool continues = walk.parent == m_parent.get() && walk.parentRef.lock() == m_parent &&
                           walk.childCount <= siblings.size() && walk.next <= position &&
                           (walk.next == 0 || siblings[walk.next - 1].get() == walk.lastWalked);
    if (!continues) {
        walk = FlowWalk{};
        walk.parent = m_parent.get();
        walk.parentRef = m_parent;
    }
    walk.childCount = siblings.size();
    for (size_t p = walk.next; p < position; ++p)
        walk.step(siblings[p], static_cast<int32_t>(p));
    walk.next = position;
    walk.lastWalked = position > 0 ? siblings[position - 1].get() : nullptr;

    FlowContext context = walk.context;
    context.sameKind = walk.lastOfKind[kind];
    context.hasLeftFloat = static_cast<bool>(context.leftFloat);
    context.hasRightFloat = static_cast<bool>(context.rightFloat);
    context.lineWidth = clampToInt(walk.lineWidth);
    return context;
}

// ---- The anchor rules ----

void UIWidget::applyPlacement()
{
    for (const PlacementAnchors& entry : kPlacementAnchors)
        if (entry.value == m_placement) {
            addAnchor(entry.first, kParent, entry.first);
            addAnchor(entry.second, kParent, entry.second);
            return;
        }
}

void UIWidget::anchorFloat(const FlowContext& context, int kind, bool cleared)
{
    if (context.sameKind) {
        const std::string& id = context.sameKind->getId();
        if (kind == 1)
            addAnchor(Fw::AnchorLeft, id, Fw::AnchorRight);
        else
            addAnchor(Fw::AnchorRight, id, Fw::AnchorLeft);
        if (!cleared)
            addAnchor(Fw::AnchorTop, id, Fw::AnchorTop);
        return;
    }
    if (kind == 1)
        addAnchor(Fw::AnchorLeft, kParent, Fw::AnchorLeft);
    else
        addAnchor(Fw::AnchorRight, kParent, Fw::AnchorRight);
    if (cleared)
        return;
    // A float never rises above a block before it: it goes below the block, or level with it when
    // the block already stands beside a float of the other side.
    const bool afterBlock = context.previous && !isInlineLevel(context.previous->getDisplay());
    if (!afterBlock) {
        addAnchor(Fw::AnchorTop, kParent, Fw::AnchorTop);
        return;
    }
    const int otherFloatIndex = kind == 1 ? context.rightFloatIndex : context.leftFloatIndex;
    if (otherFloatIndex >= 0 && otherFloatIndex < context.previousIndex)
        addAnchor(Fw::AnchorTop, context.previous->getId(), Fw::AnchorTop);
    else
        addAnchor(Fw::AnchorTop, context.previous->getId(), Fw::AnchorBottom);
}

void UIWidget::anchorInline(const FlowContext& context, bool cleared)
{
    // A box sized by its content grows to hold its line, as its measure lays the line out: its
    // width of the moment, taken before this box came, breaks nothing.
    const UIWidget& box = *m_parent;
    const UIWidget* row = box.m_parent.get();
    const bool flexItemByContent = row && box.m_positionType != PositionType::Absolute &&
                                   (row->m_display == DisplayType::Flex || row->m_display == DisplayType::InlineFlex) &&
                                   (row->m_flex.direction == FlexDirection::Row ||
                                    row->m_flex.direction == FlexDirection::RowReverse) &&
                                   box.m_widthSpec.mode == SizeMode::Auto;
    const bool followsContent = box.m_widthSpec.mode == SizeMode::FitContent || flexItemByContent;
    const int64_t available =
        std::max<int64_t>(0, int64_t(m_parent->getWidth()) - m_parent->m_paddingLeft - m_parent->m_paddingRight);
    if (!followsContent && available > 0 && context.lineWidth + outerWidth(*this) > available) {
        addAnchor(Fw::AnchorLeft, kParent, Fw::AnchorLeft);
        if (!cleared) {
            if (context.previous)
                addAnchor(Fw::AnchorTop, context.previous->getId(), Fw::AnchorBottom);
            else
                addAnchor(Fw::AnchorTop, kParent, Fw::AnchorTop);
        }
        return;
    }
    if (!context.previous) {
        if (context.hasLeftFloat)
            addAnchor(Fw::AnchorLeft, context.leftFloat->getId(), Fw::AnchorRight);
        else if (context.hasRightFloat)
            addAnchor(Fw::AnchorRight, kParent, Fw::AnchorRight);
        else
            addAnchor(Fw::AnchorLeft, kParent, Fw::AnchorLeft);
        if (!cleared)
            addAnchor(Fw::AnchorTop, kParent, Fw::AnchorTop);
        return;
    }
    const std::string& previousId = context.previous->getId();
    if (isInlineLevel(context.previous->getDisplay())) {
        addAnchor(Fw::AnchorLeft, previousId, Fw::AnchorRight);
        if (!cleared)
            addAnchor(Fw::AnchorTop, previousId, Fw::AnchorTop);
        return;
    }
    addAnchor(Fw::AnchorLeft, kParent, Fw::AnchorLeft);
    if (!cleared)
        addAnchor(Fw::AnchorTop, previousId, Fw::AnchorBottom);
}

void UIWidget::anchorBlock(const FlowContext& context, bool cleared)
{
    if (context.previous) {
        addAnchor(Fw::AnchorLeft, kParent, Fw::AnchorLeft);
        if (cleared)
            return;
        const bool belowLine = isInlineLevel(context.previous->getDisplay()) && context.tallest;
        addAnchor(Fw::AnchorTop, (belowLine ? context.tallest : context.previous)->getId(), Fw::AnchorBottom);
        return;
    }
    if (context.hasLeftFloat) {
        addAnchor(Fw::AnchorLeft, context.leftFloat->getId(), Fw::AnchorRight);
        addAnchor(Fw::AnchorRight, kParent, Fw::AnchorRight);
        if (!cleared)
            addAnchor(Fw::AnchorTop, kParent, Fw::AnchorTop);
        return;
    }
    if (context.hasRightFloat) {
        addAnchor(Fw::AnchorRight, kParent, Fw::AnchorRight);
        if (!cleared)
            addAnchor(Fw::AnchorTop, kParent, Fw::AnchorTop);
        return;
    }
    addAnchor(Fw::AnchorLeft, kParent, Fw::AnchorLeft);
    addAnchor(Fw::AnchorTop, kParent, Fw::AnchorTop);
}

void UIWidget::anchorInRow(const FlowContext& context, bool cleared)
{
    if (context.previous) {
        const std::string& previousId = context.previous->getId();
        addAnchor(Fw::AnchorLeft, previousId, Fw::AnchorRight);
        if (!cleared)
            addAnchor(Fw::AnchorTop, previousId, Fw::AnchorTop);
        return;
    }
    addAnchor(Fw::AnchorLeft, kParent, Fw::AnchorLeft);
    addAnchor(Fw::AnchorTop, kParent, Fw::AnchorTop);
}

// ---- The handler ----

void UIWidget::updateHtmlAnchors()
{
    if (!m_htmlNode || !m_inHtmlLayout || !m_parent || isDestroyed())
        return;
    // Placing the widget runs handlers that may drop its other owners.
    const UIWidgetPtr self = static_self_cast();
    const UIAnchorLayoutPtr layout = getAnchoredLayout();
    if (m_display == DisplayType::None || !layout) {
        clearAnchors();
        return;
    }
    // A hidden box has no display to place its children by; they keep the places they had, where
    // they stand when it is shown again as it was.
    if (m_parent->m_display == DisplayType::None && layout->getAnchorGroup(this))
        return;

    const bool placedBefore = layout->getAnchorGroup(this) != nullptr;
    // Each anchor would run the whole layout; the widget is placed once its anchors are all made,
    // and the layout owes one pass for the widgets that hook to it.
    {
        layout->disableUpdates();
        struct Held
        {
            UILayout& layout;
            ~Held() { layout.enableUpdates(); }
        } held{*layout};
        remakeHtmlAnchors();
    }
    const int topBefore = m_rect.top();
    layout->placeWidgetNow(self);
    // An inline box that moves to another line moves the line the boxes after it were placed on:
    // placed before it (the pass reached them first), they may stand where the line no longer is.
    if (placedBefore && isInlineLevel(m_display) && m_rect.top() != topBefore && !isDestroyed())
        replaceAfterResizedRun();
    // The walk holds siblings; outside the pass nothing would let them go.
    if (!isHtmlUpdateScheduled())
        forgetFlowWalk();
}

void UIWidget::makeHtmlAnchors()
{
    const UIWidgetPtr parent = m_parent;
    if (m_placement != 0) {
        applyPlacement();
        return;
    }

    if (parent->m_display == DisplayType::TableCell) {
        // An alignment a script gave the cell, or a part of the table around it, takes the place
        // of the sheets': the nearest one counts.
        Fw::AnchorEdge horizontal = cellHorizontalEdge(getInheritedStyle("text-align"));
        for (const UIWidget* part = parent.get(); part && isTableDisplay(part->m_display); part = part->m_parent.get())
            if (part->hasFlag(FlagTextAlignByScript)) {
                horizontal = Fw::alignsRight(part->m_textAlign)              ? Fw::AnchorRight
                             : Fw::alignsHorizontalCenter(part->m_textAlign) ? Fw::AnchorHorizontalCenter
                                                                             : Fw::AnchorLeft;
                break;
            }
        addAnchor(horizontal, kParent, horizontal);
        const Fw::AnchorEdge vertical = cellVerticalEdge(getInheritedStyle("vertical-align"));
        addAnchor(vertical, kParent, vertical);
        return;
    }

    if (m_positionType == PositionType::Absolute) {
        // Offsets start as 0 px, so a widget whose offsets were never given is tied on all sides. A
        // widget with a size of its own keeps it: tied to both sides it would stretch, so the start
        // side alone holds it and the end offset gives way.
        const auto axis = [this](Fw::AnchorEdge start, Fw::AnchorEdge end, const SizeSpec& size) {
            const bool ownSize = size.mode != SizeMode::Auto && size.mode != SizeMode::FitContent;
            if (isOffsetSet(end)) {
                if (isOffsetSet(start))
                    addAnchor(start, kParent, start);
                if (!ownSize || !isOffsetSet(start))
                    addAnchor(end, kParent, end);
            } else {
                addAnchor(start, kParent, start);
            }
        };
        axis(Fw::AnchorLeft, Fw::AnchorRight, m_widthSpec);
        axis(Fw::AnchorTop, Fw::AnchorBottom, m_heightSpec);
        // A percentage has no pixels until the geometry pass resolves it against the containing
        // block, and giving an offset marks nothing: the pass is asked for here.
        const bool unresolved = m_positionLeft.mode == SizeMode::Percent || m_positionRight.mode == SizeMode::Percent ||
                                m_positionTop.mode == SizeMode::Percent || m_positionBottom.mode == SizeMode::Percent;
        if (unresolved)
            scheduleHtmlUpdate(FlagHtmlSizeDirty);
        return;
    }

    const DisplayType parentDisplay = parent->m_display;
    const bool ignoresFloats = parentDisplay >= DisplayType::Flex && parentDisplay <= DisplayType::TableRow;
    const int kind = ignoresFloats ? 0 : getFloatKind();
    const FlowContext context = collectFlowContext(kind);
    const UIWidgetPtr& previous = context.previous;

    if (parentDisplay == DisplayType::Block || parentDisplay == DisplayType::InlineBlock) {
        const bool selfInline = isInlineLevel(m_display);
        const bool followInline = selfInline && previous && isInlineLevel(previous->getDisplay());
        FlowAlign align = FlowAlign::None;
        if (selfInline) {
            align = lineAlignOf(parent->m_textAlign);
        } else {
            align = parent->m_justifyItems == 1   ? FlowAlign::Center
                    : parent->m_justifyItems == 2 ? FlowAlign::Start
                    : parent->m_justifyItems == 3 ? FlowAlign::End
                                                  : FlowAlign::None;
        }
        // A line aligned to its end is hooked from there: its last box to the box's end, each box
        // before to the one after it, so the line ends at the content edge whatever its widths.
        const auto nextOnLine = [this, &parent]() -> UIWidgetPtr {
            const UIWidgetList& siblings = parent->children();
            for (size_t i = parent->slotPosition(*this) + 1; i < siblings.size(); ++i) {
                const UIWidgetPtr& sibling = siblings[i];
                if (!sibling || !isInFlow(*sibling) || sibling->getFloatKind() != 0)
                    continue;
                return isInlineLevel(sibling->m_display) ? sibling : nullptr;
            }
            return nullptr;
        };
        bool horizontal = true;
        switch (align) {
        case FlowAlign::Center:
            if (followInline)
                addAnchor(Fw::AnchorLeft, previous->getId(), Fw::AnchorRight);
            else
                addAnchor(Fw::AnchorHorizontalCenter, kParent, Fw::AnchorHorizontalCenter);
            break;
        case FlowAlign::Start:
            if (followInline)
                addAnchor(Fw::AnchorLeft, previous->getId(), Fw::AnchorRight);
            else
                addAnchor(Fw::AnchorLeft, kParent, Fw::AnchorLeft);
            break;
        case FlowAlign::End:
            if (const UIWidgetPtr after = selfInline ? nextOnLine() : nullptr)
                addAnchor(Fw::AnchorRight, after->getId(), Fw::AnchorLeft);
            else
                addAnchor(Fw::AnchorRight, kParent, Fw::AnchorRight);
            break;
        case FlowAlign::None: horizontal = false; break;
        }

        const UIHtmlNodePtr& parentNode = parent->m_htmlNode;
        const bool centred = parentNode && (parentDisplay == DisplayType::InlineBlock
                                                ? parentNode->getStyle("vertical-align") == "middle"
                                                : parentNode->getStyle("align-items") == "center");
        if (centred) {
            addAnchor(Fw::AnchorVerticalCenter, kParent, Fw::AnchorVerticalCenter);
            return;
        }
        if (horizontal) {
            if (!previous)
                addAnchor(Fw::AnchorTop, kParent, Fw::AnchorTop);
            else if (followInline)
                addAnchor(Fw::AnchorTop, previous->getId(), Fw::AnchorTop);
            else
                addAnchor(Fw::AnchorTop, previous->getId(), Fw::AnchorBottom);
            return;
        }
    }

    UIWidgetPtr clearTarget;
    switch (m_clearType) {
    case 1:
    case 4: clearTarget = context.leftFloat; break;
    case 2:
    case 5: clearTarget = context.rightFloat; break;
    case 3:
        if (context.leftFloat && context.rightFloat)
            clearTarget = context.rightFloat->getRect().bottom() > context.leftFloat->getRect().bottom()
                              ? context.rightFloat
                              : context.leftFloat;
        else
            clearTarget = context.leftFloat ? context.leftFloat : context.rightFloat;
        break;
    default: break;
    }
    const bool cleared = static_cast<bool>(clearTarget);
    if (cleared)
        addAnchor(Fw::AnchorTop, clearTarget->getId(), Fw::AnchorBottom);

    if (kind != 0) {
        anchorFloat(context, kind, cleared);
        return;
    }

    const auto topAsTableChild = [&] {
        if (!previous)
            addAnchor(Fw::AnchorTop, kParent, Fw::AnchorTop);
        else if (!cleared)
            addAnchor(Fw::AnchorTop, previous->getId(), Fw::AnchorBottom);
    };
    switch (parentDisplay) {
    case DisplayType::Flex:
    case DisplayType::InlineFlex: break;
    case DisplayType::Grid:
    case DisplayType::InlineGrid:
    case DisplayType::TableColumnGroup:
    case DisplayType::TableColumn:
    case DisplayType::TableCaption: anchorInRow(context, cleared); break;
    case DisplayType::Table:
        if (m_display == DisplayType::TableCaption) {
            addAnchor(Fw::AnchorLeft, kParent, Fw::AnchorLeft);
            addAnchor(Fw::AnchorRight, kParent, Fw::AnchorRight);
            addAnchor(Fw::AnchorTop, kParent, Fw::AnchorTop);
        } else if (m_display == DisplayType::TableColumnGroup || m_display == DisplayType::TableColumn) {
            addAnchor(Fw::AnchorLeft, kParent, Fw::AnchorLeft);
            addAnchor(Fw::AnchorTop, kParent, Fw::AnchorTop);
            addAnchor(Fw::AnchorBottom, kParent, Fw::AnchorBottom);
        } else {
            addAnchor(Fw::AnchorLeft, kParent, Fw::AnchorLeft);
            addAnchor(Fw::AnchorRight, kParent, Fw::AnchorRight);
            topAsTableChild();
        }
        break;
    case DisplayType::TableRowGroup:
    case DisplayType::TableHeaderGroup:
    case DisplayType::TableFooterGroup:
        addAnchor(Fw::AnchorLeft, kParent, Fw::AnchorLeft);
        addAnchor(Fw::AnchorRight, kParent, Fw::AnchorRight);
        topAsTableChild();
        break;
    case DisplayType::TableRow:
        addAnchor(Fw::AnchorTop, kParent, Fw::AnchorTop);
        if (previous)
            addAnchor(Fw::AnchorLeft, previous->getId(), Fw::AnchorRight);
        else
            addAnchor(Fw::AnchorLeft, kParent, Fw::AnchorLeft);
        break;
    default:
        if (isInlineLevel(m_display))
            anchorInline(context, cleared);
        else
            anchorBlock(context, cleared);
        break;
    }
}
