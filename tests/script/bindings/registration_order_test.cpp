// The framework's registration as a script records it through __newindex: owners, then the names
// stored into each, in exactly the inventory's order (framework_bindings.txt).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/graphicalapplication.h"
#include "script/luainterface.h"
#include "support/bindinginventory.h"
#include "support/registrationrecorder.h"
#include "testpaths.h"

namespace {

TEST(FrameworkRegistrationOrderTest, AScriptRecordsTheInventorysOrder)
{
    LuaInterface::designateLuaThread(-1);
    g_lua.init();
    registrationrecorder::start();
    g_app.registerLuaFunctions();
    const std::vector<std::string> recorded = registrationrecorder::stop();
    registrationrecorder::expectRegistration(recorded, bindinginventory::read(VESKAR_BINDING_INVENTORY).registration);
    EXPECT_EQ(g_lua.getTop(), 0);
    g_lua.terminate();
}

} // namespace
