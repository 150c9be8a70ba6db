// The stage the module tests play on: a fresh session fixture with the catalogue written to the work
// folder, the repository's data folder as a resource root, the test key and the module data/gamesession
// loaded; and the server's side of the session start. Header-only.
#pragma once

#include <chrono>
#include <fstream>
#include <string>

#include "client/things/spritemanager.h"
#include "client/things/thingtypemanager.h"
#include "client/world/map.h"
#include "roadcatalogue.h"
#include "roadsession.h"
#include "roadwire.h"
#include "sessionmodule.h"
#include "support/gamesessionfixture.h"
#include "support/logmark.h"
#include "testpaths.h"

namespace mainroad {

inline constexpr std::chrono::seconds kStep{5};
inline constexpr const char* kLostLine = "game session lost";
inline constexpr const char* kRecord = "gamesession.rec";

// The module loaded from data/, the catalogue and the server's side of the session, for one protocol.
class GameSessionStage : public sessiontest::SessionTest
{
protected:
    virtual const Road& road() const = 0;

    void SetUp() override
    {
        SessionTest::SetUp();
        g_things.init();
        g_map.init();
        writeCatalogue(road().version);
        // The module as shipped: the repository's data folder is a resource root.
        ASSERT_TRUE(g_resources.addSearchPath(VESKAR_DATA_DIR));
        useTestKey();
        loadSessionModule();
    }

    void TearDown() override
    {
        unloadSessionWorld();
        SessionTest::TearDown();
    }

    // The catalogue as things.dat and things.spr in the work folder.
    static void writeCatalogue(uint16_t version)
    {
        const Catalogue catalogue = makeCatalogue(version);
        std::ofstream("things.dat", std::ios::binary) << catalogue.dat;
        std::ofstream("things.spr", std::ios::binary) << catalogue.spr;
    }

    // The road's versions and features and the catalogue, as GameSession's options.
    std::string versionOptions() const
    {
        std::string features;
        for (const uint8_t f : road().features)
            features += std::to_string(f) + ",";
        return "clientVersion = " + std::to_string(road().version) + ", lastSupportedVersion = 1600, features = {" +
               features + "}, things = '/things'";
    }

    // GameSession.login with the road's versions, the catalogue, the credentials and a recording.
    void login()
    {
        run("GameSession.login({ " + versionOptions() + ", record = '" + kRecord + "', account = '" +
            (road().accountNames ? kAccountName : kAccountNumber) + "', password = '" + kPassword + "', world = '" +
            kWorld + "', host = '127.0.0.1', port = " + std::to_string(server.port()) + ", character = '" +
            kCharacter + "', token = '" + kToken + "', sessionKey = '" + kSessionKey + "' })");
    }


    // A script expression's truth.
    static bool holds(const std::string& expression)
    {
        run("probe = (" + expression + ") and true or false");
        g_lua.getGlobal("probe");
        const bool result = g_lua.toBoolean();
        g_lua.pop();
        return result;
    }

    // The world line, the login packet, the game start and the first map.
    static void serveLogin(GameServerScript& s, const Road& road)
    {
        s.setTimeout(kStep);
        serveStart(s, road);
    }

    static void serve(GameServerScript& s, const Road& road)
    {
        serveLogin(s, road);
        serveStepTalkAndLogout(s, road);
    }

    static void expectNoSecretLogged(const LogMark& mark)
    {
        for (const LogMessage& entry : mark.entries())
            for (const char* secret : {kPassword, kSessionKey, kToken}) {
                EXPECT_EQ(entry.message.find(secret), std::string::npos) << entry.message;
                EXPECT_EQ(entry.message.find(hex(secret)), std::string::npos) << entry.message;
            }
    }
};

} // namespace mainroad
