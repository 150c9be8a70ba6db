// Fuzzes the local player's walking ahead of the server: bytes choose pre-walks in any direction,
// server steps that confirm or contradict, cancels, speed and ping changes and clock advances. After
// every operation the player's position is the newest queued destination, or the server position
// when nothing is queued.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "client/client.h"
#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/world/localplayer.h"
#include "client/world/map.h"
#include "core/clock.h"
#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"
#include "fuzzinput.h"

namespace {

class FuzzGame : public GameService
{
public:
    bool isOnline() const override { return true; }
    void resetSessionState() override {}
    void releaseProtocol() override {}
    uint16_t getClientVersion() const override { return 1100; }
    uint16_t getProtocolVersion() const override { return 1100; }
    bool getFeature(uint16_t) const override { return false; }
    int getPing() const override { return ping; }
    int getWalkMaxSteps() const override { return maxSteps; }

    int ping = -1;
    int maxSteps = 1;
};

int64_t g_now = 1'000'000;

void advance(int64_t millis)
{
    g_now += millis;
    g_clock.setMicros(g_now * 1000);
    g_dispatcher.poll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::shared_ptr<FuzzGame> game = [] {
        g_logger.setLevel(Fw::LogFatal);
        LuaInterface::designateLuaThread(-1);
        g_lua.init();
        g_lua.registerScriptClass<AttachableObject, LuaObject>();
        g_lua.registerScriptClass<Thing, AttachableObject>();
        g_lua.registerScriptClass<Creature, Thing>();
        g_lua.registerScriptClass<LocalPlayer, Creature>();
        g_resources.init("fuzz_player_walk");
        g_dispatcher.init(1);
        auto g = std::make_shared<FuzzGame>();
        g_client.setGame(g);
        g_things.init();
        auto& looks = g_things.editThingTypes(ThingCategoryCreature);
        auto look = std::make_shared<ThingType>();
        look->setIdentity(static_cast<uint16_t>(looks.size()), ThingCategoryCreature);
        look->setSize(Size(1, 1));
        look->setGrid(1, 4, 1, 1, 3);
        looks.push_back(look);
        g_map.init();
        return g;
    }();
    FuzzInput in(data, size);
    auto player = std::make_shared<LocalPlayer>();
    Position server(100, 100, 7);
    Outfit outfit;
    outfit.setCategory(ThingCategoryCreature);
    outfit.setId(static_cast<uint16_t>(g_things.getThingTypes(ThingCategoryCreature).size() - 1));
    player->setOutfit(outfit);
    player->setPosition(server);
    player->setHealthPercent(100);
    player->setSpeed(220);
    int operations = 0;
    while (!in.empty() && ++operations < 500) {
        switch (in.u8() % 7) {
        case 0:
            if (player->canWalk(in.u8() & 1))
                player->preWalk(in.u8());
            else
                player->preWalk(in.u8());
            break;
        case 1: {
            // The server confirms the oldest prediction, or moves the player anywhere near.
            const uint8_t how = in.u8();
            Position to = server.translatedToDirection(how % 8);
            if ((how & 0x80) && player->isPreWalking())
                to = player->getPrewalkQueue().front();
            const Position from = server;
            server = to;
            player->walk(from, to);
            player->setPosition(to);
            break;
        }
        case 2:
            player->cancelWalk(in.u8());
            break;
        case 3:
            player->setSpeed(in.u16());
            break;
        case 4:
            game->ping = static_cast<int16_t>(in.u16());
            game->maxSteps = in.u8() % 4;
            break;
        case 5:
            advance(in.u16() % 2000);
            break;
        default:
            player->lockWalk(in.u16());
            break;
        }
        const Position expected = player->isPreWalking() ? player->getPrewalkQueue().back() : server;
        if (player->getPosition() != expected)
            std::abort();
    }
    player->stopWalk();
    // Whatever is still scheduled (cancelled steps of a slow speed included) comes due far in the
    // future, so the queues hold nothing of this run.
    for (int i = 0; i < 4; ++i)
        advance(100'000'000);
    // The handler lookups pushed the player to the script state; its userdata goes with the run.
    player.reset();
    g_lua.collectGarbage();
    return 0;
}
