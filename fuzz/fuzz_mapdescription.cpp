// Fuzzes the map's arrival from the server: full descriptions, single floors, the slices of a step,
// floor changes and aware-range changes, through the real dispatcher into the real map, with a small
// catalogue of plain, ground, border, stackable, container and podium items and creature looks.
//
// Input: one selector byte (low three bits: the version with its feature set; the next two bits: the
// aware range), then messages, each a two-byte little-endian length and that many bytes (the last one
// takes what is left): a full description of eight floors is larger than one byte can count. Every run
// starts from an empty map; after it, every thing on a tile must stand at the tile's position, since
// the views and the walk code find things by the position they carry, and every creature there must be
// the one kind its message named, since the map's cursor and the creature drawing go by the kind.
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string_view>

#include "app/gameconfig.h"
#include "client/game/game.h"
#include "client/protocol/protocolgame.h"
#include "client/protocol/readerfeatures.h"
#include "client/things/thingattr.h"
#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/world/creature.h"
#include "client/world/item.h"
#include "client/world/localplayer.h"
#include "client/world/map.h"
#include "client/world/tile.h"
#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "net/inputmessage.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"
#include "support/offlinesession.h"

// The name the session lets reach its endpoint.
namespace {

using namespace ReaderFeature;

struct Profile
{
    uint16_t version;
    std::initializer_list<uint8_t> features;
};

// The versions the map forms differ at, each with the reader features a server of that age sends.
// Selector values past the table wrap, so seeds keep choosing the profile they were written for.
const std::array<Profile, 5> kProfiles = {{
    {860, {Mounts, EnvironmentEffect}},
    {1098, {Mounts, CreatureEmblems, ItemAnimationPhase, ThingMarks, LooktypeU16, PlayerAddons, CreatureIcons}},
    {1281, {Mounts, CreatureEmblems, ItemAnimationPhase, ThingMarks, LooktypeU16, PlayerAddons, CreatureIcons,
            ContainerTypes, ContainerQuickLoot, ItemPodium, ItemTier, WearOutItems, ExpiringItems}},
    {1332, {Mounts, CreatureEmblems, ItemAnimationPhase, ThingMarks, LooktypeU16, PlayerAddons, CreatureIcons,
            ContainerTypes, ContainerQuickLoot, ItemPodium, ItemTier, WearOutItems, ExpiringItems, PodiumLooktypeEx,
            ContainerKinds, DecoKitItems}},
    {1530, {Mounts, CreatureEmblems, ItemAnimationPhase, ThingMarks, LooktypeU16, PlayerAddons, CreatureIcons,
            ContainerTypes, ContainerQuickLoot, ItemPodium, ItemTier, WearOutItems, ExpiringItems, PodiumLooktypeEx,
            ContainerKinds, DecoKitItems, ItemShader, CreatureShader, CreatureAttachedEffects, CountU16,
            ItemTooltip, OutfitExtensions, CreaturePaperdolls}},
}};

// The classic client's range, a smaller one, a wide one and a lopsided one.
constexpr std::array<AwareRange, 4> kRanges = {{{8, 6, 9, 7}, {1, 1, 1, 1}, {12, 9, 13, 10}, {0, 3, 5, 0}}};

constexpr uint16_t kTypes = 120;

// Item ids by role; the rest are plain items.
void addItemFlags(ThingType& type, uint16_t id)
{
    if (id >= 100 && id < 105)
        type.setAttribute(ThingAttrGround);
    else if (id >= 105 && id < 108)
        type.setAttribute(ThingAttrGroundBorder);
    else if (id >= 108 && id < 111)
        type.setAttribute(ThingAttrStackable);
    else if (id >= 111 && id < 113)
        type.setAttribute(ThingAttrFluidContainer);
    else if (id >= 113 && id < 116)
        type.setAttribute(ThingAttrContainer);
    else if (id >= 116 && id < 118)
        type.setAttribute(ThingAttrPodium);
}

bool setUp()
{
    const auto dir = offlinesession::setUp("fuzz_mapdescription", kTypes, 1530,
                                           [](ThingType& type) { addItemFlags(type, type.getId()); });
    // Parse errors append to "packet.log" in the current directory. A directory of that name stands in
    // its way, so the append cannot open it and the fuzzer writes nothing that grows.
    std::filesystem::create_directories(dir / "packet.log");
    return true;
}

// Every thing a tile holds carries that tile's position.
void checkPositions()
{
    for (const TilePtr& tile : g_map.getTiles(-1)) {
        for (const ThingPtr& thing : tile->getThings()) {
            if (thing->getPosition() != tile->getPosition())
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = setUp();
    (void)ready;
    if (size < 1)
        return 0;

    const Profile& profile = kProfiles[(data[0] & 0x07) % kProfiles.size()];
    g_game.setProtocolVersion(profile.version);
    g_game.setClientVersion(profile.version);
    for (const uint8_t feature : profile.features)
        g_game.setFeature(feature, true);
    g_map.clean();
    g_map.setAwareRange(kRanges[(data[0] >> 3) & 0x03]);

    const ProtocolGamePtr protocol = ProtocolGame::create();
    GameTestAccess::setProtocol(protocol);

    size_t at = 1;
    while (at < size && g_game.getProtocolGame()) {
        if (size - at < 2)
            break;
        size_t length = data[at] | (data[at + 1] << 8);
        at += 2;
        if (length > size - at)
            length = size - at;
        const auto message = std::make_shared<InputMessage>();
        message->setBuffer(std::string_view(reinterpret_cast<const char*>(data + at), length));
        protocol->dispatchMessage(message);
        at += length;
    }
    checkPositions();
    if (!offlinesession::everyCreatureHasOneKind())
        std::abort();

    GameTestAccess::setProtocol(nullptr);
    g_game.processDisconnect();
    g_game.resetSessionState();
    g_game.setProtocolVersion(0);
    g_game.setClientVersion(0);
    g_dispatcher.poll();
    g_map.clean();
    g_map.resetAwareRange();
    // Script calls made with the endpoint hold it until collected.
    lua_gc(g_lua.getState(), LUA_GCCOLLECT, 0);
    return 0;
}
