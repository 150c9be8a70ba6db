// The widget system (g_ui): the root widget "root" and the widgets that receive input. Input
// dispatch, style sheets and drawing join it from their own files.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "markup/qxmlnode.h"

#include "core/scheduledevent.h"
#include "core/size.h"
#include "platform/inputevent.h"
#include "script/luainterface.h"
#include "ui/uistylekeyplan.h"
#include "ui/uiwidget.h"

// Logic thread only (the main thread before and after the loops run).
class UIManager
{
public:
    // A plain root widget, position relative, id "root", made both input receivers.
    void init();
    // Destroys the root and releases every widget it still holds.
    void terminate();
    // The root keeps its top-left corner and takes the size.
    void resizeRoot(const Size& size);
    // Prepares the foreground UI pool's frame: the whole tree from the root (uimanagerrender.cpp).
    void render(DrawPoolType drawPane = DrawPoolType::FOREGROUND) const;
    // Outlines every drawn child in the foreground UI pool.
    void setDebugBoxesDrawing(bool enabled) { m_drawDebugBoxes = enabled; }
    bool isDrawingDebugBoxes() const { return m_drawDebugBoxes; }
    void onWidgetDestroy(const UIWidgetPtr& widget);

    // ==== Input dispatch (uiinputdispatch.cpp) ====
    // Routes one window event: keys down the keyboard receiver's focus chain, the mouse to the widgets
    // under the pointer below the mouse receiver (the wheel below the root).
    void inputEvent(const InputEvent& event);
    void updatePressedWidget(const UIWidgetPtr& newPressedWidget, const Point& clickPos, bool fireClicks);
    void updatePressedWidgets(const UIWidgetList& widgets, const Point& clickPos, bool fireClicks);
    // True when a drop or a drag start was accepted.
    bool updateDraggingWidget(const UIWidgetPtr& draggingWidget, const Point& clickPos);
    // Without `now`, one deferred recomputation however often it is asked for before the next poll.
    void updateHoveredWidget(bool now = false);
    void computeHoveredWidget();
    void updateHoveredText(bool now = false);
    void computeHoveredText();
    // Refreshes the hover when the pointer lies over the widget.
    void updateHoverForWidget(const UIWidgetPtr& widget);
    bool isMouseGrabbed() const { return m_mouseReceiver != m_rootWidget; }
    bool isKeyboardGrabbed() const { return m_keyboardReceiver != m_rootWidget; }
    const std::string& getHoveredText() const { return m_hoveredText; }
    const UIWidgetList& getHoveredWidgets() const { return m_hoveredWidgets; }
    const UIWidgetList& getPressedWidgets() const { return m_pressedWidgets; }
    // ==== End of input dispatch ====

    // ==== Style table, qxui loading and widget creation (uimanagerstyles.cpp) ====
    bool importStyle(const std::string& file, bool checkVariants = false);
    // One "Name < Base" declaration; throws on errors and then leaves the table as it was.
    void importStyleFromNode(const QXMLNodePtr& styleNode);
    void importDocumentStyles(const QXMLNodePtr& document);
    QXMLNodePtr getStyle(std::string_view styleName);
    std::string getStyleName(std::string_view styleName);
    std::string getStyleClass(std::string_view styleName);
    void clearStyles()
    {
        m_styles.clear();
        m_stylePlans.clear();
        forgetStyleFailures();
    }
    // False when a widget being made from a table style fails with an error that an earlier widget
    // made from the same style logged already: the rows made from one style share it, and one line
    // says as much as one per row. A style applied outside widget creation always reports. The
    // record starts afresh whenever the table changes, since a changed style may fail anew.
    bool firstStyleFailure(std::string_view error);
    void forgetStyleFailures() { m_reportedStyleFailures.clear(); }
    UIWidgetPtr loadUI(const std::string& file, const UIWidgetPtr& parent);
    UIWidgetPtr displayUI(const std::string& file) { return loadUI(file, m_rootWidget); }
    UIWidgetPtr loadUIFromString(const std::string& text, const UIWidgetPtr& parent);
    static QXMLNodePtr findMainWidgetNode(const QXMLNodePtr& document);
    UIWidgetPtr createWidget(std::string_view styleName, const UIWidgetPtr& parent);
    // Throws on errors; the widget it made is destroyed, with its subtree, before the error goes on.
    UIWidgetPtr createWidgetFromQXML(const QXMLNodePtr& widgetNode, const UIWidgetPtr& parent);
    // ==== End of the style table ====

