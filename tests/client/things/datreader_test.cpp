// Reading dat catalogues written by the test writer: the stored-code translation of every client
// version range, frame groups and their re-layout, the limits, bad input and the load's outcome.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "thingsfixture.h"

namespace {

using testdat::DatWriter;
using testdat::Group;
using testdat::Layout;

// The id of the sprite of the type that follows the tested one: it must still read.
constexpr uint32_t kNextSprite = 777;

// One row of the translation table: the stored code and its payload as a client of that version
// would find them, and the attribute and value the reader must make of them. The payload writer
// and the check are functions because the codes carry anything from no bytes to a whole market
// record.
struct VersionCase
{
    const char* name;
    uint16_t version;
    bool signedDisplacement;
    uint8_t stored;
    std::function<void(DatWriter&)> payload;
    // The attribute expected (ThingLastAttr: none) and the mask it leaves.
    uint8_t attr;
    std::function<void(const ThingType&)> check;
};

void noPayload(DatWriter&) {}
void noValue(const ThingType&) {}

TEST_F(ThingsTest, StoredCodesTranslateByVersionRange)
{
    // Rows on both sides of a boundary pin where a code moves: Pickupable is stored as 15 at 740,
    // 16 at 999 and 17 at 1000, and Market as 34 at 859 but 33 at 860. Payload numbers differ
    // within a row so that swapped fields show: the market record is written as 3, 3265, 3264,
    // name, 5, 20 and expected as name, 3, 20, 5, 3264, 3265. Some values keep only their low
    // byte: a light colour of 0x1D7 gives 0xD7, and a lens help of 1112 gives 88.
    const VersionCase cases[] = {
        {"0: ground speed", 0, false, 0, [](DatWriter& d) { d.u16(150); }, ThingAttrGround,
         [](const ThingType& t) { EXPECT_EQ(t.getGroundSpeed(), 150); }},
        {"0: displacement without payload", 0, false, 24, noPayload, ThingAttrDisplacement,
         [](const ThingType& t) { EXPECT_EQ(t.getDisplacement(), Point(8, 8)); }},
        {"740: 1 is OnBottom", 740, false, 1, noPayload, ThingAttrOnBottom, noValue},
        {"740: 5 is MultiUse", 740, false, 5, noPayload, ThingAttrMultiUse, noValue},
        {"740: 6 is ForceUse", 740, false, 6, noPayload, ThingAttrForceUse, noValue},
        {"740: 15 is Pickupable", 740, false, 15, noPayload, ThingAttrPickupable, noValue},
        {"740: 16 is Light", 740, false, 16, [](DatWriter& d) { d.u16(7).u16(215); }, ThingAttrLight,
         [](const ThingType& t) { EXPECT_EQ(t.getLight(), (Light{7, 215})); }},
        {"750: 5 is MultiUse", 750, false, 5, noPayload, ThingAttrMultiUse, noValue},
        {"750: 6 is ForceUse", 750, false, 6, noPayload, ThingAttrForceUse, noValue},
        {"750: 17 is FloorChange", 750, false, 17, noPayload, ThingAttrFloorChange, noValue},
        {"750: 20 is Displacement, nothing read", 750, false, 20, noPayload, ThingAttrDisplacement,
         [](const ThingType& t) { EXPECT_EQ(t.getDisplacement(), Point(8, 8)); }},
        {"754: 19 is Elevation", 754, false, 19, [](DatWriter& d) { d.u16(16); }, ThingAttrElevation,
         [](const ThingType& t) { EXPECT_EQ(t.getElevation(), 16); }},
        {"754: 28 is AnimateAlways", 754, false, 28, noPayload, ThingAttrAnimateAlways, noValue},
        {"755: 23 is FloorChange", 755, false, 23, noPayload, ThingAttrFloorChange, noValue},
        {"755: displacement unsigned", 755, false, 24, [](DatWriter& d) { d.u16(0xFFFD).u16(5); },
         ThingAttrDisplacement, [](const ThingType& t) { EXPECT_EQ(t.getDisplacement(), Point(65533, 5)); }},
        {"779: 23 is FloorChange", 779, false, 23, noPayload, ThingAttrFloorChange, noValue},
        {"780: 8 is Chargeable", 780, false, 8, noPayload, ThingAttrChargeable, noValue},
        {"800: 8 is Chargeable", 800, false, 8, noPayload, ThingAttrChargeable, noValue},
        {"800: 9 is Writable", 800, false, 9, [](DatWriter& d) { d.u16(512); }, ThingAttrWritable,
         [](const ThingType& t) { EXPECT_EQ(t.getMaxTextLength(), 512); }},
        {"859: 34 is Market", 859, false, 34,
         [](DatWriter& d) { d.u16(3).u16(3265).u16(3264).string("long sword").u16(5).u16(20); }, ThingAttrMarket,
         [](const ThingType& t) { EXPECT_EQ(t.getMarketData(), (MarketData{"long sword", 3, 20, 5, 3264, 3265})); }},
        {"860: 8 is Writable", 860, false, 8, [](DatWriter& d) { d.u16(64); }, ThingAttrWritable,
         [](const ThingType& t) { EXPECT_EQ(t.getMaxTextLength(), 64); }},
        {"860: 33 is Market", 860, false, 33,
         [](DatWriter& d) { d.u16(1).u16(2).u16(3).string("").u16(4).u16(5); }, ThingAttrMarket,
         [](const ThingType& t) { EXPECT_EQ(t.getMarketData(), (MarketData{"", 1, 5, 4, 3, 2})); }},
        {"999: 16 is Pickupable", 999, false, 16, noPayload, ThingAttrPickupable, noValue},
        {"999: 32 is Cloth", 999, false, 32, [](DatWriter& d) { d.u16(4); }, ThingAttrCloth,
         [](const ThingType& t) { EXPECT_EQ(t.getClothSlot(), 4); }},
        {"1000: 16 is nothing", 1000, false, 16, noPayload, ThingLastAttr, noValue},
        {"1000: 17 is Pickupable", 1000, false, 17, noPayload, ThingAttrPickupable, noValue},
        {"1100: 16 is nothing", 1100, false, 16, noPayload, ThingLastAttr, noValue},
        {"1100: 35 is DefaultAction", 1100, false, 35, [](DatWriter& d) { d.u16(3); }, ThingAttrDefaultAction,
         [](const ThingType& t) { EXPECT_EQ(t.getDefaultAction(), 3); }},
        {"1100: 254 is Usable", 1100, false, 254, noPayload, ThingAttrUsable, noValue},
        {"1100: 22 is Light", 1100, false, 22, [](DatWriter& d) { d.u16(3).u16(0x1D7); }, ThingAttrLight,
         [](const ThingType& t) { EXPECT_EQ(t.getLight(), (Light{3, 0xD7})); }},
        {"1100: 26 is Elevation", 1100, false, 26, [](DatWriter& d) { d.u16(8); }, ThingAttrElevation,
         [](const ThingType& t) { EXPECT_EQ(t.getElevation(), 8); }},
        {"1100: 29 is MinimapColor", 1100, false, 29, [](DatWriter& d) { d.u16(210); }, ThingAttrMinimapColor,
         [](const ThingType& t) { EXPECT_EQ(t.getMinimapColor(), 210); }},
        {"1100: 30 is LensHelp", 1100, false, 30, [](DatWriter& d) { d.u16(1112); }, ThingAttrLensHelp,
         [](const ThingType& t) { EXPECT_EQ(t.getLensHelp(), 1112 & 0xFF); }},
        {"1100: 253 is FloorChange", 1100, false, 253, noPayload, ThingAttrFloorChange, noValue},
        {"1100: signed displacement", 1100, true, 25, [](DatWriter& d) { d.u16(0xFFFD).u16(5); },
         ThingAttrDisplacement, [](const ThingType& t) { EXPECT_EQ(t.getDisplacement(), Point(-3, 5)); }},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.name);
        Layout layout;
        layout.clientVersion = c.version;
        // The signed flag goes to the reader's side only, since the payload writes raw 16-bit
        // words. The same 0xFFFD therefore has to read as 65533 in the 755 row and as -3 in the
        // signed 1100 row.
        useLayout(layout, c.signedDisplacement);
        DatWriter dat(layout);
        // The second argument is the highest item id, not a count. Item ids start at 100, so 101
        // announces two items: the tested one and the one after it.
        dat.header(1, 101, 0, 0, 0);
        // The stored code, its payload and the end marker must be written in this order. The
        // payload has no length in the file, so a reader that takes a wrong number of bytes for a
        // code falls out of step with everything that follows.
        dat.attr(c.stored);
        c.payload(dat);
        dat.endAttrs();
        dat.groups({Group{}}, false);
        Group next;
        next.ids = {kNextSprite};
        dat.simpleType(next);
        ASSERT_TRUE(load("version", dat.bytes()));

        const ThingType& type = item(100);
        // The 64-bit one keeps the shift defined for bit numbers above 31. The bit is looked up
        // only when an attribute is expected, so ThingLastAttr never reaches the dereference.
        const uint64_t bit = c.attr == ThingLastAttr ? 0 : uint64_t{1} << *thingattr::bitOf(c.attr);
        // Equality, not a bit test: it also fails when the translation sets a second bit, or sets
        // one for a code that should mean nothing, such as 16 at 1000.
        EXPECT_EQ(type.getFlags(), bit);
        if (c.attr != ThingLastAttr) {
            EXPECT_TRUE(type.hasAttribute(static_cast<ThingAttr>(c.attr)));
        }
        c.check(type);
        // This catches a payload read with the wrong length even where the tested type itself
        // looks right, for example a displacement at 750 that wrongly takes four bytes.
        EXPECT_EQ(item(101).getSprites(), (std::vector<uint32_t>{kNextSprite})) << "the next type reads";
    }
}

