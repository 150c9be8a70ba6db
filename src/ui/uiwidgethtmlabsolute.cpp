// The geometry of absolutely positioned HTML widgets: the size against the containing block and the
// four offsets resolved to pixels. The anchor layout adds each set offset once; the widget's own
// margins are left as they are, so running this again gives the same result.
//
// Thread ownership: logic thread only, inside the geometry pass.
#include "ui/uiwidget.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/uianchorlayout.h"

namespace {

// Saturates instead of wrapping, so the 64-bit sums made in the solve can be stored in int fields
// however extreme the inputs are.
constexpr int clampToInt(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Percentages round halves away from zero; em and fit-content offsets count as 0.
int64_t resolveOffset(const SizeSpec& offset, int64_t autoValue, int64_t base)
{
    switch (offset.mode) {
    case SizeMode::Auto: return autoValue;
    case SizeMode::Px: return offset.resolved;
    // 50% of a 25-pixel base is 12.5 and gives 13; -50% gives -13.
    case SizeMode::Percent: {
        const double value = std::round(double(offset.value) * 0.01 * double(base));
        // Clamped while still a double, because converting a double outside the integer's range is
        // undefined behaviour.
        return static_cast<int64_t>(std::clamp(value, double(std::numeric_limits<int>::min()),
                                               double(std::numeric_limits<int>::max())));
    }
    // Such an offset resolves to 0 but is not Auto, so the solve still treats its side as set.
    default: return 0;
    }
}

} // namespace

// Solves the horizontal axis, then the vertical one, with the same lambda, and asks the anchor
// layout for another pass only if the rectangle or a resolved offset changed.
void UIWidget::applyAbsoluteGeometry()
{
    UIWidgetPtr cb = getContainingBlock();
    if (!cb || isDestroyed())
        return;
    // Holds a reference for the whole call: the updates and resizes below may destroy the widget,
    // and the isDestroyed() checks after them still read its members.
    const UIWidgetPtr self = static_self_cast();
    // The containing block's rectangle is the base of everything below, so its own geometry is
    // brought up to date first.
    if (cb->isOnHtml() && !cb->m_inFlexLayout)
        cb->updateHtmlGeometry();
    if (isDestroyed())
        return;
    const int32_t generation = getHtmlLayoutGeneration();

    // The specs are references, so the solve writes straight into the widget's fields. The sums
    // are 64-bit so that adding int sizes, paddings and margins cannot overflow. The braced calls
    // below fill the members by position, so their order matters.
    struct Axis
    {
        SizeSpec& startOffset;
        SizeSpec& endOffset;
        SizeSpec& sizeSpec;
        int64_t cbSize;
        int64_t cbPaddingStart;
        int64_t cbPaddingEnd;
        int64_t marginStart;
        int64_t marginEnd;
        int minSize;
        int maxSize;
        bool horizontal;
    };
    const auto measuredSize = [this](bool horizontal) {
        int mw = 0, mh = 0;
        measureHtmlContent(mw, mh);
        return std::max(0, horizontal ? mw : mh);
    };
    const auto setSize = [this](bool horizontal, int size) {
        if (horizontal)
            resize(size, m_rect.height());
        else
            resize(m_rect.width(), size);
    };
    const auto currentSize = [this](bool horizontal) { return horizontal ? m_rect.width() : m_rect.height(); };

    const auto solve = [&](Axis axis) {
        // A negative extent counts as an empty block.
        const int64_t cbSize = std::max<int64_t>(0, axis.cbSize);
        const int64_t outer = std::max<int64_t>(0, cbSize + axis.cbPaddingStart + axis.cbPaddingEnd);
        const bool startSet = axis.startOffset.mode != SizeMode::Auto;
        const bool endSet = axis.endOffset.mode != SizeMode::Auto;
        const int64_t base = startSet || endSet ? cbSize : outer;
        int64_t start = resolveOffset(axis.startOffset, axis.cbPaddingStart, base);
        int64_t end = resolveOffset(axis.endOffset, axis.cbPaddingEnd, base);
        const int64_t margins = axis.marginStart + axis.marginEnd;

        // Fit-content is handled like auto here, so two set offsets stretch it as well.
        const bool sizeAuto = axis.sizeSpec.mode == SizeMode::Auto || axis.sizeSpec.mode == SizeMode::FitContent;
        int64_t size = currentSize(axis.horizontal);
        // A rectangle with a negative extent has no usable size yet; the last resolved one stands
        // in.
        if (size < 0 && axis.sizeSpec.resolved >= 0)
            size = axis.sizeSpec.resolved;
        // Reads the size back after resizing, so the spec and the later arithmetic use what the
        // widget really took, not what was asked for.
        const auto record = [&](int64_t value) {
            setSize(axis.horizontal, clampToInt(std::max<int64_t>(0, value)));
            size = currentSize(axis.horizontal);
            axis.sizeSpec.resolved = clampToInt(size);
            axis.sizeSpec.generation = generation;
            axis.sizeSpec.pending = false;
        };
        // In a block 200 wide with left 10, right 20 and no margins, an auto width becomes 170. A
        // fixed width of 100 stays, and the right offset becomes 90.
        if (startSet && endSet) {
            if (sizeAuto)
                record(cbSize - margins - end - start);
            else
                end = cbSize - std::max<int64_t>(0, size) - margins - start;
        } else {
            if (sizeAuto)
                record(measuredSize(axis.horizontal));
            const int64_t taken = std::max<int64_t>(0, size) + margins;
            if (!startSet && endSet)
                start = cbSize - taken - end;
            else
                end = (startSet ? cbSize : outer) - taken - start;
        }

        int64_t limited = std::max<int64_t>(0, size);
        bool limits = false;
        // A limit of 0 or less means no limit.
        if (axis.minSize > 0) {
            limited = std::max<int64_t>(axis.minSize, limited);
            if (axis.maxSize > 0)
                limited = std::min<int64_t>(limited, axis.maxSize);
            limits = true;
        } else if (axis.maxSize > 0) {
            limited = std::min<int64_t>(limited, axis.maxSize);
            limits = true;
        }
        if (limits && limited != size) {
            record(limited);
            // The limited size leaves a new remainder, and the start offset keeps its place. In
            // the example above, a maximum of 100 cuts 170 to 100 and the right offset goes from
            // 20 to 90.
            const int64_t room = (startSet || endSet ? cbSize : outer) - margins - limited;
            if (startSet)
                end = room - start;
            else
                start = room - end;
        }
        // Only a side with an offset moves the widget; the others keep their flow position.
        axis.startOffset.resolved = startSet ? clampToInt(start) : 0;
        axis.endOffset.resolved = endSet ? clampToInt(end) : 0;
    };

    const SizeSpec before[4] = {m_positionLeft, m_positionRight, m_positionTop, m_positionBottom};
    const Rect rectBefore = m_rect;
    solve({m_positionLeft, m_positionRight, m_widthSpec, cb->m_rect.width(), cb->m_paddingLeft, cb->m_paddingRight,
           m_marginLeft, m_marginRight, m_minSize.width(), m_maxSize.width(), true});
    if (isDestroyed())
        return;
    // Runs after the width is applied, so an auto height is measured with the new width already in
    // the rectangle.
    solve({m_positionTop, m_positionBottom, m_heightSpec, cb->m_rect.height(), cb->m_paddingTop, cb->m_paddingBottom,
           m_marginTop, m_marginBottom, m_minSize.height(), m_maxSize.height(), false});
    if (isDestroyed())
        return;
    const SizeSpec after[4] = {m_positionLeft, m_positionRight, m_positionTop, m_positionBottom};
    // Unchanged geometry requests nothing, which keeps repeated passes from scheduling each other
    // without end.
    bool moved = m_rect != rectBefore;
    for (int i = 0; i < 4; ++i)
        moved = moved || before[i].resolved != after[i].resolved;
    if (moved)
        if (const UIAnchorLayoutPtr layout = getAnchoredLayout())
            layout->updateLater();
}
