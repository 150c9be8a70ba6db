// Fuzzes the world's moving parts: bytes drive a creature (speeds, speed-law coefficients, server
// beat, ground speed, steps, direction bytes, jumps, walking in place, outfit ids), items, missile
// paths, speech and number merges, with the manual clock moved forward by the bytes and the
// dispatchers polled. Nothing may crash, divide by zero or convert an out-of-range float.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "app/gameconfig.h"
#include "client/client.h"
#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/world/creature.h"
#include "client/world/effect.h"
#include "client/world/item.h"
#include "client/world/map.h"
#include "client/world/maptexts.h"
#include "core/clock.h"
#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"
#include "fuzzinput.h"

namespace {

// Runs a random script of world actions against a small made-up game state. setUp runs once per
// process and builds tables of 40 thing types per category, and the FuzzGame it returns is also
// handed to g_client, so the version, beat and feature bits written from each input are what the
// world code asks for. Each input then performs up to 64 actions, moving the clock and polling
// both dispatchers after every one. As the map, clock and script state outlive an input, the run
// ends by stopping the creature, cleaning the map, draining the queues and collecting garbage.
class FuzzGame : public GameService
{
public:
    bool isOnline() const override { return false; }
    void resetSessionState() override {}
    void releaseProtocol() override {}
    uint16_t getClientVersion() const override { return version; }
    uint16_t getProtocolVersion() const override { return version; }
    // The 16 bytes hold 128 flags, lowest bit first: feature 10 is bit 2 of byte 1. The range
    // check comes first, so a larger number answers false without reading past the array.
    bool getFeature(uint16_t feature) const override { return feature < 128 && (features[feature / 8] >> (feature % 8)) & 1; }
    uint16_t getServerBeat() const override { return beat; }

