// The node of the widget tree and the base of every widget: identity, parent and children, the
// rectangle and its limits, margins and padding, the layout that places the children, and the
// properties that scripts read and set.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "core/color.h"
#include "core/luaobject.h"
#include "core/point.h"
#include "core/rect.h"
#include "core/size.h"
#include "core/timer.h"
#include "graphics/coordsbuffer.h"
#include "graphics/drawpool.h"
#include "graphics/texture.h"
#include "text/alignment.h"
#include "text/bitmapfont.h"
#include "text/textwrapoptions.h"
#include "ui/uidefinitions.h"
#include "ui/uiflowcontext.h"
#include "ui/uihtmlnode.h"
#include "ui/uistylekeyplan.h"
#include "ui/uitextevents.h"

class UIWidget;
class UILayout;
class UIAnchorLayout;
class QXMLNode;
class PainterShaderProgram;
using PainterShaderProgramPtr = std::shared_ptr<PainterShaderProgram>;
using UIWidgetPtr = std::shared_ptr<UIWidget>;
using UIWidgetList = std::deque<UIWidgetPtr>;
using UILayoutPtr = std::shared_ptr<UILayout>;
using UIAnchorLayoutPtr = std::shared_ptr<UIAnchorLayout>;
using QXMLNodePtr = std::shared_ptr<QXMLNode>;

// Always owned through a shared pointer and used on the logic thread only. A destroyed widget stays an
// object until its last owner goes, but ignores tree, order and layout requests.
class UIWidget : public LuaObject
{
public:
    // Bits of the flag word.
    enum Flag : uint64_t
    {
        FlagTextWrap = 1ull << 0,
        FlagTextVerticalAutoResize = 1ull << 1,
        FlagTextHorizontalAutoResize = 1ull << 2,
        FlagTextUpperCase = 1ull << 3,
        FlagEnabled = 1ull << 4,
        FlagVisible = 1ull << 5,
        FlagFocusable = 1ull << 6,
        FlagFixedSize = 1ull << 7,
        FlagPhantom = 1ull << 8,
        FlagDraggable = 1ull << 9,
        FlagDestroyed = 1ull << 10,
        FlagClipping = 1ull << 11,
        FlagCustomId = 1ull << 12,
        FlagGeometryNotificationPending = 1ull << 13,
        FlagMovePending = 1ull << 14,
        FlagLoadingStyle = 1ull << 15,
        FlagStateStylePending = 1ull << 16,
        FlagFirstOnStyle = 1ull << 17,
        FlagImageBordered = 1ull << 18,
        FlagImageFixedRatio = 1ull << 19,
        FlagImageRepeated = 1ull << 20,
        FlagImageSmooth = 1ull << 21,
        FlagImageAutoResize = 1ull << 22,
        FlagImageIndividualAnimation = 1ull << 23,
        FlagIndexStatesPending = 1ull << 24,
        FlagLayoutHeldTemporarily = 1ull << 25,
        FlagHtmlLayoutDirty = 1ull << 26,
        FlagHtmlSizeDirty = 1ull << 27,
        // Set while setStyleFromNode applies a style: it recomputes the state style itself afterwards.
        FlagStateStyleFollows = 1ull << 28,
        // m_style is a node of the UI manager's style table, shared with the other widgets made from
        // it: the widget copies it before anything would change it.
        FlagStyleShared = 1ull << 29,
        // m_style has "$" state blocks.
        FlagStyleHasStateBlocks = 1ull << 30,
        // A script gave the text alignment: a table part lines its cells' content up by it, where
        // the style the sheets gave would line it up otherwise.
        FlagTextAlignByScript = 1ull << 31,
    };

    enum class Axis : uint8_t
    {
        Width,
        Height,
    };

    UIWidget();
    ~UIWidget() override;

    static UIWidgetPtr create() { return std::make_shared<UIWidget>(); }

    // ---- Tree ----
    // The widgets are taken by value: a reference into some widget's children would change under
    // the operation as it edits those children.
    void addChild(UIWidgetPtr child);
    void insertChild(int index, UIWidgetPtr child);
    void removeChild(UIWidgetPtr child);
    void removeChildByIndex(int index);
    void setParent(UIWidgetPtr parent);
    void setId(const std::string& id);
    void setLayout(const UILayoutPtr& layout);
    void destroy();
    void destroyChildren();
    void removeChildren();
    void hideChildren();
    void showChildren();
    // Runs the callbacks when the widget is destroyed; world objects that attach widgets keep one here.
    void addOnDestroyCallback(const std::string& name, std::function<void()> callback);
    void removeOnDestroyCallback(const std::string& name);

    const std::string& getId() const { return m_id; }
    const std::string& getSource() const { return m_source; }
    const std::string& getHtmlId() const { return m_htmlId; }
    // Gives the widget a new generated HTML id and, from its element's id attribute, its widget id;
    // an attribute the document's lookup gives to another element yields the generated id and a
    // warning (uiwidgethtmlid.cpp).
    void ensureUniqueHtmlId();
    uint32_t getHtmlDocumentId() const { return m_htmlDocumentId; }
    void setHtmlDocumentId(uint32_t id) { m_htmlDocumentId = id; }
    // The module name of a registered document; nothing for an unknown one. The HTML documents
    // layer installs it; until then no document counts as registered.
    using HtmlDocumentModuleLookup = std::function<std::optional<std::string>(uint32_t documentId)>;
    static void setHtmlDocumentModuleLookup(HtmlDocumentModuleLookup lookup);
    static std::optional<std::string> lookupHtmlDocumentModule(uint32_t documentId);
    const QXMLNodePtr& getStyle() const { return m_style; }
    // The position where the next created child goes (the HTML layer sets it); -1 appends.
    int32_t getInsertIndex() const { return m_insertIndex; }
    void setInsertIndex(int32_t index) { m_insertIndex = index; }
    std::string getStyleName() const;
    const UILayoutPtr& getLayout() const { return m_layout; }
    const UIWidgetPtr& getParent() const { return m_parent; }
    const UIWidgetList& getChildren() const { return children(); }
    int getChildCount() const { return static_cast<int>(m_childSlots.size() - m_childHoles); }
    bool hasChildren() const { return !m_childSlots.empty(); }
    // The ends of the slots are never holes.
    UIWidgetPtr getLastChild() const { return m_childSlots.empty() ? nullptr : m_childSlots.back(); }
    UIWidgetPtr getFirstChild() const { return m_childSlots.empty() ? nullptr : m_childSlots.front(); }
    // The child's 1-based position, -1 when it is not a child; without a child, this widget's own.
    int getChildIndex(const UIWidgetPtr& child = nullptr) const;
    UIWidgetPtr getNextWidget() const;
    UIWidgetPtr getPrevWidget() const;
    bool isOnHtml() const { return static_cast<bool>(m_htmlNode); }
    bool isDestroyed() const { return hasFlag(FlagDestroyed); }
    bool hasAnchoredLayout() const;
    bool hasEventListener(uint8_t mask) const { return (m_eventListeners & mask) != 0; }
    uint64_t getFlags() const { return m_flags; }
    // True when any bit of the mask is set.
    bool hasFlag(uint64_t mask) const { return (m_flags & mask) != 0; }
    // For the layers that own bits of the word (styles, states, HTML).
    void setFlag(uint64_t mask, bool on) { m_flags = on ? (m_flags | mask) : (m_flags & ~mask); }

    // ---- Styles (applied by the style layer, uiwidgetstyle.cpp) ----
    void setStyle(const std::string& styleName);
    void setStyleFromNode(const QXMLNodePtr& styleNode);
    // setStyleFromNode for a style of the UI manager's table that applying does not change (the UI
    // manager checks that): the widget keeps that very node as its style, and copies it before
    // changing it. The plan of the node's keys, when given, spares looking them up.
    void setSharedStyle(const QXMLNodePtr& style, const UIStyleKeyPlan* plan = nullptr);
    // The plan of a style node's keys, made once for the style table's nodes.
    static UIStyleKeyPlanPtr makeStyleKeyPlan(const QXMLNodePtr& style);
    void mergeStyle(const QXMLNodePtr& styleNode);
    // mergeStyle for a node that nothing changes and that many widgets take, with the plan of its
    // keys. A widget still sharing its table style gets the merged node shared as well: one merged
    // node per table style and merged node, copied when the widget changes it.
    void mergeSharedStyle(const QXMLNodePtr& styleNode, const UIStyleKeyPlan* plan);
    // One "anchors." key of a style: throws QXMLException for the node when the key cannot apply.
    void applyAnchorStyle(const QXMLNodePtr& node);

