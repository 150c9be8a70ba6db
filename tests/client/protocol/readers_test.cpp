// The shared wire forms read by the game endpoint: each form consumed to the byte under the versions
// and features that shape it, tile descriptions with their end markers and skip counts, and who a
// creature form turns out to be.
#include "client/protocol/readerfeatures.h"
#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/world/item.h"
#include "client/world/map.h"
#include "client/world/tile.h"
#include "resources/resourcemanager.h"
#include "creatureforms.h"
#include "support/gamesessionfixture.h"
#include "support/thingwirewriters.h"
#include "support/thingcatalogue.h"

namespace sessiontest {
namespace {

using namespace ReaderFeature;
using namespace thingwire;

// Item types, one per flag the item form tests, and a few creature looks.
constexpr uint16_t kPlain = 100;
constexpr uint16_t kStackable = 101;
constexpr uint16_t kFluid = 102;
constexpr uint16_t kSplash = 103;
constexpr uint16_t kChargeable = 104;
// The one item type given 3 instead of 1 as the last grid argument in SetUp.
constexpr uint16_t kAnimated = 105;
constexpr uint16_t kContainer = 106;
constexpr uint16_t kPodium = 107;
constexpr uint16_t kClassified = 108;
constexpr uint16_t kExpiring = 109;
constexpr uint16_t kWearOut = 110;
constexpr uint16_t kDecoKit = 111;
// Bounds the type table as well as the item loops, so it has to follow the highest id above. Id
// 112 is then the first invalid one, and BadThingsFailTheRead expects that number in its error
// text.
constexpr uint16_t kLastItem = 111;
constexpr uint16_t kLook = 5;

// Gives each test a small item table with known flags, an empty map and an attached endpoint, so
// that the bytes an item takes depend only on its id, the version and the features.
class ReaderTest : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        g_things.init();
        auto& items = g_things.editThingTypes(ThingCategoryItem);
        items.clear();
        // Starts at 0 and adds one type per id, so the position in the vector equals the id. The
        // flag lines below index by id and rely on this.
        for (uint16_t id = 0; id <= kLastItem; ++id) {
            auto type = std::make_shared<ThingType>();
            type->setIdentity(id, ThingCategoryItem);
            type->setGrid(1, 1, 1, 1, id == kAnimated ? 3 : 1);
            items.push_back(type);
        }
        items[kStackable]->setBit(ThingBitStackable);
        items[kFluid]->setBit(ThingBitFluidContainer);
        items[kSplash]->setBit(ThingBitSplash);
        items[kChargeable]->setBit(ThingBitChargeable);
        items[kContainer]->setBit(ThingBitContainer);
        items[kPodium]->setBit(ThingBitPodium);
        items[kClassified]->setClassification(2);
        items[kExpiring]->setBit(ThingBitExpire);
        items[kWearOut]->setBit(ThingBitWearOut);
        items[kDecoKit]->setBit(ThingBitDecoKit);
        // Creature looks are needed as well, because the outfit forms name look 5.
        fillThingTypes(ThingCategoryCreature, kLook);
        g_map.init();
        protocol = attachEndpoint();
    }

    void TearDown() override
    {
        // The map is emptied while the type tables still stand, and the thing manager ends only
        // after the endpoint is released.
        g_map.clean();
        g_things.editThingTypes(ThingCategoryItem).clear();
        g_things.editThingTypes(ThingCategoryCreature).clear();
        protocol.reset();
        g_things.terminate();
        SessionTest::TearDown();
    }

    // Brings the session to exactly the given version and feature list, whatever an earlier call
    // left behind. Tests call it several times, so without the reset a feature from one step would
    // change the wire form in the next.
    static void use(uint16_t version, std::initializer_list<uint8_t> features)
    {
        g_game.setProtocolVersion(0);
        g_game.setClientVersion(0);
        // Covers ids 0 to 136. A feature with a higher id would survive from one call to the next
        // unless this bound grows with it.
        for (uint8_t f = 0; f < 137; ++f)
            g_game.disableFeature(f);
        setVersion(version, features);
    }

