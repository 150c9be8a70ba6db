// Script face of the widget tree, one line per binding.
#include "bindings/uibindings.h"

#include "html/htmldom.h"
#include "script/luainterface.h"
#include "ui/uianchorlayout.h"
#include "ui/uilayout.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace {

// Ids reach the child table and anchor lookups, which other code reaches with C texts: the id ends
// at a zero byte, as the script's view of it does.
void setIdView(UIWidget* widget, std::string_view id)
{
    // The explicit std::string copies the view, so setId gets a text of its own that does not
    // depend on the lifetime of the memory behind the view.
    widget->setId(std::string(id));
}

} // namespace

// Registers UIWidget, makes it creatable from scripts and from g_ui, binds its methods by topic,
// then runs the registrations that complete the class and those of the layouts and the text edit.
// The order matters: UITextEdit names UIWidget as its base, so the base is registered at the top.
// UIQrCode and UIParticles also derive from UIWidget but are not registered from here; their
// functions have to be called separately, afterwards. Methods bound by plain pointer take their
// script signature from C++, so changing a parameter in UIWidget changes the script interface too.
void uibindings::registerWidgets()
{
    // No base is named, so UIWidget is the root of the widget classes for scripts; what is bound
    // to it here is what the derived widget classes build on.
    g_lua.registerScriptClass<UIWidget>();
    // Wrapped in a lambda so that the script function takes no arguments, whatever parameters
    // create declares.
    g_lua.bindScriptStaticFunction<UIWidget>("create", [] { return UIWidget::create(); });
    // The widget system's own route to a plain widget, separate from the script function above.
    // The result needs no conversion to UIWidgetPtr here, unlike the makers of the derived
    // classes.
    g_ui.setNativeWidgetMaker("UIWidget", [] { return UIWidget::create(); });
    // Tree
    g_lua.bindScriptMethod<UIWidget>("addChild", &UIWidget::addChild);
    // A method bound like this must keep a single overload: with a second one, the plain
    // &UIWidget::insertChild becomes ambiguous and the line no longer compiles without a cast. The
    // same goes for the other plain pointers in this list.
    g_lua.bindScriptMethod<UIWidget>("insertChild", &UIWidget::insertChild);
    g_lua.bindScriptMethod<UIWidget>("removeChild", &UIWidget::removeChild);
    g_lua.bindScriptMethod<UIWidget>("removeChildByIndex", &UIWidget::removeChildByIndex);
    g_lua.bindScriptMethod<UIWidget>("setParent", &UIWidget::setParent);
    // A free function whose first parameter is the widget serves as a method: the object the
    // script calls it on becomes that parameter.
    g_lua.bindScriptMethod<UIWidget>("setId", &setIdView);
    // A second script name for the same function, so setWidgetId and setId behave identically; a
    // change to setIdView reaches both.
    g_lua.bindScriptMethod<UIWidget>("setWidgetId", &setIdView);
    g_lua.bindScriptMethod<UIWidget>("setLayout", &UIWidget::setLayout);
    // Destroying and removing are separate operations: destroy and destroyChildren here,
    // removeChild, removeChildByIndex and removeChildren for detaching. A script that kept a
    // widget can ask isDestroyed, bound further down.
    g_lua.bindScriptMethod<UIWidget>("destroy", &UIWidget::destroy);
    g_lua.bindScriptMethod<UIWidget>("destroyChildren", &UIWidget::destroyChildren);
    g_lua.bindScriptMethod<UIWidget>("removeChildren", &UIWidget::removeChildren);
    g_lua.bindScriptMethod<UIWidget>("hideChildren", &UIWidget::hideChildren);
    g_lua.bindScriptMethod<UIWidget>("showChildren", &UIWidget::showChildren);
    g_lua.bindScriptMethod<UIWidget>("getId", &UIWidget::getId);
    // getSource, getHtmlId and getStyleName have no setter in this list; for scripts they are
    // read-only here.
    g_lua.bindScriptMethod<UIWidget>("getSource", &UIWidget::getSource);
    g_lua.bindScriptMethod<UIWidget>("getHtmlId", &UIWidget::getHtmlId);
    g_lua.bindScriptMethod<UIWidget>("getStyleName", &UIWidget::getStyleName);
    // Pairs with setLayout above; the result can be examined with the kind queries that
    // registerLayouts binds on UILayout.
    g_lua.bindScriptMethod<UIWidget>("getLayout", &UIWidget::getLayout);
    g_lua.bindScriptMethod<UIWidget>("getParent", &UIWidget::getParent);
    g_lua.bindScriptMethod<UIWidget>("getChildren", &UIWidget::getChildren);
    g_lua.bindScriptMethod<UIWidget>("getChildCount", &UIWidget::getChildCount);
    g_lua.bindScriptMethod<UIWidget>("hasChildren", &UIWidget::hasChildren);
    g_lua.bindScriptMethod<UIWidget>("getLastChild", &UIWidget::getLastChild);
    g_lua.bindScriptMethod<UIWidget>("getFirstChild", &UIWidget::getFirstChild);
    g_lua.bindScriptMethod<UIWidget>("getChildIndex", &UIWidget::getChildIndex);
    g_lua.bindScriptMethod<UIWidget>("getNextWidget", &UIWidget::getNextWidget);
    g_lua.bindScriptMethod<UIWidget>("getPrevWidget", &UIWidget::getPrevWidget);
    g_lua.bindScriptMethod<UIWidget>("isOnHtml", &UIWidget::isOnHtml);
    g_lua.bindScriptMethod<UIWidget>("isDestroyed", &UIWidget::isDestroyed);
    g_lua.bindScriptMethod<UIWidget>("hasAnchoredLayout", &UIWidget::hasAnchoredLayout);
    g_lua.bindScriptMethod<UIWidget>("hasEventListener", &UIWidget::hasEventListener);
    // Geometry
    g_lua.bindScriptMethod<UIWidget>("setRect", &UIWidget::setRect);
    g_lua.bindScriptMethod<UIWidget>("resize", &UIWidget::resize);
    g_lua.bindScriptMethod<UIWidget>("setSize", &UIWidget::setSize);
    g_lua.bindScriptMethod<UIWidget>("setWidth", &UIWidget::setWidth);
    g_lua.bindScriptMethod<UIWidget>("setHeight", &UIWidget::setHeight);
    g_lua.bindScriptMethod<UIWidget>("setX", &UIWidget::setX);
    g_lua.bindScriptMethod<UIWidget>("setY", &UIWidget::setY);
    g_lua.bindScriptMethod<UIWidget>("setPosition", &UIWidget::setPosition);
    g_lua.bindScriptMethod<UIWidget>("move", &UIWidget::move);
    // Limits can be set one side at a time or as a whole size; the getters below follow the same
    // split.
    g_lua.bindScriptMethod<UIWidget>("setMinWidth", &UIWidget::setMinWidth);
    g_lua.bindScriptMethod<UIWidget>("setMaxWidth", &UIWidget::setMaxWidth);
    g_lua.bindScriptMethod<UIWidget>("setMinHeight", &UIWidget::setMinHeight);
    g_lua.bindScriptMethod<UIWidget>("setMaxHeight", &UIWidget::setMaxHeight);
    g_lua.bindScriptMethod<UIWidget>("setMinSize", &UIWidget::setMinSize);
    g_lua.bindScriptMethod<UIWidget>("setMaxSize", &UIWidget::setMaxSize);
    g_lua.bindScriptMethod<UIWidget>("bindRectToParent", &UIWidget::bindRectToParent);
    // Two directions of layout work: this one concerns the layout of the parent, updateLayout the
    // widget's own call. Both are exposed so a script can ask for either.
    g_lua.bindScriptMethod<UIWidget>("updateParentLayout", &UIWidget::updateParentLayout);
    g_lua.bindScriptMethod<UIWidget>("updateLayout", &UIWidget::updateLayout);
    g_lua.bindScriptMethod<UIWidget>("setVirtualOffset", &UIWidget::setVirtualOffset);
    g_lua.bindScriptMethod<UIWidget>("setFixedSize", &UIWidget::setFixedSize);
    g_lua.bindScriptMethod<UIWidget>("getX", &UIWidget::getX);
    g_lua.bindScriptMethod<UIWidget>("getY", &UIWidget::getY);
    g_lua.bindScriptMethod<UIWidget>("getPosition", &UIWidget::getPosition);
    g_lua.bindScriptMethod<UIWidget>("getWidth", &UIWidget::getWidth);
    g_lua.bindScriptMethod<UIWidget>("getHeight", &UIWidget::getHeight);
    g_lua.bindScriptMethod<UIWidget>("getSize", &UIWidget::getSize);
    g_lua.bindScriptMethod<UIWidget>("getRect", &UIWidget::getRect);
    g_lua.bindScriptMethod<UIWidget>("getCenter", &UIWidget::getCenter);
    g_lua.bindScriptMethod<UIWidget>("getMinWidth", &UIWidget::getMinWidth);
    g_lua.bindScriptMethod<UIWidget>("getMaxWidth", &UIWidget::getMaxWidth);
    g_lua.bindScriptMethod<UIWidget>("getMinHeight", &UIWidget::getMinHeight);
    g_lua.bindScriptMethod<UIWidget>("getMaxHeight", &UIWidget::getMaxHeight);
    g_lua.bindScriptMethod<UIWidget>("getMinSize", &UIWidget::getMinSize);
    g_lua.bindScriptMethod<UIWidget>("getMaxSize", &UIWidget::getMaxSize);
    g_lua.bindScriptMethod<UIWidget>("getVirtualOffset", &UIWidget::getVirtualOffset);
    // Three hit tests on different boxes of the widget, which can disagree for one point: a point
    // in the margin may pass containsMarginPoint and still fail containsPoint.
    g_lua.bindScriptMethod<UIWidget>("containsPoint", &UIWidget::containsPoint);
    g_lua.bindScriptMethod<UIWidget>("containsMarginPoint", &UIWidget::containsMarginPoint);
    g_lua.bindScriptMethod<UIWidget>("containsPaddingPoint", &UIWidget::containsPaddingPoint);
    // Properties
    g_lua.bindScriptMethod<UIWidget>("setBackgroundColor", &UIWidget::setBackgroundColor);
    // The background's offset, size and rectangle can each be set as a whole or by component, and
    // each of these setters has a matching getter below.
    g_lua.bindScriptMethod<UIWidget>("setBackgroundOffsetX", &UIWidget::setBackgroundOffsetX);
    g_lua.bindScriptMethod<UIWidget>("setBackgroundOffsetY", &UIWidget::setBackgroundOffsetY);
    g_lua.bindScriptMethod<UIWidget>("setBackgroundOffset", &UIWidget::setBackgroundOffset);
    g_lua.bindScriptMethod<UIWidget>("setBackgroundWidth", &UIWidget::setBackgroundWidth);
    g_lua.bindScriptMethod<UIWidget>("setBackgroundHeight", &UIWidget::setBackgroundHeight);
    g_lua.bindScriptMethod<UIWidget>("setBackgroundSize", &UIWidget::setBackgroundSize);
    g_lua.bindScriptMethod<UIWidget>("setBackgroundRect", &UIWidget::setBackgroundRect);
    g_lua.bindScriptMethod<UIWidget>("getBackgroundColor", &UIWidget::getBackgroundColor);
    g_lua.bindScriptMethod<UIWidget>("getBackgroundOffsetX", &UIWidget::getBackgroundOffsetX);
    g_lua.bindScriptMethod<UIWidget>("getBackgroundOffsetY", &UIWidget::getBackgroundOffsetY);
    g_lua.bindScriptMethod<UIWidget>("getBackgroundOffset", &UIWidget::getBackgroundOffset);
    g_lua.bindScriptMethod<UIWidget>("getBackgroundWidth", &UIWidget::getBackgroundWidth);
    g_lua.bindScriptMethod<UIWidget>("getBackgroundHeight", &UIWidget::getBackgroundHeight);
    g_lua.bindScriptMethod<UIWidget>("getBackgroundSize", &UIWidget::getBackgroundSize);
    g_lua.bindScriptMethod<UIWidget>("getBackgroundRect", &UIWidget::getBackgroundRect);
    // Margins and paddings are bound per side, in the order top, right, bottom, left, with the
    // getters in the same order. A script wanting equal sides through these names makes four
    // calls.
    g_lua.bindScriptMethod<UIWidget>("setMarginTop", &UIWidget::setMarginTop);
    g_lua.bindScriptMethod<UIWidget>("setMarginRight", &UIWidget::setMarginRight);
    g_lua.bindScriptMethod<UIWidget>("setMarginBottom", &UIWidget::setMarginBottom);
    g_lua.bindScriptMethod<UIWidget>("setMarginLeft", &UIWidget::setMarginLeft);
    g_lua.bindScriptMethod<UIWidget>("getMarginTop", &UIWidget::getMarginTop);
    g_lua.bindScriptMethod<UIWidget>("getMarginRight", &UIWidget::getMarginRight);
    g_lua.bindScriptMethod<UIWidget>("getMarginBottom", &UIWidget::getMarginBottom);
    g_lua.bindScriptMethod<UIWidget>("getMarginLeft", &UIWidget::getMarginLeft);
    g_lua.bindScriptMethod<UIWidget>("setPaddingTop", &UIWidget::setPaddingTop);
    g_lua.bindScriptMethod<UIWidget>("setPaddingRight", &UIWidget::setPaddingRight);
    g_lua.bindScriptMethod<UIWidget>("setPaddingBottom", &UIWidget::setPaddingBottom);
    g_lua.bindScriptMethod<UIWidget>("setPaddingLeft", &UIWidget::setPaddingLeft);
    g_lua.bindScriptMethod<UIWidget>("getPaddingTop", &UIWidget::getPaddingTop);
    g_lua.bindScriptMethod<UIWidget>("getPaddingRight", &UIWidget::getPaddingRight);
    g_lua.bindScriptMethod<UIWidget>("getPaddingBottom", &UIWidget::getPaddingBottom);
    g_lua.bindScriptMethod<UIWidget>("getPaddingLeft", &UIWidget::getPaddingLeft);
    g_lua.bindScriptMethod<UIWidget>("setOpacity", &UIWidget::setOpacity);
    g_lua.bindScriptMethod<UIWidget>("getOpacity", &UIWidget::getOpacity);
    g_lua.bindScriptMethod<UIWidget>("setRotation", &UIWidget::setRotation);
    // Another name for setRotation, not a relative turn: rotate(30) called twice passes 30 to
    // setRotation both times and does not add up to 60. To turn a widget further, a script has to
    // read getRotation and add to it.
    g_lua.bindScriptMethod<UIWidget>("rotate", &UIWidget::setRotation);
    g_lua.bindScriptMethod<UIWidget>("getRotation", &UIWidget::getRotation);
    // One draw order per drawn part: background, image, icon, text and border. No getters for them
    // are bound in this function.
    g_lua.bindScriptMethod<UIWidget>("setBackgroundDrawOrder", &UIWidget::setBackgroundDrawOrder);
    g_lua.bindScriptMethod<UIWidget>("setImageDrawOrder", &UIWidget::setImageDrawOrder);
    g_lua.bindScriptMethod<UIWidget>("setIconDrawOrder", &UIWidget::setIconDrawOrder);
    g_lua.bindScriptMethod<UIWidget>("setTextDrawOrder", &UIWidget::setTextDrawOrder);
    g_lua.bindScriptMethod<UIWidget>("setBorderDrawOrder", &UIWidget::setBorderDrawOrder);
    // Not a UIWidget member: the function lives in htmldom and takes the widget as its first
    // parameter, so scripts can still call it as a method of the widget. This is why the DOM
    // header is included above.
    g_lua.bindScriptMethod<UIWidget>("querySelectorAll", &htmldom::querySelectorAll);
    g_lua.bindScriptMethod<UIWidget>("setClipping", &UIWidget::setClipping);
    g_lua.bindScriptMethod<UIWidget>("isClipping", &UIWidget::isClipping);
    g_lua.bindScriptMethod<UIWidget>("setAutoRepeatDelay", &UIWidget::setAutoRepeatDelay);
    g_lua.bindScriptMethod<UIWidget>("getAutoRepeatDelay", &UIWidget::getAutoRepeatDelay);
    // Display and overflow are only read through these two bindings; no setter for them stands in
    // this function.
    g_lua.bindScriptMethod<UIWidget>("getDisplay", &UIWidget::getDisplay);
    g_lua.bindScriptMethod<UIWidget>("getOverflow", &UIWidget::getOverflow);
    // Anchors
    g_lua.bindScriptMethod<UIWidget>("addAnchor", [](UIWidget* w, Fw::AnchorEdge edge, std::string_view id, Fw::AnchorEdge hooked) {
        // The script's order is the widget's own edge, the id of the other widget, then that
        // widget's edge. Both edges have the type Fw::AnchorEdge, so swapping them by mistake
        // would compile and anchor differently. The id is copied into a std::string, which matches
        // how ids are stored by setIdView.
        w->addAnchor(edge, std::string(id), hooked);
    });
    g_lua.bindScriptMethod<UIWidget>("removeAnchor", &UIWidget::removeAnchor);
    // Only an id is taken here, whereas the centerIn of UIAnchorLayout also needs the widget to
    // act on. The fill on the next line differs from its layout counterpart in the same way.
    g_lua.bindScriptMethod<UIWidget>("centerIn", [](UIWidget* w, std::string_view id) { w->centerIn(std::string(id)); });
    g_lua.bindScriptMethod<UIWidget>("fill", [](UIWidget* w, std::string_view id) { w->fill(std::string(id)); });
    g_lua.bindScriptMethod<UIWidget>("breakAnchors", &UIWidget::breakAnchors);
    // Queries
    g_lua.bindScriptMethod<UIWidget>("getPaddingRect", &UIWidget::getPaddingRect);
    g_lua.bindScriptMethod<UIWidget>("getMarginRect", &UIWidget::getMarginRect);
    g_lua.bindScriptMethod<UIWidget>("getChildrenRect", &UIWidget::getChildrenRect);
    g_lua.bindScriptMethod<UIWidget>("hasChild", &UIWidget::hasChild);
    g_lua.bindScriptMethod<UIWidget>("isChildLocked", &UIWidget::isChildLocked);
    g_lua.bindScriptMethod<UIWidget>("getAnchoredLayout", &UIWidget::getAnchoredLayout);
    g_lua.bindScriptMethod<UIWidget>("getAnchors", &UIWidget::getAnchors);
    g_lua.bindScriptMethod<UIWidget>("getAnchorType", &UIWidget::getAnchorType);
    g_lua.bindScriptMethod<UIWidget>("getRootParent", &UIWidget::getRootParent);
    g_lua.bindScriptMethod<UIWidget>("getChildAfter", &UIWidget::getChildAfter);
    g_lua.bindScriptMethod<UIWidget>("getChildBefore", &UIWidget::getChildBefore);
    // Lookup by id passes through the same view-to-string step as setting one, so an id given to
    // setId and later searched for is cut, if at all, at the same place. Binding the member
    // pointer directly would leave that to the argument conversion for std::string.
    g_lua.bindScriptMethod<UIWidget>("getChildById", [](UIWidget* w, std::string_view id) { return w->getChildById(std::string(id)); });
    g_lua.bindScriptMethod<UIWidget>("getChildByPos", &UIWidget::getChildByPos);
    g_lua.bindScriptMethod<UIWidget>("getChildByIndex", &UIWidget::getChildByIndex);
    g_lua.bindScriptMethod<UIWidget>("getChildByState", &UIWidget::getChildByState);
    // Style names get the same treatment as ids, in line with the style lookups of g_ui, which
    // take views too.
    g_lua.bindScriptMethod<UIWidget>("getChildByStyleName",
                                     [](UIWidget* w, std::string_view name) { return w->getChildByStyleName(std::string(name)); });
    g_lua.bindScriptMethod<UIWidget>("getNearestChild", &UIWidget::getNearestChild);
    // The lambda keeps the id a view on the script side; the plain pointers around it, such as
    // recursiveGetChildByPos, take no text and need no wrapper.
    g_lua.bindScriptMethod<UIWidget>("recursiveGetChildById",
                                     [](UIWidget* w, std::string_view id) { return w->recursiveGetChildById(std::string(id)); });
    g_lua.bindScriptMethod<UIWidget>("recursiveGetChildByPos", &UIWidget::recursiveGetChildByPos);
    g_lua.bindScriptMethod<UIWidget>("recursiveGetChildByState", &UIWidget::recursiveGetChildByState);
    // Wrapped for the same reason as the other id lookups; all searches by id in this list must
    // handle the text alike, or an id found by one could be missed by another.
    g_lua.bindScriptMethod<UIWidget>("backwardsGetWidgetById",
                                     [](UIWidget* w, std::string_view id) { return w->backwardsGetWidgetById(std::string(id)); });
    g_lua.bindScriptMethod<UIWidget>("recursiveGetChildren", &UIWidget::recursiveGetChildren);
    g_lua.bindScriptMethod<UIWidget>("recursiveGetChildrenByPos", &UIWidget::recursiveGetChildrenByPos);
    g_lua.bindScriptMethod<UIWidget>("recursiveGetChildrenByMarginPos", &UIWidget::recursiveGetChildrenByMarginPos);
    g_lua.bindScriptMethod<UIWidget>("recursiveGetChildrenByState", &UIWidget::recursiveGetChildrenByState);
    // The result is returned through the lambda; without the return the script would get nothing
    // back, as the lambda would then be void.
    g_lua.bindScriptMethod<UIWidget>("recursiveGetChildrenByStyleName", [](UIWidget* w, std::string_view name) {
        return w->recursiveGetChildrenByStyleName(std::string(name));
    });

    // The next three calls bind further methods on the UIWidget class registered at the top, so
    // they cannot move above that registration.
    registerWidgetStates();
    registerWidgetProperties();
    registerWidgetStyles();
    // Layout classes follow once the widget's methods are bound; getLayout and setLayout above
    // exchange objects of these classes with scripts.
    registerLayouts();
    // Comes last here because the class derives from UIWidget; the QR code registration is
    // expected after it.
    registerTextEdit();
}