    // ==== States, focus, locking, child order, events and input (uiwidgetstates.cpp,
    // uiwidgetfocus.cpp, uiwidgetorder.cpp, uiwidgetevents.cpp, uiinputdispatch.cpp) ====
    // Bits of the text listeners (hasEventListener).
    enum EventListener : uint8_t
    {
        EventTextClick = 1,
        EventTextHover = 2,
    };

    // Recomputes one state bit from the tree and the widget system; `value` is used only for the hover
    // and pressed bits of HTML widgets. A changed bit re-applies the state style.
    void updateState(int32_t state, bool value = false);
    void updateStates();
    void updateChildrenIndexStates();
    // Merges the "$" blocks whose condition holds and applies them over the style.
    void updateStyle();
    // Applies a style node's keys; never throws (a failing key is logged and ends the style).
    void applyStyle(const QXMLNodePtr& styleNode);
    // The keys of one style: the base, image and text keys, then the class's own.
    virtual void onStyleApply(const std::string& styleName, const QXMLNodePtr& styleNode);
    void parseBaseStyle(const QXMLNodePtr& styleNode);
    // One plain key of the base vocabulary (uiwidgetstylekeys.cpp); false when the key ends the pass.
    bool applyBaseKey(const QXMLNodePtr& node);
    // applyBaseKey in its two halves: what the tag names, and applying that with the node.
    static UIStyleKeyPlan::BaseKey resolveBaseKey(std::string_view tag);
    bool runBaseKey(const UIStyleKeyPlan::BaseKey& key, const QXMLNodePtr& node);
    // Whether parseTextStyle may read the key: those it reads begin with one of few letters.
    static bool mayBeTextKey(std::string_view tag);
    // What applying the key node to any widget would fail with while reading its value, or empty
    // when the read succeeds. Only the keys every widget reads (base, image and text keys) are
    // known; the keys of one widget class (a text edit's, say) are read by that class alone.
    static std::string styleValueError(const QXMLNodePtr& node);
    // Whether the key's value can fail to read at all: most keys take any text.
    static bool hasStyleValueCheck(std::string_view tag);
    // The "layout" key: a type makes a fresh layout, children are the layout's own keys.
    void parseLayoutKey(const QXMLNodePtr& node);
    virtual void parseCustomStyle(const QXMLNodePtr& styleNode) { (void)styleNode; }
    // The "$" blocks last applied over the style; null while the style has never had any.
    const QXMLNodePtr& getStateStyle() const { return m_stateStyle; }

    void focusChild(const UIWidgetPtr& child, uint8_t reason);
    void focusNextChild(uint8_t reason, bool rotate);
    void focusPreviousChild(uint8_t reason, bool rotate);
    void focus();
    void focusByMouse();
    void lockChild(const UIWidgetPtr& child);
    void unlockChild(const UIWidgetPtr& child);
    void lock();
    void unlock();
    void lowerChild(const UIWidgetPtr& child);
    void raiseChild(const UIWidgetPtr& child);
    void lower();
    void raise();
    void moveChildToIndex(const UIWidgetPtr& child, int index);
    void reorderChildren(const std::vector<UIWidgetPtr>& children);
    void grabMouse();
    void ungrabMouse();
    void grabKeyboard();
    void ungrabKeyboard();

    void setEnabled(bool enabled);
    void setDisabled(bool disabled) { setEnabled(!disabled); }
    void setVisible(bool visible);
    void hide() { setVisible(false); }
    void show() { setVisible(true); }
    void setOn(bool on);
    void setChecked(bool checked);
    void setFocusable(bool focusable);
    void setPhantom(bool phantom) { setFlag(FlagPhantom, phantom); }
    void setDraggable(bool draggable) { setFlag(FlagDraggable, draggable); }
    void setLastFocusReason(uint8_t reason) { m_lastFocusReason = reason; }
    void setAutoFocusPolicy(uint8_t policy) { m_autoFocusPolicy = policy; }

    bool hasState(int32_t state) const { return state != Fw::InvalidState && (m_states & state) != 0; }
    int32_t getStates() const { return static_cast<int32_t>(m_states); }
    const UIWidgetPtr& getFocusedChild() const { return m_focusedChild; }
    uint8_t getLastFocusReason() const { return m_lastFocusReason; }
    uint8_t getAutoFocusPolicy() const { return m_autoFocusPolicy; }
    bool isActive() const { return hasState(Fw::ActiveState); }
    bool isFocused() const { return hasState(Fw::FocusState); }
    bool isPressed() const { return hasState(Fw::PressedState); }
    bool isDisabled() const { return hasState(Fw::DisabledState); }
    bool isEnabled() const { return !hasState(Fw::DisabledState); }
    bool isChecked() const { return hasState(Fw::CheckedState); }
    bool isOn() const { return hasState(Fw::OnState); }
    bool isFirst() const { return hasState(Fw::FirstState); }
    bool isMiddle() const { return hasState(Fw::MiddleState); }
    bool isLast() const { return hasState(Fw::LastState); }
    bool isAlternate() const { return hasState(Fw::AlternateState); }
    bool isDragging() const { return hasState(Fw::DraggingState); }
    bool isHidden() const { return hasState(Fw::HiddenState); }
    bool isVisible() const { return !hasState(Fw::HiddenState); }
    bool isEffectivelyVisible() const { return !hasState(Fw::HiddenState) || m_display != DisplayType::None; }
    bool isExplicitlyVisible() const { return hasFlag(FlagVisible); }
    bool isExplicitlyEnabled() const { return hasFlag(FlagEnabled); }
    bool isPhantom() const { return hasFlag(FlagPhantom); }
    bool isFocusable() const { return hasFlag(FlagFocusable); }
    bool isDraggable() const { return hasFlag(FlagDraggable); }
    bool isFirstOnStyle() const { return hasFlag(FlagFirstOnStyle); }
    // With `orChild`, also true while a direct child is the hovered widget.
    bool isHovered(bool orChild = false) const;
    bool isChildHovered() const { return getHoveredChild() != nullptr; }
    UIWidgetPtr getHoveredChild() const;
    const Point& getLastClickPosition() const { return m_lastClickPosition; }
    // The event text of the first clickable text span whose rectangle holds the point (edges
    // included); empty when none does. Scripts call it getTextByPos.
    std::string getTextEventAt(const Point& point) const;

    // Input walks: the deepest focused widget sees a key first; the mouse walks collect the widgets
    // under the pointer, deepest first.
    bool propagateOnKeyText(const std::string& keyText);
    bool propagateOnKeyDown(uint8_t keyCode, int32_t keyboardModifiers);
    bool propagateOnKeyPress(uint8_t keyCode, int32_t keyboardModifiers, int32_t autoRepeatTicks);
    bool propagateOnKeyUp(uint8_t keyCode, int32_t keyboardModifiers);
    bool propagateOnMouseEvent(const Point& mousePos, UIWidgetList& widgetList, bool checkContainment);
    bool propagateOnMouseMove(const Point& mousePos, const Point& mouseMoved, UIWidgetList& widgetList);

    // Event slots: each raises the script field of its name; a bool result is "handled".
    virtual void onFocusChange(bool focused, uint8_t reason);
    virtual void onChildFocusChange(const UIWidgetPtr& focusedChild, const UIWidgetPtr& unfocusedChild,
                                    uint8_t reason);
    virtual void onHoverChange(bool hovered);
    virtual bool onDragEnter(const Point& mousePos);
    virtual bool onDragLeave(const UIWidgetPtr& droppedWidget, const Point& mousePos);
    virtual bool onDragMove(const Point& mousePos, const Point& mouseMoved);
    virtual bool onDrop(const UIWidgetPtr& draggedWidget, const Point& mousePos);
    virtual bool onKeyText(const std::string& keyText);
    virtual bool onKeyDown(uint8_t keyCode, int32_t keyboardModifiers);
    virtual bool onKeyPress(uint8_t keyCode, int32_t keyboardModifiers, int32_t autoRepeatTicks);
    virtual bool onKeyUp(uint8_t keyCode, int32_t keyboardModifiers);
    virtual bool onMousePress(const Point& mousePos, uint8_t button);
    virtual bool onMouseRelease(const Point& mousePos, uint8_t button);
    virtual bool onMouseMove(const Point& mousePos, const Point& mouseMoved);
    virtual bool onMouseWheel(const Point& mousePos, uint8_t direction);
    virtual bool onClick(const Point& mousePos);
    virtual bool onDoubleClick(const Point& mousePos);
    virtual void onTextHoverChange(const std::string& text, bool hovered);