    // The read position after the reader, against the writer's length.
    template<typename Read>
    static void expectConsumed(const WireWriter& wire, Read read, const std::string& label)
    {
        auto msg = message(wire);
        // An exception becomes a failure with its label and the size check is skipped, so one bad
        // form does not stop the loops that call this. Reading too much ends here as an eof error;
        // reading too little is caught by the unread size below.
        try {
            read(*msg);
        } catch (const std::exception& e) {
            ADD_FAILURE() << label << ": " << e.what();
            return;
        }
        EXPECT_EQ(msg->getUnreadSize(), 0) << label;
    }

    // Attached in SetUp after the types and the map are ready.
    // NewCreaturesAreTheKindTheirTypeByteNames opens its own sessions for its table and comes back
    // to this one at the end.
    ProtocolGamePtr protocol;
};

// ---- writers of the forms (items and outfits in support/thingwirewriters.h, creatures in creatureforms.h) ----

// ---- byte-exact consumption ----

TEST_F(ReaderTest, CreatureFormsConsumeTheirBytes)
{
    // Most features are tried alone, so a failure names its cause, and the last set turns ten on
    // together to check their order on the wire. OutfitExtensions appears only along with Mounts.
    const std::vector<uint8_t> featureSets[] = {
        {}, {Mounts}, {CreatureEmblems}, {Vsk::GameFormatCreatureName}, {ThingMarks}, {LooktypeU16}, {PlayerAddons},
        {CreatureIcons}, {CreatureShader}, {CreatureAttachedEffects}, {OutfitExtensions, Mounts}, {CreaturePaperdolls},
        {Mounts, CreatureEmblems, ThingMarks, LooktypeU16, PlayerAddons, CreatureIcons, CreatureShader,
         CreatureAttachedEffects, OutfitExtensions, CreaturePaperdolls},
    };
    for (const uint16_t version : {854, 910, 953, 1281, 1530}) {
        for (const auto& features : featureSets) {
            // The features are enabled one by one afterwards because use takes an initializer
            // list, which cannot be built from a vector at run time.
            use(version, {});
            for (uint8_t f : features)
                g_game.enableFeature(f);
            const std::string label = fmt::format("{} with {}", version, fmt::join(features, ","));
            for (const uint8_t type : {0, 1, 3}) {
                // Three outfits: the default one, a look of 0 with item 100 beside it, and look 5
                // with a nonzero third value. With 5 versions, 13 feature sets, 3 types and 3 tags
                // this makes 1755 reads.
                for (const OutfitForm outfit : {OutfitForm{}, OutfitForm{0, kPlain, 0}, OutfitForm{kLook, 0, 3}}) {
                    CreatureForm form;
                    form.type = type;
                    form.kind = type;
                    form.outfit = outfit;
                    // The type is added to the id, giving 0x40000000, 0x40000001 and 0x40000003,
                    // so the three types do not share a creature.
                    form.id = 0x40000000u + type;
                    WireWriter fresh;
                    writeCreature(fresh, form);
                    expectConsumed(fresh, [&](InputMessage& m) { protocol->getThing(m); }, label + " new");
                    // Tags 98 and 99 refer to a creature already met, so the new form with the
                    // same id has to be read before them.
                    form.tag = 98;
                    WireWriter known;
                    writeCreature(known, form);
                    expectConsumed(known, [&](InputMessage& m) { protocol->getThing(m); }, label + " known");
                    form.tag = 99;
                    WireWriter turn;
                    writeCreature(turn, form);
                    expectConsumed(turn, [&](InputMessage& m) { protocol->getThing(m); }, label + " turn");
                }
            }
        }
    }
}