TEST_F(ThingsTest, DefaultActionSetsItsBitOnlyFromTheFile)
{
    Layout layout;
    useLayout(layout);
    DatWriter dat(layout);
    dat.header(1, 100, 0, 0, 0).attr(35).u16(2).endAttrs().groups({Group{}}, false);
    ASSERT_TRUE(load("action", dat.bytes()));
    // The attribute is asked for by name and then by the raw number 251, so renumbering the
    // enumerator would fail here.
    EXPECT_TRUE(item(100).hasAttribute(ThingAttrDefaultAction));
    EXPECT_TRUE(item(100).hasAttribute(static_cast<ThingAttr>(251)));

    // The setter stores a value without setting the bit. The bit thus tells a type whose dat entry
    // carried the attribute from one that was given an action later by code.
    ThingType imported;
    imported.setDefaultAction(2);
    EXPECT_FALSE(imported.hasAttribute(ThingAttrDefaultAction));
}

TEST_F(ThingsTest, CreatureGroupsOfDifferentSizesAreLaidOutAgain)
{
    // The ids below start at 70001, beyond the 65535 that a 16-bit id can hold, so the wide ids
    // are needed as well as the groups and animators.
    Layout layout;
    layout.frameGroups = true;
    layout.frameAnimators = true;
    layout.spriteIds32 = true;
    useLayout(layout);

    Group idle;
    idle.type = 0;
    idle.phases = 2;
    idle.ids = {70001, 70002};
    idle.animator = {1, 0, 0, {{50, 50}, {60, 60}}};
    // Two by two tiles over three phases take 12 ids, counted up from 80001. The idle group has
    // one tile and two phases, so its ids must be spread out before both can share one layout.
    Group moving;
    moving.type = 1;
    moving.width = 2;
    moving.height = 2;
    moving.exactSize = 64;
    moving.phases = 3;
    moving.firstId = 80001;
    moving.animator = {0, -1, 1, {{200, 300}, {200, 300}, {200, 300}}};
    Group other; // a group of another type: its animator is read and dropped
    other.type = 2;
    other.width = 2;
    other.height = 2;
    other.phases = 2;
    other.firstId = 90001;

    DatWriter dat(layout);
    // A highest item id of 99 means no items at all, so the first type in the file is creature 1.
    dat.header(7, 99, 1, 0, 0).endAttrs().groups({idle, moving, other}, true);
    ASSERT_TRUE(load("creature", dat.bytes()));

    const ThingType& type = *g_things.getThingType(1, ThingCategoryCreature);
    // The common size is the largest of the groups, while the phases add up: 2 idle, 3 moving and
    // 2 of the other group make 7.
    EXPECT_EQ(type.getSize(), Size(2, 2));
    EXPECT_EQ(type.getRealSize(), 64);
    EXPECT_EQ(type.getPhases(), 7);
    // Each idle phase grows from one tile to four: its id stays in the first place and zeros fill
    // the other three. The groups that are already 2 by 2 follow unchanged in file order, which
    // gives 8 + 12 + 8 = 28 ids, or 4 tiles for each of 7 phases.
    std::vector<uint32_t> expected = {70001, 0, 0, 0, 70002, 0, 0, 0};
    for (uint32_t i = 0; i < 12; ++i)
        expected.push_back(80001 + i);
    for (uint32_t i = 0; i < 8; ++i)
        expected.push_back(90001 + i);
    EXPECT_EQ(type.getSprites(), expected);

    ASSERT_NE(type.getIdleAnimator(), nullptr);
    ASSERT_NE(type.getAnimator(), nullptr);
    EXPECT_EQ(type.getIdleAnimator()->getPhaseCount(), 2);
    // The first stored animator value reads the other way round: the idle group's 1 gives a
    // synchronous animator and the moving group's 0 an asynchronous one.
    EXPECT_FALSE(type.getIdleAnimator()->isAsync());
    EXPECT_EQ(type.getIdleAnimator()->getMinDuration(), 50);
    EXPECT_EQ(type.getAnimator()->getPhaseCount(), 3);
    EXPECT_TRUE(type.getAnimator()->isAsync());
    EXPECT_EQ(type.getAnimator()->getLoopCount(), -1);
    EXPECT_EQ(type.getAnimator()->getStartPhase(), 1);
    // The animation runs over the moving group's 3 phases, not over the 7 that getPhases() reports
    // for the whole sprite list.
    EXPECT_EQ(type.getAnimationPhases(), 3) << "the moving group's animator";
}

