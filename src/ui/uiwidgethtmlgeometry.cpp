// The geometry pass of HTML widgets: text widgets follow their parent or their text, auto and
// percent sizes resolve against the containing block, content-sized axes take the measured content,
// and table columns share the table's content width.
//
// Thread ownership: logic thread only, inside the deferred HTML pass or the layouts it calls.
// Sizes from style values can be anything an int holds: sums are taken in 64 bits, percentages in
// double, and both are clamped back to int.
#include "ui/uiwidget.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "ui/uiboxlayout.h"
#include "ui/uihtmllayoutstate.h"
#include "ui/uihtmlmeasure.h"
#include "ui/uihtmltable.h"
#include "ui/uihtmltableparts.h"

namespace {

constexpr int clampToInt(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int roundedPercent(int percent, int available)
{
    // A negative percentage gives no size rather than an inverted rectangle.
    const double size = std::round(double(percent) * 0.01 * double(available));
    return static_cast<int>(std::clamp(size, 0.0, double(std::numeric_limits<int>::max())));
}

// Every live part below a table (row groups, rows, cells, ...), down to the cells and not into them.
// A visit may resize a part, whose handlers may destroy parts or edit the children lists: the walk
// holds the parts it has still to visit and reads a copy of each list.
template <typename Visit>
void forEachTablePart(UIWidget& table, Visit visit)
{
    std::vector<UIWidgetPtr> pending{table.static_self_cast()};
    while (!pending.empty()) {
        const UIWidgetPtr widget = std::move(pending.back());
        pending.pop_back();
        if (widget->isDestroyed())
            continue;
        const UIWidgetList children = widget->getChildren();
        for (const UIWidgetPtr& child : children) {
            const DisplayType display = child->getDisplay();
            if (!UIWidget::isTablePartDisplay(display) || child->isDestroyed())
                continue;
            visit(*child);
            if (display != DisplayType::TableCell)
                pending.push_back(child);
        }
    }
}

// The table's layout and its column pass, one after the other. The layout writes widths into the
// cells that the column pass then replaces, and a cell's own turn measures it at the width of its
// content, on every pass: what tells a cell whose column another cell widened or narrowed is a
// block in it still laid out at another width than the one the cell now has inside. Marked on
// every write, a page would never settle.
void layOutTableAndColumns(UIWidget& table)
{
    expectTableLayoutRecord(table);
    table.layoutTable();
    if (table.isDestroyed()) {
        dropTableLayoutRecord();
        return;
    }
    computeAndApplyTableColumns(table);
    stampTableLayout(table);
    std::vector<UIWidgetPtr> cells, parts;
    forEachTablePart(table, [&cells, &parts](UIWidget& part) {
        (part.getDisplay() == DisplayType::TableCell ? cells : parts).push_back(part.static_self_cast());
    });
    // A block a row or a row group holds beside its parts takes the width the layout gave that
    // part; the rows are as high as their cells, whatever such a block holds.
    for (const UIWidgetPtr& part : parts)
        part->markFollowersOfAnOldWidth();
    std::vector<UIWidgetPtr> outdated;
    for (const UIWidgetPtr& cell : cells)
        if (cell->markFollowersOfAnOldWidth()) {
            // The rows are as high as the content the cell lays out at its new width: the cell's
            // turn, after its content's, finds the table edited and queues it again.
            cell->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);
            outdated.push_back(cell);
        }
    if (!outdated.empty() || table.isDestroyed()) {
        dropTableLayoutRecord();
        if (!table.isDestroyed())
            noteTableEdited(table);
    } else {
        keepTableRows(table);
    }
}

bool isStackedDisplay(DisplayType display)
{
    switch (display) {
    case DisplayType::Block:
    case DisplayType::Flex:
    case DisplayType::Grid:
    case DisplayType::Table:
    case DisplayType::TableRowGroup:
    case DisplayType::TableHeaderGroup:
    case DisplayType::TableFooterGroup:
    case DisplayType::TableRow:
    case DisplayType::TableCaption:
    case DisplayType::ListItem: return true;
    default: return false;
    }
}

bool isRowGroupDisplay(DisplayType display)
{
    return display == DisplayType::TableRowGroup || display == DisplayType::TableHeaderGroup ||
           display == DisplayType::TableFooterGroup;
}

bool contentSized(SizeMode mode)
{
    return mode == SizeMode::Auto || mode == SizeMode::FitContent || mode == SizeMode::Percent;
}

// Boxes whose vertical margins meet those of the next box stacked below them, as the anchor
// layout places them: both positive, the larger counts; otherwise they add up.
bool stacksAsBlock(DisplayType display)
{
    return UIWidget::isBlockLevelDisplay(display) || display == DisplayType::Table;
}

int64_t collapsedMargins(int64_t own, int64_t other)
{
    return own > 0 && other > 0 ? std::max(own, other) : own + other;
}

bool isTextNode(const UIHtmlNodePtr& node) { return node && node->getHtmlNodeType() == 1; }

using MeasureKey = HtmlLayoutState::MeasureKey;
using KeptMeasure = HtmlLayoutState::KeptMeasure;

// The box whose parent's measure reads it as wide as its content, while its own width is another.
thread_local const UIWidget* t_measuredAsWideAsContent = nullptr;

class MeasuredAsWideAsContent
{
public:
    explicit MeasuredAsWideAsContent(const UIWidget* widget) : m_saved(t_measuredAsWideAsContent)
    {
        t_measuredAsWideAsContent = widget;
    }
    ~MeasuredAsWideAsContent() { t_measuredAsWideAsContent = m_saved; }
    MeasuredAsWideAsContent(const MeasuredAsWideAsContent&) = delete;
    MeasuredAsWideAsContent& operator=(const MeasuredAsWideAsContent&) = delete;

private:
    const UIWidget* m_saved;
};

// The box is a table or a part of one, or stands in one.
bool insideTable(const UIWidget& widget)
{
    for (const UIWidget* box = &widget; box && box->isOnHtml(); box = box->getParent().get())
        if (box->getDisplay() >= DisplayType::Table && box->getDisplay() <= DisplayType::TableCaption)
            return true;
    return false;
}

absl::flat_hash_map<const UIWidget*, KeptMeasure>& keptMeasures() { return htmlLayoutState().keptMeasures; }

// A kept measure of a widget that died says nothing of a new one at the same address.
const KeptMeasure* findKeptMeasure(const UIWidgetPtr& widget, const MeasureKey& key)
{
    auto& measures = keptMeasures();
    const auto it = measures.find(widget.get());
    if (it == measures.end())
        return nullptr;
    if (it->second.widget.lock() != widget) {
        measures.erase(it);
        return nullptr;
    }
    return it->second.key == key ? &it->second : nullptr;
}

} // namespace

namespace {

// A text run of a cell's inline content: a measure of the table lays it out at its whole text's
// width before it reads it, so how its rectangle stands says nothing to the rows a table keeps.
bool isRunOfCellText(const UIWidget& widget)
{
    if (!isTextNode(widget.getHtmlNode()))
        return false;
    const UIWidget* box = widget.getParent().get();
    while (box && box->getDisplay() == DisplayType::Inline)
        box = box->getParent().get();
    return box && box->getDisplay() == DisplayType::TableCell;
}

} // namespace

void forgetHtmlMeasure(const UIWidget& widget, bool relaid)
{
    auto& measures = keptMeasures();
    const bool runs = hasHtmlContentRuns();
    const bool rowMemos = hasHtmlRowMemos() && !(relaid && isRunOfCellText(widget));
    if (measures.empty() && !runs && !rowMemos)
        return;
    for (const UIWidget* w = &widget; w; w = w->m_parent.get()) {
        if (!measures.empty())
            measures.erase(w);
        if (runs || rowMemos)
            recheckHtmlContentRunAt(*w, rowMemos);
    }
}

void dropKeptHtmlMeasure(const UIWidget& widget)
{
    auto& measures = keptMeasures();
    if (!measures.empty())
        measures.erase(&widget);
}

bool keepsHtmlMeasureOf(const UIWidget& widget) { return keptMeasures().contains(&widget); }

