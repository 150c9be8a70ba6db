// Positions step, give angles and directions, print and format; outfits compare and give colours;
// both reach scripts in their table forms.
#include <gtest/gtest.h>

#include <cmath>
#include <fmt/format.h>

#include "client/script/worldvalues.h"
#include "client/world/outfit.h"
#include "client/world/position.h"
#include "worldfixture.h"

namespace {

// Directions 0 to 3 go north, east, south and west, and 4 to 7 are the diagonals from north-east
// clockwise. Any other value tried, 8 and 255, leaves the position where it is.
TEST(PositionTest, TranslatedToDirectionStepsOneTileOrNone)
{
    const Position from(100, 100, 7);
    struct Case
    {
        int direction;
        Position expected;
    };
    const Case cases[] = {
        {0, {100, 99, 7}},  {1, {101, 100, 7}}, {2, {100, 101, 7}}, {3, {99, 100, 7}},   {4, {101, 99, 7}},
        {5, {101, 101, 7}}, {6, {99, 101, 7}},  {7, {99, 99, 7}},   {8, {100, 100, 7}}, {255, {100, 100, 7}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(from.translatedToDirection(static_cast<uint8_t>(c.direction)), c.expected) << "direction " << c.direction;
    // The step does not stop at the map's edge: west of x 0 is -1, so callers that need a valid
    // coordinate must check it themselves.
    EXPECT_EQ(Position(0, 0, 7).translatedToDirection(Vsk::West), Position(-1, 0, 7));
    // The edges of 32 bits wrap instead of overflowing.
    EXPECT_EQ(Position(INT32_MAX, INT32_MIN, 7).translatedToDirection(Vsk::NorthEast), Position(INT32_MIN, INT32_MAX, 7));
}

// Directions come from the angle, rounded to the nearest eighth of a circle, and not from the
// signs of the differences. Two right and one down is 26.6 degrees below east, past the limit of
// 22.5, so it is south-east; three right and one down is 18.4 degrees and still east.
TEST(PositionTest, AnglesAndDirectionsFromAPosition)
{
    const Position from(100, 100, 7);
    struct Case
    {
        Position to;
        Vsk::Direction direction;
    };
    const Case cases[] = {
        {{100, 99, 7}, Vsk::North},     {{101, 99, 7}, Vsk::NorthEast}, {{99, 101, 7}, Vsk::SouthWest},
        {{102, 101, 7}, Vsk::SouthEast}, {{103, 101, 7}, Vsk::East},     {{99, 100, 7}, Vsk::West},
        {{100, 101, 7}, Vsk::South},     {{99, 99, 7}, Vsk::NorthWest},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getDirectionFromPos(from, c.to), c.direction) << c.to.toString();
    EXPECT_NEAR(getAngleFromPos(from, {101, 100, 7}), 0.0, 1e-12);
    // Angles run counter-clockwise from east while y grows downwards, so the tile above is at a
    // quarter turn and the one below at three quarters.
    EXPECT_NEAR(getAngleFromPos(from, {100, 99, 7}), M_PI / 2, 1e-12);
    EXPECT_NEAR(getAngleFromPos(from, {100, 101, 7}), 3 * M_PI / 2, 1e-12);
    // The factor turns radians into degrees. The angle stays within a full turn instead of going
    // negative: 360 - 26.57 = 333.43.
    EXPECT_NEAR(getAngleFromPos(from, {102, 101, 7}) * 57.2957763671875, 333.43, 0.01);
    // Equal x and y on another floor: no angle, and east.
    EXPECT_EQ(getAngleFromPos(from, {100, 100, 6}), -1.0);
    // The -1 of the line above is a marker and not an angle, so code that needs to tell "same
    // place" from east must ask getAngleFromPos.
    EXPECT_EQ(getDirectionFromPos(from, {100, 100, 6}), Vsk::East);
    // Differences that leave 32 bits still give an angle.
    EXPECT_EQ(getDirectionFromPos({INT32_MIN, 0, 7}, {INT32_MAX, 0, 7}), Vsk::East);
}

TEST(PositionTest, TextAndLogFormatting)
{
    EXPECT_EQ(Position(100, 200, 7).toString(), "100,200,7");
    // A default position holds 65535, 65535 and 255 and prints like any other, with no special
    // text.
    EXPECT_EQ(Position().toString(), "65535,65535,255");
    EXPECT_EQ(Position(-1, -2, 0).toString(), "-1,-2,0");
    EXPECT_EQ(fmt::format("{}", Position()), "65535,65535,255");
    // Width and alignment apply to the whole text, not to each number: "100,200,7" has nine
    // characters and gets three spaces to fill twelve.
    EXPECT_EQ(fmt::format("[{:>12}]", Position(100, 200, 7)), "[   100,200,7]");
    EXPECT_EQ(fmt::format("[{:<12}]", Position(1, 2, 3)), "[1,2,3       ]");
}

// With a range of 8, 6, 9 and 7 around (100, 100), x runs from 100 - 8 + 1 = 93 to 100 + 9 - 2 =
// 107, and y from 95 to 105. The cases hold the last position inside and the first outside on each
// side, and another floor is never inside.
TEST(PositionTest, AwareRangeKeepsOneTileInsideLeftTopAndTwoRightBottom)
{
    const AwareRange range{8, 6, 9, 7};
    const Position camera(100, 100, 7);
    struct Case
    {
        Position position;
        bool inside;
    };
    const Case cases[] = {
        {{93, 100, 7}, true},  {{107, 100, 7}, true},  {{92, 100, 7}, false}, {{108, 100, 7}, false},
        {{100, 95, 7}, true},  {{100, 105, 7}, true},  {{100, 94, 7}, false}, {{100, 106, 7}, false},
        {{100, 100, 6}, false}, {{100, 100, 7}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isInAwareRange(camera, range, c.position), c.inside) << c.position.toString();
}

// Indices 0, 19 and 114, all multiples of 19, are greys going from 255 down to 36; the others take
// a hue. 132 is the last index with a colour of its own.
TEST(OutfitTest, ColourOfEveryKindOfIndex)
{
    struct Case
    {
        int index;
        int r, g, b;
    };
    const Case cases[] = {
        {0, 255, 255, 255},  {19, 218, 218, 218}, {114, 36, 36, 36},   {1, 255, 212, 191}, {2, 255, 233, 191},
        {9, 191, 255, 255},  {18, 255, 191, 191}, {20, 191, 159, 143}, {77, 255, 85, 0},   {86, 0, 169, 255},
        {94, 255, 0, 0},     {100, 63, 191, 0},   {113, 191, 0, 0},    {132, 127, 0, 0},
        // Out of the table: white like index 0.
        {133, 255, 255, 255}, {1000, 255, 255, 255}, {-1, 255, 255, 255},
    };
    for (const Case& c : cases) {
        const Color color = getOutfitColor(c.index);
        EXPECT_EQ(color, Color(c.r, c.g, c.b, 255)) << "index " << c.index << ": " << stdext::colorToString(color);
    }
}

TEST(OutfitTest, EqualityLeavesOutColoursAndTheMarkerButNotTheShader)
{
    Outfit a;
    a.setId(128);
    a.setHead(94);
    Outfit b = a;
    // A copy takes the head colour along with the index, without a new call of setHead.
    EXPECT_EQ(b.getHeadColor(), getOutfitColor(94));
    // Same indices, colours reached another way (set to another index and back).
    b.setHead(5);
    b.setHead(94);
    // The marker now differs between the two outfits, and they must still compare equal.
    b.setTemporary(1);
    EXPECT_TRUE(a == b);
    // Nothing but the shader changes between the two comparisons, so it alone must make the
    // outfits differ. Both operators are asked, so that they cannot disagree.
    b.setShader("outfit_rainbow");
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);

    Outfit fresh;
    EXPECT_EQ(fresh.getCategory(), ThingInvalidCategory);
    EXPECT_EQ(fresh.getFeetColor(), Color::white);
}

using ScriptValueTest = worldtest::WorldTest;

// The nil stands for the position with all three invalid values at once. A valid y or a valid z is
// enough to get a table, even with x at 65535.
TEST_F(ScriptValueTest, PositionTablesAndTheNilOfTheInvalidPosition)
{
    // Pushes the position, reads the type of the value on top of the stack, then stores that value
    // as the global pos, which the scripts below read. The type has to be read before setGlobal
    // uses the value.
    auto typeOf = [](const Position& position) {
        pushScriptValue(position);
        const std::string type = lua_typename(g_lua.getState(), lua_type(g_lua.getState(), -1));
        g_lua.setGlobal("pos");
        return type;
    };
    EXPECT_EQ(typeOf(Position(65535, 65535, 255)), "nil");
    EXPECT_EQ(typeOf(Position(65535, 0, 0)), "table");
    runLua("text = pos.x .. ',' .. pos.y .. ',' .. pos.z");
    EXPECT_EQ(luaGlobal("text"), "65535,0,0");
    EXPECT_EQ(typeOf(Position(65535, 65535, 7)), "table");
    runLua("text = pos.x .. ',' .. pos.y .. ',' .. pos.z");
    EXPECT_EQ(luaGlobal("text"), "65535,65535,7");
}

// All optional parts of the outfit are set, so a key that is absent from the table is absent
// because of the features and not because its value was empty.
TEST_F(ScriptValueTest, OutfitKeysFollowTheFeatures)
{
    Outfit outfit;
    outfit.setId(128);
    outfit.setAuxId(3);
    outfit.setHead(1);
    outfit.setBody(2);
    outfit.setLegs(3);
    outfit.setFeet(4);
    outfit.setAddons(3);
    outfit.setMount(400);
    outfit.setFamiliar(500);
    outfit.setWing(6);
    outfit.setEffect(7);
    outfit.setAura(8);
    outfit.setShader("glow");
    // The script goes through a fixed list of names because Lua gives no order for the keys of a
    // table. Keys that are nil are skipped, so the resulting text shows both which keys exist and
    // what they hold.
    const char* dump = "keys = {} for _, k in ipairs({'type','auxType','addons','head','body','legs','feet','mount',"
                       "'familiar','wings','effects','auras','shaders'}) do if o[k] ~= nil then "
                       "table.insert(keys, k .. '=' .. tostring(o[k])) end end keys = table.concat(keys, ' ')";
    struct Case
    {
        std::vector<uint16_t> features;
        std::string keys;
    };
    // The first case, without features, is the base; each of the others switches on one feature
    // and shows what it adds. Feature 118 brings four keys at once, while 44, 12 and 123 bring one
    // each.
    const Case cases[] = {
        {{}, "type=128 auxType=3 head=1 body=2 legs=3 feet=4"},
        {{44}, "type=128 auxType=3 addons=3 head=1 body=2 legs=3 feet=4"},
        {{12}, "type=128 auxType=3 head=1 body=2 legs=3 feet=4 mount=400"},
        {{123}, "type=128 auxType=3 head=1 body=2 legs=3 feet=4 familiar=500"},
        {{118}, "type=128 auxType=3 head=1 body=2 legs=3 feet=4 wings=6 effects=7 auras=8 shaders=glow"},
    };
    for (const Case& c : cases) {
        // Features are cleared for each case, or those of the case before would add their keys to
        // this one.
        m_game->features.clear();
        for (uint16_t f : c.features)
            m_game->features[f] = true;
        EXPECT_EQ(pushScriptValue(outfit), 1);
        g_lua.setGlobal("o");
        runLua(dump);
        EXPECT_EQ(luaGlobal("keys"), c.keys);
    }
}

} // namespace