TEST_F(ReaderTest, ItemFormsConsumeTheirBytes)
{
    // Some features are also tried in pairs: ContainerTypes with ContainerQuickLoot, and
    // PodiumLooktypeEx, which appears only where ItemPodium is on.
    const std::vector<uint8_t> featureSets[] = {
        {}, {ItemAnimationPhase}, {ThingMarks}, {ContainerTypes}, {ContainerQuickLoot}, {ContainerTypes, ContainerQuickLoot},
        {ItemPodium}, {ItemPodium, PodiumLooktypeEx}, {ItemTier}, {WearOutItems}, {ExpiringItems}, {ItemShader},
        {CountU16}, {ContainerKinds}, {DecoKitItems}, {ItemTooltip},
        {ItemAnimationPhase, ThingMarks, ContainerTypes, ContainerQuickLoot, ItemPodium, ItemTier, WearOutItems,
         ExpiringItems, PodiumLooktypeEx, ItemShader, CountU16, ContainerKinds, DecoKitItems, ItemTooltip},
    };
    // 1331 and 1332 are neighbours, so a form that changes between them is read on both sides of
    // the edge.
    for (const uint16_t version : {1100, 1331, 1332}) {
        for (const auto& features : featureSets) {
            use(version, {});
            for (uint8_t f : features)
                g_game.enableFeature(f);
            const std::string label = fmt::format("{} with {}", version, fmt::join(features, ","));
            for (uint16_t id = kPlain; id <= kLastItem; ++id) {
                std::vector<ItemForm> forms = {{id}};
                // Container kinds 0 to 12 are added to the default form, so the container is read
                // 14 times per feature set.
                if (id == kContainer)
                    for (uint8_t kind = 0; kind <= 12; ++kind)
                        forms.push_back({id, kind});
                // The podium's forms replace the default one: look and fourth value are each zero
                // or not, in all four combinations.
                if (id == kPodium)
                    forms = {{id, 0, 0, 0}, {id, 0, kLook, 0}, {id, 0, 0, 2}, {id, 0, kLook, 2}};
                for (const ItemForm& form : forms) {
                    WireWriter wire;
                    writeItem(wire, form);
                    expectConsumed(wire, [&](InputMessage& m) { protocol->getThing(m); },
                                   fmt::format("{} item {} kind {}", label, id, form.containerKind));
                }
            }
        }
    }
}

TEST_F(ReaderTest, SmallFormsConsumeTheirBytes)
{
    use(1530, {});
    WireWriter icons;
    // At 1530 an icon takes five bytes, so two icons and their count make 1 + 2 * 5 = 11. At 1529
    // the last byte of each is missing, which makes 1 + 2 * 4 = 9.
    icons.u8(2).u8(1).u8(1).u16(3).u8(0).u8(2).u8(1).u16(3).u8(0);
    // This test creates no creature with id 5, yet the bytes must still be consumed, or the rest
    // of the message would be misread.
    expectConsumed(icons, [&](InputMessage& m) { protocol->addCreatureIcon(m, 5); }, "icons 1530");
    use(1529, {});
    WireWriter oldIcons;
    oldIcons.u8(2).u8(1).u8(1).u16(3).u8(2).u8(1).u16(3);
    expectConsumed(oldIcons, [&](InputMessage& m) { protocol->addCreatureIcon(m, 5); }, "icons 1529");
    WireWriter byCreature;
    // 0xFFFF where an x would stand means that a creature id follows. Both forms are six bytes
    // long: 2 + 4 here, 2 + 2 + 1 + 1 for a place. Nothing is on the map, so both give null after
    // reading in full.
    byCreature.u16(0xFFFF).u32(77);
    expectConsumed(byCreature, [&](InputMessage& m) { EXPECT_EQ(protocol->getMappedThing(m), nullptr); }, "mapped creature");
    WireWriter byPlace;
    byPlace.u16(100).u16(100).u8(7).u8(0);
    expectConsumed(byPlace, [&](InputMessage& m) { EXPECT_EQ(protocol->getMappedThing(m), nullptr); }, "mapped place");
    EXPECT_EQ(byCreature.size(), 6u);
}

// ---- tiles and descriptions ----