UIWidgetPtr UIWidget::getContainingBlock() const
{
    if (m_positionType != PositionType::Absolute)
        return m_parent;
    for (UIWidgetPtr ancestor = m_parent; ancestor; ancestor = ancestor->m_parent)
        if (ancestor->m_positionType != PositionType::Static)
            return ancestor;
    return nullptr;
}

bool UIWidget::sharesLineWithSiblings() const
{
    if (!m_parent)
        return false;
    for (const UIWidgetPtr& sibling : m_parent->children()) {
        if (sibling.get() == this || !sibling->m_inHtmlLayout || sibling->m_display == DisplayType::None ||
            sibling->m_positionType == PositionType::Absolute || sibling->m_floatType != 0)
            continue;
        const DisplayType display = sibling->m_display;
        if (isTextNode(sibling->m_htmlNode) || display == DisplayType::Inline || display == DisplayType::InlineBlock ||
            display == DisplayType::InlineFlex || display == DisplayType::InlineGrid)
            return true;
    }
    return false;
}

void UIWidget::applyPercentSizes(int availableWidth, int availableHeight)
{
    const int32_t generation = getHtmlLayoutGeneration();
    const bool parentIsFlex = m_parent && isFlexDisplay(m_parent->m_display) && m_positionType != PositionType::Absolute;
    bool changed = false;
    const int widthBefore = m_rect.width();

    const bool widthFresh = m_widthSpec.generation != generation;
    const bool percentDue = m_widthSpec.pending && m_widthSpec.mode == SizeMode::Percent && widthFresh;
    const bool autoDue = m_widthSpec.mode == SizeMode::Auto && !parentIsFlex &&
                         (isBlockLevelDisplay(m_display) || (m_widthSpec.pending && widthFresh));
    if (availableWidth >= 0 && (percentDue || autoDue)) {
        const int width = percentDue ? roundedPercent(m_widthSpec.value, availableWidth) : availableWidth;
        setWidthPx(width);
        m_widthSpec.resolved = width;
        m_widthSpec.generation = generation;
        m_widthSpec.pending = false;
        changed = true;
    }
    if (availableHeight >= 0 && m_heightSpec.pending && m_heightSpec.mode == SizeMode::Percent &&
        m_heightSpec.generation != generation) {
        const int height = roundedPercent(m_heightSpec.value, availableHeight);
        setHeightPx(height);
        m_heightSpec.resolved = height;
        m_heightSpec.generation = generation;
        m_heightSpec.pending = false;
        changed = true;
    }
    if (!changed || isFlexDisplay(m_display) || isDestroyed())
        return;
    const int contentWidth = clampToInt(std::max<int64_t>(0, int64_t(m_rect.width()) - m_paddingLeft - m_paddingRight));
    const int contentHeight = clampToInt(std::max<int64_t>(0, int64_t(m_rect.height()) - m_paddingTop - m_paddingBottom));
    const UIWidgetList children = this->children();
    bool inlineContent = false;
    for (const UIWidgetPtr& child : children) {
        inlineContent = inlineContent || isTextNode(child->m_htmlNode) || child->m_display == DisplayType::Inline ||
                        child->m_display == DisplayType::InlineBlock || child->m_display == DisplayType::InlineFlex ||
                        child->m_display == DisplayType::InlineGrid;
        if (child->m_widthSpec.mode == SizeMode::Auto || child->m_widthSpec.mode == SizeMode::Percent ||
            child->m_heightSpec.mode == SizeMode::Percent)
            child->applyPercentSizes(contentWidth, contentHeight);
        // A run laid out at the width this box had (or at its content's, when a box sized by its
        // content measured it) fills or wraps in the width it has now.
        else if (widthBefore != m_rect.width() && isTextNode(child->m_htmlNode) && !child->isDestroyed())
            child->scheduleHtmlUpdate(FlagHtmlSizeDirty);
    }
    // Its inline boxes and runs break into lines at the new width, where a run that keeps its own
    // width tells nothing: each is placed again, and so is every box after them.
    if (widthBefore != m_rect.width() && inlineContent && !isDestroyed()) {
        const UIWidgetList placed = this->children();
        for (const UIWidgetPtr& child : placed)
            if (!child->isDestroyed())
                child->schedulePlacement();
    }
    // Its lines wrap at the new width: a height its content gave at the old one is measured again,
    // by this box's own turn or by the measure above that reads it. A flex item's height and a
    // table part's are their container's to give, and a table measures the content of its cells
    // as wide as that content before its columns give them their widths.
    const bool heightGiven = (m_parent && isFlexDisplay(m_parent->m_display)) || insideTable(*this);
    if (widthBefore != m_rect.width() && !isDestroyed() && !heightGiven && m_heightSpec.mode == SizeMode::FitContent &&
        m_heightSpec.resolved >= 0 && hasChildren()) {
        m_heightSpec.pending = true;
        m_heightSpec.generation = 0;
        scheduleHtmlUpdate(FlagHtmlSizeDirty);
    }
}

bool UIWidget::markFollowersOfAnOldWidth()
{
    if (isDestroyed())
        return false;
    const int inside = clampToInt(std::max<int64_t>(0, int64_t(m_rect.width()) - m_paddingLeft - m_paddingRight));
    // Text runs are not asked: the table's measure of its cells lays them out at the width of their
    // text, on every layout, and their own turn at the width of their box. The blocks below the
    // first ones follow them down when they take the new width; one still waiting for its width
    // takes it in its own turn, and marked again on each layout it would keep the page from settling.
    for (const UIWidgetPtr& child : children()) {
        const bool outdated = !child->isDestroyed() && child->m_inHtmlLayout && child->m_floatType == 0 &&
                              child->m_positionType != PositionType::Absolute &&
                              (child->m_display == DisplayType::Block || child->m_display == DisplayType::ListItem) &&
                              child->m_widthSpec.mode == SizeMode::Auto && !child->m_widthSpec.pending &&
                              child->m_rect.width() > 0 && child->m_rect.width() != inside;
        if (outdated) {
            markWidthFollowersDue();
            return true;
        }
    }
    return false;
}

void UIWidget::noteWidthOfContent(int widthBefore)
{
    // Laid out before at another width, its blocks and runs take the width its content now gives.
    // A table's layout gives its cells their widths after it measured them, and marks what follows.
    if (widthBefore > 0 && !isDestroyed() && m_rect.width() != widthBefore && hasChildren() && !insideTable(*this))
        markWidthFollowersDue();
}

void UIWidget::markWidthFollowersDue()
{
    // A flex container sizes its children itself, and so do the table and its parts above the
    // cells, but only the parts: a block a row holds beside its cells takes the row's width as a
    // block takes any box's.
    if (isDestroyed() || isFlexDisplay(m_display))
        return;
    const bool sizesItsParts =
        m_display == DisplayType::Table ||
        (isTablePartDisplay(m_display) && m_display != DisplayType::TableCell && m_display != DisplayType::TableCaption);
    const auto due = [](SizeSpec& sizeSpec) {
        sizeSpec.pending = true;
        sizeSpec.generation = 0;
    };
    bool marked = false;
    bool inlineContent = false;
    for (const UIWidgetPtr& child : children()) {
        if (child->isDestroyed() || !child->m_inHtmlLayout || child->m_display == DisplayType::None ||
            child->m_positionType == PositionType::Absolute ||
            (sizesItsParts && child->m_display >= DisplayType::Table && child->m_display <= DisplayType::TableCaption))
            continue;
        const SizeMode mode = child->m_widthSpec.mode;
        inlineContent = inlineContent || isTextNode(child->m_htmlNode) || child->m_display == DisplayType::Inline ||
                        child->m_display == DisplayType::InlineBlock || child->m_display == DisplayType::InlineFlex ||
                        child->m_display == DisplayType::InlineGrid;
        if (isTextNode(child->m_htmlNode)) {
            child->scheduleHtmlUpdate(FlagHtmlSizeDirty);
            marked = true;
        } else if ((mode == SizeMode::Auto && isBlockLevelDisplay(child->m_display)) || mode == SizeMode::Percent) {
            due(child->m_widthSpec);
            child->scheduleHtmlUpdate(FlagHtmlSizeDirty);
            marked = true;
        }
    }
    // Its inline boxes and runs break into lines at the new width: each is placed again, and so is
    // every box after them.
    if (inlineContent && !isDestroyed()) {
        const UIWidgetList placed = children();
        for (const UIWidgetPtr& child : placed)
            if (!child->isDestroyed())
                child->schedulePlacement();
    }
    // The lines of its content wrap at the new width; a flex item's height and a cell's are their
    // container's to give.
    const bool heightGiven =
        (m_parent && isFlexDisplay(m_parent->m_display)) || isTablePartDisplay(m_display) || sizesItsParts;
    if (marked && !heightGiven && contentSized(m_heightSpec.mode) && m_heightSpec.mode != SizeMode::Percent) {
        due(m_heightSpec);
        scheduleHtmlUpdate(FlagHtmlSizeDirty);
    }
}

