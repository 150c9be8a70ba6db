// The flex layout of HTML widgets: the items of a flex or inline-flex container are measured,
// broken into lines, grown or shrunk along the main axis, aligned across it and given their
// rectangles; a content-sized container takes the size of its lines.
//
// Thread ownership: logic thread only, like the widget tree it arranges (its per-thread state is in
// uiflexscope.cpp). All arithmetic is in double; every conversion to whole pixels rounds half away
// from zero and is clamped first, since a basis of 1e30px is a finite value no int can hold.
#include "ui/uiwidget.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "core/logger.h"
#include "ui/uiflexlines.h"
#include "ui/uiflexmemo.h"
#include "ui/uiflexscope.h"

using namespace flexlayout;

namespace {

// A NaN fails the first comparison, so it comes out as the lowest int instead of reaching the
// cast, which is undefined for it. Halves move outward: 2.5 gives 3 and -2.5 gives -3.
int toPixels(double value)
{
    const double rounded = std::round(value);
    if (!(rounded >= double(std::numeric_limits<int>::min())))
        return std::numeric_limits<int>::min();
    if (rounded >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(rounded);
}

// For sums of int coordinates and sizes that were widened to 64 bits so the addition itself cannot
// overflow.
int clampToInt(int64_t value)
{
    return static_cast<int>(
        std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool isColumn(FlexDirection direction)
{
    return direction == FlexDirection::Column || direction == FlexDirection::ColumnReverse;
}

bool isReverseDirection(FlexDirection direction)
{
    return direction == FlexDirection::RowReverse || direction == FlexDirection::ColumnReverse;
}

bool byContent(SizeMode mode) { return mode == SizeMode::Auto || mode == SizeMode::FitContent; }

// A box no size was ever declared for: its record still holds pixels of -1, and its rectangle is
// whatever a layout last gave it, so its size comes from its content like an auto one's.
bool neverGiven(const SizeSpec& sizeSpec) { return sizeSpec.mode == SizeMode::Px && sizeSpec.value < 0; }

// The size a size record gives on its own: -1 when it leaves the size to the content.
double resolveSpecSize(const SizeSpec& sizeSpec, double base)
{
    // An em length is held as pixels of the same number, as a pixel one is.
    if (sizeSpec.mode == SizeMode::Px || sizeSpec.mode == SizeMode::Em)
        return sizeSpec.value;
    // A percentage of an unknown base is 0, not -1, so the callers take it as a given size and do
    // not fall back to the content. 50 percent of a base of 400 is 200.
    if (sizeSpec.mode == SizeMode::Percent)
        return base > 0 ? sizeSpec.value * base * 0.01 : 0.0;
    return -1.0;
}

// Fit-content follows the content on both axes. Auto does so for a height, and for a width only
// when the container is inline-flex; a block flex container with auto width fills the space it
// has. Pixels, em and percent are given sizes.
bool isContentSized(DisplayType display, bool verticalAxis, const SizeSpec& sizeSpec)
{
    if (sizeSpec.mode == SizeMode::FitContent)
        return true;
    if (sizeSpec.mode != SizeMode::Auto)
        return false;
    return verticalAxis || display == DisplayType::InlineFlex;
}

AlignSelf alignItemsToAlignSelf(AlignItems align)
{
    switch (align) {
    case AlignItems::FlexStart: return AlignSelf::FlexStart;
    case AlignItems::FlexEnd: return AlignSelf::FlexEnd;
    case AlignItems::Center: return AlignSelf::Center;
    case AlignItems::Baseline: return AlignSelf::Baseline;
    default: return AlignSelf::Stretch;
    }
}

// A widget without an HTML node has no style to declare a size in, so it counts as auto.
bool styleIsAuto(const UIHtmlNodePtr& node, const char* property)
{
    if (!node)
        return true;
    const std::string value = node->getStyle(property);
    return value.empty() || value == "auto";
}

// Size limits of 0 or less mean that no maximum was set.
double maximumOrUnbounded(int limit) { return limit > 0 ? double(limit) : kUnbounded; }


// Puts a size record back as it was when the guard was made, also when an exception leaves the run.
class SpecPin
{
public:
    SpecPin(UIWidgetPtr widget, SizeSpec& sizeSpec) : m_widget(std::move(widget)), m_spec(sizeSpec), m_saved(sizeSpec) {}
    // The destructor's body runs before the members are released, so the record still has a living
    // owner when it is written, even if m_widget holds the last reference.
    ~SpecPin() { m_spec = m_saved; }
    SpecPin(const SpecPin&) = delete;
    SpecPin& operator=(const SpecPin&) = delete;

private:
    UIWidgetPtr m_widget; // keeps the record's owner alive
    SizeSpec& m_spec;
    SizeSpec m_saved;
};

// Only the mode goes back: the measure between keeps the size it resolved.
class ModePin
{
public:
    ModePin(UIWidgetPtr widget, SizeSpec& sizeSpec) : m_widget(std::move(widget)), m_spec(sizeSpec), m_saved(sizeSpec.mode) {}
    ~ModePin() { m_spec.mode = m_saved; }
    ModePin(const ModePin&) = delete;
    ModePin& operator=(const ModePin&) = delete;

private:
    UIWidgetPtr m_widget;
    SizeSpec& m_spec;
    SizeMode m_saved;
};

// Restores the pending flag alone; the mode and the size may change while the guard stands, and
// those changes stay.
class PendingPin
{
public:
    PendingPin(UIWidgetPtr widget, SizeSpec& sizeSpec) : m_widget(std::move(widget)), m_spec(sizeSpec), m_saved(sizeSpec.pending) {}
    ~PendingPin() { m_spec.pending = m_saved; }
    PendingPin(const PendingPin&) = delete;
    PendingPin& operator=(const PendingPin&) = delete;

private:
    UIWidgetPtr m_widget;
    SizeSpec& m_spec;
    bool m_saved;
};

// Comes before the updateHtmlGeometry or measureHtmlContent call that is to measure the box again,
// and outside any later restore of the mode, which leaves both of these fields as the measure left
// them.
void markForMeasure(SizeSpec& sizeSpec)
{
    sizeSpec.pending = true;
    sizeSpec.generation = 0;
}

// The item whose main size its container is measuring by content. A nested container otherwise
// keeps the main size its parent gave it on the last pass, and a measure that read that size back
// would let a grown item grow again on every pass.
thread_local const UIWidget* t_measuredByContent = nullptr;

// Guards nest: the previous item is put back when an inner measure ends. The pointer is only
// compared with this, never followed, so it needs no ownership.
class MeasureByContent
{
public:
    explicit MeasureByContent(const UIWidget* widget) : m_saved(t_measuredByContent) { t_measuredByContent = widget; }
    ~MeasureByContent() { t_measuredByContent = m_saved; }
    MeasureByContent(const MeasureByContent&) = delete;
    MeasureByContent& operator=(const MeasureByContent&) = delete;

private:
    const UIWidget* m_saved;
};

} // namespace

// Runs in a fixed order: container extents, item measures, line breaking, main sizes, heights at
// the new widths, cross alignment, rectangles, own size, then nested containers and absolute
// children. Each stage reads what the earlier ones left in items and lines. Item sizes in here
// include the item's borders while m_rect does not, so borders are added when a rectangle is read
// and taken off when one is set. Child calls can destroy widgets, hence the repeated isDestroyed
// and live checks.
void UIWidget::layoutFlex()
{
    // A call that comes back to a container already being laid out ends here; otherwise a child
    // asking its parent for a layout could recurse without end.
    if (m_inFlexLayout)
        return;
    if (flexlayout::depth() >= flexlayout::kMaxDepth) {
        g_logger.warning("LayoutFlex: maximum nesting depth ({}) exceeded, skipping layout", flexlayout::kMaxDepth);
        return;
    }
    // Handlers reached from the children's rectangles may drop this widget's last other owner.
    const UIWidgetPtr self = static_self_cast();
    // Declared before the scope: the recording takes the end state once the scope has flushed.
    std::optional<FlexRunMemo::Recording> recording;
    // Only nested runs are recorded; the outermost one does its work in full. A successful replay
    // stands in for the whole run. Over budget, the recording is cancelled before leaving, since
    // this run produced no layout worth keeping.
    if (flexlayout::depth() > 0) {
        recording.emplace(*this);
        if (recording->replay())
            return;
        if (!FlexRunMemo::withinBudget(*this)) {
            recording->cancel();
            return;
        }
    }
    const FlexLayoutScope scope(*this);

    // ---- The container ----
    const FlexValues flex = m_flex;
    // The flex values were copied just above, so a handler that changes the style during the run
    // cannot switch the axis or the wrapping between two stages.
    const bool row = !isColumn(flex.direction);
    const bool reverse = isReverseDirection(flex.direction);
    const bool wrapping = flex.wrap != FlexWrap::NoWrap;
    // An absolute child of a flex container is not one of its items, so it does not count as
    // nested and gets no size from the parent's lines.
    const bool nested = m_parent && m_positionType != PositionType::Absolute && isFlexDisplay(m_parent->m_display);
    const bool parentRow = nested && !isColumn(m_parent->m_flex.direction);

    const double padMainStart = row ? m_paddingLeft : m_paddingTop;
    const double padMainEnd = row ? m_paddingRight : m_paddingBottom;
    const double padCrossStart = row ? m_paddingTop : m_paddingLeft;
    const double padCrossEnd = row ? m_paddingBottom : m_paddingRight;
    const double mainExtent = row ? m_rect.width() : m_rect.height();
    const double crossExtent = row ? m_rect.height() : m_rect.width();
    const int minMainSize = row ? m_minSize.width() : m_minSize.height();
    const int maxMainSize = row ? m_maxSize.width() : m_maxSize.height();
    const int minCrossSize = row ? m_minSize.height() : m_minSize.width();
    const int maxCrossSize = row ? m_maxSize.height() : m_maxSize.width();

    // The rectangle contains the padding, so a width of 200 with 10 on either side leaves 180 for
    // the items. Padding larger than the box gives 0, not a negative space.
    double innerMain = std::max(0.0, mainExtent - padMainStart - padMainEnd);
    double innerCross = std::max(0.0, crossExtent - padCrossStart - padCrossEnd);
    // The limits apply to the padded box and are converted here to the same inner space as
    // innerMain. An unset minimum becomes 0, an unset maximum no bound.
    const double minInnerMain = minMainSize > 0 ? std::max(0.0, minMainSize - padMainStart - padMainEnd) : 0.0;
    const double maxInnerMain = maxMainSize > 0 ? std::max(0.0, maxMainSize - padMainStart - padMainEnd) : kUnbounded;

    bool mainContentSized = isContentSized(m_display, !row, row ? m_widthSpec : m_heightSpec);
    const bool measuredByContent = t_measuredByContent == this;
    // When parent and child share the main axis, the parent's line has already grown or shrunk
    // this box, and sizing it by content would undo that. With crossed axes, as a column inside a
    // row, the main size may still follow the content. While the parent is measuring this very
    // item, the old size must not count.
    if (nested && mainExtent > 0 && row == parentRow && !measuredByContent)
        mainContentSized = false;

    if (row) {
        std::optional<double> candidate;
        // Worked out on first use and kept, as the walk up the tree is needed only for some rows
        // and may be asked for several times.
        const auto availableCandidate = [&] {
            if (!candidate) {
                double available = 0;
                // Takes the narrowest content width among the ancestors, up to and including the
                // first with a pixel or percent width, beyond which nothing can narrow the space
                // further. Ancestors not laid out yet have no width and are passed over. Auto
                // ancestors of 300 and 500 under one of 400px give 300.
                for (UIWidgetPtr ancestor = m_parent; ancestor; ancestor = ancestor->m_parent) {
                    const double contentWidth = std::max(
                        0.0, double(ancestor->m_rect.width()) - ancestor->m_paddingLeft - ancestor->m_paddingRight);
                    if (contentWidth <= 0)
                        continue;
                    available = available == 0 ? contentWidth : std::min(available, contentWidth);
                    if (ancestor->m_widthSpec.mode == SizeMode::Px || ancestor->m_widthSpec.mode == SizeMode::Percent)
                        break;
                }
                // Negative margins count as 0 and do not widen the space. An available width of
                // 300, margins of 20 in total and padding of 10 on each side leave 260.
                const double margins = std::max(0, m_marginRight) + std::max(0, m_marginLeft);
                candidate = std::max(0.0, std::max(0.0, available - margins) - padMainStart - padMainEnd);
            }
            return *candidate;
        };
        // A block-level flex row with auto width fills its surroundings whatever its items need.
        // If no ancestor has a width yet, the present inner width stays in use.
        if (m_display == DisplayType::Flex && !nested && styleIsAuto(m_htmlNode, "width")) {
            if (availableCandidate() > 0)
                innerMain = availableCandidate();
            mainContentSized = false;
        }
        // Lines are broken against innerMain, so a wrapping row that has no width of its own yet
        // borrows the available one.
        if (wrapping && innerMain <= 0 && availableCandidate() > 0)
            innerMain = availableCandidate();
    }

    // The column gap separates items along a row and the row gap separates its lines; in a column
    // the two trade places.
    const double mainGap = std::max(0, row ? flex.columnGap : flex.rowGap);
    const double crossGap = std::max(0, row ? flex.rowGap : flex.columnGap);
    const AlignSelf containerAlign = alignItemsToAlignSelf(flex.alignItems);

    // ---- The items ----
    std::vector<FlexItem> items;
    // A copy of the list, because the geometry updates below may add or remove children while it
    // is being walked.
    const UIWidgetList children = this->children();
    // Absolute children take no part in the lines. They wait for the exits of the run, so that
    // their geometry is computed against the container's final rectangle.
    const auto layoutAbsoluteChildren = [&children] {
        for (const UIWidgetPtr& child : children)
            if (child && !child->isDestroyed() && child->m_positionType == PositionType::Absolute)
                child->updateHtmlGeometry();
    };
    for (const UIWidgetPtr& child : children) {
        if (isDestroyed())
            return;
        if (!child || child->isDestroyed() || child->m_display == DisplayType::None ||
            child->m_positionType == PositionType::Absolute)
            continue;
        // The height a row stretched an item to on its last layout is no measure of its content: an
        // item whose content got shorter would hold the row at the old height.
        if (row && byContent(child->m_heightSpec.mode) && (child->hasChildren() || child->m_text.empty()))
            markForMeasure(child->m_heightSpec);
        child->updateHtmlGeometry();
        if (child->isDestroyed())
            continue;

        FlexItem item;
        item.widget = child;
        item.index = items.size();
        item.order = child->m_flex.order;
        item.grow = std::max(0.0f, child->m_flex.grow);
        item.shrink = std::max(0.0f, child->m_flex.shrink);
        item.basisSpec = child->m_flex.basis;
        item.alignSelf = child->m_flex.alignSelf;
        const AlignSelf align = item.alignSelf == AlignSelf::Auto ? containerAlign : item.alignSelf;

        const Sides<int>& borders = child->m_borderWidth;
        const double mainBorders = row ? double(borders.left) + borders.right : double(borders.top) + borders.bottom;
        const double crossBorders = row ? double(borders.top) + borders.bottom : double(borders.left) + borders.right;
        SizeSpec& mainSpec = row ? child->m_widthSpec : child->m_heightSpec;
        SizeSpec& crossSpec = row ? child->m_heightSpec : child->m_widthSpec;

        // A stretched item of a single-line column will get the container's width, so its height
        // has to be measured at that width. With an inner width of 300, margins of 10 and borders
        // of 1 on each side, the trial width is 280 - 2 = 278.
        if (!row && !wrapping) {
            if (innerCross > 0 && byContent(crossSpec.mode) && align == AlignSelf::Stretch) {
                const int width = std::max(
                    0, toPixels(std::max(0.0, innerCross - child->m_marginLeft - child->m_marginRight)) -
                           clampToInt(int64_t(borders.left) + borders.right));
                // The pixel width is there for this measure alone. Left in place, it would make
                // the item look like one with a declared width, and it would no longer stretch.
                const SpecPin pin(child, child->m_widthSpec);
                child->setWidthPx(width);
                child->m_widthSpec.mode = SizeMode::Px;
                child->m_widthSpec.value = width;
                child->m_widthSpec.resolved = width;
                child->m_widthSpec.pending = false;
                // The height is marked outside the pin's reach: only the width record is put back,
                // so the freshly measured height survives the block.
                if (byContent(child->m_heightSpec.mode))
                    markForMeasure(child->m_heightSpec);
                flexlayout::queueAutoSizeInvalidation(child);
                // Flushed before the geometry update, so that the measure starts after the
                // invalidations for the new width have been carried out.
                flexlayout::flushAutoSizeInvalidations();
                child->updateHtmlGeometry();
            }
        } else if (!row && byContent(crossSpec.mode)) {
            // Reached only by wrapping columns, where the width of a line comes from its widest
            // items and no width can be handed down yet.
            const ModePin pin(child, crossSpec);
            markForMeasure(crossSpec);
            crossSpec.mode = SizeMode::FitContent;
            child->updateHtmlGeometry();
        }
        if (child->isDestroyed())
            continue;
        // A length or percent basis does not depend on the content, so the extra measure is spared
        // for those items. Otherwise the main size is measured as fit-content, with the guard
        // telling a nested container to ignore the size it got from this line before.
        if ((item.basisSpec.type == FlexBasis::Auto || item.basisSpec.type == FlexBasis::Content) &&
            (byContent(mainSpec.mode) || neverGiven(mainSpec))) {
            const ModePin pin(child, mainSpec);
            const MeasureByContent measure(child.get());
            markForMeasure(mainSpec);
            mainSpec.mode = SizeMode::FitContent;
            child->updateHtmlGeometry();
        }
        if (child->isDestroyed())
            continue;

        // A declared size is used as it stands and counts as including the borders. Only a size
        // read from the rectangle has them added: a rectangle 100 wide with borders of 1 gives
        // 102.
        item.natural = resolveSpecSize(mainSpec, innerMain);
        if (item.natural < 0)
            item.natural = (row ? child->m_rect.width() : child->m_rect.height()) + mainBorders;
        item.cross = resolveSpecSize(crossSpec, innerCross);
        if (item.cross < 0)
            item.cross = (row ? child->m_rect.height() : child->m_rect.width()) + crossBorders;

        // The basis replaces the natural size only as the starting point; natural is kept because
        // a content-sized line falls back on it later. A basis of 25 percent in an inner size of
        // 400 is 100, and 0 while the inner size is unknown.
        switch (item.basisSpec.type) {
        case FlexBasis::Length: item.basis = item.basisSpec.value; break;
        case FlexBasis::Percent: item.basis = innerMain > 0 ? item.basisSpec.value * innerMain * 0.01 : 0.0; break;
        default: item.basis = item.natural; break;
        }

        item.minMain = row ? child->m_minSize.width() : child->m_minSize.height();
        item.maxMain = maximumOrUnbounded(row ? child->m_maxSize.width() : child->m_maxSize.height());
        item.main = std::min(std::max(item.basis, item.minMain), item.maxMain);

        // The style is asked as well as the record, so an item whose record holds pixels can still
        // stretch when its style leaves that size empty or auto.
        item.crossAuto = byContent(crossSpec.mode) ||
                         (child->m_htmlNode && styleIsAuto(child->m_htmlNode, row ? "height" : "width"));
        item.minCross = row ? child->m_minSize.height() : child->m_minSize.width();
        item.maxCross = maximumOrUnbounded(row ? child->m_maxSize.height() : child->m_maxSize.width());
        item.finalCross = std::min(std::max(item.cross, item.minCross), item.maxCross);

        if (row) {
            item.marginMainStart = child->m_marginLeft;
            item.marginMainEnd = child->m_marginRight;
            item.marginCrossStart = child->m_marginTop;
            item.marginCrossEnd = child->m_marginBottom;
            item.autoMainStart = child->m_marginLeftAuto;
            item.autoMainEnd = child->m_marginRightAuto;
        } else {
            item.marginMainStart = child->m_marginTop;
            item.marginMainEnd = child->m_marginBottom;
            item.marginCrossStart = child->m_marginLeft;
            item.marginCrossEnd = child->m_marginRight;
            item.autoMainStart = child->m_marginTopAuto;
            item.autoMainEnd = child->m_marginBottomAuto;
        }
        // A reversed line begins at the far edge, so in a row-reverse the right margin is the one
        // at the start. The auto flags have to move with their margins.
        if (reverse) {
            std::swap(item.marginMainStart, item.marginMainEnd);
            std::swap(item.autoMainStart, item.autoMainEnd);
        }
        items.push_back(std::move(item));
    }
    if (isDestroyed())
        return;
    // The loop above skipped the absolute children, so they are laid out here even though there is
    // no line to build.
    if (items.empty()) {
        layoutAbsoluteChildren();
        return;
    }

    // Must come before line breaking, since lines hold index ranges into this vector. Equal orders
    // keep document order: orders 0, 1, 0 place the first child, then the third, then the second.
    std::stable_sort(items.begin(), items.end(),
                     [](const FlexItem& a, const FlexItem& b) { return a.order < b.order; });

    // ---- Lines ----
    std::vector<FlexLine> lines = breakLines(items, wrapping, innerMain, mainGap);

    bool crossContentSized = isContentSized(m_display, row, row ? m_heightSpec : m_widthSpec);
    // A nested container that already has a cross size keeps it, so a height or width the parent
    // stretched it to is not cut back to its lines.
    if (nested && crossExtent > 0)
        crossContentSized = false;
    // Reads lines at the time of the call, which lets the row stage call it again after the
    // heights have been measured anew.
    const auto crossOfLines = [&] {
        double cross = sumLinesCross(lines, crossGap);
        if (minCrossSize > 0)
            cross = std::max(cross, std::max(0.0, minCrossSize - padCrossStart - padCrossEnd));
        if (maxCrossSize > 0)
            cross = std::min(cross, std::max(0.0, maxCrossSize - padCrossStart - padCrossEnd));
        return std::max(cross, 0.0);
    };
    if (crossContentSized) {
        innerCross = crossOfLines();
    } else if (lines.size() == 1) {
        // The only line of a container with a given cross size spans all of it, so items align
        // against the container and not against the tallest item.
        lines[0].cross = std::max(0.0, innerCross);
    }

    // ---- Main sizes and positions ----
    for (FlexLine& line : lines) {
        int autoCount = 0;
        for (size_t i = line.begin; i < line.end; ++i)
            autoCount += int(items[i].autoMainStart) + int(items[i].autoMainEnd);
        double free = 0;
        if (mainContentSized) {
            // A small basis must not squeeze a container that is sized by its content: an item
            // with basis 0 and natural size 80 counts as 80, within its own limits.
            for (size_t i = line.begin; i < line.end; ++i)
                if (items[i].natural > items[i].main)
                    items[i].main = std::min(std::max(items[i].natural, items[i].minMain), items[i].maxMain);
            const double total = usedMain(items, line, mainGap);
            // The container's limits can still leave space or a shortage. A total of 150 with a
            // minimum of 200 leaves 50 free to grow into; with a maximum of 100 it is -50 and the
            // line shrinks.
            line.lineMain = std::min(std::max(total, minInnerMain), maxInnerMain);
            free = line.lineMain - total;
        } else {
            line.lineMain = innerMain;
            free = innerMain - usedMain(items, line, mainGap);
        }
        // Auto margins take the free space before any item can grow: 90 free and three auto
        // margins give 30 to each. The share replaces the margin on that side, and growLine is
        // skipped for the line.
        if (autoCount > 0 && free > 0) {
            const double share = free / autoCount;
            for (size_t i = line.begin; i < line.end; ++i) {
                if (items[i].autoMainStart)
                    items[i].marginMainStart = share;
                if (items[i].autoMainEnd)
                    items[i].marginMainEnd = share;
            }
        } else if (autoCount == 0 && free > 0) {
            growLine(items, line, free);
        }
        if (free < 0)
            shrinkLine(items, line, -free);

        // Measured again because growing, shrinking and auto margins have changed the line;
        // justify may distribute only what is still left over.
        line.usedMain = usedMain(items, line, mainGap);
        const size_t count = line.end - line.begin;
        const Distribution place = justify(flex.justifyContent, line.lineMain - line.usedMain, count, mainGap);
        placeMain(items, line, place, reverse);
    }
    // Takes the items' actual extent, not lineMain, which may include space added for the minimum.
    // The limits are applied again when the container's own size is set.
    if (mainContentSized) {
        innerMain = 0;
        for (const FlexLine& line : lines)
            innerMain = std::max(innerMain, line.usedMain);
    }

    // ---- Heights that follow the new widths ----
    if (row) {
        // Runs in two passes: the new widths are set and queued for all items first, then one
        // flush serves them all, and only then are heights measured. Items with a given height do
        // not depend on their width here.
        for (FlexItem& item : items) {
            if (!item.crossAuto || !item.live())
                continue;
            const UIWidgetPtr& child = item.widget;
            const int width =
                std::max(0, clampToInt(int64_t(toPixels(item.main)) - child->m_borderWidth.right -
                                       child->m_borderWidth.left));
            item.widthChanged = child->m_rect.width() != width;
            if (item.widthChanged) {
                child->setWidthPx(width);
                flexlayout::queueAutoSizeInvalidation(child);
            }
        }
        flexlayout::flushAutoSizeInvalidations();
        for (FlexItem& item : items) {
            if (!item.crossAuto || !item.live() || isDestroyed())
                continue;
            const UIWidgetPtr& child = item.widget;
            // An item that kept its width and already has a height needs no second measure.
            if (item.widthChanged || child->m_rect.height() <= 0) {
                if (isFlexDisplay(child->m_display)) {
                    // With the flag cleared, the nested run takes the width just set as settled.
                    // The flag returns afterwards, so a measure that was still due is not lost.
                    const PendingPin pin(child, child->m_widthSpec);
                    child->m_widthSpec.pending = false;
                    child->layoutFlex();
                } else {
                    child->updateText();
                    // A text run takes the width its own turn gives it after the layouts of its
                    // container, as in a build, where the run's turn comes after its container's.
                    if (child->m_htmlNode && child->m_htmlNode->getHtmlNodeType() == 1 && !child->isDestroyed())
                        child->scheduleHtmlUpdate(FlagHtmlSizeDirty);
                    const UIWidgetList grandchildren = child->children();
                    for (const UIWidgetPtr& grandchild : grandchildren)
                        if (grandchild && !grandchild->isDestroyed())
                            grandchild->updateHtmlGeometry();
                    // Its lines wrap at the width the line gave it: the height its content gives
                    // is measured there, not kept from the width it was measured at before.
                    if (item.live() && byContent(child->m_heightSpec.mode) && child->hasChildren()) {
                        markForMeasure(child->m_heightSpec);
                        int mw = 0, mh = 0;
                        // The two results are not needed: the height is read from the child's
                        // rectangle below.
                        child->measureHtmlContent(mw, mh);
                    }
                }
            }
            if (!item.live())
                continue;
            item.cross = double(child->m_rect.height()) + child->m_borderWidth.top + child->m_borderWidth.bottom;
            item.finalCross = std::min(std::max(item.cross, item.minCross), item.maxCross);
        }
        // Done for all lines, since one changed item can alter which height decides its line.
        for (FlexLine& line : lines)
            measureLineCross(items, line);
        // A container sized by its lines is as high as they are now that their items are measured
        // at their widths: the height the items had before would stretch them past its edge.
        if (crossContentSized)
            innerCross = crossOfLines();
    }
    if (isDestroyed())
        return;
    // The measuring above replaced the cross size of a single line in a row, so the container's
    // full size has to be put back before items are aligned in it.
    if (!crossContentSized && lines.size() == 1)
        lines[0].cross = std::max(0.0, innerCross);

    // ---- Lines and items across ----
    const double linesCross = sumLinesCross(lines, crossGap);
    // Works on the space the lines leave: an inner size of 300 and lines taking 220 hand over 80.
    // The figure is negative when the lines overflow.
    const Distribution lineSpread = alignLines(flex.alignContent, innerCross - linesCross, lines, crossGap);
    {
        double cursor = lineSpread.offset;
        const size_t count = lines.size();
        for (size_t k = 0; k < count; ++k) {
            // Wrap-reverse changes only the order in which lines take their places, so the last
            // line comes first; the items inside a line keep their main positions.
            FlexLine& line = lines[flex.wrap == FlexWrap::WrapReverse ? count - 1 - k : k];
            const double linePos = cursor;
            cursor += line.cross + (k + 1 < count ? lineSpread.spacing : 0.0);
            for (size_t i = line.begin; i < line.end; ++i) {
                FlexItem& item = items[i];
                const AlignSelf align = item.alignSelf == AlignSelf::Auto ? containerAlign : item.alignSelf;
                const double avail = std::max(0.0, line.cross - item.marginCrossStart - item.marginCrossEnd);
                // Stretching fills the line less the margins, within the item's limits, and
                // applies only to items without a cross size of their own. Other items keep their
                // size but are held to the available space.
                if (align == AlignSelf::Stretch && item.crossAuto)
                    item.finalCross = std::min(std::max(item.minCross, avail), item.maxCross);
                else
                    item.finalCross =
                        std::min(std::min(std::max(item.minCross, item.finalCross), item.maxCross), avail);
                if (align == AlignSelf::FlexEnd)
                    item.crossPos = linePos + line.cross - item.marginCrossEnd - item.finalCross;
                else if (align == AlignSelf::Center)
                    item.crossPos = linePos + item.marginCrossStart +
                                    (line.cross - item.finalCross - item.marginCrossStart - item.marginCrossEnd) * 0.5;
                else
                    item.crossPos = linePos + item.marginCrossStart;
            }
        }
    }

    // ---- Rectangles ----
    {
        // Item positions are relative to the inner edge of the padding. Sums stay in 64 bits until
        // the clamp, because a clamped position plus the origin may exceed an int.
        const int64_t originX = int64_t(m_rect.left()) + m_paddingLeft;
        const int64_t originY = int64_t(m_rect.top()) + m_paddingTop;
        for (FlexItem& item : items) {
            if (!item.live() || isDestroyed())
                continue;
            const UIWidgetPtr& child = item.widget;
            const Sides<int>& borders = child->m_borderWidth;
            const double mainSize = item.main;
            const double crossSize = item.finalCross;
            const double widthSource = row ? mainSize : crossSize;
            const double heightSource = row ? crossSize : mainSize;
            const int64_t width = std::max<int64_t>(0, int64_t(toPixels(widthSource)) - borders.right - borders.left);
            const int64_t height = std::max<int64_t>(0, int64_t(toPixels(heightSource)) - borders.bottom - borders.top);
            const int64_t x = originX + toPixels(row ? item.mainPos : item.crossPos);
            const int64_t y = originY + toPixels(row ? item.crossPos : item.mainPos);
            const int left = clampToInt(x);
            const int top = clampToInt(y);
            // The corners are inclusive, hence the -1: left 10 and width 100 end at 109, and a
            // width of 0 ends one before left. The result is kept to find the containers that need
            // another layout at the end.
            item.rectChanged = child->setRect(
                Rect::fromCoords(left, top, clampToInt(int64_t(left) + width - 1),
                                 clampToInt(int64_t(top) + height - 1)));
        }
    }
    if (isDestroyed())
        return;

    // ---- The container's own size ----
    {
        bool resized = false;
        // Here the limits apply to the full padded box. A minimum below 0 is taken as unset, and a
        // maximum of 0 or less as no limit.
        const auto fitted = [](double content, int minimum, int maximum) {
            int64_t v = std::max(0, toPixels(content));
            if (minimum >= 0)
                v = std::max<int64_t>(v, minimum);
            if (maximum > 0)
                v = std::min<int64_t>(v, maximum);
            return clampToInt(v);
        };
        if (mainContentSized) {
            const int v = fitted(padMainStart + innerMain + padMainEnd, minMainSize, maxMainSize);
            // An unchanged size sets nothing and wakes no parent, which lets repeated layouts come
            // to rest.
            if ((row ? m_rect.width() : m_rect.height()) != v) {
                row ? setWidthPx(v) : setHeightPx(v);
                resized = true;
            }
        }
        if (crossContentSized && !isDestroyed()) {
            // Built from the lines as measured, before any spreading, so leftover space is not
            // counted as content.
            const int v = fitted(padCrossStart + linesCross + padCrossEnd, minCrossSize, maxCrossSize);
            if ((row ? m_rect.height() : m_rect.width()) != v) {
                row ? setHeightPx(v) : setWidthPx(v);
                resized = true;
            }
        }
        // An absolute container adds nothing to its parent's content. For the others, only those
        // parent sizes that follow the content are marked, but the parent is scheduled in either
        // case because its items may have to move.
        if (resized && m_positionType != PositionType::Absolute && !isDestroyed())
            if (const UIWidgetPtr parent = m_parent) {
                if (byContent(parent->m_widthSpec.mode))
                    markForMeasure(parent->m_widthSpec);
                if (byContent(parent->m_heightSpec.mode))
                    markForMeasure(parent->m_heightSpec);
                parent->scheduleHtmlUpdate(FlagHtmlSizeDirty);
            }
    }

    // ---- Nested containers whose rectangle changed ----
    const auto movedContainer = [](const FlexItem& item) {
        // Items without children have nothing inside to rearrange, and an unchanged rectangle
        // leaves the earlier inner layout valid.
        return item.rectChanged && item.live() && item.widget->hasChildren();
    };
    for (const FlexItem& item : items)
        if (movedContainer(item))
            flexlayout::queueAutoSizeInvalidation(item.widget);
    flexlayout::flushAutoSizeInvalidations();
    for (const FlexItem& item : items) {
        if (!movedContainer(item) || isDestroyed())
            continue;
        const UIWidgetPtr& child = item.widget;
        if (isFlexDisplay(child->m_display)) {
            // The nested run must accept the rectangle it was given. A column inside a row would
            // otherwise size its auto height by content and give up the height it was stretched
            // to. Both records return to their declared state when the block ends.
            const SpecPin widthPin(child, child->m_widthSpec);
            const SpecPin heightPin(child, child->m_heightSpec);
            const auto pinPixels = [](SizeSpec& sizeSpec, int size) {
                sizeSpec.mode = SizeMode::Px;
                sizeSpec.value = std::max(0, size);
                sizeSpec.resolved = std::max(0, size);
                sizeSpec.pending = false;
            };
            pinPixels(child->m_widthSpec, child->m_rect.width());
            pinPixels(child->m_heightSpec, child->m_rect.height());
            child->layoutFlex();
        } else {
            // The children of a plain container are updated one by one, as their geometry may
            // depend on the rectangle that has just changed.
            const UIWidgetList grandchildren = child->children();
            for (const UIWidgetPtr& grandchild : grandchildren)
                if (grandchild && !grandchild->isDestroyed())
                    grandchild->updateHtmlGeometry();
        }
    }
    // Comes last, when the container's own size and the places of its items are settled.
    if (!isDestroyed())
        layoutAbsoluteChildren();
}