TEST_F(ReaderTest, TileDescriptionsFollowTheirMarkers)
{
    use(1100, {});
    const Position at(100, 100, 7);
    {
        // 0xFF00 leaves the tile empty and the next tile is read.
        WireWriter w;
        w.u16(0xFF00).u16(kPlain).u16(0xFF00);
        auto msg = message(w);
        // The last argument is the skip count carried in, and the result is the count left over
        // for the next floor.
        EXPECT_EQ(protocol->setFloorDescription(*msg, 100, 100, 7, 1, 2, 0, 0), 0);
        EXPECT_EQ(msg->getUnreadSize(), 0);
        const TilePtr& first = g_map.getTile(at);
        // An empty tile may be absent or present without things; both are accepted.
        EXPECT_TRUE(!first || first->getThingCount() == 0);
        ASSERT_TRUE(g_map.getTile(Position(100, 101, 7)));
        EXPECT_EQ(g_map.getTile(Position(100, 101, 7))->getThingCount(), 1);
    }
    {
        // 0xFF03 empties this tile and three more (x outer, y inner); the count carries into the next floor.
        for (int x = 100; x < 102; ++x)
            for (int y = 100; y < 102; ++y)
                for (int z = 6; z <= 7; ++z)
                    g_map.addThing(Item::create(kPlain), Position(x, y, z));
        WireWriter w;
        // 0xFF06 ends the first tile and skips six more. Floor 7 has four tiles, so three skips
        // are used there and 3 are returned. Floor 6 uses those three on its first tiles, then
        // reads 0xFF00 for the fourth and returns 0.
        w.u16(0xFF06).u16(0xFF00);
        auto msg = message(w);
        const int left = protocol->setFloorDescription(*msg, 100, 100, 7, 2, 2, 0, 0);
        EXPECT_EQ(left, 3);
        // The leftover count must be handed on. With 0 here the first tile of floor 6 would take
        // the marker meant for the fourth, and the things on the other three would have nothing to
        // clear them.
        EXPECT_EQ(protocol->setFloorDescription(*msg, 100, 100, 6, 2, 2, 0, left), 0);
        for (int x = 100; x < 102; ++x)
            for (int y = 100; y < 102; ++y)
                for (int z = 6; z <= 7; ++z) {
                    const TilePtr& tile = g_map.getTile(Position(x, y, z));
                    EXPECT_TRUE(!tile || tile->getThingCount() == 0) << x << "," << y << "," << z;
                }
    }
    {
        // With the environment word the first thing sits at stack position 1.
        use(1100, {EnvironmentEffect});
        WireWriter w;
        // The environment word comes before the things. It does not count as one, so the tile ends
        // up with a count of 1.
        w.u16(0x1234).u16(kPlain).u16(0xFF00);
        auto msg = message(w);
        EXPECT_EQ(protocol->setTileDescription(*msg, at), 0);
        EXPECT_EQ(msg->getUnreadSize(), 0);
        ASSERT_TRUE(g_map.getTile(at));
        EXPECT_EQ(g_map.getTile(at)->getThingCount(), 1);
        // Turns the environment word off again; otherwise the next block's first item id would be
        // taken for it.
        use(1100, {});
    }
    {
        // 256 entries without a marker: 0, and the next u16 stays unread.
        WireWriter w;
        for (int i = 0; i < 256; ++i)
            w.u16(kPlain);
        w.u16(0xFF05);
        auto msg = message(w);
        // Had the marker been read, the result would be 5 and nothing would be left. A result of 0
        // with two bytes unread shows that reading stopped at the 256th entry.
        EXPECT_EQ(protocol->setTileDescription(*msg, at), 0);
        EXPECT_EQ(msg->getUnreadSize(), 2);
    }
    {
        // A thing past the tile's count is null.
        WireWriter w;
        w.u16(100).u16(100).u8(7).u8(200);
        auto msg = message(w);
        EXPECT_EQ(protocol->getMappedThing(*msg), nullptr);
        WireWriter first;
        // Relies on the block above having filled this tile: stack position 0 holds an item there,
        // while position 200 lies past the end.
        first.u16(100).u16(100).u8(7).u8(0);
        auto msg2 = message(first);
        EXPECT_NE(protocol->getMappedThing(*msg2), nullptr);
    }
}