uint64_t htmlMeasuresTaken() { return htmlLayoutState().measuresTaken; }

uint64_t htmlChildrenRead() { return htmlLayoutState().childrenRead; }

// One content measure of a box: the shape the box's children are read in, the running totals, and
// one step per method. The box's own measure and the measures of its children that it starts run
// handlers that may destroy the box or edit its children: every step reads the box's state anew.
class HtmlContentMeasure
{
public:
    explicit HtmlContentMeasure(UIWidget& box);
    // Adds the measured extents of the children to width and height, and gives each axis of the
    // box that waits for a content size the one measured.
    void take(int& width, int& height);

private:
    // The totals so far, as a content run keeps them before a child.
    struct Totals
    {
        int64_t maxWidth = 0;
        int64_t stackedHeight = 0;
        // The line of inline boxes being filled.
        int64_t lineWidth = 0;
        int64_t lineHeight = 0;
        int counted = 0;
        // The flow's own figure of the line, and the outer height of the line's last box, below
        // which the flow starts the next line.
        int64_t flowLineWidth = 0;
        int64_t lastOnLine = 0;
        // The block just measured, while nothing stood after it: the anchor layout lets the margins
        // of two such neighbours meet, and the height measured here is the one it places. Held: the
        // measures of the children after it reach handlers that may destroy it, and a resumed run
        // takes it from the live list, not from the copy the measure reads.
        UIWidgetPtr previousBlock;
        int32_t previousSlot = -1;

        void closeLine();
        // `added`: the outer width the child just read counts in the widest row.
        HtmlRunPoint point(int64_t added) const
        {
            return HtmlRunPoint{maxWidth, stackedHeight, counted, previousSlot,
                                previousBlock ? previousBlock->m_marginBottom : 0, added};
        }
    };
    // How this box's flow holds a child.
    struct ChildRole
    {
        // A table's row, row group or cell, which its layout stretches across it.
        bool rowOfThis = false;
        // A width in pixels of the child's own, which a row of a table counts.
        bool ownPixels = false;
        // The child's width is this box's (a row of a table, a block of auto width in a flow, what
        // a table or its row group stretches across it):
        // that width is no measure of its content, and reading it back would keep a box sized by
        // its content from ever shrinking (or, with margins, grow it on every pass).
        bool fillsThis = false;
    };
    // What the measure of one child gave: its content extents, and its height as it stands after
    // the measure (the one read before may be that of an earlier font or text).
    struct ChildExtent
    {
        int width = 0;
        int height = 0;
        int heightNow = 0;
        // Emptied and still to be sized: its own pass leaves it its paddings alone.
        bool emptied = false;
        // The same for a width sized by its content.
        bool emptiedWidth = false;
    };

    bool due(const SizeSpec& sizeSpec) const
    {
        return sizeSpec.pending && contentSized(sizeSpec.mode) && sizeSpec.generation != m_generation;
    }
    int innerWidth() const
    {
        const int64_t inside = int64_t(m_box.m_rect.width()) - m_box.m_paddingLeft - m_box.m_paddingRight;
        return clampToInt(std::max<int64_t>(0, inside));
    }
    // The box's width is final for this pass: its children of auto width take it.
    bool widthGiven() const { return m_box.m_widthSpec.mode != SizeMode::FitContent && !m_box.m_widthSpec.pending; }

    void resume(const HtmlRunPoint& point, const UIWidgetList& slots);
    void addChild(const UIWidgetPtr& child, size_t slot, HtmlContentRunRecorder* recorder, HtmlRowMemo* rows);
    // A child whose part of the measure is its own outer width and height alone, whatever stands
    // before or after it: a table part stacked without meeting margins, or a box the measure skips.
    static bool keptInRowMemo(const UIWidget& child);
    ChildRole roleOf(const UIWidget& child) const;
    ChildExtent measureChild(const UIWidgetPtr& child, const ChildRole& role);
    ChildExtent measureBoxChild(const UIWidgetPtr& child, const ChildRole& role);
    void giveWidthFirst(UIWidget& child, const ChildRole& role);
    ChildExtent measureBoxChildAnew(const UIWidgetPtr& child, const ChildRole& role, bool atOwnWidth);
    static void relayOutRunsOfMeasured(UIWidget& child, const SizeSpec& kept, bool atOwnWidth);
    void addStacked(const UIWidgetPtr& child, int64_t outerWidth, int64_t outerHeight, size_t slot);
    void addInline(const UIWidget& child, int64_t outerWidth, int64_t outerHeight);
    void resolveOwnSizes();

    UIWidget& m_box;
    const int32_t m_generation;
    const bool m_flex;
    const bool m_rowFlex;
    const bool m_columnFlex;
    const int64_t m_gap;
    // Where the flow wraps inline children at this box's content width, the measure wraps them at
    // the same places (0: nowhere).
    int64_t m_lineRoom = 0;
    Totals m_totals;
};

void HtmlContentMeasure::Totals::closeLine()
{
    if (lineWidth > 0 || lineHeight > 0) {
        maxWidth = std::max(maxWidth, lineWidth);
        stackedHeight += lineHeight;
        lineWidth = lineHeight = 0;
    }
    flowLineWidth = lastOnLine = 0;
}

HtmlContentMeasure::HtmlContentMeasure(UIWidget& box)
    : m_box(box), m_generation(UIWidget::getHtmlLayoutGeneration()), m_flex(UIWidget::isFlexDisplay(box.m_display)),
      m_rowFlex(m_flex &&
                (box.m_flex.direction == FlexDirection::Row || box.m_flex.direction == FlexDirection::RowReverse)),
      m_columnFlex(m_flex && !m_rowFlex),
      m_gap(m_rowFlex ? std::max(0, box.m_flex.columnGap) : m_columnFlex ? std::max(0, box.m_flex.rowGap) : 0)
{
    // One line of them all would leave every later line outside the box. A box sized by its
    // content is being measured for the width of one line and wraps nothing, and neither does a
    // line the box aligns.
    const DisplayType display = box.m_display;
    const bool alignsInline = (display == DisplayType::Block || display == DisplayType::InlineBlock) &&
                              (Fw::alignsHorizontalCenter(box.m_textAlign) || Fw::alignsRight(box.m_textAlign) ||
                               (box.m_htmlNode && (display == DisplayType::InlineBlock
                                                       ? box.m_htmlNode->getStyle("vertical-align") == "middle"
                                                       : box.m_htmlNode->getStyle("align-items") == "center")));
    const bool wrapsLines = !m_flex && box.m_widthSpec.mode != SizeMode::FitContent && !alignsInline &&
                            display != DisplayType::Grid && display != DisplayType::InlineGrid &&
                            !(display >= DisplayType::Table && display <= DisplayType::TableCaption);
    if (wrapsLines)
        m_lineRoom = std::max<int64_t>(0, int64_t(box.m_rect.width()) - box.m_paddingLeft - box.m_paddingRight);
}