TEST_F(ThingsTest, GroupsOfDifferentLayerCountsLeaveNoSpriteWhereTheListEnds)
{
    Layout layout;
    layout.frameGroups = true;
    useLayout(layout);
    // A default group is one tile, one layer and one phase, so it brings a single id.
    Group idle;
    Group moving;
    moving.type = 1;
    moving.width = 2;
    moving.height = 2;
    moving.layers = 2;
    DatWriter dat(layout);
    dat.header(1, 99, 1, 0, 0).endAttrs().groups({idle, moving}, true);
    ASSERT_TRUE(load("layers", dat.bytes()));
    const ThingType& type = *g_things.getThingType(1, ThingCategoryCreature);
    // 4 (idle, spread) + 8 (moving) ids; the formula over 2 layers and 2 phases reaches 16.
    ASSERT_EQ(type.getSprites().size(), 12u);
    // This asks for the last tile of layer 1 in phase 1: 1 + 2 + 4 + 8 = 15, past the 12 ids held.
    // The result has to be empty, or a caller would read beyond the list.
    EXPECT_EQ(type.getSpriteIndex(1, 1, 1, 0, 0, 0, 1, SpriteLayout::PerTile), std::nullopt);
    // The same tile and layer in phase 0 drops the 8 and gives 1 + 2 + 4 = 7, which is within the
    // list.
    EXPECT_EQ(type.getSpriteIndex(1, 1, 1, 0, 0, 0, 0, SpriteLayout::PerTile), 7u);
}