TEST_F(ReaderTest, BadThingsFailTheRead)
{
    use(1100, {});
    // One case for each way to fail: id 0, id 112 just past the table, and a stackable item whose
    // message ends before its count.
    const std::pair<WireWriter, std::string> cases[] = {
        {WireWriter().u16(0), "ProtocolGame::getThing: invalid thing id"},
        {WireWriter().u16(kLastItem + 1), "ProtocolGame::getItem: unable to create item with invalid id 112"},
        {WireWriter().u16(kStackable), "InputMessage eof reached"},
    };
    for (const auto& [wire, text] : cases) {
        auto msg = message(wire);
        try {
            protocol->getThing(*msg);
            ADD_FAILURE() << text;
        } catch (const std::exception& e) {
            // Compares the whole text, so a read that fails for some other reason does not pass.
            EXPECT_EQ(std::string(e.what()), text);
        }
    }
    // The type is passed as an argument here and not read from the message. 100 is no creature
    // tag, so the call must throw.
    auto msg = message(WireWriter().u32(1));
    EXPECT_THROW(protocol->getCreature(*msg, 100), std::exception);
}

TEST_F(ReaderTest, MapDescriptionWalksTheFloors)
{
    use(1100, {});
    // Above ground: floors 7 down to 0, each shifted by its offset; one ground item on every floor's
    // first tile, the rest skipped by markers.
    WireWriter w;
    const int tiles = 2 * 2;
    // Each floor takes four bytes: item 100 on its first tile, then 0xFF03, which ends that tile
    // and skips the other three. Eight floors make 32 bytes.
    for (int floor = 7; floor >= 0; --floor)
        w.u16(kPlain).u16(static_cast<uint16_t>(0xFF00 + tiles - 1));
    auto msg = message(w);
    protocol->setMapDescription(*msg, 100, 100, 7, 2, 2);
    EXPECT_EQ(msg->getUnreadSize(), 0);
    for (int floor = 7; floor >= 0; --floor) {
        // Floors are shifted by one tile in x and y per level above 7, so floor 7 starts at (100,
        // 100) and floor 0 at (107, 107).
        const int offset = 7 - floor;
        const TilePtr& tile = g_map.getTile(Position(100 + offset, 100 + offset, floor));
        ASSERT_TRUE(tile) << floor;
        EXPECT_EQ(tile->getThingCount(), 1) << floor;
        EXPECT_EQ(tile->getThing(0)->getPosition(), Position(100 + offset, 100 + offset, floor));
    }
    // Underground at the deepest floor: from z - range to max-z only; past max-z fails.
    const int maxZ = g_gameConfig.getMapMaxZ();
    const int range = g_gameConfig.getMapAwareUndergroundFloorRange();
    WireWriter deep;
    // One marker without skips per floor, range + 1 in all. If the walk went below the deepest
    // floor it would run out of bytes, and if it stopped early some would stay unread.
    for (int floor = maxZ - range; floor <= maxZ; ++floor)
        deep.u16(0xFF00 + 0);
    auto deepMsg = message(deep);
    protocol->setMapDescription(*deepMsg, 100, 100, maxZ, 1, 1);
    EXPECT_EQ(deepMsg->getUnreadSize(), 0);
    auto tooDeep = message(WireWriter().u16(0xFF00));
    EXPECT_THROW(protocol->setMapDescription(*tooDeep, 100, 100, 200, 1, 1), std::exception);
    EXPECT_EQ(tooDeep->getUnreadSize(), 2) << "nothing read before the floor is refused";
}

// ---- creatures ----