void HtmlContentMeasure::take(int& width, int& height)
{
    ++htmlLayoutState().measuresTaken;
    // A list of rows keeps the totals before each of its first stacked rows: a measure after rows
    // were appended resumes at the first new one. Only flow boxes, whose stacked children count
    // their outer heights and meet their neighbours' margins, and nothing else of this box.
    const UIWidgetList& slots = m_box.children();
    std::optional<HtmlContentRunRecorder> recorder;
    if (UIWidget::isFlowDisplay(m_box.m_display) && !m_box.isDestroyed())
        recorder.emplace(m_box.static_self_cast(), m_box.m_widthSpec.mode == SizeMode::FitContent, slots.size());
    // The rows the run covers that changed since are read again first, each from the totals before
    // it: while each stacks as it did, the rows after it keep their totals, moved by what it adds
    // otherwise, and a row edited in a long list costs what the row holds. The first that stacks
    // otherwise ends the run there, and the measure goes on from it.
    size_t start = 0;
    if (recorder) {
        size_t slot = 0;
        HtmlRunPoint before;
        bool readOn = false;
        while (recorder->nextRecheck(slot, before)) {
            resume(before, slots);
            // Held: the measure reaches handlers that may drop the list's reference.
            const UIWidgetPtr child = slots[slot];
            addChild(child, slot, &*recorder, nullptr);
            if (!recorder->recheckHeld()) {
                // The totals stand right after it (a line it began included), unless a change
                // beside the measure cut the run before it.
                readOn = recorder->resumeAt() == slot + 1;
                break;
            }
        }
        start = recorder->resumeAt();
        if (!readOn)
            resume(recorder->resumePoint(), slots);
    }
    // A table or row group of rows reads only the rows changed or appended since its last measure,
    // while every child it reads is one the memo can stand for.
    std::optional<HtmlRowMemo> rows;
    if ((m_box.m_display == DisplayType::Table || isRowGroupDisplay(m_box.m_display)) && !m_box.isDestroyed()) {
        rows.emplace(m_box.static_self_cast(), m_box.m_widthSpec.mode == SizeMode::FitContent, slots.size());
        if (rows->resumes())
            for (const size_t slot : rows->visits())
                if (!keptInRowMemo(*slots[slot])) {
                    rows->abandon();
                    break;
                }
    }
    if (rows && rows->resumes()) {
        // Copies: handlers reached by the measures below may edit the list.
        const std::vector<size_t> visits = rows->visits();
        std::vector<UIWidgetPtr> children;
        children.reserve(visits.size());
        for (const size_t slot : visits)
            children.push_back(slots[slot]);
        for (size_t index = 0; index < children.size(); ++index)
            addChild(children[index], visits[index], nullptr, &*rows);
        // The rows read now are in the memo with those it kept: the totals are over all of them.
        m_totals.closeLine();
        if (!rows->totals(m_totals.maxWidth, m_totals.stackedHeight))
            rows->abandon();
    } else {
        // A copy of the children still to read: handlers reached by the measures below may edit the list.
        const std::vector<UIWidgetPtr> children(slots.begin() + static_cast<ptrdiff_t>(std::min(start, slots.size())),
                                                slots.end());
        for (size_t index = 0; index < children.size(); ++index)
            addChild(children[index], start + index, recorder ? &*recorder : nullptr, rows ? &*rows : nullptr);
    }
    m_totals.closeLine();
    width = clampToInt(std::max<int64_t>(width, m_totals.maxWidth));
    height = clampToInt(int64_t(height) + m_totals.stackedHeight);
    if (!m_box.isDestroyed())
        resolveOwnSizes();
}

void HtmlContentMeasure::resume(const HtmlRunPoint& point, const UIWidgetList& slots)
{
    // A run's points stand between stacked blocks: no line is open there.
    m_totals.lineWidth = m_totals.lineHeight = 0;
    m_totals.flowLineWidth = m_totals.lastOnLine = 0;
    m_totals.maxWidth = point.maxWidth;
    m_totals.stackedHeight = point.stackedHeight;
    m_totals.counted = point.counted;
    m_totals.previousSlot = point.previousBlock;
    m_totals.previousBlock = point.previousBlock >= 0 && static_cast<size_t>(point.previousBlock) < slots.size()
                                 ? slots[static_cast<size_t>(point.previousBlock)]
                                 : nullptr;
}

bool HtmlContentMeasure::keptInRowMemo(const UIWidget& child)
{
    if (child.m_floatType != 0 || child.m_positionType == PositionType::Absolute || child.m_display == DisplayType::None ||
        !child.m_inHtmlLayout)
        return true;
    return !isTextNode(child.m_htmlNode) && (child.m_display == DisplayType::TableRow ||
                                             child.m_display == DisplayType::TableCaption ||
                                             isRowGroupDisplay(child.m_display));
}

void HtmlContentMeasure::addChild(const UIWidgetPtr& child, size_t slot, HtmlContentRunRecorder* recorder,
                                  HtmlRowMemo* rows)
{
    ++htmlLayoutState().childrenRead;
    if (recorder)
        recorder->visit(slot);
    if (rows && !keptInRowMemo(*child))
        rows->abandon();
    // The flow places neither a hidden box nor one outside the HTML layout; counted here, a hidden
    // row would keep its place in the height of a list whose rows move up past it.
    if (child->m_floatType != 0 || child->m_positionType == PositionType::Absolute ||
        child->m_display == DisplayType::None || !child->m_inHtmlLayout) {
        if (recorder)
            recorder->extend(m_totals.point(0));
        if (rows)
            rows->record(slot, 0, 0, true);
        return;
    }
    if (isTextNode(child->m_htmlNode))
        child->updateHtmlGeometry();
    const int widthBefore = child->m_rect.width();
    const ChildRole role = roleOf(*child);
    const ChildExtent extent = measureChild(child, role);
    // A child its measure just resized is as wide as it is now: the width read before may be that
    // of its earlier content, and would keep the box from shrinking.
    const int widthNow = child->isDestroyed() ? widthBefore : child->m_rect.width();
    const int mw = extent.width, mh = extent.height, heightNow = extent.heightNow;
    // What fills this box is as wide as its content and its own paddings: its width is this box's.
    // A box of a length of its own is that wide to what holds it, whatever its content overflows:
    // read so whether or not its content was measured in this pass.
    const SizeSpec& own = child->m_widthSpec;
    const bool ownLength = !role.fillsThis && widthNow > 0 && own.value >= 0 &&
                           (own.mode == SizeMode::Px || own.mode == SizeMode::Em);
    const int64_t ew = role.fillsThis         ? int64_t(mw) + child->m_paddingLeft + child->m_paddingRight
                       : ownLength           ? widthNow
                       : extent.emptiedWidth ? int64_t(child->m_paddingLeft) + child->m_paddingRight
                       : widthNow > 0        ? (mw > 0 ? std::max(widthNow, mw) : widthNow)
                                      : (child->m_widthSpec.resolved >= 0 ? child->m_widthSpec.resolved : mw);
    const int64_t eh = extent.emptied  ? heightNow
                       : heightNow > 0 ? (mh > 0 ? std::max(heightNow, mh) : heightNow)
                                       : (child->m_heightSpec.resolved >= 0 ? child->m_heightSpec.resolved : mh);
    const int64_t ow = std::max<int64_t>(0, int64_t(child->m_marginLeft) + child->m_marginRight + ew);
    const int64_t oh = std::max<int64_t>(0, int64_t(child->m_marginTop) + child->m_marginBottom + eh);
    const bool stacked = m_flex ? m_columnFlex : isStackedDisplay(child->m_display);
    if (stacked)
        addStacked(child, ow, oh, slot);
    else
        addInline(*child, ow, oh);
    ++m_totals.counted;
    if (rows)
        rows->record(slot, ow, oh, !child->isDestroyed() && !child->m_widthSpec.pending && !child->m_heightSpec.pending);
    if (!recorder)
        return;
    // A row the run can stand for: a flow block its measure left settled. Flex boxes and tables lay
    // their children out when measured, so a run stops at them.
    const bool settled = stacked && !child->isDestroyed() && !child->m_widthSpec.pending &&
                         !child->m_heightSpec.pending &&
                         (child->m_display == DisplayType::Block || child->m_display == DisplayType::ListItem);
    if (settled)
        recorder->extend(m_totals.point(ow));
    else
        recorder->stop(m_totals.point(0));
}