    // An empty name clears the shader at once; a name is looked up at the dispatcher's next poll.
    virtual void setShader(std::string_view name);
    const PainterShaderProgramPtr& getShader() const { return m_shader; }
    virtual bool hasShader() const { return static_cast<bool>(m_shader); }
    // Holds the layout's updates until the dispatcher's next poll, then updates once.
    void disableUpdateTemporarily();

private:
    // Applies the style and keeps it as the widget's, marked shared or not.
    void takeStyle(const QXMLNodePtr& styleNode, bool shared, const UIStyleKeyPlan* plan);
    // The plan of the node being applied, when it has one.
    const UIStyleKeyPlan* keyPlanFor(const QXMLNodePtr& styleNode) const
    {
        return m_stylePlan && m_stylePlan->style == styleNode ? m_stylePlan : nullptr;
    }
    // Makes a shared style the widget's own copy before it changes.
    void ensureOwnStyle();
    static bool hasStateBlocks(const QXMLNode& style);
    // Whether updateStyle would apply a state style (and so may run scripts).
    bool stateStyleMayApply() const;
    bool isEligibleForFocus() const;
    // Focuses the first eligible child after the focused one, walking the children backwards if
    // asked (wrapping if asked). The walk stops at the first eligible child, so it costs no more than
    // the children it passes.
    void focusFirstEligible(bool backwards, uint8_t reason, bool rotate);
    // The visible descendants the hit test accepts, deepest first, topmost child first.
    UIWidgetList recursiveGetChildrenHit(const Point& childPos, bool (UIWidget::*hit)(const Point&) const) const;
    bool computeState(int32_t state, bool value) const;
    void enableChildrenForLock(const UIWidgetPtr& lock);

    QXMLNodePtr m_stateStyle;
    // An HTML widget's state rules come from a sheet: a key that only a state block sets takes back,
    // when the block stops applying, the value it had before. One child per such key, holding the
    // keys that give that value back; null while no state block set one.
    QXMLNodePtr m_valuesBeforeState;
    // For each key of the state block the widget's style does not hold, the values it has now, kept
    // until the key is given back; and the keys that give back the value of `tag`, when kept.
    void keepValuesBeforeState(const QXMLNode& stateBlock);
    void giveBackValuesBeforeState(const std::string& tag, QXMLNode& into);
    PainterShaderProgramPtr m_shader;
    Timer m_clickTimer = stoppedTimer();
    static Timer stoppedTimer()
    {
        Timer timer;
        timer.stop();
        return timer;
    }

public:
    // ==== End of states, focus, locking, child order, events and input ====

    // ---- Geometry ----
    bool setRect(const Rect& rect);
    void resize(int width, int height);
    void setSize(const Size& size) { resize(size.width(), size.height()); }
    void setWidthPx(int width);
    void setHeightPx(int height);
    void setWidth(const std::string& cssLength) { setSizeFromCss(Axis::Width, cssLength); }
    void setHeight(const std::string& cssLength) { setSizeFromCss(Axis::Height, cssLength); }
    void setSizeFromCss(Axis axis, const std::string& cssLength);
    void applySizeMode(Axis axis, SizeMode mode, int value);
    static SizeMode parseSizeUnit(std::string_view text);
    void setX(int x) { move(x, m_rect.top()); }
    void setY(int y) { move(m_rect.left(), y); }
    void setPosition(const Point& pos) { move(pos.x, pos.y); }
    void move(int x, int y);
    void setMinWidth(int width);
    void setMaxWidth(int width);
    void setMinHeight(int height);
    void setMaxHeight(int height);
    void setMinSize(const Size& size);
    void setMaxSize(const Size& size);
    void bindRectToParent();
    void updateParentLayout();
    // This HTML widget, a child of an HTML box, was shown or hidden. As updateParentLayout, but
    // the parent's pass waits for the dispatcher: the HTML pass places the child again itself, so
    // many such changes in one handler cost one pass of the parent's layout instead of one each,
    // and none for a flow of blocks, whose children the HTML pass places one by one.
    void noteShownOrHidden();
    // What a changed rectangle of an HTML widget asks of the layouts: its own one's pass (none for a
    // box that only grew downwards while no child is tied to its bottom), and of its parent's
    // anchor layout a pass over this child and those hooked to it. A box whose children were carried
    // along with its move (carried) owes its own layout nothing.
    void reportHtmlResize(bool heightOnly, bool carried = false);
    // Runs the parent layout's scheduled pass now when one is owed (not from inside that pass).
    void runPendingParentLayout() const;
    void updateLayout();
    void updateAnchorsNow();
    void setVirtualOffset(const Point& offset);
    void setFixedSize(bool fixed);
    bool isAnchored() const;
    bool isFixedSize() const { return hasFlag(FlagFixedSize); }

    // A read of the geometry first runs a pass the parent's layout still owes this widget, so that
    // coalesced layouts answer as if they had placed the children at once.
    int getX() const { return settledRect().x(); }
    int getY() const { return settledRect().y(); }
    Point getPosition() const { return settledRect().topLeft(); }
    int getWidth() const { return settledRect().width(); }
    int getHeight() const { return settledRect().height(); }
    Size getSize() const { return settledRect().size(); }
    const Rect& getRect() const { return settledRect(); }
    Point getCenter() const;
    int getMinWidth() const { return m_minSize.width(); }
    int getMaxWidth() const { return m_maxSize.width(); }
    int getMinHeight() const { return m_minSize.height(); }
    int getMaxHeight() const { return m_maxSize.height(); }
    const Size& getMinSize() const { return m_minSize; }
    const Size& getMaxSize() const { return m_maxSize; }
    const Point& getVirtualOffset() const { return m_virtualOffset; }
    const SizeSpec& getWidthSpec() const { return m_widthSpec; }
    const SizeSpec& getHeightSpec() const { return m_heightSpec; }

    bool containsPoint(const Point& point) const { return m_rect.contains(point); }
    bool containsMarginPoint(const Point& point) const { return getMarginRect().contains(point); }
    bool containsPaddingPoint(const Point& point) const { return getPaddingRect().contains(point); }

    // ---- Properties ----
    void setBackgroundColor(const Color& color);
    void setBackgroundOffsetX(int x);
    void setBackgroundOffsetY(int y);
    void setBackgroundOffset(const Point& offset);
    void setBackgroundWidth(int width);
    void setBackgroundHeight(int height);
    void setBackgroundSize(const Size& size);
    void setBackgroundRect(const Rect& rect);
    const Color& getBackgroundColor() const { return m_backgroundColor; }
    int getBackgroundOffsetX() const { return m_backgroundRect.x(); }
    int getBackgroundOffsetY() const { return m_backgroundRect.y(); }
    Point getBackgroundOffset() const { return m_backgroundRect.topLeft(); }
    int getBackgroundWidth() const { return m_backgroundRect.width(); }
    int getBackgroundHeight() const { return m_backgroundRect.height(); }
    Size getBackgroundSize() const { return m_backgroundRect.size(); }
    const Rect& getBackgroundRect() const { return m_backgroundRect; }

    void setMarginTop(int margin);
    void setMarginRight(int margin);
    void setMarginBottom(int margin);
    void setMarginLeft(int margin);
    void setMarginTopAuto();
    void setMarginBottomAuto();
    void setMarginLeftAuto();
    void setMarginRightAuto();
    int getMarginTop() const { return m_marginTop; }
    int getMarginRight() const { return m_marginRight; }
    int getMarginBottom() const { return m_marginBottom; }
    int getMarginLeft() const { return m_marginLeft; }
    void setPaddingTop(int padding);
    void setPaddingRight(int padding);
    void setPaddingBottom(int padding);
    void setPaddingLeft(int padding);
    int getPaddingTop() const { return m_paddingTop; }
    int getPaddingRight() const { return m_paddingRight; }
    int getPaddingBottom() const { return m_paddingBottom; }
    int getPaddingLeft() const { return m_paddingLeft; }

    void setOpacity(float opacity);
    float getOpacity() const { return m_opacity; }
    void setRotation(float degrees);
    float getRotation() const { return m_rotation; }
    void setBackgroundDrawOrder(uint8_t order) { m_backgroundDrawOrder = clampDrawOrder(order); }
    void setImageDrawOrder(uint8_t order) { m_imageDrawOrder = clampDrawOrder(order); }
    void setIconDrawOrder(uint8_t order) { m_iconDrawOrder = clampDrawOrder(order); }
    void setTextDrawOrder(uint8_t order) { m_textDrawOrder = clampDrawOrder(order); }
    void setBorderDrawOrder(uint8_t order) { m_borderDrawOrder = clampDrawOrder(order); }
    uint8_t getBackgroundDrawOrder() const { return m_backgroundDrawOrder; }
    uint8_t getImageDrawOrder() const { return m_imageDrawOrder; }
    uint8_t getIconDrawOrder() const { return m_iconDrawOrder; }
    uint8_t getTextDrawOrder() const { return m_textDrawOrder; }
    uint8_t getBorderDrawOrder() const { return m_borderDrawOrder; }
    void setClipping(bool clipping);
    bool isClipping() const;
    void setAutoRepeatDelay(uint16_t delay) { m_autoRepeatDelay = delay; }
    uint16_t getAutoRepeatDelay() const { return m_autoRepeatDelay; }
    void setPositionType(PositionType type);
    PositionType getPositionType() const { return m_positionType; }
    DisplayType getDisplay() const { return m_display; }
    OverflowType getOverflow() const { return m_overflow; }