TEST_F(ReaderTest, CreatureIdentity)
{
    use(1100, {});
    run("created = 0; function Creature:onCreate() created = created + 1 end");
    // Writes a form and reads it straight back. The map and the local player persist between
    // calls, so each step below depends on the ones before it.
    auto read = [&](const CreatureForm& form) {
        WireWriter w;
        writeCreature(w, form);
        auto msg = message(w);
        return protocol->getCreature(*msg);
    };
    CreatureForm form;
    form.removeId = 0;
    form.id = 0x40000001;
    form.kind = 1;
    CreaturePtr first = read(form);
    ASSERT_TRUE(first);
    // Reading a new creature also registers it on the map under its id, and the reuse below
    // depends on that.
    EXPECT_EQ(g_map.getCreatureById(form.id), first);
    // Same remove id and id: the known creature is reused.
    form.removeId = form.id;
    EXPECT_EQ(read(form), first);
    // Other remove id: that one is forgotten, and a new object replaces the known id.
    form.removeId = 0x40000001;
    form.id = 0x40000001;
    CreatureForm other = form;
    // The remove id now differs from the id, so the form counts as a new creature even though
    // 0x40000001 is known. The first object is put back on the map just before the read, to show
    // that it is replaced and not reused.
    other.removeId = 0x40000002;
    other.id = 0x40000001;
    g_map.addCreature(first);
    CreaturePtr replacement = read(other);
    ASSERT_TRUE(replacement);
    EXPECT_NE(replacement, first);
    EXPECT_EQ(g_map.getCreatureById(0x40000001), replacement);

    // The local player by exact name while its id is 0.
    auto local = std::make_shared<LocalPlayer>();
    local->setName("Hero");
    ProtocolGameTestAccess::setLocalPlayer(*protocol, local);
    CreatureForm hero;
    hero.removeId = 0;
    hero.id = 0x10000005;
    hero.kind = 0;
    hero.name = "Hero";
    EXPECT_EQ(read(hero), local);
    // The match by name also gives the local player the id from the wire, here 0x10000005.
    EXPECT_EQ(local->getId(), 0x10000005u);
    EXPECT_TRUE(local->isKnown());
    hero.name = "hero";
    hero.id = 0x10000006;
    EXPECT_NE(read(hero), local) << "the name must match exactly";

    // An invalid kind builds nothing but reads the form.
    CreatureForm bad;
    bad.kind = 6;
    bad.id = 0x40000009;
    EXPECT_EQ(read(bad), nullptr);
    EXPECT_EQ(g_map.getCreatureById(0x40000009), nullptr);
}

TEST_F(ReaderTest, KindBelow910FollowsTheId)
{
    use(860, {ThingMarks});
    // The ids sit on both sides of each limit: a player runs from 0x10000000 up to but not
    // including 0x40000000.
    const std::pair<uint32_t, bool> cases[] = {
        {0x0FFFFFFF, false}, {0x10000000, true}, {0x3FFFFFFF, true}, {0x40000000, false}, {0x80000000, false},
    };
    for (const auto& [id, player] : cases) {
        CreatureForm form;
        form.id = id;
        WireWriter w;
        writeCreature(w, form);
        auto msg = message(w);
        CreaturePtr creature = protocol->getCreature(*msg);
        ASSERT_TRUE(creature) << id;
        EXPECT_EQ(creature->isPlayer(), player) << std::hex << id;
    }
}

