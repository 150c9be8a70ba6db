// The client's registration as a script records it through __newindex, after the framework's: owners,
// then the names stored into each, in exactly the inventory's order (client_bindings.txt).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/graphicalapplication.h"
#include "client/client.h"
#include "script/luainterface.h"
#include "support/clientinventory.h"
#include "support/registrationrecorder.h"

namespace {

TEST(ClientRegistrationOrderTest, AScriptRecordsTheInventorysOrder)
{
    LuaInterface::designateLuaThread(-1);
    g_lua.init();
    g_app.registerLuaFunctions();
    registrationrecorder::start();
    g_client.registerLuaFunctions();
    const std::vector<std::string> recorded = registrationrecorder::stop();
    registrationrecorder::expectRegistration(recorded, clientinventory::read().registration);
    EXPECT_EQ(g_lua.getTop(), 0);
    g_lua.terminate();
}

} // namespace