    uint16_t version = 1100;
    uint16_t beat = 50;
    uint8_t features[16] = {};
};

std::shared_ptr<FuzzGame> setUp()
{
    g_logger.setLevel(Fw::LogFatal);
    LuaInterface::designateLuaThread(-1);
    g_lua.init();
    g_lua.registerScriptClass<AttachableObject, LuaObject>();
    g_lua.registerScriptClass<Thing, AttachableObject>();
    g_lua.registerScriptClass<Creature, Thing>();
    g_lua.registerScriptClass<Item, Thing>();
    g_lua.registerScriptClass<Effect, Thing>();
    g_lua.registerScriptClass<Missile, Thing>();
    g_lua.registerScriptClass<StaticText, LuaObject>();
    g_lua.registerScriptClass<AnimatedText, LuaObject>();
    g_resources.init("fuzz_world_things");
    g_dispatcher.init(2);
    g_mapDrawDispatcher.init(2);
    auto game = std::make_shared<FuzzGame>();
    g_client.setGame(game);
    g_things.init();
    for (int c = 0; c < ThingLastCategory; ++c) {
        auto& list = g_things.editThingTypes(static_cast<ThingCategory>(c));
        // Whatever init left in the list goes, so the index of each type equals its id.
        list.clear();
        for (uint16_t id = 0; id < 40; ++id) {
            auto type = std::make_shared<ThingType>();
            type->setIdentity(id, static_cast<ThingCategory>(c));
            type->setSize(Size(1, 1));
            // The remainders let zeros into the grid on purpose: id 0 gives 1, 0, 0, 1, 0 and id 5
            // gives 2, 0, 2, 2, 5.
            type->setGrid(1 + id % 2, id % 5, id % 3, 1 + id % 2, id % 11);
            if (id % 4 == 1)
                type->setBit(ThingBitStackable);
            if (id % 4 == 2)
                type->setBit(ThingBitFluidContainer);
            if (id % 7 == 3)
                type->setBit(ThingBitHangable);
            // The bits overlap between ids: 6 is both ground and fluid container, 10 both fluid
            // container and hangable. Ground speeds run from 0 for id 0 over 222 for id 6 to 1332
            // for id 36, so a speed of zero is covered too.
            if (id % 6 == 0) {
                type->setBit(ThingBitGround);
                type->setGroundSpeed(id * 37);
            }
            list.push_back(type);
        }
    }
    g_map.init();
    return game;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::shared_ptr<FuzzGame> game = setUp();
    FuzzInput in(data, size);
    // Kept in milliseconds and multiplied by 1000 for the clock. Every input starts from this same
    // time, so a run does not depend on the ones before it.
    int64_t now = 1'000'000;
    g_clock.setMicros(now * 1000);
    game->version = in.u16();
    // The first value only makes the choice: a multiple of 4 gives a beat of 0 and reads nothing
    // more, otherwise a second value is the beat.
    game->beat = in.u16() % 4 == 0 ? 0 : in.u16();
    for (uint8_t& byte : game->features)
        byte = in.u8();
    // Any bit pattern can come out of f64, so infinities and NaN reach the formula as well.
    Creature::setSpeedFormula(in.f64(), in.f64(), in.f64());

    auto creature = std::make_shared<Creature>();
    creature->setCreatureId(7);
    const Position start(100 + in.u8() % 4, 100 + in.u8() % 4, 7);
    g_map.addThing(creature, start);
    std::shared_ptr<AnimatedText> number;
    std::shared_ptr<StaticText> speech = std::make_shared<StaticText>();

    // An action begun on the last byte still completes, with zeros for the values it lacks.
    for (int steps = 0; steps < 64 && !in.empty(); ++steps) {
        switch (in.u8() % 16) {
            case 0: creature->setSpeed(in.u16()); break;
            case 1: creature->setDirection(in.u8()); break;
            case 2: creature->setQueuedDirection(in.u8()); break;
            // A step is a removal and a new adding on the neighbouring tile. The old position is
            // read first, and the walk is allowed before the creature appears again.
            case 3: {
                const Position from = creature->getPosition();
                const Position to = from.translatedToDirection(in.u8() % 8);
                g_map.removeThing(creature);
                creature->setAllowAppearWalk(true);
                g_map.addThing(creature, to);
                break;
            }
            // The remainder keeps the sign, so heights span -999 to 999 and durations -4999 to
            // 4999.
            case 4: creature->jump(in.i32() % 1000, in.i32() % 5000); break;
            case 5: creature->setStaticWalking(in.u16()); break;
            // Ids reach 49 while the lists end at 39, so outfits also name types that do not
            // exist.
            case 6: {
                Outfit outfit;
                outfit.setCategory(static_cast<ThingCategory>(in.u8() % 5));
                outfit.setId(in.u8() % 50);
                outfit.setAuxId(in.u8() % 50);
                outfit.setMount(in.u8() % 50);
                creature->setOutfit(outfit, true);
                break;
            }
            case 7: creature->getStepDuration(in.u8() & 1, in.u8()); break;
            case 8: {
                const uint16_t id = in.u8() % 45;
                auto ground = Item::create(id);
                g_map.addThing(ground, Position(100 + in.u8() % 6, 100 + in.u8() % 6, 7));
                ground->setCount(in.u16());
                break;
            }
            case 9: {
                auto missile = std::make_shared<Missile>();
                missile->setId(in.u8() % 45);
                // Full 32-bit coordinates: the distance between two of them may not fit in an
                // int32_t.
                missile->setPath(Position(in.i32(), in.i32(), 7), Position(in.i32(), in.i32(), 7));
                break;
            }
            case 10: speech->addMessage(in.text(40), in.u8() % 60, in.text(40)); break;
            case 11: {
                auto next = std::make_shared<AnimatedText>(in.text(40), in.u8());
                // Each number is offered to the one just before it, then takes its place whatever
                // the merge answered.
                if (number)
                    number->merge(next);
                next->onAppear();
                number = next;
                break;
            }
            case 12: {
                auto effect = std::make_shared<Effect>();
                effect->setId(in.u8() % 45);
                g_map.addThing(effect, creature->getPosition());
                break;
            }
            case 13: creature->setCameraFollowing(in.u8() & 1); break;
            case 14: creature->setHealthPercent(in.u8()); break;
            default: break;
        }
        // Between 0 and 1999 milliseconds, so several actions may share one instant.
        now += in.u16() % 2000;
        g_clock.setMicros(now * 1000);
        g_dispatcher.poll();
        g_mapDrawDispatcher.poll();
        creature->getStepProgress();
        creature->getDrawElevation();
    }
    creature->stopWalk();
    creature->setStaticWalking(0);
    g_map.clean();
    g_map.cleanTexts();
    // Whatever is still scheduled runs far in the future, then the queues are empty for the next run.
    g_clock.setMicros((now + 100'000'000) * 1000);
    // Several rounds, as an event that runs may schedule another one, in either queue.
    for (int i = 0; i < 4; ++i) {
        g_dispatcher.poll();
        g_mapDrawDispatcher.poll();
    }
    // The script objects of this run's things are garbage now; collected, they release the things.
    creature.reset();
    number.reset();
    speech.reset();
    g_lua.collectGarbage();
    return 0;
}