HtmlContentMeasure::ChildRole HtmlContentMeasure::roleOf(const UIWidget& child) const
{
    ChildRole role;
    // A table's rows, row groups and cells take their width from it; a cell with a pixel width of
    // its own counts that width.
    const bool tableChild = (m_box.m_display == DisplayType::Table || UIWidget::isTablePartDisplay(m_box.m_display)) &&
                            child.m_display >= DisplayType::TableRowGroup && child.m_display <= DisplayType::TableCell;
    role.ownPixels = child.m_widthSpec.mode == SizeMode::Px && child.m_widthSpec.value >= 0;
    role.rowOfThis = tableChild && (contentSized(child.m_widthSpec.mode) || child.m_widthSpec.mode == SizeMode::Px);
    const bool blockOfAutoWidth =
        !m_flex && child.m_widthSpec.mode == SizeMode::Auto && UIWidget::isBlockLevelDisplay(child.m_display);
    // A table and its row groups place what else they hold from side to side of them: a text run,
    // an inline box or a block there is as wide as the box, whatever its content.
    const DisplayType box = m_box.m_display;
    const bool stretchedAcross =
        (box == DisplayType::Table || box == DisplayType::TableRowGroup || box == DisplayType::TableHeaderGroup ||
         box == DisplayType::TableFooterGroup) &&
        child.m_display != DisplayType::TableColumnGroup && child.m_display != DisplayType::TableColumn &&
        child.m_placement == 0;
    role.fillsThis = role.rowOfThis || blockOfAutoWidth || stretchedAcross;
    return role;
}

HtmlContentMeasure::ChildExtent HtmlContentMeasure::measureChild(const UIWidgetPtr& child, const ChildRole& role)
{
    const int cw = child->m_rect.width();
    const int ch = child->m_rect.height();
    ChildExtent extent;
    extent.heightNow = ch;
    // A child that has both sizes, none of them due, and is neither inline nor a table part is
    // read as it stands.
    const bool hasWidth = cw > 0 || child->m_widthSpec.resolved >= 0;
    const bool hasHeight = ch > 0 || child->m_heightSpec.resolved >= 0;
    const bool inlineOrTable = child->m_display >= DisplayType::Inline && child->m_display <= DisplayType::TableCaption;
    const bool readAsItStands =
        hasWidth && hasHeight && !due(child->m_widthSpec) && !due(child->m_heightSpec) && !inlineOrTable;
    if (role.fillsThis || !readAsItStands) {
        if (child->hasChildren()) {
            extent = measureBoxChild(child, role);
        } else if (!child->m_text.empty()) {
            extent.width = child->m_textSize.width();
            extent.height = child->m_textSize.height();
        } else {
            // The size its last content gave it counts no more.
            extent.emptied = due(child->m_heightSpec);
            if (extent.emptied)
                extent.heightNow = child->m_paddingTop + child->m_paddingBottom;
            extent.emptiedWidth = due(child->m_widthSpec) && child->m_widthSpec.mode == SizeMode::FitContent;
        }
    }
    if (role.rowOfThis && role.ownPixels)
        extent.width = std::max(extent.width, child->m_widthSpec.value);
    return extent;
}

HtmlContentMeasure::ChildExtent HtmlContentMeasure::measureBoxChild(const UIWidgetPtr& child, const ChildRole& role)
{
    giveWidthFirst(*child, role);
    // A block that already has the width this box gives it is measured at that width: measured at
    // the width of its content, its text would not wrap, and the height it took on the way would be
    // kept although its lines wrap once it is laid out.
    // So is a box of a length of its own, wherever it stands: its lines wrap at that length, and
    // measured as wide as its text it would stay one line high.
    const SizeSpec& own = child->m_widthSpec;
    const bool ownLength = !role.rowOfThis && child->m_rect.width() > 0 && own.value >= 0 &&
                           (own.mode == SizeMode::Px || own.mode == SizeMode::Em);
    const bool atOwnWidth =
        ownLength || (role.fillsThis && !role.rowOfThis && m_box.m_widthSpec.mode != SizeMode::FitContent &&
                      !child->m_widthSpec.pending && child->m_rect.width() > 0);
    const MeasureKey key{child->m_rect.width(), child->m_rect.height(), atOwnWidth, role.fillsThis,
                         child->m_widthSpec.mode, child->m_heightSpec.mode, child->m_display};
    // Flex boxes and tables lay their children out on the way; only flow boxes reuse.
    const DisplayType display = child->m_display;
    const bool flowBox = display == DisplayType::Block || display == DisplayType::ListItem ||
                         display == DisplayType::InlineBlock || display == DisplayType::Inline;
    if (flowBox && !child->m_widthSpec.pending && !child->m_heightSpec.pending)
        if (const KeptMeasure* reused = findKeptMeasure(child, key))
            return ChildExtent{reused->width, reused->height, reused->heightNow, false};
    return measureBoxChildAnew(child, role, atOwnWidth);
}

void HtmlContentMeasure::giveWidthFirst(UIWidget& child, const ChildRole& role)
{
    if (!role.fillsThis || role.rowOfThis || !widthGiven() || child.m_widthSpec.mode != SizeMode::Auto)
        return;
    // A block still to take its width from this box (one just appended) takes it first, as its own
    // turn would give it: measured as wide as its content, its text would be one line, and the
    // height it took on the way is resolved for this run of the pass.
    if (due(child.m_widthSpec))
        child.applyPercentSizes(innerWidth(), -1);
    // A block still to take that width takes it first once this box has one: measured as wide as
    // its text, it would keep the height of one line once its own turn wraps the text in that width.
    if (widthGiven() && m_box.m_rect.width() > 0 && child.m_widthSpec.pending &&
        child.m_widthSpec.mode == SizeMode::Auto && child.m_rect.width() <= 0)
        child.applyPercentSizes(innerWidth(), -1);
}

HtmlContentMeasure::ChildExtent HtmlContentMeasure::measureBoxChildAnew(const UIWidgetPtr& child, const ChildRole& role,
                                                                        bool atOwnWidth)
{
    ChildExtent extent;
    // An edited table is measured anew here, as its own pass would (which then finds the edit
    // taken): read as its last layout left it, it would give this box the height of its old content.
    // Rows changed or appended since its last layout are laid out alone where no column changes.
    if (child->m_display == DisplayType::Table)
        layOutTableRowEdits(*child);
    const bool tableEdit = child->m_display == DisplayType::Table && takeTableEdit(*child);
    if (tableEdit)
        child->remeasureTableParts();
    const SizeSpec kept = child->m_widthSpec;
    if (!atOwnWidth)
        child->m_widthSpec.mode = SizeMode::FitContent;
    {
        const MeasuredAsWideAsContent asContent(!atOwnWidth && kept.mode != SizeMode::FitContent ? child.get() : nullptr);
        child->measureHtmlContent(extent.width, extent.height);
    }
    // A child sized by its content keeps the width its own measure just resolved, so its turn in
    // the pass need not measure its subtree again.
    if (kept.mode != SizeMode::FitContent)
        child->m_widthSpec = kept;
    // A block still waiting for the width its box gives it was left as wide as its content: its own
    // turn gives it that width, also where nothing else has queued it (a flex layout above that made
    // every size below it due again).
    if (!atOwnWidth && kept.mode == SizeMode::Auto && kept.pending && !m_flex && !child->isDestroyed() &&
        UIWidget::isBlockLevelDisplay(child->m_display) && child->m_widthSpec.pending)
        child->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);
    relayOutRunsOfMeasured(*child, kept, atOwnWidth);
    // A flex box is as high as its layout makes its lines of the items as they are now: the measure
    // read the heights its last layout stretched them to.
    const bool laidOutFlex = UIWidget::isFlexDisplay(child->m_display) && !child->m_inFlexLayout;
    if (laidOutFlex)
        child->layoutFlex();
    const bool flexHeightByContent =
        laidOutFlex && !child->isDestroyed() && child->m_heightSpec.mode == SizeMode::FitContent;
    // A table is as high as its layout makes its rows: the measure stacks them as they stand, which
    // a cell over several rows, or a row only such a cell reaches, does not.
    const bool laidOutTable = child->m_display == DisplayType::Table && !child->isDestroyed() && !tableIsEdited(*child);
    if (laidOutTable && !tableLayoutIsCurrent(*child))
        layOutTableAndColumns(*child);
    if (tableEdit && !child->isDestroyed())
        child->queueUnresolvedTableParts();
    extent.heightNow = child->m_rect.height();
    extent.height = laidOutTable || flexHeightByContent ? extent.heightNow : std::max(extent.height, extent.heightNow);
    if (!role.fillsThis)
        extent.width = std::max(extent.width, child->m_rect.width());
    if (!child->isDestroyed() && !child->m_widthSpec.pending && !child->m_heightSpec.pending) {
        const MeasureKey after{child->m_rect.width(), child->m_rect.height(), atOwnWidth, role.fillsThis,
                               child->m_widthSpec.mode, child->m_heightSpec.mode, child->m_display};
        keptMeasures()[child.get()] = KeptMeasure{child, after, extent.width, extent.height, extent.heightNow};
    }
    return extent;
}

