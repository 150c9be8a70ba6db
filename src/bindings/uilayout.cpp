// Script face of the layouts: UILayout, the box layouts, the grid and the anchor layout, each class
// after its base.
#include <string>
#include <string_view>

#include "bindings/uibindings.h"
#include "script/luainterface.h"
#include "ui/uianchorlayout.h"
#include "ui/uiboxlayout.h"
#include "ui/uigridlayout.h"
#include "ui/uilayout.h"

// Publishes the layout classes to scripts as a tree: UILayout at the root, UIBoxLayout with its
// vertical and horizontal forms, then the grid and the anchor layout. Each derived class names its
// base when it is registered, so the base has to come first and its methods serve the derived
// classes too. Only the four concrete classes get a create function. Most methods are bound by
// member pointer; lambdas stand in where the argument type is to be chosen here.
void uibindings::registerLayouts()
{
    g_lua.registerScriptClass<UILayout>();
    g_lua.bindScriptMethod<UILayout>("update", &UILayout::update);
    g_lua.bindScriptMethod<UILayout>("updateLater", &UILayout::updateLater);
    // The two calls belong together: a script that disables updates has to enable them again, and
    // isUpdateDisabled below reports the state.
    g_lua.bindScriptMethod<UILayout>("disableUpdates", &UILayout::disableUpdates);
    g_lua.bindScriptMethod<UILayout>("enableUpdates", &UILayout::enableUpdates);
    g_lua.bindScriptMethod<UILayout>("applyStyle", &UILayout::applyStyle);
    g_lua.bindScriptMethod<UILayout>("addWidget", &UILayout::addWidget);
    g_lua.bindScriptMethod<UILayout>("removeWidget", &UILayout::removeWidget);
    g_lua.bindScriptMethod<UILayout>("setParent", &UILayout::setParent);
    g_lua.bindScriptMethod<UILayout>("getParentWidget", &UILayout::getParentWidget);
    g_lua.bindScriptMethod<UILayout>("isUpdateDisabled", &UILayout::isUpdateDisabled);
    g_lua.bindScriptMethod<UILayout>("isUpdating", &UILayout::isUpdating);
    // The kind queries sit on the base class, so a script holding some layout, for instance from a
    // widget's getLayout, can ask what it is before using methods of a derived class.
    g_lua.bindScriptMethod<UILayout>("isUIAnchorLayout", &UILayout::isUIAnchorLayout);
    g_lua.bindScriptMethod<UILayout>("isUIBoxLayout", &UILayout::isUIBoxLayout);
    g_lua.bindScriptMethod<UILayout>("isUIHorizontalLayout", &UILayout::isUIHorizontalLayout);
    g_lua.bindScriptMethod<UILayout>("isUIVerticalLayout", &UILayout::isUIVerticalLayout);
    g_lua.bindScriptMethod<UILayout>("isUIGridLayout", &UILayout::isUIGridLayout);

    g_lua.registerScriptClass<UIBoxLayout, UILayout>();
    // The lambda's parameter fixes the type at int8_t, so setSpacing receives a value from -128 to
    // 127 and a negative spacing can be passed. The grid's spacing further down is unsigned
    // instead.
    g_lua.bindScriptMethod<UIBoxLayout>("setSpacing", [](UIBoxLayout* layout, int8_t spacing) { layout->setSpacing(spacing); });
    g_lua.bindScriptMethod<UIBoxLayout>("setFitChildren", &UIBoxLayout::setFitChildren);

    g_lua.registerScriptClass<UIVerticalLayout, UIBoxLayout>();
    // The static function hangs on the class, not on an object, and is bound for each concrete
    // layout separately.
    g_lua.bindScriptStaticFunction<UIVerticalLayout>("create", &UIVerticalLayout::create);
    g_lua.bindScriptMethod<UIVerticalLayout>("setAlignBottom", &UIVerticalLayout::setAlignBottom);
    g_lua.bindScriptMethod<UIVerticalLayout>("isAlignBottom", &UIVerticalLayout::isAlignBottom);

    g_lua.registerScriptClass<UIHorizontalLayout, UIBoxLayout>();
    g_lua.bindScriptStaticFunction<UIHorizontalLayout>("create", &UIHorizontalLayout::create);
    g_lua.bindScriptMethod<UIHorizontalLayout>("setAlignRight", &UIHorizontalLayout::setAlignRight);

    // The counts and the spacing are narrow numbers: the script's value keeps its low bits.
    g_lua.registerScriptClass<UIGridLayout, UILayout>();
    g_lua.bindScriptStaticFunction<UIGridLayout>("create", &UIGridLayout::create);
    g_lua.bindScriptMethod<UIGridLayout>("setCellSize", &UIGridLayout::setCellSize);
    g_lua.bindScriptMethod<UIGridLayout>("setCellWidth", &UIGridLayout::setCellWidth);
    g_lua.bindScriptMethod<UIGridLayout>("setCellHeight", &UIGridLayout::setCellHeight);
    // An unsigned byte holds 0 to 255: with the low eight bits kept, 300 arrives as 44 and -1 as
    // 255. The same holds for setNumColumns on the next line, where 256 would arrive as 0.
    g_lua.bindScriptMethod<UIGridLayout>("setCellSpacing", [](UIGridLayout* grid, uint8_t spacing) { grid->setCellSpacing(spacing); });
    g_lua.bindScriptMethod<UIGridLayout>("setNumColumns", [](UIGridLayout* grid, uint8_t columns) { grid->setNumColumns(columns); });
    g_lua.bindScriptMethod<UIGridLayout>("setFlow", &UIGridLayout::setFlow);
    // Lines get sixteen bits where columns get eight, so 300 passes unchanged here and wrapping
    // starts at 65536, which arrives as 0.
    g_lua.bindScriptMethod<UIGridLayout>("setNumLines", [](UIGridLayout* grid, uint16_t lines) { grid->setNumLines(lines); });
    g_lua.bindScriptMethod<UIGridLayout>("getNumColumns", &UIGridLayout::getNumColumns);
    g_lua.bindScriptMethod<UIGridLayout>("getCellSpacing", &UIGridLayout::getCellSpacing);
    g_lua.bindScriptMethod<UIGridLayout>("getNumLines", &UIGridLayout::getNumLines);
    g_lua.bindScriptMethod<UIGridLayout>("getCellSize", &UIGridLayout::getCellSize);
    // The pointer is the base class's function, already bound on UILayout above; this line repeats
    // the name on the grid class itself.
    g_lua.bindScriptMethod<UIGridLayout>("isUIGridLayout", &UILayout::isUIGridLayout);

    g_lua.registerScriptClass<UIAnchorLayout, UILayout>();
    g_lua.bindScriptStaticFunction<UIAnchorLayout>("create", &UIAnchorLayout::create);
    g_lua.bindScriptMethod<UIAnchorLayout>("removeAnchors", &UIAnchorLayout::removeAnchors);
    // The id comes in as a view and the layout gets a std::string made from it, the same treatment
    // setIdView gives an id when a widget is named, so both sides compare the same text.
    g_lua.bindScriptMethod<UIAnchorLayout>("centerIn", [](UIAnchorLayout* layout, const UIWidgetPtr& widget,
                                                          std::string_view id) { layout->centerIn(widget, std::string(id)); });
    g_lua.bindScriptMethod<UIAnchorLayout>("fill", [](UIAnchorLayout* layout, const UIWidgetPtr& widget,
                                                      std::string_view id) { layout->fill(widget, std::string(id)); });
}