TEST_F(ThingsTest, AnItemsAnimatorIsItsIdleAnimator)
{
    Layout layout;
    layout.frameAnimators = true;
    useLayout(layout);
    Group animated;
    animated.phases = 4;
    DatWriter dat(layout);
    dat.header(1, 100, 0, 0, 0).simpleType(animated);
    ASSERT_TRUE(load("animated", dat.bytes()));
    // With no frame groups there is no moving group to own an animator. Code that wants an item's
    // animation must therefore ask for the idle animator and expect null from getAnimator().
    EXPECT_EQ(item(100).getAnimator(), nullptr);
    ASSERT_NE(item(100).getIdleAnimator(), nullptr);
    EXPECT_EQ(item(100).getAnimationPhases(), 4);
    EXPECT_EQ(item(100).getSprites(), (std::vector<uint32_t>{1, 2, 3, 4}));
}

TEST_F(ThingsTest, SpriteAndAttributeLimits)
{
    Layout layout;
    useLayout(layout);
    struct Case
    {
        const char* name;
        std::function<void(DatWriter&)> type;
        const char* error; // nullptr: loads
    };
    // Width and height are single bytes in the file, so neither can pass 255. 64 x 64 gives
    // exactly 4096 ids, and 17 x 241 is the only pair within that range that gives 4097.
    const auto group = [](uint8_t w, uint8_t h) {
        Group g;
        g.width = w;
        g.height = h;
        return g;
    };
    const Case cases[] = {
        {"4096 ids", [&](DatWriter& d) { d.simpleType(group(64, 64)); }, nullptr},
        {"4097 ids", [&](DatWriter& d) { d.simpleType(group(17, 241)); }, "a thing type has more than 4096 sprites"},
        {"254 attributes", [](DatWriter& d) {
             // simpleType() adds the end marker, so the reader meets 254 codes and finds the end
             // as the 255th.
             for (int i = 0; i < 254; ++i)
                 d.attr(1);
             d.simpleType();
         }, nullptr},
        {"255 attributes", [](DatWriter& d) {
             // Here the 255th code is still an attribute. The reader gives up at that count
             // without reaching the end marker, and the message names the count and the last
             // attribute seen.
             for (int i = 0; i < 255; ++i)
                 d.attr(1);
             d.simpleType();
         }, "corrupt data (id: 100, category: 0, count: 255, lastAttr: 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DatWriter dat(layout);
        dat.header(1, 100, 0, 0, 0);
        c.type(dat);
        // Marked right before the load, so that the search covers this case's lines and not those
        // of the case before it.
        LogMark mark;
        EXPECT_EQ(load("limits", dat.bytes()), c.error == nullptr);
        if (c.error) {
            EXPECT_TRUE(mark.has(Fw::LogError, c.error));
        }
    }
}

TEST_F(ThingsTest, AnItemCountBelowTheFirstIdGivesOnlyNullEntries)
{
    Layout layout;
    useLayout(layout);
    DatWriter dat(layout);
    // The highest item id lies below the first one, 100, so no item follows the header and the two
    // types written are missiles 1 and 2.
    dat.header(0x1234ABCD, 99, 0, 0, 2).simpleType().simpleType();
    ASSERT_TRUE(load("empty", dat.bytes()));
    const ThingTypeList& items = g_things.getThingTypes(ThingCategoryItem);
    ASSERT_EQ(items.size(), 100u);
    // Entries are compared with the shared null type itself: unused slots hold that object, not an
    // empty pointer, so callers can follow any entry in the list.
    for (const ThingTypePtr& type : items)
        EXPECT_EQ(type, g_things.getNullThingType());
    // Lists are indexed by id and missile ids start at 1, so two missiles need three entries.
    EXPECT_EQ(g_things.getThingTypes(ThingCategoryMissile).size(), 3u);
    EXPECT_FALSE(g_things.getThingType(2, ThingCategoryMissile)->isNull());
    EXPECT_EQ(g_things.getDatSignature(), 0x1234ABCDu);
    // The content revision is the low 16 bits of the signature: 0x1234ABCD gives 0xABCD.
    EXPECT_EQ(g_things.getContentRevision(), 0xABCD);
}

TEST_F(ThingsTest, BadInputFailsTheLoadWithOneLine)
{
    Layout layout;
    useLayout(layout);
    struct Case
    {
        const char* name;
        std::function<void(DatWriter&)> write;
        const char* error;
    };
    const Case cases[] = {
        {"short header", [](DatWriter& d) { d.u32(1).u8(100); }, "read failed"},
        {"truncated payload", [](DatWriter& d) { d.header(1, 100, 0, 0, 0).attr(0).u8(1); }, "read failed"},
        {"market name past the end", [](DatWriter& d) {
             // The name announces 50 bytes and only 5 follow. Strings are read through the
             // stream's own getString(), so the reason carries that function's text instead of the
             // plain one.
             d.header(1, 100, 0, 0, 0).attr(34).u16(1).u16(2).u16(3).u16(50).raw("short");
         }, "[FileStream::getString] - Read failed"},
        {"wrapping id count", [](DatWriter& d) {
             d.header(1, 100, 0, 0, 0).endAttrs();
             // One tile, then 128 four times and 16 phases: 2^28 x 2^4 = 2^32, which is 0 in 32
             // bits. A check on the wrapped product would take this for a type without sprites.
             d.u8(1).u8(1).u8(128).u8(128).u8(128).u8(128).u8(16);
         }, "a thing type has more than 4096 sprites"},
        {"phase total 256", [](DatWriter& d) {
             d.header(1, 99, 1, 0, 0).endAttrs();
             Group first;
             // Either count fits in a byte, but 200 + 56 = 256 does not, so the check has to be
             // made on the sum and in a wider type.
             first.phases = 200;
             Group second;
             second.phases = 56;
             d.groups({first, second}, true);
         }, "a thing type has more than 255 phases"},
        {"groups spread past the limit", [](DatWriter& d) {
             // 4000 ids of 1×1 spread to 255×255 tiles would be 260 million ids.
             d.header(1, 99, 1, 0, 0).endAttrs();
             Group many;
             many.layers = 250;
             many.patternX = 16;
             Group wide;
             wide.width = 255;
             wide.height = 255;
             // Zero layers give the wide group no ids of its own, and the other group stays under
             // the limit with 250 x 16 = 4000. Each group passes alone, so only a check made
             // before the spreading can refuse the type.
             wide.layers = 0;
             d.groups({many, wide}, true);
         }, "a thing type has more than 4096 sprites"},
        {"count 65535 on a short file", [](DatWriter& d) { d.header(1, 65535, 0, 0, 0).simpleType(); }, "read failed"},
    };
    // Two rows write creature groups, so groups are switched on for the whole table. Items are
    // still written without group headers.
    Layout groups = layout;
    groups.frameGroups = true;
    useLayout(groups);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DatWriter dat(groups);
        c.write(dat);
        LogMark mark;
        EXPECT_FALSE(load("bad", dat.bytes()));
        EXPECT_FALSE(g_things.isDatLoaded());
        const auto lines = mark.entries();
        // Exactly one line: a failure logged where it happens and again by the caller would fail
        // here.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, Fw::LogError);
        EXPECT_TRUE(lines[0].message.starts_with("Failed to read dat '/bad.dat': "))
            << lines[0].message;
        EXPECT_NE(lines[0].message.find(c.error), std::string::npos) << lines[0].message;
        EXPECT_TRUE(lines[0].message.ends_with("'")) << lines[0].message;
    }
    // This looks at what the last row left behind, since a failed load keeps its sized list. That
    // row must stay last in the table. The size also shows that adding one to 65535 is not done in
    // 16 bits, where it would give 0.
    EXPECT_EQ(g_things.getThingTypes(ThingCategoryItem).size(), 65536u) << "a count of 65535 sizes 65536";
}