    // ---- CSS values for the HTML layout (uiwidgetcss.cpp) ----
    // The widget stores them whatever it is; the passes they queue run only on HTML-built widgets.
    void setDisplay(DisplayType display);
    void setFloat(uint8_t floatType);
    void setClear(uint8_t clearType);
    void setJustifyItems(uint8_t justifyItems);
    // `side` is "top", "right", "bottom" or "left"; the text a CSS length (px, em or %).
    void setPositionOffset(std::string_view side, std::string_view cssLength);
    void setLineHeight(std::string_view cssLength);
    // "scroll" newly set adds a VerticalScrollBar right after the widget in its parent (none when
    // that style is missing); hidden, scroll and clip turn clipping on, visible and auto off.
    void setOverflow(std::string_view text);
    bool isInHtmlLayout() const { return m_inHtmlLayout; }
    uint8_t getFloat() const { return m_floatType; }
    uint8_t getClear() const { return m_clearType; }
    uint8_t getJustifyItems() const { return m_justifyItems; }
    // Value -1 (read as 0 pixels) while the side was never given; an unknown side gives that too.
    SizeSpec getPositionOffset(std::string_view side) const;
    const SizeSpec& getLineHeightSpec() const { return m_lineHeightSpec; }
    // The pixels the inline flow lines up by, whatever the unit; -1 while no line height is set.
    int getLineHeight() const { return m_lineHeightSpec.resolved; }
    // A CSS length: the text trimmed and lower-cased in place, the mode by its unit and the number
    // as the value (no digits give 0).
    static SizeSpec readCssLength(std::string& text);
    // ---- The deferred HTML layout pass (uiwidgethtmlupdate.cpp) ----
    // Marks the widget with FlagHtmlSizeDirty or FlagHtmlLayoutDirty, queues it once while it is
    // marked and posts the pass; nothing on a widget that was not built from HTML or for another
    // flag. Throws std::bad_weak_ptr (nothing marked or queued) for a widget no shared pointer owns.
    // Inline: a set bit means queued and posted, and style changes repeat marks in bursts.
    void scheduleHtmlUpdate(uint64_t mark)
    {
        if (!hasFlag(mark))
            queueHtmlUpdate(mark);
    }
    // What scheduleHtmlUpdate does for a bit not yet set. A widget marked for being placed again
    // alone (keepsMeasure: a sibling before it changed, nothing of its own) keeps its kept measure.
    void queueHtmlUpdate(uint64_t mark, bool keepsMeasure = false);
    // Marks a widget to be placed again after a change beside it, with its own state as it was.
    void schedulePlacement()
    {
        if (!hasFlag(FlagHtmlLayoutDirty))
            queueHtmlUpdate(FlagHtmlLayoutDirty, true);
    }
    // A widget already queued takes its turn after the widgets queued so far instead, with the marks
    // it has: a box laid out anew comes before what it holds, as in a build.
    void moveHtmlTurnToEnd();
    // The pass posted to g_dispatcher: at most 48 rounds and 2048 widgets per run, the rest posted
    // again in order.
    static void runHtmlUpdates();
    // Drops the queue and forgets the posted pass, for a dispatcher that will not run it (shutdown).
    static void discardHtmlUpdates();
    static int32_t getHtmlLayoutGeneration();
    static size_t getHtmlUpdateQueueSize();
    static bool isHtmlUpdateScheduled();
    static bool isBlockLevelDisplay(DisplayType display);
    // A table's row group, row, cell, column or caption.
    static bool isTablePartDisplay(DisplayType display);
    // A box whose children the flow stacks as blocks and lines up inline: block, list item, inline-block.
    static bool isFlowDisplay(DisplayType display);
    // A flex container of either kind: flex or inline-flex.
    static bool isFlexDisplay(DisplayType display);
    // A box that stands in a line of text: inline, inline-block, inline-flex, inline-grid.
    static bool isInlineLevelDisplay(DisplayType display);
    // The mode of a content-sized axis as the style asked for it: auto, where the display made it a
    // size the content gives.
    SizeMode askedSizeMode(Axis axis) const;
    // After a display change of a box laid out as `old`: the text runs beside it and, out of a flex
    // kind, its children are laid out again in the flow they now stand in.
    void forgetPlacesOfDisplay(DisplayType old);
    // Shown as another kind (or shown again), the box and everything below it wait for the pass as
    // a build of the same markup leaves them: sizes their content or their container gives are
    // measured anew, and each widget is queued for both passes in tree order.
    void layOutSubtreeAsBuilt();
    // The same for this widget alone.
    void layOutAsBuilt();
    // This HTML widget changed as its parent's content measure reads it (a size, a display, a text,
    // shown or hidden, in or out of the flow): the content-sized ancestors are sized again (the
    // parent's noteChangeBelow); with relayoutSiblings this widget and the siblings it may move are
    // marked for placement too.
    void noteMeasuredChange(bool relayoutSiblings);
    // This widget's children list changed (the child appended, inserted, moved or removed): when
    // both it and the child are HTML widgets, its noteChangeBelow, and relayoutChildren marks its
    // children (a removed child's former siblings) for placement.
    void noteChildEdit(const UIWidgetPtr& child, bool relayoutChildren);
    // The handlers of the two marks: the geometry pass (uiwidgethtmlgeometry.cpp) and the flow
    // placement, which the flow layer fills.
    virtual void updateHtmlGeometry();
    virtual void updateHtmlAnchors();
    // Resolves auto and percent sizes against an available size (-1: none) and goes on into the
    // children of a widget that changed.
    void applyPercentSizes(int availableWidth, int availableHeight);
    // This box's width changed: the children whose width follows it (blocks of auto width,
    // percentages, text runs) and its own height by content are due for the geometry pass again.
    void markWidthFollowersDue();
    // The measure of this box sized by its content gave it another width than widthBefore.
    void noteWidthOfContent(int widthBefore);
    // Marks the followers of this box when a block of auto width in it was laid out at another
    // width than the box's content width gives it now; true when it marked them.
    bool markFollowersOfAnOldWidth();
    // Measures the children (or the text); axes that wait for a content size are resized.
    void measureHtmlContent(int& width, int& height);
    // The parent, or for an absolute widget the nearest positioned ancestor; null when none.
    UIWidgetPtr getContainingBlock() const;
    // Another text run or inline box of the parent's flow stands beside this one on its line.
    bool sharesLineWithSiblings() const;
    // Inline content came into or left this box's children: the text runs that stood alone in its
    // flow, or stand alone now, take the width their line gives them again (uiwidgethtmltext.cpp).
    void refitTextRuns();
    // A text run or inline box in its parent's flow, which shares a line with the others: only such
    // a child coming or going changes which runs stand alone.
    static bool isInlineInFlow(const UIWidget& child);
    // A text run that an edit put right after a run ending in a blank drops its own leading one:
    // collapsed, the two blanks are one.
    void dropBlankAfterRun();
    // A script gave this widget its text alignment: a table part lines up the content of the cells
    // at and below it by that alignment from now on (uiwidgethtmlflow.cpp).
    void noteTextAlignGivenByScript();
    // This box came into its parent's flow: the text runs right before and after it collapse the
    // blanks at the edge they share with it anew, as their text gives them and as a fresh build of
    // the page collapses them (uiwidgethtmltext.cpp). Every box comes in inline; a sheet that makes
    // it a block collapses them again as it sets the display.
    void recollapseRunsBeside();
    // This text run collapses its blanks anew against its neighbours of the moment, from the text
    // its node holds (a text a script gave the run alone is left as it is).
    void recollapseRunBlanks();
    // Sizes and places the children of a flex or inline-flex widget in lines (uiflexlayout.cpp);
    // its callers check the display. Nothing while this widget's own run is active.
    void layoutFlex();
    bool isInFlexLayout() const { return m_inFlexLayout; }
    // Marks the automatic and percent sizes of every shown descendant for measuring again; the
    // widget itself is left alone.
    void invalidateDescendantAutoSizes();
    // Sizes the columns, rows and cells of a table widget (uiwidgethtmltable.cpp).
    void layoutTable();
    TableSizeMemo& getTableWidthMemo() { return m_tableWidthMemo; }
    TableSizeMemo& getTableHeightMemo() { return m_tableHeightMemo; }
    // After an edit below a table: its content-sized parts wait for a new measure.
    void remeasureTableParts();
    // After that table's one layout: the parts it left waiting for a measure get their own pass.
    void queueUnresolvedTableParts();
    // Sizes an absolute widget against its containing block and resolves its four offsets, which
    // the anchor layout adds once in place of margins (uiwidgethtmlabsolute.cpp).
    void applyAbsoluteGeometry();
    // ---- Flow placement (uiwidgethtmlflow.cpp) ----
    // kind: the float kind asked for (none 0, left 1, right 2).
    FlowContext collectFlowContext(int kind);
    void anchorFloat(const FlowContext& context, int kind, bool cleared);
    void anchorInRow(const FlowContext& context, bool cleared);
    void anchorInline(const FlowContext& context, bool cleared);
    void anchorBlock(const FlowContext& context, bool cleared);
    void applyPlacement();
    // The property on this widget's node, else on the nearest table ancestors' nodes in turn.
    std::string getInheritedStyle(const std::string& property) const;
    // Float kind of the float value: left and inline-start 1, right and inline-end 2, else 0.
    int getFloatKind() const;
    // The pixels the anchor layout moves the widget by on one side: the offset an absolute widget's
    // geometry resolved, a pixel offset as given, 0 for auto and unresolved units.
    int getOffsetPixels(Fw::AnchorEdge side) const;
    bool isOffsetSet(Fw::AnchorEdge side) const;
    // Empties the widget's anchors in the parent's anchor layout without a relayout.
    void clearAnchors();
    // The HTML layer links the element it built the widget from.
    void setHtmlNode(UIHtmlNodePtr node);
    // Puts the child's HTML node among this widget's node children where the widget order says:
    // before the node of the next child widget that has one, else at the end; nothing unless both
    // widgets have a node and the child is a child of this widget.
    void placeChildHtmlNode(const UIWidgetPtr& child);
    const UIHtmlNodePtr& getHtmlNode() const { return m_htmlNode; }

