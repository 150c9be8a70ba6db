// Widget states: each bit recomputed from the tree and the widget system, the deferred recomputation of
// the child-position bits, and the state style merged from the style's "$" blocks.
#include "ui/uiwidget.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "core/eventdispatcher.h"
#include "core/stringutils.h"
#include "markup/qxmlnode.h"
#include "platform/platform.h"
#include "script/luainterface.h"
#include "ui/uimanager.h"

namespace {

struct StateName
{
    std::string_view name;
    int32_t state;
};

// The words of the state blocks' conditions.
constexpr std::array<StateName, 14> kStateNames{{
    {"active", Fw::ActiveState},
    {"focus", Fw::FocusState},
    {"hover", Fw::HoverState},
    {"pressed", Fw::PressedState},
    {"checked", Fw::CheckedState},
    {"disabled", Fw::DisabledState},
    {"on", Fw::OnState},
    {"first", Fw::FirstState},
    {"middle", Fw::MiddleState},
    {"last", Fw::LastState},
    {"alternate", Fw::AlternateState},
    {"dragging", Fw::DraggingState},
    {"hidden", Fw::HiddenState},
    {"mobile", Fw::MobileState},
}};

// The bits updateStates recomputes, in ascending order.
constexpr std::array<int32_t, 14> kAllStates{
    Fw::ActiveState,    Fw::FocusState,     Fw::HoverState,  Fw::PressedState, Fw::DisabledState,
    Fw::CheckedState,   Fw::OnState,        Fw::FirstState,  Fw::MiddleState,  Fw::LastState,
    Fw::AlternateState, Fw::DraggingState,  Fw::HiddenState, Fw::MobileState,
};

int32_t stateByName(std::string_view name)
{
    for (const StateName& entry : kStateNames)
        if (entry.name == name)
            return entry.state;
    return Fw::InvalidState;
}

// Whether a "$" block's condition (its tag without the "$") holds for the state word.
bool conditionHolds(std::string_view condition, uint32_t states)
{
    for (std::string word : stdext::splitString(condition, " ")) {
        if (word.empty())
            continue;
        const bool negated = word.front() == '!';
        if (negated)
            word.erase(0, 1);
        stdext::toLowerCase(word);
        stdext::trimSpaces(word);
        const int32_t state = stateByName(word);
        // An unknown name is a bit that is never set.
        const bool set = state != Fw::InvalidState && (states & static_cast<uint32_t>(state)) != 0;
        if (set == negated)
            return false;
    }
    return true;
}

} // namespace

bool UIWidget::hasStateBlocks(const QXMLNode& style)
{
    for (const QXMLNodePtr& node : style.allChildren())
        if (node && node->tag().starts_with('$'))
            return true;
    return false;
}

bool UIWidget::stateStyleMayApply() const
{
    return m_style && (hasFlag(FlagStyleHasStateBlocks) || (m_stateStyle && m_stateStyle->size() > 0));
}

bool UIWidget::computeState(int32_t state, bool value) const
{
    switch (state) {
    case Fw::ActiveState:
        for (const UIWidget* node = this; node; node = node->m_parent.get()) {
            if (!node->hasFlag(FlagEnabled))
                return false;
            if (node->m_parent && node->m_parent->m_focusedChild.get() != node)
                return false;
        }
        return true;
    case Fw::FocusState:
        return m_parent && m_parent->m_focusedChild.get() == this;
    case Fw::HoverState:
        if (isOnHtml())
            return value;
        return g_ui.getHoveredWidget().get() == this && !hasState(Fw::DisabledState);
    case Fw::PressedState:
        if (isOnHtml())
            return value;
        return g_ui.getPressedWidget().get() == this;
    case Fw::DisabledState:
        for (const UIWidget* node = this; node; node = node->m_parent.get())
            if (!node->hasFlag(FlagEnabled))
                return true;
        return false;
    case Fw::HiddenState:
        for (const UIWidget* node = this; node; node = node->m_parent.get())
            if (!node->hasFlag(FlagVisible))
                return true;
        return false;
    case Fw::FirstState:
        return m_parent && getChildIndex() == 1;
    case Fw::MiddleState: {
        if (!m_parent)
            return true;
        const int index = getChildIndex();
        return index != 1 && index != m_parent->getChildCount();
    }
    case Fw::LastState:
        return m_parent && getChildIndex() == m_parent->getChildCount();
    case Fw::AlternateState: {
        const int index = getChildIndex();
        return m_parent && index > 0 && index % 2 == 1;
    }
    case Fw::DraggingState:
        return g_ui.getDraggingWidget().get() == this;
    case Fw::MobileState:
        return g_platform.isMobile();
    default:
        return hasState(state);
    }
}

