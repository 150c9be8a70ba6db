// Script face of the particles widget, one line per binding.
#include "bindings/uibindings.h"

#include "script/luainterface.h"
#include "ui/uimanager.h"
#include "ui/uiparticles.h"

// Publishes UIParticles as a class derived from UIWidget and registers a maker under the same name
// with g_ui, so both script code and the widget system can create one. UIWidget must be registered
// beforehand.
void uibindings::registerParticles()
{
    g_lua.registerScriptClass<UIParticles, UIWidget>();
    g_lua.bindScriptStaticFunction<UIParticles>("create", [] { return UIParticles::create(); });
    g_ui.setNativeWidgetMaker("UIParticles", [] { return UIWidgetPtr(UIParticles::create()); });
    g_lua.bindScriptMethod<UIParticles>("addEffect", &UIParticles::addEffect);
    g_lua.bindScriptMethod<UIParticles>("setEffect", &UIParticles::setEffect);
    g_lua.bindScriptMethod<UIParticles>("clearEffects", &UIParticles::clearEffects);
}
