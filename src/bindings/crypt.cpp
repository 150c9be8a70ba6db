// Script interface of the cipher and checksum service (g_crypt).
#include <string>

#include "net/crypt.h"
#include "bindings/frameworkbindings.h"
#include "script/luainterface.h"

namespace {

// Values and data arrive whole, zero bytes included (a view from a script ends at the first one).
// What scripts seal goes into settings files on this machine, so it is always bound to it.
std::string encryptValue(const std::string& value)
{
    return g_crypt.encrypt(value, true);
}

std::string decryptValue(const std::string& text)
{
    return g_crypt.decrypt(text, true);
}

std::string sha256Of(const std::string& data)
{
    return g_crypt.sha256(data);
}

std::string crc32Of(const std::string& data, bool upperCase)
{
    return g_crypt.crc32(data, upperCase);
}

} // namespace

void frameworkbindings::registerCrypt()
{
    constexpr std::string_view t = "g_crypt";
    Crypt* const crypt = &g_crypt;
    g_lua.createGlobalTable(t);
    g_lua.bindScriptSingletonMethod(t, "genUUID", &Crypt::genUUID, crypt);
    g_lua.bindScriptSingletonMethod(t, "getMachineUUID", &Crypt::getMachineUUID, crypt);
    g_lua.bindScriptSingletonMethod(t, "setMachineUUID", &Crypt::setMachineUUID, crypt);
    g_lua.bindGlobalTableFunction(t, "encrypt", luabinder::bind_fun(&encryptValue));
    g_lua.bindGlobalTableFunction(t, "decrypt", luabinder::bind_fun(&decryptValue));
    g_lua.bindGlobalTableFunction(t, "sha256", luabinder::bind_fun(&sha256Of));
    g_lua.bindScriptSingletonMethod(t, "rsaSetPublicKey", &Crypt::rsaSetPublicKey, crypt);
    g_lua.bindScriptSingletonMethod(t, "rsaSetPrivateKey", &Crypt::rsaSetPrivateKey, crypt);
    g_lua.bindScriptSingletonMethod(t, "rsaGetSize", &Crypt::rsaGetSize, crypt);
    g_lua.bindGlobalTableFunction(t, "crc32", luabinder::bind_fun(&crc32Of));
}