    void setFlexDirection(FlexDirection direction);
    void setFlexWrap(FlexWrap wrap);
    void setJustifyContent(JustifyContent justify);
    void setAlignItems(AlignItems align);
    void setAlignContent(AlignContent align);
    void setRowGap(int gap);
    void setColumnGap(int gap);
    void setGap(int rowGap, int columnGap);
    void setOrder(int order);
    void setFlexGrow(float grow);
    void setFlexShrink(float shrink);
    void setFlexBasis(FlexBasis basis);
    void setAlignSelf(AlignSelf align);
    FlexDirection getFlexDirection() const { return m_flex.direction; }
    FlexWrap getFlexWrap() const { return m_flex.wrap; }
    JustifyContent getJustifyContent() const { return m_flex.justifyContent; }
    AlignItems getAlignItems() const { return m_flex.alignItems; }
    AlignContent getAlignContent() const { return m_flex.alignContent; }
    int getRowGap() const { return m_flex.rowGap; }
    int getColumnGap() const { return m_flex.columnGap; }
    int getOrder() const { return m_flex.order; }
    float getFlexGrow() const { return m_flex.grow; }
    float getFlexShrink() const { return m_flex.shrink; }
    FlexBasis getFlexBasis() const { return m_flex.basis; }
    AlignSelf getAlignSelf() const { return m_flex.alignSelf; }
    bool isMarginTopAuto() const { return m_marginTopAuto; }
    bool isMarginBottomAuto() const { return m_marginBottomAuto; }
    bool isMarginLeftAuto() const { return m_marginLeftAuto; }
    bool isMarginRightAuto() const { return m_marginRightAuto; }

    // Keyword parsers of the flex keys: unknown words give the default.
    static FlexDirection parseFlexDirection(std::string text);
    static FlexWrap parseFlexWrap(std::string text);
    static JustifyContent parseJustifyContent(std::string text);
    static AlignItems parseAlignItems(std::string text);
    static AlignContent parseAlignContent(std::string text);
    static AlignSelf parseAlignSelf(std::string text);
    static int parseGap(std::string text);
    static FlexBasis parseFlexBasis(std::string text);
    // The "flex" shorthand: grow, shrink and basis from one text.
    void parseFlexShorthand(std::string_view text);
    // One side of a margin key: "auto" marks the side, any other text is a number.
    void applyMarginText(Fw::AnchorEdge side, std::string_view text);

    void setEventListener(uint8_t bits);
    void removeEventListener(uint8_t bits);
    uint8_t getEventListeners() const { return m_eventListeners; }

    // ---- Box sides and the setters scripts use in groups (uiwidgetbox.cpp) ----
    // Shows (true) or hides (false) the widget through its display type. Hiding remembers the type it
    // replaces, except when it is already "none": modules call this on every update, and remembering
    // "none" would leave the widget hidden for good.
    void setConditionIf(bool condition);
    // An alignment word ("topLeft", "center", ...) where the HTML layout puts the widget on its parent.
    void setPlacement(std::string_view placement);
    uint32_t getPlacement() const { return m_placement; }
    // The position offset of one side, in pixels.
    void setTop(int offset);
    void setBottom(int offset);
    void setLeft(int offset);
    void setRight(int offset);
    void setMargin(int margin);
    void setMarginHorizontal(int margin);
    void setMarginVertical(int margin);
    void setPadding(int padding);
    void setPaddingHorizontal(int padding);
    void setPaddingVertical(int padding);
    // Inclusive edges, so rectangles that share only an edge pixel intersect.
    bool intersects(const Rect& rect) const;
    bool intersectsMargin(const Rect& rect) const;
    bool intersectsPadding(const Rect& rect) const;
    // The children, the last first.
    UIWidgetList getReverseChildren() const { return {children().rbegin(), children().rend()}; }
    void disable() { setEnabled(false); }
    void enable() { setEnabled(true); }

    // ---- Anchors ----
    void addAnchor(Fw::AnchorEdge anchoredEdge, const std::string& hookedWidgetId, Fw::AnchorEdge hookedEdge);
    void removeAnchor(Fw::AnchorEdge anchoredEdge);
    void centerIn(const std::string& hookedWidgetId);
    void fill(const std::string& hookedWidgetId);
    void breakAnchors();

    // ---- Queries ----
    Rect getPaddingRect() const;
    Rect getMarginRect() const;
    Rect getChildrenRect() const;
    bool hasChild(const UIWidgetPtr& child) const;
    bool isChildLocked(const UIWidgetPtr& child) const;
    UIAnchorLayoutPtr getAnchoredLayout() const;
    std::vector<int> getAnchors() const;
    int getAnchorType(Fw::AnchorEdge anchoredEdge) const;
    UIWidgetPtr getRootParent();
    UIWidgetPtr getChildAfter(const UIWidgetPtr& relativeChild) const;
    UIWidgetPtr getChildBefore(const UIWidgetPtr& relativeChild) const;
    UIWidgetPtr getChildById(const std::string& childId) const;
    UIWidgetPtr getChildByPos(const Point& childPos) const;
    UIWidgetPtr getChildByIndex(int index) const;
    UIWidgetPtr getChildByState(int32_t state) const;
    UIWidgetPtr getChildByStyleName(const std::string& styleName) const;
    UIWidgetPtr getNearestChild(const Point& point) const;
    UIWidgetPtr recursiveGetChildById(const std::string& id) const;
    UIWidgetPtr recursiveGetChildByPos(const Point& childPos, bool wantsPhantom) const;
    UIWidgetPtr recursiveGetChildByState(int32_t state, bool wantsPhantom) const;
    UIWidgetPtr backwardsGetWidgetById(const std::string& id);
    UIWidgetList recursiveGetChildren() const;
    UIWidgetList recursiveGetChildrenByPos(const Point& childPos) const;
    UIWidgetList recursiveGetChildrenByMarginPos(const Point& childPos) const;
    UIWidgetList recursiveGetChildrenByState(int32_t state) const;
    UIWidgetList recursiveGetChildrenByStyleName(const std::string& styleName) const;

    // ---- Event slots ----
    virtual void onGeometryChange(const Rect& oldRect, const Rect& newRect);
    virtual void onLayoutUpdate();
    virtual void onVisibilityChange(bool visible);
    // Re-lays out the text (uiwidgettext.cpp).
    virtual void updateText();