// A new creature is the kind its type byte names (derived from the id before 910), read from the
// tile message that places it.
TEST_F(ReaderTest, NewCreaturesAreTheKindTheirTypeByteNames)
{
    struct Case
    {
        uint16_t version;
        uint32_t id;
        uint8_t kind;
        uint32_t masterId;
        const char* className; // nullptr: no creature
    };
    constexpr uint32_t kLocalId = 0x10000001;
    // From 910 on the kind byte decides: 0 is a player, 2 an npc, 1 and 3 to 5 monsters, and
    // anything else builds no creature. The 860 rows all carry kind 0, so there the class can come
    // only from the id: npc below 0x10000000 and from 0x80000000 up, monster from 0x40000000.
    const Case cases[] = {
        {1100, 0x10000010, 0, 0, "Player"},
        {1100, 0x40000011, 1, 0, "Monster"},
        {1100, 0x80000012, 2, 0, "Npc"},
        {1100, 0x40000013, 3, 0, "Monster"},
        {1281, 0x40000014, 3, kLocalId, "Monster"},
        {1281, 0x40000015, 3, 0x10000077, "Monster"},
        {1100, 0x40000016, 4, 0, "Monster"},
        {1100, 0x40000017, 5, 0, "Monster"},
        {1100, 0x40000018, 6, 0, nullptr},
        {1100, 0x40000019, 255, 0, nullptr},
        {860, 0x0FFFFFFF, 0, 0, "Npc"},
        {860, 0x10000000, 0, 0, "Player"},
        {860, 0x3FFFFFFF, 0, 0, "Player"},
        {860, 0x40000000, 0, 0, "Monster"},
        {860, 0x7FFFFFFF, 0, 0, "Monster"},
        {860, 0x80000000, 0, 0, "Npc"},
    };
    auto local = std::make_shared<LocalPlayer>();
    // With its id set, the local player can be told apart by id. The ids in the table all differ
    // from it, so none of those creatures may turn out to be the local one.
    local->setCreatureId(kLocalId);
    const Position here(1000, 1000, 7);
    for (const Case& c : cases) {
        // A session of its own per version: the first message starts the game.
        ProtocolGamePtr session = attachEndpointAt(c.version, {});
        ProtocolGameTestAccess::setLocalPlayer(*session, local);
        CreatureForm form;
        form.id = c.id;
        form.kind = c.kind;
        form.masterId = c.masterId;
        form.name = "Someone";
        WireWriter w;
        w.u8(0x6A).u16(static_cast<uint16_t>(here.x)).u16(static_cast<uint16_t>(here.y)).u8(here.z);
        // With feature 124 on, the message carries one more byte between the position and the
        // creature. It has to be written to match, or the creature form would start one byte off.
        if (g_game.getFeature(124))
            w.u8(255);
        writeCreature(w, form);
        auto msg = message(w);
        session->dispatchMessage(msg);
        const std::string label = fmt::format("version {} id {:#x} kind {}", c.version, c.id, c.kind);
        // Holds for the kinds that build nothing too: their form is still read to its end, so the
        // next opcode would be found.
        EXPECT_EQ(msg->getUnreadSize(), 0) << label;
        const CreaturePtr creature = g_map.getCreatureById(c.id);
        if (!c.className) {
            EXPECT_EQ(creature, nullptr) << label;
            // Each path out of the loop body detaches its session before the next case attaches
            // another.
            detachEndpoint();
            continue;
        }
        ASSERT_TRUE(creature) << label;
        const std::string kind = c.className;
        EXPECT_EQ(creature->getClassName(), kind) << label;
        EXPECT_EQ(creature->isPlayer(), kind == "Player") << label;
        EXPECT_EQ(creature->isNpc(), kind == "Npc") << label;
        EXPECT_EQ(creature->isMonster(), kind == "Monster") << label;
        EXPECT_FALSE(creature->isLocalPlayer()) << label;
        EXPECT_EQ(creature->getPosition(), here) << label;
        // Scripts see the same kind through the registered classes.
        g_lua.pushScriptObject(creature);
        g_lua.setGlobal("seen");
        // Joins the three answers into one string, so that a single global has to be fetched.
        // Monster 0x40000011 gives "Monster true false".
        run("seenKind = seen:getClassName() .. ' ' .. tostring(seen:isMonster()) .. ' ' .. tostring(seen:isNpc())");
        g_lua.getGlobal("seenKind");
        EXPECT_EQ(g_lua.popString(), kind + " " + (kind == "Monster" ? "true" : "false") + " " +
                                         (kind == "Npc" ? "true" : "false"))
            << label;
        g_map.removeThing(creature);
        detachEndpoint();
    }
    // The user's own character is a player too, and the reader hands it back rather than a new one.
    use(1100, {});
    ProtocolGameTestAccess::setLocalPlayer(*protocol, local);
    CreatureForm own;
    own.id = kLocalId;
    own.kind = 0;
    WireWriter w;
    writeCreature(w, own);
    auto msg = message(w);
    EXPECT_EQ(protocol->getCreature(*msg), local);
    EXPECT_TRUE(local->isPlayer());
    EXPECT_FALSE(local->isNpc());
    EXPECT_FALSE(local->isMonster());
}

