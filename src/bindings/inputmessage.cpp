// Script face of the receive buffer (InputMessage), one line per binding.
#include "bindings/netbindings.h"

#include <string>

#include "bindings/scriptsize.h"
#include "net/inputmessage.h"
#include "script/luainterface.h"

void netbindings::registerInputMessage()
{
    g_lua.registerScriptClass<InputMessage>();
    g_lua.bindScriptStaticFunction<InputMessage>("create", [] { return std::make_shared<InputMessage>(); });
    // Every byte of the script's string, zero bytes included; the read position stays at the header,
    // so the first read returns the first byte. Within the scripts' room, not the framing's.
    g_lua.bindScriptMethod<InputMessage>("setBuffer", [](InputMessage* message, const std::string& bytes) {
        message->setBuffer(bytes, InputMessage::kScriptRoom);
    });
    g_lua.bindScriptMethod<InputMessage>("getBuffer", &InputMessage::getBuffer);
    // The count read whole: skipping past the end raises, however far past 16 bits it lies.
    g_lua.bindScriptMethod<InputMessage>("skipBytes", [](InputMessage* message, int64_t count) {
        message->skipBytes(scriptsize::unsigned32(count));
    });
    g_lua.bindScriptMethod<InputMessage>("getU8", &InputMessage::getU8);
    g_lua.bindScriptMethod<InputMessage>("getU16", &InputMessage::getU16);
    g_lua.bindScriptMethod<InputMessage>("getU32", &InputMessage::getU32);
    g_lua.bindScriptMethod<InputMessage>("getU64", &InputMessage::getU64);
    g_lua.bindScriptMethod<InputMessage>("getString", &InputMessage::getString);
    g_lua.bindScriptMethod<InputMessage>("peekU8", &InputMessage::peekU8);
    g_lua.bindScriptMethod<InputMessage>("peekU16", &InputMessage::peekU16);
    g_lua.bindScriptMethod<InputMessage>("peekU32", &InputMessage::peekU32);
    g_lua.bindScriptMethod<InputMessage>("peekU64", &InputMessage::peekU64);
    g_lua.bindScriptMethod<InputMessage>("decryptRsa", [](InputMessage* message, int64_t size) {
        return message->decryptRsa(scriptsize::signed32(size));
    });
    g_lua.bindScriptMethod<InputMessage>("getReadSize", &InputMessage::getReadSize);
    g_lua.bindScriptMethod<InputMessage>("getUnreadSize", &InputMessage::getUnreadSize);
    g_lua.bindScriptMethod<InputMessage>("getMessageSize", &InputMessage::getMessageSize);
    g_lua.bindScriptMethod<InputMessage>("eof", &InputMessage::eof);
}
