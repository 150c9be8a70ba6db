// Script face of the QR code widget, one line per binding.
#include "bindings/uibindings.h"

#include "script/luainterface.h"
#include "ui/uimanager.h"
#include "ui/uiqrcode.h"

// Publishes UIQrCode as a class derived from UIWidget, which must already be registered, and gives
// g_ui a maker of that name. Both creation paths end in UIQrCode::create, and the code and its
// border each have a getter and a setter.
void uibindings::registerQrCode()
{
    g_lua.registerScriptClass<UIQrCode, UIWidget>();
    g_lua.bindScriptStaticFunction<UIQrCode>("create", [] { return UIQrCode::create(); });
    g_ui.setNativeWidgetMaker("UIQrCode", [] { return UIWidgetPtr(UIQrCode::create()); });
    g_lua.bindScriptMethod<UIQrCode>("getCode", &UIQrCode::getCode);
    g_lua.bindScriptMethod<UIQrCode>("getCodeBorder", &UIQrCode::getCodeBorder);
    g_lua.bindScriptMethod<UIQrCode>("setCode", &UIQrCode::setCode);
    g_lua.bindScriptMethod<UIQrCode>("setCodeBorder", &UIQrCode::setCodeBorder);
}