void UIWidget::updateState(int32_t state, bool value)
{
    if (isDestroyed() || state == Fw::InvalidState)
        return;
    // Checked and on belong to their setters; anything else is no single bit this computes.
    const bool computed = state == Fw::ActiveState || state == Fw::FocusState || state == Fw::HoverState ||
                          state == Fw::PressedState || state == Fw::DisabledState || state == Fw::HiddenState ||
                          state == Fw::FirstState || state == Fw::MiddleState || state == Fw::LastState ||
                          state == Fw::AlternateState || state == Fw::DraggingState || state == Fw::MobileState;
    if (!computed)
        return;

    const bool newValue = computeState(state, value);
    const bool oldValue = hasState(state);
    // Most recomputations change nothing; those cost no reference to the widget. Nor do those after
    // which no script can run: no children follow them, no state style applies, no event is raised.
    if (newValue == oldValue)
        return;
    const bool childrenFollow =
        (state == Fw::ActiveState || state == Fw::DisabledState || state == Fw::HiddenState) && hasChildren();
    UIWidgetPtr self;
    if (childrenFollow || state == Fw::DisabledState || state == Fw::HiddenState || stateStyleMayApply())
        self = static_self_cast();

    // These bits depend on the ancestors, so the children follow a change.
    if (childrenFollow) {
        // A copy, since a child's handlers may change the list; an empty one would still allocate.
        const UIWidgetList children = this->children();
        for (const UIWidgetPtr& child : children)
            child->updateState(state, false);
    }

    const uint32_t bit = static_cast<uint32_t>(state);
    const uint32_t newStates = newValue ? (m_states | bit) : (m_states & ~bit);
    if (newStates == m_states)
        return;
    m_states = newStates;

    updateStyle();

    if (state == Fw::DisabledState && !newValue && hasState(Fw::HoverState))
        g_ui.updateHoveredWidget(false);
    if (state == Fw::HiddenState)
        onVisibilityChange(!newValue);
}

void UIWidget::updateStates()
{
    if (isDestroyed())
        return;
    for (const int32_t state : kAllStates)
        updateState(state, false);
}

void UIWidget::updateChildrenIndexStates()
{
    if (isDestroyed() || hasFlag(FlagIndexStatesPending))
        return;
    setFlag(FlagIndexStatesPending, true);
    const UIWidgetPtr self = static_self_cast();
    g_dispatcher.deferEventEx(EventDispatcher::kDeferEventName, [self] {
        const UIWidgetList children = self->children();
        for (const UIWidgetPtr& child : children) {
            child->updateState(Fw::FirstState);
            child->updateState(Fw::MiddleState);
            child->updateState(Fw::LastState);
            child->updateState(Fw::AlternateState);
        }
        self->setFlag(FlagIndexStatesPending, false);
    });
}

void UIWidget::updateStyle()
{
    if (isDestroyed())
        return;

    // While a style is being applied a state change re-applies the state style once afterwards, not
    // in the middle of the keys; setStyleFromNode does that itself as soon as the keys are done.
    if (hasFlag(FlagLoadingStyle) && !hasFlag(FlagStateStylePending)) {
        if (hasFlag(FlagStateStyleFollows))
            return;
        setFlag(FlagStateStylePending, true);
        const UIWidgetPtr self = static_self_cast();
        g_dispatcher.deferEventEx(EventDispatcher::kDeferEventName, [self] {
            self->setFlag(FlagStateStylePending, false);
            self->updateStyle();
        });
        return;
    }
    if (!m_style)
        return;
    // Most styles have no state blocks: with no earlier block to undo, the new state style is empty
    // and there is nothing to look up or apply; the widget keeps what it has (none, or an empty one).
    if (!stateStyleMayApply())
        return;

    const QXMLNodePtr newStateStyle = QXMLNode::createWithTag({}, false);

    std::vector<QXMLNodePtr> applying;
    for (const QXMLNodePtr& node : m_style->allChildren())
        if (node && node->tag().starts_with('$') && conditionHolds(std::string_view(node->tag()).substr(1), m_states))
            applying.push_back(node);

    // The keys a previous state block changed get their base values back, and an HTML widget's
    // keys that no block sets any more the values they had before one did.
    if (m_stateStyle) {
        for (const QXMLNodePtr& node : m_stateStyle->allChildren()) {
            if (!node)
                continue;
            if (const QXMLNodePtr base = m_style->get(node->tag()))
                newStateStyle->addChild(base->clone());
            else if (std::none_of(applying.begin(), applying.end(),
                                  [&](const QXMLNodePtr& block) { return block->get(node->tag()) != nullptr; }))
                giveBackValuesBeforeState(node->tag(), *newStateStyle);
        }
    }

    for (const QXMLNodePtr& node : applying)
        newStateStyle->merge(node);

    for (const QXMLNodePtr& block : applying)
        keepValuesBeforeState(*block);
    applyStyle(newStateStyle);
    m_stateStyle = newStateStyle;
}

void UIWidget::setOn(bool on)
{
    if (hasState(Fw::OnState) == on)
        return;
    m_states = on ? (m_states | Fw::OnState) : (m_states & ~uint32_t(Fw::OnState));
    updateStyle();
}

void UIWidget::setChecked(bool checked)
{
    if (hasState(Fw::CheckedState) == checked)
        return;
    m_states = checked ? (m_states | Fw::CheckedState) : (m_states & ~uint32_t(Fw::CheckedState));
    updateStyle();
    callLuaField("onCheckChange", checked);
}

bool UIWidget::isHovered(bool orChild) const
{
    return hasState(Fw::HoverState) || (orChild && isChildHovered());
}

UIWidgetPtr UIWidget::getHoveredChild() const
{
    const UIWidgetPtr& hovered = g_ui.getHoveredWidget();
    if (!hovered)
        return nullptr;
    return getChildById(hovered->getId());
}