TEST_F(ReaderTest, CreatureValuesApplied)
{
    use(1281, {ThingMarks, CreatureEmblems, CreatureIcons});
    auto local = std::make_shared<LocalPlayer>();
    local->setCreatureId(0x10000001);
    ProtocolGameTestAccess::setLocalPlayer(*protocol, local);
    CreatureForm form;
    form.id = 0x40000010;
    form.kind = 3;
    form.type = 3;
    // The master is the id of the local player set above, which is why type 3 is kept below.
    form.masterId = 0x10000001;
    WireWriter w;
    writeCreature(w, form);
    auto msg = message(w);
    CreaturePtr creature = protocol->getCreature(*msg);
    ASSERT_TRUE(creature);
    EXPECT_EQ(creature->getType(), 3) << "the master is the local player";
    EXPECT_EQ(creature->getMasterId(), 0x10000001u);
    EXPECT_EQ(creature->getSkull(), 1);
    EXPECT_EQ(creature->getShield(), 2);
    EXPECT_EQ(creature->getEmblem(), 1);
    EXPECT_EQ(creature->getIcon(), 2);
    EXPECT_FALSE(creature->isPassable());

    // Emblem, type and icon of 0 keep their values; skull and shield of 0 reset.
    use(1100, {ThingMarks});
    // The known form has no name in it, so the fields up to the skull have fixed sizes and can be
    // patched by offset.
    form.tag = 98;
    form.type = 0;
    WireWriter again;
    writeCreature(again, form);
    // Patch skull and shield to 0: they sit after the speed (tag, id, health and direction, a u8
    // look type with four colours, light, speed).
    std::vector<uint8_t> bytes = again.data();
    // Adds up to 17, so the skull is byte 17 and the shield byte 18. The sum holds only for this
    // version and feature list: a wider look type, addons or a mount would move both.
    const size_t skullAt = 2 + 4 + 2 + 5 + 2 + 2;
    bytes[skullAt] = 0;
    bytes[skullAt + 1] = 0;
    auto msg2 = message(bytes);
    protocol->getCreature(*msg2);
    EXPECT_EQ(creature->getType(), 3);
    EXPECT_EQ(creature->getEmblem(), 1);
    EXPECT_EQ(creature->getSkull(), 0);
    EXPECT_EQ(creature->getShield(), 0);

    // Kind 3 with another master becomes 4.
    use(1281, {ThingMarks});
    // The master here is 0x10000099, not the local player's 0x10000001, so the summon belongs to
    // someone else.
    CreatureForm foreign;
    foreign.id = 0x40000011;
    foreign.kind = 3;
    foreign.type = 3;
    foreign.masterId = 0x10000099;
    WireWriter w3;
    writeCreature(w3, foreign);
    auto msg3 = message(w3);
    CreaturePtr summon = protocol->getCreature(*msg3);
    ASSERT_TRUE(summon);
    EXPECT_EQ(summon->getMasterId(), 0x10000099u);
}

TEST_F(ReaderTest, StrayDirectionFromTheWireIsIgnored)
{
    use(1100, {});
    CreatureForm form;
    form.id = 0x40000020;
    form.kind = 1;
    form.direction = 2;
    WireWriter w;
    writeCreature(w, form);
    auto msg = message(w);
    CreaturePtr creature = protocol->getCreature(*msg);
    ASSERT_TRUE(creature);
    // Sends a turn for the known creature with direction 9, which names no direction. The read
    // must not fail, and the creature keeps facing 2.
    form.tag = 99;
    form.direction = 9;
    WireWriter turn;
    writeCreature(turn, form);
    auto msg2 = message(turn);
    protocol->getCreature(*msg2);
    EXPECT_EQ(creature->getDirection(), 2);
}

} // namespace
} // namespace sessiontest
