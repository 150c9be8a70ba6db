// Script interface of the widget that sweeps a percentage around its centre and can count down.
#include "client/bindings/clientbindings.h"

#include "script/luainterface.h"
#include "ui/uiprogressrect.h"

// Registers the progress widget as a script class on top of UIWidget and binds its methods
// directly. The percentage can be set by hand, while the countdown has its own duration, start and
// stop calls; this code imposes no order among them and each call goes straight to the widget.
void clientbindings::registerProgressRect()
{
    using T = UIProgressRect;
    g_lua.registerScriptClass<T, UIWidget>();
    g_lua.bindScriptStaticFunction<T>("create", [] { return T::create(); });
    g_lua.bindScriptMethod<T>("setPercent", &T::setPercent);
    g_lua.bindScriptMethod<T>("getPercent", &T::getPercent);
    g_lua.bindScriptMethod<T>("stop", &T::stop);
    g_lua.bindScriptMethod<T>("setDuration", &T::setDuration);
    g_lua.bindScriptMethod<T>("start", &T::start);
    g_lua.bindScriptMethod<T>("showTime", &T::showTime);
    g_lua.bindScriptMethod<T>("showProgress", &T::showProgress);
    g_lua.bindScriptMethod<T>("getTimeElapsed", &T::getTimeElapsed);
    g_lua.bindScriptMethod<T>("getDuration", &T::getDuration);
}
