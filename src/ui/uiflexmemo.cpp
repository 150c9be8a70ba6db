// The fingerprints, the remembered end states and the budget of nested flex runs.
//
// Thread ownership: the state is thread-local; the widgets are touched on the calling thread only.
#include "ui/uiflexmemo.h"

#include <algorithm>
#include <exception>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/logger.h"

namespace {

// Below this many real nested runs per outermost run the budget is not even looked at; past it,
// this many per widget of the outermost container's subtree are allowed.
constexpr uint64_t kFreeRuns = 4096;
constexpr uint64_t kRunsPerWidget = 64;
// Distinct fingerprints remembered per container: a parent lays a child out from a handful of
// call sites, each with its own pinned sizes.
constexpr size_t kEntriesPerContainer = 8;

struct WidgetState
{
    UIWidgetPtr widget;
    Rect rect;
    SizeSpec width;
    SizeSpec height;
    Size textSize;
};

struct Entry
{
    uint64_t fingerprint = 0;
    // The container's own size records were marked for measuring during the run, by an item
    // whose size changed.
    bool widthMarked = false;
    bool heightMarked = false;
    std::vector<WidgetState> end;
};

bool markedForMeasure(const SizeSpec& sizeSpec) { return sizeSpec.pending && sizeSpec.generation == 0; }

struct MemoState
{
    std::unordered_map<const UIWidget*, std::vector<Entry>> entries;
    uint64_t realRuns = 0;
    uint64_t budget = 0;
    bool warned = false;
};

MemoState& memo()
{
    thread_local MemoState state;
    return state;
}

class Fingerprint
{
public:
    void add(uint64_t value)
    {
        // An FNV-style multiply per 64-bit word, with a shift so that high bits reach low ones.
        m_hash ^= value;
        m_hash *= 0x100000001b3ull;
        m_hash ^= m_hash >> 29;
    }
    void add(const Rect& rect)
    {
        add(uint64_t(uint32_t(rect.left())) << 32 | uint32_t(rect.top()));
        add(uint64_t(uint32_t(rect.width())) << 32 | uint32_t(rect.height()));
    }
    void add(const SizeSpec& sizeSpec)
    {
        add(uint64_t(uint8_t(sizeSpec.mode)) << 40 | uint64_t(sizeSpec.pending) << 32 | uint32_t(sizeSpec.value));
        add(uint64_t(uint32_t(sizeSpec.resolved)) << 32 | uint32_t(sizeSpec.generation));
    }
    uint64_t value() const { return m_hash; }

private:
    uint64_t m_hash = 0xcbf29ce484222325ull;
};

} // namespace

// The subtree in preorder with the container first; an explicit stack, since the tree may be
// deeper than the call stack would like.
template <typename Visit>
static void visitSubtree(UIWidget& container, Visit&& visit)
{
    std::vector<UIWidget*> stack{&container};
    while (!stack.empty()) {
        UIWidget* widget = stack.back();
        stack.pop_back();
        visit(*widget);
        const UIWidgetList& children = widget->getChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (*it && !(*it)->isDestroyed())
                stack.push_back(it->get());
    }
}

