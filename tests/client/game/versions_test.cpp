// Protocol and client versions, the feature set and the operating-system code.
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/gamesessionfixture.h"

using namespace sessiontest;

namespace {

// Checks which protocol and client versions and which feature numbers g_game accepts, and how long
// those settings last. Most tests call g_game directly and compare the raised events or the text
// of the exception. Where a session is needed, attachEndpoint and processGameStart stand in for a
// scripted login. Version and feature state lives in globals, so the order of calls within a test
// matters.
class VersionsTest : public SessionTest
{
protected:
    static std::string thrownText(const std::function<void()>& action)
    {
        // Catching std::exception covers both the script error kind and std::out_of_range. An
        // action that throws nothing gives an empty text, which the case table uses to mean
        // success.
        try {
            action();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
};

} // namespace

TEST_F(VersionsTest, EdgeCases)
{
    // The lowest accepted version is 740 too, so the range is a single value: 739 and 741 both
    // fail, and 740 passes.
    g_gameConfig.setLastSupportedVersion(740);
    struct Case
    {
        const char* name;
        std::function<void()> action;
        std::string error;
    };
    // The cases run in order on the same g_game: feature 136, the highest valid number, is enabled
    // here and must still be set after the loop. 137 is the first number out of range.
    const Case cases[] = {
        {"protocol 739", [] { g_game.setProtocolVersion(739); }, "Protocol version 739 not supported"},
        {"protocol above the last supported", [] { g_game.setProtocolVersion(741); }, "Protocol version 741 not supported"},
        {"client 739", [] { g_game.setClientVersion(739); }, "Client version 739 not supported"},
        {"client above the last supported", [] { g_game.setClientVersion(1100); }, "Client version 1100 not supported"},
        {"protocol 740", [] { g_game.setProtocolVersion(740); }, ""},
        {"protocol 0 offline", [] { g_game.setProtocolVersion(0); }, ""},
        {"feature 136", [] { g_game.enableFeature(136); }, ""},
        {"feature 137 enable", [] { g_game.enableFeature(137); }, "invalid bitset position"},
        {"feature 137 disable", [] { g_game.disableFeature(137); }, "invalid bitset position"},
        {"feature 137 set", [] { g_game.setFeature(137, true); }, "invalid bitset position"},
        {"feature 255 get", [] { g_game.getFeature(255); }, "invalid bitset position"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(thrownText(c.action), c.error);
    }
    // The feature operations throw an out-of-range error, not the script error kind.
    EXPECT_THROW(g_game.enableFeature(137), std::out_of_range);
    EXPECT_TRUE(g_game.getFeature(136));

    // Raising the last supported version lets higher versions in.
    g_gameConfig.setLastSupportedVersion(1100);
    EXPECT_EQ(thrownText([] { g_game.setClientVersion(1100); }), "");
}

TEST_F(VersionsTest, VersionChangesRaiseEventsAndProtocolZeroEmptiesTheModeTable)
{
    g_game.setProtocolVersion(1100);
    EXPECT_GT(MessageModeTable::size(), 0);
    g_game.setClientVersion(1100);
    g_game.setProtocolVersion(0);
    // Protocol 0 is accepted while offline and means no protocol, so the table filled for 1100
    // must be empty again.
    EXPECT_EQ(MessageModeTable::size(), 0);
    EXPECT_EQ(events(), (std::vector<std::string>{"onProtocolVersionChange(1100)", "onClientVersionChange(1100)",
                                                  "onProtocolVersionChange(0)"}));
}

TEST_F(VersionsTest, ClientVersionClearsFeaturesOnlyWhenItChanges)
{
    g_game.setClientVersion(860);
    g_game.enableFeature(5);
    // Setting the same version again is no change and keeps feature 5; only the step to 861 clears
    // it.
    g_game.setClientVersion(860);
    EXPECT_TRUE(g_game.getFeature(5));
    g_game.setClientVersion(861);
    EXPECT_FALSE(g_game.getFeature(5));
}

TEST_F(VersionsTest, SameVersionWhileOnlineIsNoChangeAnotherThrows)
{
    setVersion(1098);
    attachEndpoint();
    // Puts the session online without a server, since only the online state matters to the version
    // checks.
    g_game.processGameStart();
    ASSERT_TRUE(g_game.isOnline());
    clearEvents();
    // While online the current version is accepted quietly and raises no event; 1099 throws and
    // leaves 1098 in place.
    EXPECT_NO_THROW(g_game.setProtocolVersion(1098));
    EXPECT_NO_THROW(g_game.setClientVersion(1098));
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(thrownText([] { g_game.setProtocolVersion(1099); }), "Unable to change protocol version while online");
    EXPECT_EQ(thrownText([] { g_game.setClientVersion(1099); }), "Unable to change client version while online");
    EXPECT_EQ(g_game.getProtocolVersion(), 1098);
}

TEST_F(VersionsTest, ProtobufAndOperatingSystem)
{
    g_game.setProtocolVersion(1280);
    EXPECT_FALSE(g_game.isUsingProtobuf());
    // 1281 is the first version that uses protobuf, and 1280 the last without it. GameNoProtobuf
    // then switches it off despite the version.
    g_game.setProtocolVersion(1281);
    EXPECT_TRUE(g_game.isUsingProtobuf());
    g_game.enableFeature(Vsk::GameNoProtobuf);
    EXPECT_FALSE(g_game.isUsingProtobuf());

    EXPECT_EQ(g_game.getOs(), 10);
    g_game.setCustomOs(3);
    EXPECT_EQ(g_game.getOs(), 3);
    // Zero removes the custom code instead of being reported as one, so the default 10 returns.
    g_game.setCustomOs(0);
    EXPECT_EQ(g_game.getOs(), 10);
}

TEST_F(VersionsTest, ServerSwitchedFeaturesLastOnlyTheSession)
{
    setVersion(1098, {7});
    attachEndpoint();
    // The server turns off a feature that the client had on and turns on one that it had off, so
    // the disconnect must undo a change in each direction.
    g_game.setServerFeature(7, false);
    g_game.setServerFeature(9, true);
    EXPECT_FALSE(g_game.getFeature(7));
    EXPECT_TRUE(g_game.getFeature(9));
    g_game.processDisconnect();
    EXPECT_TRUE(g_game.getFeature(7));
    EXPECT_FALSE(g_game.getFeature(9));

    g_game.setServerFeature(9, true);
    // A reset without a disconnect drops the server's switches as well.
    g_game.resetSessionState();
    EXPECT_FALSE(g_game.getFeature(9));
    EXPECT_THROW(g_game.setServerFeature(137, true), std::out_of_range);
}

TEST_F(VersionsTest, GameServiceAnswersForGame)
{
    setVersion(1098, {100});
    GameService* service = g_client.getGame();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->getClientVersion(), 1098);
    EXPECT_EQ(service->getProtocolVersion(), 1098);
    EXPECT_TRUE(service->getFeature(100));
    // The service answers false for a number beyond the feature set, where g_game.getFeature(255)
    // throws.
    EXPECT_FALSE(service->getFeature(1000));
    EXPECT_EQ(ClientVersion::get(), 1098);
    g_game.enableTileThingLuaCallback(true);
    EXPECT_TRUE(service->isTileThingLuaCallbackEnabled());
    // Switched back off because the flag sits in the global g_game.
    g_game.enableTileThingLuaCallback(false);
}
