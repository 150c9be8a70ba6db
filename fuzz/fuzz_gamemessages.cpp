// Fuzzes the game connection's receive path: the first-message check and the dispatcher with every
// handler built so far, over random messages at a version and feature set taken from the input.
//
// Input: one byte choosing the version, 18 bytes of feature bits (bit n of the set is feature n),
// then messages, each a one-byte length and that many bytes (the last one takes what is left).
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/gameconfig.h"
#include "client/game/game.h"
#include "client/protocol/protocolgame.h"
#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/world/creature.h"
#include "client/world/item.h"
#include "client/world/localplayer.h"
#include "client/world/map.h"
#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "net/inputmessage.h"
#include "resources/resourcemanager.h"
#include "schema/staticdata.pb.h"
#include "script/luainterface.h"
#include "support/offlinesession.h"

namespace {

// New versions go at the end, so that the seeds keep choosing the version they were written for.
constexpr std::array<uint16_t, 27> kVersions = {740,  860,  1100, 1200, 1281, 1405, 1097, 1332, 1500,
                                                1530, 870,  960,  1037, 1050, 1291, 1310, 1150, 1230,
                                                1320, 1340, 1410, 1510, 1521, 1285, 1316, 1220, 1529};
constexpr size_t kFeatureBytes = 18;

// Races of every kind the task board and soulseal messages tell apart: with and without a category,
// a repeated id, an id past the wire's u16 and a boss.
std::string staticData()
{
    namespace sd = veskar::protobuf::staticdata;
    sd::Staticdata data;
    const auto add = [](google::protobuf::RepeatedPtrField<sd::Creature>* list, uint32_t id, uint32_t category) {
        sd::Creature* creature = list->Add();
        creature->set_raceid(id);
        creature->set_name("race");
        if (category != 0)
            creature->set_category(category);
    };
    add(data.mutable_monsters(), 30, 2);
    add(data.mutable_monsters(), 12, 0);
    add(data.mutable_monsters(), 30, 300);
    add(data.mutable_monsters(), 70000, 1);
    add(data.mutable_bosses(), 40, 3);
    return data.SerializeAsString();
}

// The item types whose messages read more of the catalogue: one with a market name (the weapon
// proficiency's category) and one classified (tiers in the automap and item lists).
constexpr uint16_t kMarketItem = 100;
constexpr uint16_t kClassifiedItem = 104;

void flagItem(ThingType& type)
{
    if (type.getId() == kMarketItem)
        type.setMarketData({"Sword", 17});
    else if (type.getId() == kClassifiedItem)
        type.setClassification(1);
}

bool setUp()
{
    offlinesession::setUp("fuzz_gamemessages", 120, *std::max_element(kVersions.begin(), kVersions.end()), flagItem);
    g_things.loadRaces(staticData());
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = setUp();
    (void)ready;
    if (size < 1 + kFeatureBytes)
        return 0;

    const uint16_t version = kVersions[data[0] % kVersions.size()];
    g_game.setProtocolVersion(version);
    g_game.setClientVersion(version);
    for (size_t bit = 0; bit < Game::kFeatureCount; ++bit)
        g_game.setFeature(static_cast<uint8_t>(bit), (data[1 + bit / 8] >> (bit % 8)) & 1);

    const ProtocolGamePtr protocol = ProtocolGame::create();
    GameTestAccess::setProtocol(protocol);
    // A player of its own for the endpoint, so that the player's own state messages apply their values.
    ProtocolGameTestAccess::setLocalPlayer(*protocol, std::make_shared<LocalPlayer>());

    size_t at = 1 + kFeatureBytes;
    while (at < size && g_game.getProtocolGame()) {
        size_t length = data[at++];
        if (length > size - at)
            length = size - at;
        const auto message = std::make_shared<InputMessage>();
        message->setBuffer(std::string_view(reinterpret_cast<const char*>(data + at), length));
        ProtocolGameTestAccess::receive(*protocol, message);
        at += length;
    }
    // The map's cursor and the creature drawing go by the kind the server named.
    if (!offlinesession::everyCreatureHasOneKind())
        std::abort();

    GameTestAccess::setProtocol(nullptr);
    g_game.processDisconnect();
    g_game.resetSessionState();
    g_game.setProtocolVersion(0);
    g_game.setClientVersion(0);
    g_dispatcher.poll();
    g_map.clean();
    // Script calls made with the endpoint hold it until collected.
    lua_gc(g_lua.getState(), LUA_GCCOLLECT, 0);
    return 0;
}
