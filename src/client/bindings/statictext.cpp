// Script interface of a text shown over a map position (speech, yells).
#include "client/bindings/clientbindings.h"

#include "client/world/maptexts.h"
#include "script/luainterface.h"

// Lets scripts create a text, fill it and set its font and colour.
void clientbindings::registerStaticText()
{
    using T = StaticText;
    g_lua.registerScriptClass<T, LuaObject>();
    g_lua.bindScriptStaticFunction<T>("create", [] { return std::make_shared<StaticText>(); });
    // The result of addMessage is returned to the script, unlike in the two lambdas below. Name
    // and message are copied into strings of their own.
    g_lua.bindScriptMethod<T>("addMessage", [](T* text, std::string_view name, uint8_t mode, std::string_view message) {
        return text->addMessage(std::string(name), mode, std::string(message));
    });
    // Copies by length, so an empty view gives an empty string.
    g_lua.bindScriptMethod<T>("setText", [](T* text, std::string_view value) { text->setText(std::string(value)); });
    g_lua.bindScriptMethod<T>("setFont", [](T* text, std::string_view font) { text->setFont(std::string(font)); });
    g_lua.bindScriptMethod<T>("setColor", &T::setColor);
    g_lua.bindScriptMethod<T>("getColor", &T::getColor);
}