void HtmlContentMeasure::relayOutRunsOfMeasured(UIWidget& child, const SizeSpec& kept, bool atOwnWidth)
{
    if (atOwnWidth)
        return;
    // Measured as wide as its content, a box of its own width laid its text runs out unwrapped;
    // their own turn, after its width is final, wraps them in it.
    if ((kept.mode == SizeMode::Px && kept.value >= 0) || kept.mode == SizeMode::Percent)
        for (const UIWidgetPtr& run : child.children())
            if (isTextNode(run->m_htmlNode) && run->hasFlag(UIWidget::FlagTextHorizontalAutoResize))
                run->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);
    // So did a block that takes its width from this box, where that width is not its content's (a
    // cell's block once the columns are spread, a block in a box of its own width): the runs that
    // their own turn lays out at another width are laid out again, at the block's width when alone
    // on their lines, and beside inline boxes as wide as their text up to that width.
    if (kept.mode == SizeMode::Auto && UIWidget::isBlockLevelDisplay(child.m_display) && !child.isDestroyed()) {
        const int64_t inside =
            std::max<int64_t>(0, int64_t(child.m_rect.width()) - child.m_paddingLeft - child.m_paddingRight);
        for (const UIWidgetPtr& run : child.children()) {
            if (!isTextNode(run->m_htmlNode) || !run->hasFlag(UIWidget::FlagTextHorizontalAutoResize))
                continue;
            const int64_t own = run->sharesLineWithSiblings()
                                    ? std::min<int64_t>(std::max(0, run->m_naturalTextSize.width()), inside)
                                    : inside;
            if (run->m_rect.width() != own)
                run->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);
        }
    }
}

void HtmlContentMeasure::addStacked(const UIWidgetPtr& child, int64_t outerWidth, int64_t outerHeight, size_t slot)
{
    Totals& totals = m_totals;
    totals.closeLine();
    if (m_columnFlex && totals.counted > 0)
        totals.stackedHeight += m_gap;
    totals.maxWidth = std::max(totals.maxWidth, outerWidth);
    totals.stackedHeight += outerHeight;
    if (!m_flex && totals.previousBlock && !totals.previousBlock->isDestroyed()) {
        const int64_t apart = int64_t(totals.previousBlock->m_marginBottom) + child->m_marginTop;
        totals.stackedHeight -= apart - collapsedMargins(child->m_marginTop, totals.previousBlock->m_marginBottom);
    }
    totals.previousBlock = !m_flex && stacksAsBlock(child->m_display) ? child : nullptr;
    totals.previousSlot = totals.previousBlock ? static_cast<int32_t>(slot) : -1;
}

void HtmlContentMeasure::addInline(const UIWidget& child, int64_t outerWidth, int64_t outerHeight)
{
    Totals& totals = m_totals;
    totals.previousBlock = nullptr;
    totals.previousSlot = -1;
    const int64_t flowWidth = outerWidth + child.m_paddingLeft + child.m_paddingRight;
    const DisplayType display = child.m_display;
    const bool inlineLevel = display == DisplayType::Inline || display == DisplayType::InlineBlock ||
                             display == DisplayType::InlineFlex || display == DisplayType::InlineGrid;
    if (m_lineRoom > 0 && inlineLevel && child.m_placement == 0 && (totals.lineWidth > 0 || totals.lineHeight > 0) &&
        totals.flowLineWidth + flowWidth > m_lineRoom) {
        // The flow puts the box below the last one of the line, which need not be the tallest.
        totals.maxWidth = std::max(totals.maxWidth, totals.lineWidth);
        totals.stackedHeight += totals.lastOnLine;
        totals.lineWidth = totals.lineHeight = 0;
        totals.flowLineWidth = 0;
    }
    if (m_rowFlex && totals.counted > 0)
        totals.lineWidth += m_gap;
    totals.lineWidth += outerWidth;
    totals.lineHeight = std::max(totals.lineHeight, outerHeight);
    totals.flowLineWidth += flowWidth;
    totals.lastOnLine = outerHeight;
}

void HtmlContentMeasure::resolveOwnSizes()
{
    UIWidget& box = m_box;
    // A block of auto width takes the width of the box it stands in, in its own turn, whatever its
    // content measures (a flex box inside it that changed size leaves it waiting for that).
    const bool fillsItsBox = box.m_widthSpec.mode == SizeMode::Auto && UIWidget::isBlockLevelDisplay(box.m_display) &&
                             box.m_parent && box.m_positionType != PositionType::Absolute &&
                             !UIWidget::isFlexDisplay(box.m_parent->m_display);
    if (due(box.m_widthSpec) && !fillsItsBox) {
        const int widthBefore = box.m_rect.width();
        box.setWidthPx(
            clampToInt(std::max<int64_t>(0, int64_t(box.m_paddingLeft) + box.m_paddingRight + m_totals.maxWidth)));
        // Sized by its content for good, not only as its parent reads it.
        if (t_measuredAsWideAsContent != &box)
            box.noteWidthOfContent(widthBefore);
        box.m_widthSpec.resolved = box.m_rect.width();
        box.m_widthSpec.generation = m_generation;
        box.m_widthSpec.pending = false;
    }
    if (due(box.m_heightSpec)) {
        box.setHeightPx(
            clampToInt(std::max<int64_t>(0, int64_t(box.m_paddingTop) + box.m_paddingBottom + m_totals.stackedHeight)));
        box.m_heightSpec.resolved = box.m_rect.height();
        box.m_heightSpec.generation = m_generation;
        box.m_heightSpec.pending = false;
    }
}

void UIWidget::measureHtmlContent(int& width, int& height) { HtmlContentMeasure(*this).take(width, height); }