TEST_F(ThingsTest, ZeroCountsLoadAndGiveNoSprite)
{
    Layout layout;
    useLayout(layout);
    Group empty;
    // The id count is a product of all dimensions, so a single zero makes it zero and no ids
    // follow in the file.
    empty.layers = 0;
    DatWriter dat(layout);
    dat.header(1, 100, 0, 0, 0).simpleType(empty);
    ASSERT_TRUE(load("zero", dat.bytes()));
    EXPECT_TRUE(item(100).getSprites().empty());
    // The index must be empty and not 0, because 0 would already point past the end of an empty
    // list.
    EXPECT_FALSE(item(100).getSpriteIndex(0, 0, 0, 0, 0, 0, 0, SpriteLayout::PerTile));
}

TEST_F(ThingsTest, AFailedLoadKeepsWhatWasRead)
{
    Layout layout;
    useLayout(layout);
    DatWriter dat(layout);
    // Three items are announced. The third breaks off right after its ground code, so the read
    // fails inside that type once two are complete.
    dat.header(1, 102, 0, 0, 0).attr(0).u16(90).simpleType().attr(0).u16(91).simpleType().attr(0);
    ASSERT_FALSE(load("partial", dat.bytes()));
    EXPECT_FALSE(g_things.isDatLoaded());
    EXPECT_EQ(item(100).getGroundSpeed(), 90);
    EXPECT_EQ(item(101).getGroundSpeed(), 91);
    // The type that was being read when the load failed is not stored, so its slot still holds the
    // null type.
    EXPECT_TRUE(item(102).isNull());
}