    // The native maker behind a class's bound "create": while the script's className.create is still
    // that bound function, styles make their widgets with it directly, so that a widget only native
    // code holds has no script object left for the collector. Called once the binding is made.
    void setNativeWidgetMaker(const std::string& className, UIWidgetPtr (*maker)());

    const UIWidgetPtr& getRootWidget() const { return m_rootWidget; }
    const UIWidgetPtr& getMouseReceiver() const { return m_mouseReceiver; }
    const UIWidgetPtr& getKeyboardReceiver() const { return m_keyboardReceiver; }
    void setMouseReceiver(const UIWidgetPtr& widget) { m_mouseReceiver = widget; }
    void setKeyboardReceiver(const UIWidgetPtr& widget) { m_keyboardReceiver = widget; }
    const UIWidgetPtr& getHoveredWidget() const { return m_hoveredWidget; }
    const UIWidgetPtr& getPressedWidget() const { return m_pressedWidget; }
    const UIWidgetPtr& getDraggingWidget() const { return m_draggingWidget; }

    static constexpr const char* kRootId = "root";

private:
    UIWidgetPtr m_rootWidget;
    UIWidgetPtr m_mouseReceiver;
    UIWidgetPtr m_keyboardReceiver;
    UIWidgetPtr m_draggingWidget;
    UIWidgetPtr m_hoveredWidget;
    UIWidgetPtr m_pressedWidget;
    bool m_drawDebugBoxes = false;

    // Style name (and its lower-case form) to style; an entry without a style answers none.
    std::unordered_map<std::string, QXMLNodePtr> m_styles;
    // The styles being expanded on the current creation path, so a style that declares itself as a
    // child is refused instead of recursing without end. The path of the outermost creation call
    // begins at m_expandingFrom (a script may call in from a handler of a widget being created; that
    // call builds a tree of its own).
    std::vector<const QXMLNode*> m_expandingStyles;
    size_t m_expandingFrom = 0;
    // The key plans of the table's nodes that widgets share, by node.
    absl::flat_hash_map<const QXMLNode*, UIStyleKeyPlanPtr> m_stylePlans;
    // Table style and error of every creation failure logged since the table last changed.
    std::unordered_set<std::string> m_reportedStyleFailures;
    const UIStyleKeyPlanPtr& stylePlanFor(const QXMLNodePtr& style);
    struct NativeWidgetMaker
    {
        // The bound function as the script sees it.
        int (*scriptForm)(struct lua_State*) = nullptr;
        UIWidgetPtr (*make)() = nullptr;
        // The class's "create", looked up for every widget made.
        LuaInterface::GlobalFieldName create;
    };
    std::unordered_map<std::string, NativeWidgetMaker> m_nativeMakers;
    // A new expansion path around a creation called from outside.
    UIWidgetPtr createWidgetOnNewPath(std::string_view styleName, const QXMLNodePtr& widgetNode, const UIWidgetPtr& parent);
    // The widget of the style, with the widget node's keys and children merged over the style's when
    // there is a node.
    UIWidgetPtr createWidgetTree(std::string_view styleName, const QXMLNodePtr& widgetNode, const UIWidgetPtr& parent);
    // A widget of the style's class, made by the class's script "create".
    UIWidgetPtr makeWidgetOfClass(const std::string& className);

    // While modules reload themselves, destroyed widgets are checked a second later for owners that
    // keep them alive (uimanagerdestroy.cpp).
    void watchDestroyedWidget(const UIWidgetPtr& widget);
    void checkDestroyedWidgets();
    std::deque<UIWidgetPtr> m_destroyedWidgets;
    ScheduledEventPtr m_checkEvent;

    // Input dispatch: the hover and press chains of HTML documents and the pending recomputations.
    UIWidgetList m_hoveredWidgets;
    UIWidgetList m_pressedWidgets;
    std::string m_hoveredText;
    bool m_hoverUpdatePending = false;
    bool m_hoverTextUpdatePending = false;
};

extern UIManager g_ui;