void UIWidget::updateHtmlGeometry()
{
    if (!m_inHtmlLayout || !m_parent || isDestroyed())
        return;
    // Handlers reached below may drop this widget's last other owner.
    const UIWidgetPtr self = static_self_cast();
    const UIWidgetPtr parent = m_parent;
    const int32_t generation = getHtmlLayoutGeneration();

    if (isTextNode(m_htmlNode) || (m_htmlNode && m_htmlNode->getStyle("inherit-text") == "true")) {
        setFlag(FlagTextVerticalAutoResize, true);
        const bool followText = parent->m_widthSpec.mode == SizeMode::FitContent;
        setFlag(FlagTextHorizontalAutoResize, followText);
        // The text runs inside the parent's padding; a run that shares its line with inline boxes
        // is as wide as its text, up to the whole line, so that they can stand beside it.
        const int64_t inside = int64_t(parent->m_rect.width()) - parent->m_paddingLeft - parent->m_paddingRight;
        const int line = clampToInt(std::max<int64_t>(0, inside));
        const bool inRun = isTextNode(m_htmlNode) && sharesLineWithSiblings();
        const int ownWidth = std::min(std::max(0, m_naturalTextSize.width()), line);
        // Followed by its parent, the run is as wide as its whole text: the size of its last
        // wrap is what its rectangle made it, which a fresh build of the same text does not have.
        const int followed = m_naturalTextSize.width() >= 0 ? m_naturalTextSize.width() : m_textSize.width();
        const int target = followText ? followed : inRun ? ownWidth : line;
        // Text wraps only inside a rectangle: a run laid out for the first time has no height yet,
        // and measured unwrapped it would leave its block one line high.
        const int height = std::max(1, m_rect.height());
        const bool widthChanged = target != m_rect.width();
        if (widthChanged || height != m_rect.height())
            setRect(Rect(m_rect.left(), m_rect.top(), target, height));
        updateText();
        if (!isTextNode(m_htmlNode) || isDestroyed())
            return;
        // Where the line breaks after the run follows from its width.
        if (widthChanged)
            replaceAfterResizedRun();
        return;
    }

    // Rows changed or appended since the table's last layout are laid out alone when no column
    // changes; otherwise the table is edited, and measured and laid out whole below.
    const bool rowsLaidOut = m_display == DisplayType::Table && layOutTableRowEdits(*this);
    if (isDestroyed())
        return;
    const bool remeasured = m_display == DisplayType::Table && takeTableEdit(*this);
    if (remeasured)
        remeasureTableParts();

    const bool flexChild = m_positionType != PositionType::Absolute && isFlexDisplay(parent->m_display);
    const bool columnChild = flexChild && (parent->m_flex.direction == FlexDirection::Column ||
                                           parent->m_flex.direction == FlexDirection::ColumnReverse);
    const bool parentFlexing = parent->m_inFlexLayout;
    const auto byContent = [](SizeMode mode) { return mode == SizeMode::Auto || mode == SizeMode::FitContent; };
    // An item of a row whose height is to be measured again takes its width from its content
    // first, as on its first layout: measured at the width the row gave its old content, new text
    // would wrap there and leave the item that tall.
    const bool heightDue = !columnChild && m_heightSpec.pending && contentSized(m_heightSpec.mode) &&
                           m_heightSpec.generation != generation;
    const bool needWidth =
        (flexChild && parentFlexing && byContent(m_widthSpec.mode) &&
         (m_widthSpec.pending || m_widthSpec.resolved < 0 || m_rect.width() <= 0 || heightDue)) ||
        (m_widthSpec.pending && (m_widthSpec.mode == SizeMode::Auto || m_widthSpec.mode == SizeMode::Percent) &&
         m_widthSpec.generation != generation);
    const bool needHeight =
        (columnChild && parentFlexing && byContent(m_heightSpec.mode) &&
         (m_heightSpec.pending || m_heightSpec.resolved < 0 || m_rect.height() <= 0)) ||
        (m_heightSpec.pending && m_heightSpec.mode == SizeMode::Percent && m_heightSpec.generation != generation);

    if (needWidth || needHeight) {
        const UIWidgetPtr reference = getContainingBlock();
        int availableWidth = -1;
        int availableHeight = -1;
        const bool absolute = m_positionType == PositionType::Absolute;
        if (needWidth && reference) {
            if (isFlexDisplay(reference->m_display) && byContent(m_widthSpec.mode)) {
                // The axis is not left pending for the measure, which would resize it itself and
                // defeat the one-pixel tolerance below.
                const SizeMode mode = m_widthSpec.mode;
                m_widthSpec.pending = false;
                m_widthSpec.generation = 0;
                m_widthSpec.mode = SizeMode::FitContent;
                int mw = 0, mh = 0;
                measureHtmlContent(mw, mh);
                int64_t w = std::max<int64_t>(0, int64_t(m_paddingLeft) + m_paddingRight + mw);
                if (w == 0 && !m_text.empty())
                    w = std::max<int64_t>(0, int64_t(m_textSize.width()) + m_paddingLeft + m_paddingRight);
                // Rounding in the measures must not start a relayout of its own.
                if (std::abs(w - m_rect.width()) > 1)
                    setWidthPx(clampToInt(w));
                m_widthSpec.mode = mode;
                m_widthSpec.resolved = m_rect.width();
                m_widthSpec.generation = generation;
                m_widthSpec.pending = false;
            } else {
                // A box sized by its content that is still to measure it gives its width once it
                // has: a row appended into it is queued before it, where a fresh build of the same
                // markup sizes the box first.
                const SizeSpec& given = reference->m_widthSpec;
                if (!absolute && given.pending && given.mode == SizeMode::FitContent && given.generation != generation &&
                    reference->isOnHtml() && reference->m_inHtmlLayout) {
                    int mw = 0, mh = 0;
                    reference->measureHtmlContent(mw, mh);
                }
                int64_t w = reference->m_rect.width();
                if (w >= 0 && !absolute)
                    w -= int64_t(reference->m_paddingLeft) + reference->m_paddingRight;
                availableWidth = clampToInt(w);
            }
        }
        if (needHeight && reference) {
            const bool columnReference =
                isFlexDisplay(reference->m_display) && (reference->m_flex.direction == FlexDirection::Column ||
                                                        reference->m_flex.direction == FlexDirection::ColumnReverse);
            if (columnReference && byContent(m_heightSpec.mode)) {
                const SizeMode mode = m_heightSpec.mode;
                m_heightSpec.pending = false;
                m_heightSpec.generation = 0;
                m_heightSpec.mode = SizeMode::FitContent;
                int64_t h = 0;
                if (isFlexDisplay(m_display)) {
                    const bool row = m_flex.direction == FlexDirection::Row || m_flex.direction == FlexDirection::RowReverse;
                    if (row && m_flex.wrap != FlexWrap::NoWrap && m_rect.width() > 0) {
                        layoutFlex();
                        h = std::max(0, m_rect.height());
                    } else {
                        int64_t items = 0;
                        int count = 0;
                        for (const UIWidgetPtr& child : children()) {
                            if (child->m_display == DisplayType::None || child->m_positionType == PositionType::Absolute)
                                continue;
                            const int64_t item = std::max(0, child->m_rect.height()) + int64_t(child->m_marginTop) +
                                                 child->m_marginBottom;
                            items = row ? std::max(items, item) : items + item;
                            ++count;
                        }
                        if (!row && count > 1)
                            items += int64_t(std::max(0, m_flex.rowGap)) * (count - 1);
                        h = std::max<int64_t>(0, int64_t(m_paddingTop) + m_paddingBottom + items);
                    }
                    if (h <= 0 && m_rect.height() > 0)
                        h = m_rect.height();
                } else {
                    int mw = 0, mh = 0;
                    measureHtmlContent(mw, mh);
                    h = std::max<int64_t>(0, int64_t(m_paddingTop) + m_paddingBottom + mh);
                }
                if (h <= 0 && !m_text.empty())
                    h = std::max<int64_t>(0, int64_t(m_textSize.height()) + m_paddingTop + m_paddingBottom);
                if (std::abs(h - m_rect.height()) > 1)
                    setHeightPx(clampToInt(h));
                m_heightSpec.mode = mode;
                m_heightSpec.resolved = m_rect.height();
                m_heightSpec.generation = generation;
                m_heightSpec.pending = false;
            } else {
                int64_t h = reference->m_rect.height();
                if (h >= 0 && !absolute)
                    h -= int64_t(reference->m_paddingTop) + reference->m_paddingBottom;
                availableHeight = clampToInt(h);
            }
        }
        if (availableWidth >= 0 || availableHeight >= 0)
            applyPercentSizes(availableWidth, availableHeight);
    }
    if (isDestroyed())
        return;

    if (m_positionType == PositionType::Absolute) {
        if (!getContainingBlock())
            return;
        applyAbsoluteGeometry();
    }

    const auto fitDue = [generation](const SizeSpec& sizeSpec) {
        return sizeSpec.pending && sizeSpec.mode == SizeMode::FitContent && sizeSpec.generation != generation;
    };
    if (!hasChildren() && m_text.empty()) {
        // Emptied (its last child removed, its text cleared) or built empty, a box sized by its
        // content holds its paddings alone.
        // The size it resolves is that one: a measure above that reads the resolved size of a box
        // without width would read the one its last content gave it.
        const auto holdPaddings = [this, generation, &fitDue](SizeSpec& sizeSpec, Axis axis) {
            if (!fitDue(sizeSpec))
                return;
            const int paddings = clampToInt(std::max<int64_t>(
                0, axis == Axis::Width ? int64_t(m_paddingLeft) + m_paddingRight : int64_t(m_paddingTop) + m_paddingBottom));
            if ((axis == Axis::Width ? m_rect.width() : m_rect.height()) != paddings) {
                if (axis == Axis::Width)
                    setWidthPx(paddings);
                else
                    setHeightPx(paddings);
            }
            sizeSpec.resolved = paddings;
            sizeSpec.generation = generation;
        };
        holdPaddings(m_widthSpec, Axis::Width);
        holdPaddings(m_heightSpec, Axis::Height);
        m_widthSpec.pending = false;
        m_heightSpec.pending = false;
        return;
    }
    // A flex item sized by its content is measured by its container's layout, at the width that
    // layout gives it: measured in its own turn, at the width it had, its lines would wrap where
    // they no longer do and leave it that high.
    const bool itemOfALaterLayout = flexChild && !parentFlexing && byContent(m_widthSpec.mode);
    if ((fitDue(m_widthSpec) || fitDue(m_heightSpec)) && !isFlexDisplay(m_display)) {
        if (itemOfALaterLayout)
            parent->scheduleHtmlUpdate(FlagHtmlSizeDirty);
        else {
            int mw = 0, mh = 0;
            measureHtmlContent(mw, mh);
        }
    }
    if (isFlexDisplay(m_display)) {
        layoutFlex();
        m_widthSpec.pending = false;
        m_heightSpec.pending = false;
        return;
    }
    if (m_display == DisplayType::Table) {
        if (!rowsLaidOut || !tableLayoutIsCurrent(*this))
            layOutTableAndColumns(*this);
        if (remeasured && !isDestroyed())
            queueUnresolvedTableParts();
    } else if (isTablePartDisplay(m_display)) {
        // Only through parts of a table: a cell of a row made a flex box, say, is none of the
        // table's, and laying the table out from it, in the middle of a measure that has not reached
        // the table's other rows, would read their cells as the last layout left them.
        for (UIWidgetPtr ancestor = m_parent; ancestor && (ancestor->m_display == DisplayType::Table ||
                                                           isTablePartDisplay(ancestor->m_display));
             ancestor = ancestor->m_parent)
            if (ancestor->m_display == DisplayType::Table) {
                // An edited table measures its parts anew in its own pass, which is still to come
                // (every edit queues it): a layout before that would read what the edit outdated.
                // An edit made during the table's own pass (by a handler its layout reached) found
                // it queued already and lost that entry when the pass cleared its mark; it is
                // queued again here.
                if (tableIsEdited(*ancestor)) {
                    if (!ancestor->hasFlag(FlagHtmlSizeDirty))
                        ancestor->scheduleHtmlUpdate(FlagHtmlSizeDirty);
                    break;
                }
                // The column pass too, as for the table itself: else a pass reaching the table from
                // one of its parts leaves widths a later one changes. A table of many parts is
                // reached by each of them; it is laid out again only when something it reads changed.
                if (tableLayoutIsCurrent(*ancestor))
                    break;
                layOutTableAndColumns(*ancestor);
                break;
            }
    }
    if (m_htmlNode && !m_text.empty() && !isDestroyed())
        updateText();
}