TEST_F(ThingsTest, AMissingFileIsLogged)
{
    LogMark mark;
    // The name is given without an extension; both places in the message show it with .dat added.
    EXPECT_FALSE(g_things.loadDat("/missing"));
    EXPECT_TRUE(mark.has(Fw::LogError, "Failed to read dat '/missing.dat': unable to open file '/missing.dat'"));
}

TEST_F(ThingsTest, SuccessRaisesTheScriptEventWithTheResolvedName)
{
    Layout layout;
    useLayout(layout);
    // The handler asks for the revision while it runs, so the new signature must already be in
    // place when the event is raised.
    runLua(R"(
        g_things.onLoadDat = function(file) loaded = file; revision = g_things.getContentRevision() end
    )");
    const std::string bytes = testdat::plainCatalogue(layout, 3, 0x00020005);
    m_tmp.write("things.dat", bytes);
    runLua(R"( ok = tostring(g_things.loadDat('/things')) .. tostring(g_things.isDatLoaded()) )");
    EXPECT_EQ(luaGlobal("ok"), "truetrue");
    EXPECT_EQ(luaGlobal("loaded"), "/things.dat");
    // The signature 0x00020005 has 5 in its low 16 bits.
    EXPECT_EQ(luaGlobal("revision"), "5");
    EXPECT_EQ(g_things.getDatSignature(), 0x00020005u);

    // From memory: the same reader and the same event under the given name.
    EXPECT_TRUE(g_things.loadDatFromMemory("memory.dat", bytes));
    EXPECT_EQ(luaGlobal("loaded"), "memory.dat");
    EXPECT_EQ(item(102).getGroundSpeed(), 150);
    EXPECT_TRUE(item(102).isNotWalkable());
}

} // namespace