    UIWidgetPtr static_self_cast() { return std::static_pointer_cast<UIWidget>(shared_from_this()); }

protected:
    static uint8_t clampDrawOrder(uint8_t order) { return order > 4 ? 4 : order; }
    void repaint();
    // For widgets that make their own picture (a QR code): the texture is shown as the image with no
    // source behind it, so the source text is left empty.
    void setImageTexture(const TexturePtr& texture);
    // The rectangle as it stands, for drawing: drawing never runs a layout pass the parent still owes.
    const Rect& drawnRect() const { return m_rect; }
    const Rect& settledRect() const
    {
        runPendingParentLayout();
        return m_rect;
    }

private:
    friend class FlexLayoutScope;
    friend class FlexRunMemo;
    // The content measure of an HTML box (uiwidgethtmlgeometry.cpp), one step per method.
    friend class HtmlContentMeasure;
    // The sizes a table's layout reads and writes, and the layout of its changed rows.
    friend struct TableParts;
    // The kept measures of the HTML layout (uihtmlmeasure.h) follow the children's slots.
    friend void forgetHtmlMeasure(const UIWidget& widget, bool relaid);
    friend void recheckHtmlContentRunAt(const UIWidget& child, bool rowMemos);
    // A moved flex container takes its laid-out descendants along instead of laying them out again.
    // With placedOnly, a box of display none and its subtree stay where they are, as a layout pass
    // leaves them (it keeps no anchors); a hidden box keeps its anchors, and goes along.
    void shiftDescendants(const Point& offset, bool placedOnly = false);
    // Whether a plain move may take the subtree along (shiftDescendants) in place of laying it out
    // again: every descendant is built from HTML and placed from its parent and siblings, none
    // absolutely against a box outside the subtree.
    bool carriesDescendants() const;
    // Tree helpers. The refusals log with the operation's name and return false.
    bool acceptsChild(const UIWidgetPtr& child, std::string_view operation);
    bool isSelfOrAncestor(const UIWidget* widget) const;
    // The children in order, the holes of removed children closed first.
    const UIWidgetList& children() const
    {
        if (m_childHoles > 0)
            closeChildHoles();
        return m_childSlots;
    }
    void closeChildHoles() const;
    // Whether the child stands in this widget's slots (its parent link aside).
    bool listsChild(const UIWidget& child) const;
    // The 1-based index of a listed child; the ends are known without closing the holes.
    int indexOfListed(const UIWidget& child) const;
    // The child's place in the slots; meaningful for a child only (hasChild).
    size_t slotPosition(const UIWidget& child) const { return static_cast<size_t>(child.m_childSlot - m_childSlotBase); }
    // Gives the children from the position on their slot numbers again (no holes among them).
    void renumberChildren(size_t from) const;
    // Leaves a hole where the child was; holes at the ends are dropped at once and the rest closed
    // once they outnumber the children, so a removal costs the same wherever the child stands.
    void vacateChildSlot(const UIWidget& child);
    void trimChildHoles();
    void enterChildId(const UIWidgetPtr& child);
    void dropChildId(const UIWidget* child, const std::string& id);
    void publishChild(const UIWidgetPtr& child);
    void withdrawChild(const UIWidgetPtr& child);
    bool hasScriptField(const std::string& key);
    void ensureLayout();
    // A margin or border of this widget changed: its rectangle keeps its size, but a parent sized
    // by its content counts them. A flex parent is queued for the HTML size pass, and the content
    // sizes above a block are applied again (noteMeasuredChange), unless this widget stands out of
    // the flow.
    void noteMarginOrBorderChange();
    // The anchors of updateHtmlAnchors for the widget's case, made while the layout holds still.
    void makeHtmlAnchors();
    // makeHtmlAnchors with its anchors drafted first: a widget placed again from the anchors it
    // already holds (a row below a hidden one hooks to the same neighbour) keeps them, and the
    // layout's index of who hooks to whom, untouched; other anchors replace the ones it holds.
    void remakeHtmlAnchors();
    // A change to this widget that the running sibling walk of the flow placement may hold.
    void noteFlowChange() const;
    // The same for a new rectangle: the walk read its place, but no measure reads a place, and
    // setRect tells the measures of a new size itself.
    void noteFlowMove() const;
    // Drops the running sibling walk; the HTML pass calls it when a run ends.
    static void forgetFlowWalk();
    // The pass calls it when a run ends: a walk over blocks alone holds nothing a change made
    // between runs could outdate unseen, and the next row appended continues it.
    static void endFlowWalkRun();
    // The children from the position (in the slots) on were inserted, moved or removed: the walk
    // and the kept measures over them lapse.
    void noteChildrenEditedFrom(size_t position) const;
    // After a change of height: when this is a placed inline box, the block after its line, which
    // hangs from the line's tallest box as the line stood when it was placed, is placed again.
    void replaceBlockAfterLine();
    // After a change of width of this placed text run, or of line of this placed inline box: the
    // boxes after it on its line, and the block after the line, were placed from the width or the
    // line it had and are placed again.
    void replaceAfterResizedRun();
    // Counts a child built from no HTML node in or out of m_plainChildren, and a text run in or out
    // of m_textRunChildren.
    void notePlainChild(const UIWidget& child, bool listed);
    // Something in this box's subtree changed as its content measure reads it: the measures kept
    // of it and its ancestors are forgotten, every content-sized box from here up is sized again
    // (outermost first), and with relayoutChildren its children are marked for placement. `from` is
    // the child the change came through (none: this box itself changed). A change inside a cell of
    // a table, or rows appended to one, stops at that table, which lays out those rows alone when it
    // can (see uihtmltable.h).
    void noteChangeBelow(bool relayoutChildren, const UIWidget* from = nullptr);
    // Clears HTML marks after their handler ran (or the queue was dropped).
    void clearHtmlMarks(uint64_t marks);
    // This widget, a child of its parent, may lack the layout mark from here on.
    void noteChildMarkLost() const;
    // No child from the position (in the slots) on is known to carry the layout mark.
    void forgetMarkedChildrenFrom(size_t position) const;
    void addOverflowScrollBar();
    void internalDestroy();
    // The "inherit-text" style key on a widget built from HTML.
    void inheritHtmlText();
    void releaseScriptFields();
    void runGeometryNotification(const Rect& oldRect);
    void recordSourceLocation();

    std::string m_id;
    std::string m_htmlId;
    UIWidgetPtr m_parent;
    // The children in drawing order, with holes (null) where children were removed since the last
    // pass that needed positions; a child's slot number less the base is its place here, so removing
    // a child moves and renumbers none of the others. Every reader goes through children().
    mutable UIWidgetList m_childSlots;
    mutable size_t m_childHoles = 0;
    // Listed children built from no HTML node: a geometry change binds those alone into the
    // padding rectangle, and a long HTML list, which has none, is not read through for them.
    size_t m_plainChildren = 0;
    // Listed children that are text runs: a box that holds none has no run to fit to its line,
    // and a long list of rows is not read through for them at each row appended or removed.
    size_t m_textRunChildren = 0;
    mutable int64_t m_childSlotBase = 0;
    // Every listed child with a slot number below this carries the HTML layout mark, or takes no
    // mark (built from no HTML node, or destroyed): marking all the children again starts here, so
    // a burst of child edits under one parent marks each child once, not once per edit. Lowered to a
    // child's slot when that child loses its mark or gains a node, and when children are renumbered.
    mutable int64_t m_markedChildrenEnd = 0;
    // The HTML element the widget was built from; null for widgets built from markup or by scripts.
    UIHtmlNodePtr m_htmlNode;
    QXMLNodePtr m_style;
    // Set while a planned style is applied.
    const UIStyleKeyPlan* m_stylePlan = nullptr;
    std::string m_source;
    // Slot number among the parent's children (see m_childSlots); the 1-based index is computed.
    int64_t m_childSlot = -1;
    int32_t m_insertIndex = -1;
    uint8_t m_eventListeners = 0;
    UILayoutPtr m_layout;
    UIWidgetList m_lockedChildren;
    UIWidgetPtr m_focusedChild;
    // One entry per id: the child named, and how many children carry the id. When the named child
    // leaves while namesakes stay, the entry is left empty and the next lookup names the last of
    // them (a search of the children only then, not at each removal).
    struct ChildIdEntry
    {
        UIWidgetPtr widget;
        size_t count = 0;
    };
    mutable absl::flat_hash_map<std::string, ChildIdEntry> m_childrenById;
    std::map<std::string, std::function<void()>> m_onDestroyCallbacks;