void UIWidget::remeasureTableParts()
{
    // After an edit the sizes the table's last layout wrote into its parts are no measure of their
    // content: the parts whose sizes follow their content wait for a new measure, as in a fresh
    // build of the same markup, and nothing the layout wrote is read as a part's own size again.
    //
    // The parts are not queued one by one: the table's own pass, which called this, measures and
    // lays them out in one layout, and queueUnresolvedTableParts hands the pass only the parts that
    // layout left waiting. Queued each, a table of many cells would take one run of the pass per
    // few thousand of them, and the first part of each run would lay the whole table out again.
    const auto remeasure = [](SizeSpec& sizeSpec) {
        if (!contentSized(sizeSpec.mode))
            return false;
        sizeSpec.resolved = -1;
        sizeSpec.generation = 0;
        sizeSpec.pending = true;
        return true;
    };
    m_tableWidthMemo = {};
    m_tableHeightMemo = {};
    // The table too: a part's pass may have laid it out before the table's own turn.
    if (remeasure(m_widthSpec) | remeasure(m_heightSpec))
        scheduleHtmlUpdate(FlagHtmlSizeDirty);
    // Nothing a measure of the table or its groups read off their rows holds once every part waits.
    dropHtmlRowMemo(*this);
    forEachTablePart(*this, [](UIWidget& part) {
        dropHtmlRowMemo(part);
        TableParts::resetForMeasure(part);
    });
}

void UIWidget::queueUnresolvedTableParts()
{
    // What the table's layout did not write (an empty row, a caption's height, a cell of no width)
    // still waits for its measure, which the part's own pass gives as in a fresh build. Commonly
    // none is left, so the edit costs the one layout.
    const auto waiting = [](const SizeSpec& sizeSpec) { return sizeSpec.pending && contentSized(sizeSpec.mode); };
    forEachTablePart(*this, [&waiting](UIWidget& part) {
        if (waiting(part.m_widthSpec) || waiting(part.m_heightSpec))
            part.scheduleHtmlUpdate(FlagHtmlSizeDirty);
    });
}

void computeAndApplyTableColumns(UIWidget& table)
{
    const int64_t contentWidth =
        std::max<int64_t>(0, int64_t(table.getRect().width()) - table.getPaddingLeft() - table.getPaddingRight());
    if (contentWidth == 0)
        return;
    // The cells on the grid the table layout placed them on, so a span covers the same columns here.
    const TableGrid grid = placeTableGrid(table);
    const size_t columns = static_cast<size_t>(grid.columns);
    if (columns == 0)
        return;

    // A cell over several columns gives none of them a length of its own.
    std::vector<int64_t> pxWidth(columns, -1), percent(columns, 0), final(columns, 0);
    for (const auto& cells : grid.cellsOfRow)
        for (const TableCell& cell : cells) {
            if (cell.colspan != 1 || cell.column >= columns)
                continue;
            const size_t i = static_cast<size_t>(cell.column);
            const UIWidget& widget = *cell.widget;
            const SizeSpec& sizeSpec = widget.getWidthSpec();
            if (sizeSpec.mode == SizeMode::Px && sizeSpec.value > 0)
                pxWidth[i] = std::max<int64_t>(pxWidth[i], int64_t(sizeSpec.value) + widget.getPaddingLeft() +
                                                               widget.getPaddingRight());
            else if (sizeSpec.mode == SizeMode::Percent && sizeSpec.value > 0)
                percent[i] = std::max<int64_t>(percent[i], sizeSpec.value);
        }
    int64_t remaining = contentWidth;
    for (size_t i = 0; i < columns; ++i)
        if (pxWidth[i] >= 0) {
            final[i] = pxWidth[i];
            remaining -= final[i];
        }
    for (size_t i = 0; i < columns; ++i)
        if (percent[i] > 0 && final[i] == 0) {
            final[i] = std::max<int64_t>(0, percent[i] * contentWidth / 100);
            remaining -= final[i];
        }
    const int64_t zero = std::count(final.begin(), final.end(), 0);
    if (zero > 0) {
        const int64_t share = std::max<int64_t>(0, remaining / zero);
        int64_t extra = std::max<int64_t>(0, remaining - share * zero);
        for (int64_t& column : final)
            if (column == 0)
                column = extra-- > 0 ? share + 1 : share;
    }
    int64_t total = 0;
    for (const int64_t column : final)
        total += column;
    if (contentWidth < total && total > 0) {
        const double factor = double(contentWidth) / double(total);
        int64_t sum = 0;
        for (int64_t& column : final) {
            column = std::max<int64_t>(1, static_cast<int64_t>(std::floor(double(column) * factor)));
            sum += column;
        }
        int64_t diff = contentWidth - sum;
        for (size_t i = 0; i < columns && diff > 0; ++i, --diff)
            ++final[i];
        for (size_t i = 0; i < columns && diff < 0; ++i, ++diff)
            final[i] = std::max<int64_t>(1, final[i] - 1);
    }
    for (const auto& cells : grid.cellsOfRow)
        for (const TableCell& cell : cells) {
            UIWidget& widget = *cell.widget;
            if (widget.isDestroyed() || cell.column >= columns)
                continue;
            int64_t width = 0;
            for (size_t c = static_cast<size_t>(cell.column); c < columns && c < cell.column + cell.colspan; ++c)
                width += final[c];
            TableParts::applyColumnWidth(widget, width);
        }
    noteTableColumnPass(table, contentWidth, std::move(pxWidth), std::move(percent), std::move(final));
}
