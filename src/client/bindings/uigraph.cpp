// Script interface of the line-graph widget. Graph indexes count from 1, as createGraph gives them.
#include "client/bindings/clientbindings.h"

#include "script/luainterface.h"
#include "ui/uigraph.h"

// Registers the graph widget as a script class on top of UIWidget and binds its methods directly.
// One widget can hold several graphs, so a script first creates a graph and then names it by index
// in the calls that concern a single one.
void clientbindings::registerGraph()
{
    using T = UIGraph;
    g_lua.registerScriptClass<T, UIWidget>();
    g_lua.bindScriptStaticFunction<T>("create", [] { return T::create(); });
    g_lua.bindScriptMethod<T>("clear", &T::clear);
    // Source of the indexes. With counting from 1, the first graph is 1 and not 0, so a script
    // loop runs from 1 up to and including getGraphsCount.
    g_lua.bindScriptMethod<T>("createGraph", &T::createGraph);
    g_lua.bindScriptMethod<T>("getGraphsCount", &T::getGraphsCount);
    g_lua.bindScriptMethod<T>("addValue", &T::addValue);
    g_lua.bindScriptMethod<T>("setCapacity", &T::setCapacity);
    g_lua.bindScriptMethod<T>("setTitle", &T::setTitle);
    g_lua.bindScriptMethod<T>("setShowLabels", &T::setShowLabels);
    g_lua.bindScriptMethod<T>("setShowInfo", &T::setShowInfo);
    g_lua.bindScriptMethod<T>("setLineWidth", &T::setLineWidth);
    g_lua.bindScriptMethod<T>("setLineColor", &T::setLineColor);
    g_lua.bindScriptMethod<T>("setInfoText", &T::setInfoText);
    g_lua.bindScriptMethod<T>("setInfoLineColor", &T::setInfoLineColor);
    g_lua.bindScriptMethod<T>("setTextBackground", &T::setTextBackground);
    g_lua.bindScriptMethod<T>("setGraphVisible", &T::setGraphVisible);
}
