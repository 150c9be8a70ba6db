// The per-thread state of the flex layout: how deep the nested runs go and, per depth, the widgets
// whose descendants' automatic sizes must be measured again, batched until the run flushes them.
//
// Thread ownership: each thread that lays out widgets has its own depth and lists (thread-local);
// the widgets themselves belong to the logic thread.
#pragma once

#include <cstdint>

#include "ui/uiwidget.h"

namespace flexlayout {

// Runs nest at most this deep on one thread; the next one is skipped with a warning.
constexpr int32_t kMaxDepth = 32;

// The number of flex runs active on the calling thread.
int32_t depth();
// The flex runs entered on the calling thread so far, skipped ones excepted; a measure of the
// layout's cost.
uint64_t runsStarted();

// Queues the widget at the current depth: nothing when it or an ancestor is queued already, and a
// queued descendant is covered by it. Missing and destroyed widgets, and calls outside a run, are
// ignored.
void queueAutoSizeInvalidation(const UIWidgetPtr& widget);
// Invalidates the descendants of every widget queued at the current depth, then empties the list.
void flushAutoSizeInvalidations();

} // namespace flexlayout

// One flex run of a container: entry marks the container and deepens the thread's runs; exit, also
// when an exception leaves the run, flushes that depth's invalidations, clears the mark and steps
// back out.
class FlexLayoutScope
{
public:
    explicit FlexLayoutScope(UIWidget& container);
    ~FlexLayoutScope();
    FlexLayoutScope(const FlexLayoutScope&) = delete;
    FlexLayoutScope& operator=(const FlexLayoutScope&) = delete;

private:
    UIWidget& m_container;
};