    Rect m_rect;
    // Where the widget stood before the first of the moves waiting for their deferred layout pass.
    Rect m_moveOrigin;
    Point m_virtualOffset;
    Size m_minSize{-1, -1};
    Size m_maxSize{-1, -1};
    DisplayType m_display = DisplayType::Inline;
    DisplayType m_displayBeforeCondition = DisplayType::Inline;
    uint8_t m_floatType = 0;
    uint8_t m_clearType = 0;
    uint8_t m_justifyItems = 0;
    OverflowType m_overflow = OverflowType::Hidden;
    PositionType m_positionType = PositionType::Static;
    bool m_inFlexLayout = false;
    bool m_inHtmlLayout = true;
    // A turn of the deferred pass has come for this widget since it was built: a box an edit turned
    // empty or made wait for its content measure again is no box still being built.
    bool m_htmlTurnTaken = false;
    uint32_t m_htmlDocumentId = 0;
    uint32_t m_placement = 0;
    // Position offsets of the sides top, bottom, left and right, in pixels.
    SizeSpec m_widthSpec;
    SizeSpec m_heightSpec;
    TableSizeMemo m_tableWidthMemo;
    TableSizeMemo m_tableHeightMemo;
    int m_marginTop = 0;
    int m_marginRight = 0;
    int m_marginBottom = 0;
    int m_marginLeft = 0;
    int m_paddingTop = 0;
    int m_paddingRight = 0;
    int m_paddingBottom = 0;
    int m_paddingLeft = 0;
    bool m_marginTopAuto = false;
    bool m_marginBottomAuto = false;
    bool m_marginLeftAuto = false;
    bool m_marginRightAuto = false;
    SizeSpec m_lineHeightSpec;
    // resolved: the pixels the anchor layout moves by (see getOffsetPixels).
    SizeSpec m_positionTop{SizeMode::Px, -1, 0};
    SizeSpec m_positionRight{SizeMode::Px, -1, 0};
    SizeSpec m_positionBottom{SizeMode::Px, -1, 0};
    SizeSpec m_positionLeft{SizeMode::Px, -1, 0};
    struct FlexValues
    {
        FlexDirection direction = FlexDirection::Row;
        FlexWrap wrap = FlexWrap::NoWrap;
        JustifyContent justifyContent = JustifyContent::FlexStart;
        AlignItems alignItems = AlignItems::Stretch;
        AlignContent alignContent = AlignContent::Stretch;
        AlignSelf alignSelf = AlignSelf::Auto;
        int32_t rowGap = 0;
        int32_t columnGap = 0;
        int32_t order = 0;
        float grow = 0.0f;
        float shrink = 1.0f;
        FlexBasis basis;
    } m_flex;

    uint64_t m_flags = FlagEnabled | FlagVisible | FlagFocusable | FlagFirstOnStyle;
    uint32_t m_states = 0;
    uint8_t m_lastFocusReason = Fw::ActiveFocusReason;
    uint8_t m_autoFocusPolicy = Fw::AutoFocusLast;
    uint16_t m_autoRepeatDelay = 500;
    Point m_lastClickPosition;

    uint8_t m_backgroundDrawOrder = 0;
    uint8_t m_imageDrawOrder = 0;
    uint8_t m_iconDrawOrder = 0;
    uint8_t m_borderDrawOrder = 0;
    uint8_t m_textDrawOrder = 0;
    Color m_color = Color(0xFF, 0xFF, 0xFF, 0xFF);
    Color m_backgroundColor = Color(0, 0, 0, 0);
    Rect m_backgroundRect;
    float m_opacity = 1.0f;
    float m_rotation = 0.0f;
    // ==== Drawing, text and image (uiwidgetdraw.cpp, uiwidgettext.cpp, uiwidgetimage.cpp) ====
public:
    // Draws the widget and its subtree into the calling thread's current pool; the visible rectangle
    // is the part of the window the widget may show in, already limited by its ancestors.
    virtual void draw(const Rect& visibleRect, DrawPoolType drawPane);
    // The widget's own elements: background, image, icon, text, border (foreground UI pool only).
    virtual void drawSelf(DrawPoolType drawPane);
    virtual void drawChildren(const Rect& visibleRect, DrawPoolType drawPane);
    void drawBackground(const Rect& screenCoords);
    void drawBorder(const Rect& screenCoords);
    void drawIcon(const Rect& screenCoords);
    void drawImage(const Rect& screenCoords);
    void drawText(const Rect& screenCoords);

    void setColor(const Color& color);
    const Color& getColor() const { return m_color; }
    void setBorderWidth(int width);
    void setBorderWidthTop(int width);
    void setBorderWidthRight(int width);
    void setBorderWidthBottom(int width);
    void setBorderWidthLeft(int width);
    void setBorderColor(const Color& color);
    void setBorderColorTop(const Color& color);
    void setBorderColorRight(const Color& color);
    void setBorderColorBottom(const Color& color);
    void setBorderColorLeft(const Color& color);
    int getBorderTopWidth() const { return m_borderWidth.top; }
    int getBorderRightWidth() const { return m_borderWidth.right; }
    int getBorderBottomWidth() const { return m_borderWidth.bottom; }
    int getBorderLeftWidth() const { return m_borderWidth.left; }
    const Color& getBorderTopColor() const { return m_borderColor.top; }
    const Color& getBorderRightColor() const { return m_borderColor.right; }
    const Color& getBorderBottomColor() const { return m_borderColor.bottom; }
    const Color& getBorderLeftColor() const { return m_borderColor.left; }

    // The texture is looked up later on the logic thread, so style keys applied after this one
    // (an icon clip) are in place when it loads.
    void setIcon(const std::string& iconFile);
    void setIconTexture(const TexturePtr& texture);
    void setIconColor(const Color& color);
    void setIconOffset(const Point& offset);
    // The icon drawing offset's x or y; the icon rectangle's size (right = left + width - 1).
    void setIconOffsetX(int x) { setIconOffset(Point(x, m_iconOffset.y)); }
    void setIconOffsetY(int y) { setIconOffset(Point(m_iconOffset.x, y)); }
    void setIconWidth(int width);
    void setIconHeight(int height);
    void setIconSize(const Size& size);
    void setIconRect(const Rect& rect);
    void setIconClip(const Rect& rect);
    void setIconAlign(Fw::AlignmentFlag align);
    const TexturePtr& getIcon() const { return m_icon; }
    const Color& getIconColor() const { return m_iconColor; }
    const Point& getIconOffset() const { return m_iconOffset; }
    const Rect& getIconRect() const { return m_iconRect; }
    const Rect& getIconClip() const { return m_iconClipRect; }
    Fw::AlignmentFlag getIconAlign() const { return m_iconAlign; }

    // Image.
    void parseImageStyle(const QXMLNodePtr& styleNode);
    void setImageSource(const std::string& source, bool base64 = false);
    void setImageOffsetX(int x);
    void setImageOffsetY(int y);
    void setImageOffset(const Point& offset);
    void setImageWidth(int width);
    void setImageHeight(int height);
    void setImageSize(const Size& size);
    void setImageRect(const Rect& rect);
    void setImageClip(const Rect& clip);
    void setImageColor(const Color& color);
    void setImageFixedRatio(bool fixedRatio);
    void setImageRepeated(bool repeated);
    void setImageSmooth(bool smooth) { setFlag(FlagImageSmooth, smooth); }
    void setImageAutoResize(bool autoResize) { setFlag(FlagImageAutoResize, autoResize); }
    void setImageIndividualAnimation(bool on) { setFlag(FlagImageIndividualAnimation, on); }
    void setImageBorderTop(int border);
    void setImageBorderRight(int border);
    void setImageBorderBottom(int border);
    void setImageBorderLeft(int border);
    void setImageBorder(int border);
    const std::string& getImageSource() const { return m_imageSource; }
    const TexturePtr& getImageTexture() const { return m_imageTexture; }
    const Rect& getImageClip() const { return m_imageClipRect; }
    const Rect& getImageRect() const { return m_imageRect; }
    int getImageOffsetX() const { return m_imageRect.x(); }
    int getImageOffsetY() const { return m_imageRect.y(); }
    Point getImageOffset() const { return m_imageRect.topLeft(); }
    int getImageWidth() const { return m_imageRect.width(); }
    int getImageHeight() const { return m_imageRect.height(); }
    Size getImageSize() const { return m_imageRect.size(); }
    const Color& getImageColor() const { return m_imageColor; }
    bool isImageFixedRatio() const { return hasFlag(FlagImageFixedRatio); }
    bool isImageRepeated() const { return hasFlag(FlagImageRepeated); }
    bool isImageSmooth() const { return hasFlag(FlagImageSmooth); }
    bool isImageAutoResize() const { return hasFlag(FlagImageAutoResize); }
    bool isImageBordered() const { return hasFlag(FlagImageBordered); }
    int getImageBorderTop() const { return m_imageBorder.top; }
    int getImageBorderRight() const { return m_imageBorder.right; }
    int getImageBorderBottom() const { return m_imageBorder.bottom; }
    int getImageBorderLeft() const { return m_imageBorder.left; }
    int getImageTextureWidth() const;
    int getImageTextureHeight() const;

