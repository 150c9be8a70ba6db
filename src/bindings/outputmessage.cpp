// Script face of the send buffer (OutputMessage), one line per binding.
#include "bindings/netbindings.h"

#include <string>
#include <string_view>

#include "bindings/scriptsize.h"
#include "core/exception.h"
#include "net/outputmessage.h"
#include "script/luainterface.h"

void netbindings::registerOutputMessage()
{
    using AddText = void (OutputMessage::*)(std::string_view);
    g_lua.registerScriptClass<OutputMessage>();
    g_lua.bindScriptStaticFunction<OutputMessage>("create", [] { return std::make_shared<OutputMessage>(); });
    // Every byte of the script's string, zero bytes included (addBytes and addString stop at one).
    g_lua.bindScriptMethod<OutputMessage>("setBuffer",
                                          [](OutputMessage* message, const std::string& bytes) { message->setBuffer(bytes); });
    g_lua.bindScriptMethod<OutputMessage>("getBuffer", &OutputMessage::getBuffer);
    g_lua.bindScriptMethod<OutputMessage>("reset", &OutputMessage::reset);
    g_lua.bindScriptMethod<OutputMessage>("addU8", &OutputMessage::addU8);
    g_lua.bindScriptMethod<OutputMessage>("addU16", &OutputMessage::addU16);
    g_lua.bindScriptMethod<OutputMessage>("addU32", &OutputMessage::addU32);
    g_lua.bindScriptMethod<OutputMessage>("addU64", &OutputMessage::addU64);
    g_lua.bindScriptMethod<OutputMessage>("addString", &OutputMessage::addString);
    g_lua.bindScriptMethod<OutputMessage>("addBytes", static_cast<AddText>(&OutputMessage::addBytes));
    g_lua.bindScriptMethod<OutputMessage>("addPaddingBytes", [](OutputMessage* message, int64_t count, uint8_t byte) {
        message->addPaddingBytes(scriptsize::signed32(count), byte);
    });
    g_lua.bindScriptMethod<OutputMessage>("encryptRsa", &OutputMessage::encryptRsa);
    g_lua.bindScriptMethod<OutputMessage>("getMessageSize", &OutputMessage::getMessageSize);
    // Read whole: a size or position the buffer cannot hold raises, however far past 16 bits it lies.
    g_lua.bindScriptMethod<OutputMessage>("setMessageSize", [](OutputMessage* message, int64_t size) {
        message->setMessageSize(scriptsize::unsigned32(size));
    });
    g_lua.bindScriptMethod<OutputMessage>("getWritePos", &OutputMessage::getWritePos);
    // The write position likewise, named as the script gave it when refused.
    g_lua.bindScriptMethod<OutputMessage>("setWritePos", [](OutputMessage* message, int64_t position) {
        if (position < 0 || position > UINT32_MAX)
            throw stdext::exception("OutputMessage write position {} out of range", position);
        message->setWritePos(static_cast<uint32_t>(position));
    });
}
