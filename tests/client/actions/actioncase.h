// One player action at one version and feature set: the one message the server must receive and the
// events it must raise. Every case also runs with the gate closed, where nothing at all may happen.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "onlinesession.h"
#include "support/logmark.h"

namespace actiontest {

struct ActionCase
{
    const char* name;
    uint16_t version;
    std::vector<uint8_t> features;
    std::function<void()> action;
    Bytes expected;
    std::vector<std::string> events = {};
};

inline void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.name; }

inline std::string actionCaseName(const ::testing::TestParamInfo<ActionCase>& info) { return info.param.name; }

class ActionCaseTest : public OnlineSessionTest, public ::testing::WithParamInterface<ActionCase>
{
protected:
    void goOnlineFor(const ActionCase& c)
    {
        goOnline(c.version);
        // Set once online: none of the features the cases use changes the login or the game start
        // beyond the first combat modes, which the cases skip.
        for (const uint8_t feature : c.features)
            g_game.enableFeature(feature);
    }

    // The case's one message, and nothing else, reaches the server.
    void expectTheGoldenMessage(const ActionCase& c)
    {
        goOnlineFor(c);
        c.action();
        EXPECT_EQ(finishAfterStart(), std::vector<Bytes>{c.expected});
    }

    // A dead player's action sends nothing and logs nothing.
    void expectNothingWithTheGateClosed(const ActionCase& c)
    {
        goOnlineFor(c);
        expectNothingWhileDead(c.action);
    }
};

// The features the outfit, VIP and mode actions test.
inline constexpr uint8_t kMounts = 12;
inline constexpr uint8_t kLooktypeU16 = 42;
inline constexpr uint8_t kPlayerAddons = 44;
inline constexpr uint8_t kPvpMode = 50;
inline constexpr uint8_t kAdditionalVipInfo = 52;
inline constexpr uint8_t kVipGroups = 96;
inline constexpr uint8_t kOutfitExtensions = 118;
inline constexpr uint8_t kPlayerFamiliars = 123;
inline constexpr uint8_t kCombatModesWithoutFightMode = 136;

} // namespace actiontest