    // Text.
    void parseTextStyle(const QXMLNodePtr& styleNode);
    void setText(std::string text, bool dontFireLuaCall = false);
    void clearText() { setText({}); }
    const std::string& getText() const { return m_text; }
    const std::string& getDrawText() const { return m_drawText; }
    void setTextAlign(Fw::AlignmentFlag align);
    // What a script's setTextAlign does: the same, and the widget remembers that a script gave it.
    void setTextAlignFromScript(Fw::AlignmentFlag align);
    Fw::AlignmentFlag getTextAlign() const { return m_textAlign; }
    void setTextOffset(const Point& offset);
    const Point& getTextOffset() const { return m_textOffset; }
    void setTextWrap(bool wrap);
    bool isTextWrap() const { return hasFlag(FlagTextWrap); }
    void setTextAutoResize(bool autoResize);
    void setTextHorizontalAutoResize(bool autoResize);
    void setTextVerticalAutoResize(bool autoResize);
    void setTextOnlyUpperCase(bool upperCase);
    void setFont(const std::string& fontName);
    std::string getFont() const;
    const BitmapFontPtr& getFontPtr() const { return m_font; }
    // Selects (loading it when needed) the TrueType font of that file, size and stroke.
    void setTTFFont(const std::string& file, int size, int strokeWidth, const Color& strokeColor);
    // The current TrueType font again with another stroke; a bitmap font only stores it.
    void setStroke(int width, const Color& color);
    int getStrokeWidth() const { return m_strokeWidth; }
    const Color& getStrokeColor() const { return m_strokeColor; }
    const std::string& getTTFSource() const { return m_ttfSource; }
    void setFontScale(float scale);
    float getFontScale() const { return m_fontScale; }
    void setTextOverflowLength(uint16_t length);
    void setTextOverflowCharacter(const std::string& overflow);
    const Size& getTextSize() const { return m_textSize; }
    // HTML widgets only: the size of the whole text unwrapped, (-1, -1) until a text or font is set.
    const Size& getNaturalTextSize() const { return m_naturalTextSize; }
    void updateNaturalTextSize();
    const TextWrapOptions& getTextWrapOptions() const { return m_textWrapOptions; }
    // The options the text wraps by: the widget's own, or its parent's for a text run of an HTML
    // element.
    const TextWrapOptions& getEffectiveTextWrapOptions() const;
    const std::string& getTextLanguage() const { return m_textLanguage; }
    bool resizeToText();
    virtual bool isTextEdit() const { return false; }

    // Coloured text and clickable spans (uiwidgetcoloredtext.cpp).
    void setColoredText(std::string_view text, bool dontFireLuaCall = false);
    // The segment without its span markup; its spans, placed `offset` bytes into the text, are added
    // to the text events.
    std::string parseTextEvents(std::string_view segment, std::size_t offset);
    // Takes the span markup out of the current text and records the spans.
    void collectTextEvents();
    // Recomputes the glyph rectangles of the drawn text and the regions, resizing the widget first
    // when the text auto-resizes: for the logic thread's layout only.
    void buildTextEventRegions();
    // The regions of the spans from one screen rectangle per byte of the drawn text.
    void updateTextEventRegions(const std::vector<Rect>& glyphRects);
    static void addUnderlineDots(const Rect& rect, CoordsBuffer& buffer);
    const TextColorRuns& getColorRuns() const { return m_colorRuns; }
    const TextColorRuns& getDrawColorRuns() const { return m_drawColorRuns; }
    const std::vector<TextEvent>& getTextEvents() const { return m_textEvents; }
    const std::vector<TextEventRegion>& getTextEventRegions() const { return m_textEventRegions; }
    const CoordsBufferPtr& getUnderlineCoords() const { return m_underlineCoords; }
    // The colour buffers of the last coloured text drawing, one per distinct colour.
    const std::vector<std::pair<Color, CoordsBufferPtr>>& getColorCoords() const { return m_colorCoords; }
    virtual void onTextChange(const std::string& text, const std::string& oldText);
    virtual void onFontChange(const std::string& font);

private:
    // The widget default font of g_fonts, which every new widget starts with.
    static BitmapFontPtr initialWidgetFont();
    // Text runs the layout in updateTextLayout, which updateText (virtual) calls for plain widgets.
    void updateTextLayout();
    // HTML widgets (uiwidgethtmltext.cpp): the white-space handling of the text just stored, and the
    // marks of a changed text or font.
    void applyHtmlText();
    void markHtmlTextChanged();
    // After a text run took a new text: true when it laid its glyphs out and nothing else needs to.
    bool layOutOwnTextIfSameSize(const Size& naturalBefore);
    // An HTML widget the layout pass has not placed yet, which lays its text out when it sizes it: a
    // font its sheet gives it before then would size it at the parent's corner first, and a widget
    // that comes onto the pointer there asks the whole page what lies under the pointer.
    bool awaitsFirstHtmlLayout() const;
    // The widget's wrap options, or its parent's for a text run of an HTML element.
    TextWrapOptions& effectiveWrapOptions();
    // The glyph rectangles and regions of the drawn text, without any change of the geometry: the
    // drawing (a pool worker) may call it.
    void computeTextEventRegions();
    // Fills one buffer per distinct colour from the laid-out colour runs.
    void fillColoredTextCoords(const Rect& drawRect);
    void clearColorRuns();
    // Forgets where the cached element coordinates were computed for, so the next draw redoes them.
    void forgetCachedText() { m_textCachedScreenCoords = Rect(); }
    void forgetCachedImage() { m_imageCachedScreenCoords = Rect(); }

    template<typename T>
    struct Sides
    {
        T top{};
        T right{};
        T bottom{};
        T left{};
    };

    Sides<int> m_borderWidth;
    Sides<Color> m_borderColor{Color::black, Color::black, Color::black, Color::black};

    TexturePtr m_icon;
    Color m_iconColor = Color::white;
    Point m_iconOffset;
    Rect m_iconRect;
    Rect m_iconClipRect;
    Fw::AlignmentFlag m_iconAlign = Fw::AlignNone;

    std::string m_imageSource;
    TexturePtr m_imageTexture;
    Rect m_imageRect;
    Rect m_imageClipRect;
    Color m_imageColor = Color::white;
    Sides<int> m_imageBorder;
    int64_t m_imageAnimationTimer = 0;
    uint32_t m_imageAnimationFrame = 0;
    CoordsBufferPtr m_imageCoordsBuffer = std::make_shared<CoordsBuffer>();
    Rect m_imageCachedScreenCoords;
    const void* m_imageCachedAtlas = nullptr;
    Point m_imageCachedAtlasOffset;

    std::string m_text;
    Fw::AlignmentFlag m_textAlign = Fw::AlignCenter;
    Point m_textOffset;
    BitmapFontPtr m_font = initialWidgetFont();
    float m_fontScale = 1.0f;
    int m_strokeWidth = 0;
    Color m_strokeColor = Color::black;
    std::string m_ttfSource;
    std::string m_ttfBaseName;
    int m_ttfSize = 0;
    uint16_t m_textOverflowLength = 0;
    std::string m_textOverflowCharacter = "...";
    TextWrapOptions m_textWrapOptions;
    std::string m_textLanguage;
    CoordsBufferPtr m_textCoordsBuffer = std::make_shared<CoordsBuffer>();
    Rect m_textCachedScreenCoords;
    const void* m_textCachedAtlas = nullptr;
    Point m_textCachedAtlasOffset;
    std::vector<std::pair<Color, CoordsBufferPtr>> m_colorCoords;
    std::vector<Rect> m_glyphRects;

protected:
    // The laid-out text that the text edit lays out and draws itself.
    const Rect& layoutRect() const { return m_rect; }
    std::string m_drawText;
    std::vector<Point> m_glyphsPositions;
    Size m_textSize{-1, -1};
    Size m_naturalTextSize{-1, -1};
    TextColorRuns m_colorRuns;
    TextColorRuns m_drawColorRuns;
    Color m_baseColor = Color::white;
    std::vector<TextEvent> m_textEvents;
    std::vector<TextEventRegion> m_textEventRegions;
    CoordsBufferPtr m_underlineCoords = std::make_shared<CoordsBuffer>();
    // ==== end of drawing, text and image ====
};

// The second column pass of tables: each column of the table layout's grid gets its share of the
// table's content width, and a cell the sum of the columns it spans.
void computeAndApplyTableColumns(UIWidget& table);
