// The flex runs' thread-local depth and the batched auto-size invalidations of each depth.
//
// Thread ownership: the state is thread-local; the widgets are touched on the calling thread only.
#include "ui/uiflexscope.h"

#include <array>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "ui/uiflexmemo.h"
#include "ui/uihtmlmeasure.h"

namespace flexlayout {
namespace {

struct PendingInvalidations
{
    // Strong references: a widget queued here stays inspectable even if a handler drops it.
    std::vector<UIWidgetPtr> list;
    absl::flat_hash_set<const UIWidget*> set;
};

struct ThreadState
{
    int32_t depth = 0;
    uint64_t runs = 0;
    // Index d holds depth d's batch; index 0 stays unused.
    std::array<PendingInvalidations, kMaxDepth + 1> pending;
};

ThreadState& state()
{
    thread_local ThreadState threadState;
    return threadState;
}

PendingInvalidations* currentBatch()
{
    ThreadState& s = state();
    if (s.depth < 1 || s.depth > kMaxDepth)
        return nullptr;
    return &s.pending[static_cast<size_t>(s.depth)];
}

bool hasQueuedAncestor(const PendingInvalidations& batch, const UIWidget* widget)
{
    for (UIWidgetPtr ancestor = widget->getParent(); ancestor; ancestor = ancestor->getParent())
        if (batch.set.contains(ancestor.get()))
            return true;
    return false;
}

} // namespace

int32_t depth() { return state().depth; }

uint64_t runsStarted() { return state().runs; }

void queueAutoSizeInvalidation(const UIWidgetPtr& widget)
{
    PendingInvalidations* batch = currentBatch();
    if (!batch || !widget || widget->isDestroyed())
        return;
    if (batch->set.contains(widget.get()) || hasQueuedAncestor(*batch, widget.get()))
        return;
    // Queued descendants are not searched out here, which would cost a walk of the whole list per
    // call: the flush passes over any entry whose ancestor is queued, to the same effect.
    batch->list.push_back(widget);
    batch->set.insert(widget.get());
}

void flushAutoSizeInvalidations()
{
    PendingInvalidations* batch = currentBatch();
    if (!batch || batch->list.empty())
        return;
    // Taken out first: an invalidation never queues, but the batch must be empty whatever happens.
    std::vector<UIWidgetPtr> list = std::move(batch->list);
    batch->list.clear();
    for (const UIWidgetPtr& widget : list)
        if (!widget->isDestroyed() && !hasQueuedAncestor(*batch, widget.get()))
            widget->invalidateDescendantAutoSizes();
    batch->set.clear();
}

} // namespace flexlayout

FlexLayoutScope::FlexLayoutScope(UIWidget& container) : m_container(container)
{
    m_container.m_inFlexLayout = true;
    ++flexlayout::state().depth;
    ++flexlayout::state().runs;
}

FlexLayoutScope::~FlexLayoutScope()
{
    flexlayout::flushAutoSizeInvalidations();
    m_container.m_inFlexLayout = false;
    // What the outermost run's nested runs left is of no use to the next outermost run.
    if (--flexlayout::state().depth == 0)
        FlexRunMemo::forget();
}

void UIWidget::invalidateDescendantAutoSizes()
{
    const auto invalidate = [](SizeSpec& sizeSpec) {
        if (sizeSpec.mode == SizeMode::Auto || sizeSpec.mode == SizeMode::FitContent || sizeSpec.mode == SizeMode::Percent) {
            sizeSpec.pending = true;
            sizeSpec.generation = 0;
        }
    };
    // An explicit stack: the tree may be deeper than the call stack would like.
    std::vector<const UIWidget*> stack{this};
    while (!stack.empty()) {
        const UIWidget* widget = stack.back();
        stack.pop_back();
        for (const UIWidgetPtr& child : widget->children()) {
            if (!child || child->isDestroyed() || child->m_display == DisplayType::None)
                continue;
            invalidate(child->m_widthSpec);
            invalidate(child->m_heightSpec);
            // A table or row group would read its rows off what it kept of them.
            dropHtmlRowMemo(*child);
            if (child->hasChildren())
                stack.push_back(child.get());
        }
    }
}