// What a run reads. Of the container itself only the rectangle and the size modes: the rest of
// its size records is the caller's business (pinned, marked for measuring) and not read by the
// run. Of the ancestors only what the run reads: the parent's kind, and the chain's widths only
// where a row takes its width from there or an absolute descendant places itself against it.
static uint64_t fingerprintOf(UIWidget& container)
{
    Fingerprint print;
    print.add(uint64_t(uint32_t(UIWidget::getHtmlLayoutGeneration())));
    print.add(container.getRect());
    print.add(uint64_t(uint8_t(container.getWidthSpec().mode)) << 8 | uint8_t(container.getHeightSpec().mode));
    const UIWidgetPtr& parent = container.getParent();
    const bool nested = parent && container.getPositionType() != PositionType::Absolute &&
                        UIWidget::isFlexDisplay(parent->getDisplay());
    if (parent) {
        print.add(reinterpret_cast<uintptr_t>(parent.get()));
        print.add(uint64_t(uint8_t(parent->getDisplay())) << 16 | uint64_t(uint8_t(parent->getFlexDirection())) << 8 |
                  uint64_t(parent->isInFlexLayout()));
    }
    const bool row = container.getFlexDirection() == FlexDirection::Row ||
                     container.getFlexDirection() == FlexDirection::RowReverse;
    bool ancestorsRead = row && (container.getFlexWrap() != FlexWrap::NoWrap ||
                                 (container.getDisplay() == DisplayType::Flex && !nested));
    bool first = true;
    visitSubtree(container, [&](UIWidget& widget) {
        print.add(reinterpret_cast<uintptr_t>(&widget));
        print.add(uint64_t(widget.getChildren().size()) << 8 | uint64_t(widget.isInFlexLayout()));
        if (std::exchange(first, false))
            return;
        if (widget.getPositionType() == PositionType::Absolute)
            ancestorsRead = true;
        print.add(widget.getRect());
        print.add(widget.getWidthSpec());
        print.add(widget.getHeightSpec());
        print.add(uint64_t(uint32_t(widget.getTextSize().width())) << 32 | uint32_t(widget.getTextSize().height()));
    });
    if (ancestorsRead)
        for (UIWidgetPtr ancestor = parent; ancestor; ancestor = ancestor->getParent()) {
            print.add(reinterpret_cast<uintptr_t>(ancestor.get()));
            print.add(ancestor->getRect());
            print.add(uint64_t(uint32_t(ancestor->getPaddingLeft())) << 32 | uint32_t(ancestor->getPaddingRight()));
            print.add(uint64_t(uint32_t(ancestor->getPaddingTop())) << 32 | uint32_t(ancestor->getPaddingBottom()));
            print.add(uint64_t(uint8_t(ancestor->getWidthSpec().mode)) << 8 | uint8_t(ancestor->getHeightSpec().mode) |
                      uint64_t(uint8_t(ancestor->getPositionType())) << 16);
        }
    return print.value();
}

bool FlexRunMemo::Recording::replay()
{
    UIWidget& container = *m_container;
    MemoState& state = memo();
    const auto found = state.entries.find(&container);
    if (found == state.entries.end())
        return false;
    const uint64_t fingerprint = m_fingerprint;
    const auto entry = std::find_if(found->second.begin(), found->second.end(),
                                    [fingerprint](const Entry& e) { return e.fingerprint == fingerprint; });
    if (entry == found->second.end())
        return false;
    m_cancelled = true;
    // A copy: the handlers reached from the rectangles may start runs that change the memory.
    const std::vector<WidgetState> end = entry->end;
    const Size before = container.m_rect.size();
    // As in the run itself, the container places its children: no moved container carries its
    // subtree along, every rectangle is put back as the run left it.
    struct InFlexPin
    {
        UIWidget& widget;
        bool saved;
        ~InFlexPin() { widget.m_inFlexLayout = saved; }
    };
    const bool widthMarked = entry->widthMarked;
    const bool heightMarked = entry->heightMarked;
    {
        const InFlexPin pin{container, container.m_inFlexLayout};
        container.m_inFlexLayout = true;
        for (size_t i = 0; i < end.size(); ++i) {
            const WidgetState& kept = end[i];
            UIWidget& widget = *kept.widget;
            if (widget.isDestroyed())
                continue;
            const bool resized = widget.m_rect.size() != kept.rect.size();
            // The container's own size records are its caller's: the run only marks them.
            const bool own = i == 0;
            if (!own) {
                widget.m_widthSpec = kept.width;
                widget.m_heightSpec = kept.height;
            }
            widget.setRect(kept.rect);
            if (!widget.isDestroyed() && !widget.m_text.empty() && (resized || widget.m_textSize != kept.textSize))
                widget.updateText();
            if (!own && !widget.isDestroyed()) {
                widget.m_widthSpec = kept.width;
                widget.m_heightSpec = kept.height;
            }
        }
    }
    if ((widthMarked || heightMarked) && !container.isDestroyed()) {
        for (const auto& [marked, sizeSpec] : {std::pair{widthMarked, &container.m_widthSpec},
                                           std::pair{heightMarked, &container.m_heightSpec}})
            if (marked) {
                sizeSpec->pending = true;
                sizeSpec->generation = 0;
            }
        container.scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);
    }
    // The run told a content-sized parent about a size of its own that changed.
    if (!container.isDestroyed() && container.m_rect.size() != before &&
        container.m_positionType != PositionType::Absolute)
        if (const UIWidgetPtr parent = container.m_parent) {
            const auto remeasure = [](SizeSpec& sizeSpec) {
                if (sizeSpec.mode == SizeMode::Auto || sizeSpec.mode == SizeMode::FitContent) {
                    sizeSpec.pending = true;
                    sizeSpec.generation = 0;
                }
            };
            remeasure(parent->m_widthSpec);
            remeasure(parent->m_heightSpec);
            parent->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);
        }
    return true;
}

bool FlexRunMemo::withinBudget(UIWidget& container)
{
    MemoState& state = memo();
    ++state.realRuns;
    if (state.realRuns <= kFreeRuns)
        return true;
    if (state.budget == 0) {
        UIWidgetPtr outermost = container.static_self_cast();
        for (UIWidgetPtr ancestor = container.getParent(); ancestor; ancestor = ancestor->getParent())
            if (ancestor->isInFlexLayout())
                outermost = ancestor;
        uint64_t widgets = 0;
        visitSubtree(*outermost, [&widgets](UIWidget&) { ++widgets; });
        state.budget = std::max(kFreeRuns, kRunsPerWidget * widgets);
    }
    if (state.realRuns <= state.budget)
        return true;
    if (!state.warned) {
        state.warned = true;
        g_logger.warning("LayoutFlex: layout budget exceeded, nested containers keep their last size");
    }
    return false;
}

FlexRunMemo::Recording::Recording(UIWidget& container)
    : m_container(container.static_self_cast()), m_fingerprint(fingerprintOf(container)),
      m_exceptions(std::uncaught_exceptions()), m_width(container.m_widthSpec), m_height(container.m_heightSpec)
{
}

FlexRunMemo::Recording::~Recording()
{
    // A run left by an exception or with its container gone leaves nothing to repeat.
    if (m_cancelled || std::uncaught_exceptions() != m_exceptions || m_container->isDestroyed())
        return;
    Entry entry;
    entry.fingerprint = m_fingerprint;
    entry.widthMarked = markedForMeasure(m_container->m_widthSpec) && !markedForMeasure(m_width);
    entry.heightMarked = markedForMeasure(m_container->m_heightSpec) && !markedForMeasure(m_height);
    visitSubtree(*m_container, [&entry](UIWidget& widget) {
        entry.end.push_back({widget.static_self_cast(), widget.m_rect, widget.m_widthSpec, widget.m_heightSpec,
                             widget.m_textSize});
    });
    std::vector<Entry>& entries = memo().entries[m_container.get()];
    const auto same = std::find_if(entries.begin(), entries.end(),
                                   [this](const Entry& e) { return e.fingerprint == m_fingerprint; });
    if (same != entries.end())
        entries.erase(same);
    if (entries.size() >= kEntriesPerContainer)
        entries.erase(entries.begin());
    entries.push_back(std::move(entry));
}

void FlexRunMemo::forget()
{
    MemoState& state = memo();
    state.entries.clear();
    state.realRuns = 0;
    state.budget = 0;
    state.warned = false;
}

