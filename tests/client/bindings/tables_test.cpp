// The map, minimap, setup and registry tables as scripts call them: their rows, the argument
// conversions of the singleton call path, the rows' edge cases, a seeded random run of stack changes
// and a sweep of every row with missing and wrong arguments.
#include <random>
#include <set>

#include "app/gameconfig.h"
#include "classesfixture.h"
#include "client/world/attachedeffectmanager.h"
#include "client/world/minimap.h"
#include "client/world/paperdollmanager.h"

namespace classestest {
namespace {

// Checks the script tables from two sides: that they hold exactly the listed native functions, and
// that calling them gives the expected values, errors and effects. The list kTables drives both
// the presence test and the closing argument sweep. Most calls go through TablesTest::outcome,
// which runs a Lua body under pcall and turns its results or its error into one line of text, so
// that cases can be plain pairs of body and expected text. Cases in one list share the map and the
// registries, so their order can matter.
struct TableRows
{
    std::string table;
    std::vector<std::string> rows;
};

// The one list of expected rows. A row added to or removed from a table has to be changed here
// too, since the presence test compares the number of entries as well as the names. The order
// within a table is not checked.
const std::vector<TableRows> kTables = {
    {"g_things",
     {"loadAppearances", "loadStaticData", "resolveProficienciesFile", "loadDat", "loadQxml", "isDatLoaded",
      "getDatSignature", "getContentRevision", "getThingType", "getThingTypes", "findThingTypeByAttr",
      "getProficiencyThings", "getCyclopediaItemName", "getRaceData", "getRacesByName", "getProficienciesFile"}},
    {"g_sprites", {"loadSpr", "unload", "isLoaded", "getSprSignature", "getSpritesCount"}},
    {"g_spriteAppearances", {"saveSpriteToFile", "saveSheetToFileBySprite"}},
    {"g_map",
     {"isLookPossible",
      "addThing",
      "addStaticText",
      "addAnimatedText",
      "getThing",
      "removeThingByPos",
      "removeThing",
      "removeThingColor",
      "colorizeThing",
      "clean",
      "cleanTile",
      "cleanTexts",
      "getTile",
      "getTiles",
      "setCentralPosition",
      "getCentralPosition",
      "getCreatureById",
      "removeCreatureById",
      "getSpectators",
      "getSpectatorsInRange",
      "getSpectatorsInRangeEx",
      "findPath",
      "createTile",
      "setWidth",
      "setHeight",
      "getSize",
      "beginGhostMode",
      "endGhostMode",
      "findItemsById",
      "setFloatingEffect",
      "isDrawingFloatingEffects",
      "getMinimapColor",
      "isSightClear",
      "findEveryPath",
      "getSpectatorsByPattern"}},
    {"g_minimap", {"clean", "loadImage", "saveImage", "loadQxmm", "saveQxmm"}},
    {"g_satelliteMap",
     {"loadDirectory", "loadFloors", "clear", "hasChunksForFloor", "hasChunksForView", "hasMinimapChunksForFloor"}},
    {"g_gameConfig",
     {"loadFonts", "getSpriteSize", "isDrawingInformationByWidget", "isAdjustCreatureInformationBasedCropSize",
      "isUseCropSizeForUIDraw", "isExtendedViewUI", "getShieldBlinkTicks", "getCreatureNameFontName",
      "getAnimatedTextFontName", "getStaticTextFontName", "getWidgetTextFontName", "setLastSupportedVersion"}},
    {"g_client",
     {"setEffectAlpha", "setOwnSpellEffectAlpha", "setOtherPlayerSpellEffectAlpha", "setCreatureSpellEffectAlpha",
      "setBossAreaCreatureEffectAlpha", "setMissileAlpha"}},
    {"g_attachedEffects", {"getById", "registerByThing", "registerByImage", "remove", "clear"}},
    {"g_paperdolls", {"getById", "register", "remove", "clear"}},
};

// A script chunk's outcome as text: "error <message>" or the values it returned, joined by ",".
constexpr const char* kOutcome =
    "local function show(v) "
    "  if type(v) == 'table' then local n = 0 for _ in pairs(v) do n = n + 1 end return 'table' .. n end "
    "  return tostring(v) "
    "end "
    "local function outcome(ok, ...) "
    "  if not ok then return 'error ' .. tostring((...)) end "
    "  local out = {} "
    "  for i = 1, select('#', ...) do out[#out + 1] = show((select(i, ...))) end "
    "  return table.concat(out, ',') "
    "end ";

// Adds to the fixture the text form of a call's outcome and the clearing of the registries that
// only these tests fill.
class TablesTest : public ClassesTest
{
protected:
    // The base TearDown has to come last, because it ends the thing types and the script state.
    void TearDown() override
    {
        g_attachedEffects.clear();
        g_paperdolls.clear();
        g_minimap.clean();
        ClassesTest::TearDown();
    }

    // The outcome of a function body run under pcall.
    std::string outcome(const std::string& body)
    {
        // The outer function makes the helpers and the call one expression, as eval needs. A body
        // returning 2 and nil gives "2,nil", one returning nothing gives "", a table shows only
        // its number of entries, and a raised error gives "error " and its message. The body
        // shares its line with the closing end, so a Lua line comment in it would swallow that end
        // and the chunk would not load.
        return eval(std::string("(function() ") + kOutcome + "return outcome(pcall(function() " + body + " end)) end)()");
    }
};

// Finding each listed row and then comparing the counts shows that the table holds these names and
// no others, as long as no name is listed twice.
TEST_F(TablesTest, EveryTableHoldsItsRowsAsNativeFunctions)
{
    for (const TableRows& table : kTables) {
        SCOPED_TRACE(table.table);
        ASSERT_EQ(eval("type(" + table.table + ")"), "table");
        // With no metatable, a lookup can only find what is stored in the table itself.
        EXPECT_EQ(eval("tostring(getmetatable(" + table.table + "))"), "nil");
        for (const std::string& row : table.rows) {
            g_lua.getGlobal(table.table);
            g_lua.getField(-1, row);
            EXPECT_TRUE(lua_iscfunction(g_lua.getState(), -1)) << row;
            // Removes both the function and the table under it; leaving either would fail the
            // stack check in TearDown.
            g_lua.pop(2);
        }
        // Counts with pairs, because # covers only the array part and these keys are names.
        const std::string count = "(function() local n = 0 for _ in pairs(" + table.table + ") do n = n + 1 end "
                                  "return n end)()";
        EXPECT_EQ(eval(count), std::to_string(table.rows.size()));
    }
}

TEST_F(TablesTest, ArgumentsConvertAsTheCallPathReadsThem)
{
    // The case with an empty table reads as position 0,0,0 and calls getPosition on the tile it
    // gets, so a tile has to stand there.
    g_map.createTile(Position(0, 0, 0))->addThing(Item::create(1), 0);
    struct Case
    {
        std::string body;
        std::string expected; // the outcome, or for errors "error " and a part of the message
    };
    // The cases run from top to bottom on one map. The height 0 expected from getSize(1, 2, 3) is
    // what the earlier setHeight(nil) left behind, so moving or removing a setter can change a
    // later result.
    const std::vector<Case> cases = {
        {"return g_map.getTile(nil)", "error attempt to cast a 'nil' lua value to 'class Position'"},
        {"return g_map.getTile(5)", "error attempt to cast a 'number' lua value to 'class Position'"},
        {"local p = g_map.getTile({}):getPosition() return p.x, p.y, p.z", "0,0,0"},
        {"g_map.setWidth(2.9) return g_map.getSize().width", "2"},
        // Truncated toward zero, then to the width's low 16 bits: -3 would give 65533.
        {"g_map.setWidth(-2.9) return g_map.getSize().width", "65534"},
        {"g_map.setHeight('12') return g_map.getSize().height", "12"},
        {"g_map.setHeight(nil) return g_map.getSize().height", "0"},
        {"g_map.setWidth(true)", "error attempt to cast a 'boolean' lua value to 'unsigned short'"},
        {"g_map.setWidth({})", "error attempt to cast a 'table' lua value to 'unsigned short'"},
        {"g_map.setWidth('abc')", "error attempt to cast a 'string' lua value to 'unsigned short'"},
        // Surplus arguments are dropped, missing ones read nil.
        {"g_map.setWidth(7, 'abc', {}) return g_map.getSize().width", "7"},
        {"return g_map.getSize(1, 2, 3).height", "0"},
        // The first and the third argument are refused: the third is reported.
        {"return g_map.getSpectatorsInRange(5, false, 'abc', 1)", "error attempt to cast a 'string' lua value to 'int'"},
        {"return g_map.getSpectatorsInRange({x = 100, y = 100, z = 7}, false, 1, 1, 'abc')", "table0"},
        {"return g_minimap.loadImage('m.png', {}, 'abc')", "error attempt to cast a 'string' lua value to 'float'"},
        {"return g_minimap.loadImage('m.png', nil, 1)", "error attempt to cast a 'nil' lua value to 'class Position'"},
        // A missing Rect reads as the empty one; the image export does nothing.
        {"return g_minimap.saveImage('m.png')", ""},
        {"return g_minimap.loadQxmm(12), g_minimap.loadQxmm({})", "false,false"},
    };
    for (const Case& c : cases) {
        const std::string got = outcome(c.body);
        // An error is matched in two parts: the fixed lead "error C++ call failed: " and, anywhere
        // in the text, the expected message. substr(6) cuts off the six characters of "error " so
        // that only the message itself is searched for.
        if (c.expected.starts_with("error "))
            EXPECT_TRUE(got.starts_with("error C++ call failed: ") && got.find(c.expected.substr(6)) != std::string::npos)
                << c.body << " gave " << got;
        else
            EXPECT_EQ(got, c.expected) << c.body;
    }
}

TEST_F(TablesTest, NarrowParametersKeepTheirLowBits)
{
    // A category read as 8 bits: -1 is category 255, past the last, so the null type and its error.
    LogMark log;
    EXPECT_EQ(outcome("return g_things.getThingType(1, -1):getId()"), "0");
    EXPECT_EQ(log.count(Fw::LogError, "Invalid thing type client id 1 in category 255"), 1);
    // 256 + 1 is 257, whose low 8 bits are 1, so the call reaches category 1 and returns a real
    // type rather than the null one.
    EXPECT_EQ(outcome("return g_things.getThingType(1, 256 + 1):getCategory()"), "1");
}

TEST_F(TablesTest, ZeroBytesReachViewsCutAndOwnedTextsWhole)
{
    auto creature = std::make_shared<Creature>();
    // An id of its own, given before the creature goes on the map.
    creature->setCreatureId(0x10000001);
    g_map.addThing(creature, Position(100, 100, 7));
    // Cut at the zero byte the pattern is one valid row; whole it would be two rows of unequal length.
    LogMark log;
    // The text is joined in Lua from two pieces on purpose: written as one literal, \011 would be
    // read as a single decimal escape, a tab, and no zero byte would be passed.
    EXPECT_EQ(outcome("return g_map.getSpectatorsByPattern({x = 100, y = 100, z = 7}, '111\\0' .. '11', 0)"), "table1");
    EXPECT_EQ(log.count(Fw::LogError, "Invalid pattern"), 0);
    // A line break does separate rows: 111 and 11 are three and two characters long, so the
    // pattern is refused with an empty array and the first logged error.
    EXPECT_EQ(outcome("return g_map.getSpectatorsByPattern({x = 100, y = 100, z = 7}, '111\\n11', 0)"), "table0");
    EXPECT_EQ(log.count(Fw::LogError, "Invalid pattern"), 1);

    // Here the zero byte can stand inside one literal, because the b after it is not a digit and
    // so ends the escape.
    EXPECT_EQ(outcome("return g_things.loadDat('a\\0b')"), "false");
    // The whole name reaches the log, its zero byte shown as an escape.
    EXPECT_EQ(log.count(Fw::LogError, "Failed to read dat 'a\\x00b"), 1);
}

TEST_F(TablesTest, MapRowsAnswerAtTheirEdges)
{
    g_map.createTile(Position(100, 100, 7));
    g_map.createTile(Position(101, 100, 7));
    g_map.createTile(Position(100, 100, 8));
    // Taken from the map itself before the cases run, so the case for floor -1 compares the
    // script's answer with the native one instead of a fixed number. The createTile cases ahead of
    // it must add nothing, or the two would differ.
    const size_t allFloors = g_map.getTiles(-1).size();
    struct Case
    {
        std::string body;
        std::string expected;
    };
    // Two tiles lie on floor 7 and one on floor 8, hence table2 for floor 7. The second number
    // from findPath is its result code: 1 for a goal equal to the start, 2 for a goal on another
    // floor. The case calling clean empties the map and therefore has to follow those that count
    // or look up tiles.
    const std::vector<Case> cases = {
        // Always two results, an empty array when there is no step.
        {"return g_map.findPath({x = 100, y = 100, z = 7}, {x = 100, y = 100, z = 7}, 100, 0)", "table0,1"},
        {"return g_map.findPath({x = 100, y = 100, z = 7}, {x = 101, y = 100, z = 8}, 100, 0)", "table0,2"},
        {"return select('#', g_map.findPath({x = 100, y = 100, z = 7}, {x = 900, y = 900, z = 7}, 1, 0))", "2"},
        {"return g_map.getTile({x = -1, y = 100, z = 7})", "nil"},
        {"return g_map.getTile({x = 100, y = 65535, z = 7})", "nil"},
        {"return g_map.getTile({x = 100, y = 100, z = 16})", "nil"},
        {"return g_map.createTile({x = 65535, y = 100, z = 7})", "nil"},
        {"return g_map.createTile({x = 100, y = -5, z = 7})", "nil"},
        {"return g_map.createTile({x = 100, y = 100, z = 16})", "nil"},
        {"return g_map.getTiles(-1)", "table" + std::to_string(allFloors)},
        {"return g_map.getTiles(7)", "table2"},
        {"return g_map.getTiles(16)", "table0"},
        {"g_map.setWidth(300) g_map.setHeight(200) local s = g_map.getSize() return s.width, s.height", "300,200"},
        {"g_map.clean(1, 2, 3) return #g_map.getTiles(-1)", "0"},
        {"g_map.endGhostMode('x') g_map.cleanTexts({})", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outcome(c.body), c.expected) << c.body;
}

TEST_F(TablesTest, FloodEntriesAreArraysKeyedByPositionText)
{
    // A row of three tiles along x, with the flood starting at its left end.
    for (uint16_t x = 100; x <= 102; ++x)
        g_map.createTile(Position(x, 100, 7))->addThing(Item::create(1), 0);
    // Marks type 1, the item on all three tiles, as ground. SetUp builds new types for each test,
    // so the bit does not carry over.
    g_things.editThingTypes(ThingCategoryItem)[1]->setBit(ThingBitGround);
    g_map.setCentralPosition(Position(100, 100, 7));
    // The options table mixes a text key with a number key, and neither may make the call fail. An
    // entry is an array of four: three numbers, checked only by type, and the position text of a
    // neighbouring tile, which for 101,100,7 is the start. The commas inside "100,100,7" belong to
    // that one value. The last result shows that the start has an entry as well.
    const std::string got = outcome(
        "local all = g_map.findEveryPath({x = 100, y = 100, z = 7}, 2, {ignoreCreatures = '1', [1] = 'x'}) "
        "local e = all['101,100,7'] "
        "return #e, type(e[1]), type(e[2]), type(e[3]), e[4], all['100,100,7'] ~= nil");
    EXPECT_EQ(got, "4,number,number,number,100,100,7,true");
}

// Shows that a colour given to a creature lands on the item sharing its tile, and that removing it
// through the creature turns the item white again.
TEST_F(TablesTest, ColourMarksReachTheItemUnderACreature)
{
    const TilePtr tile = g_map.createTile(Position(100, 100, 7));
    auto item = Item::create(1);
    tile->addThing(item, 0);
    auto creature = std::make_shared<Creature>();
    g_map.addThing(creature, Position(100, 100, 7));
    setGlobal("item", item);
    setGlobal("creature", creature);
    // Never added to a tile, so it stands for the item without a place in the last calls.
    auto loose = Item::create(2);
    setGlobal("loose", loose);

    run("g_map.colorizeThing(item, '#ff0000')");
    EXPECT_EQ(item->getColor().rgba(), Color(255, 0, 0).rgba());
    run("g_map.removeThingColor(item)");
    EXPECT_EQ(item->getColor().rgba(), Color::white.rgba());
    // The creature is on the tile too, yet the top thing is the item. The calls that name the
    // creature rely on this, so the test stops here if it does not hold.
    ASSERT_EQ(tile->getTopThing(), item);
    run("g_map.colorizeThing(creature, '#00ff00')");
    EXPECT_EQ(item->getColor().rgba(), Color(0, 255, 0).rgba());
    run("g_map.removeThingColor(creature)");
    EXPECT_EQ(item->getColor().rgba(), Color::white.rgba());
    // An item on no tile takes the mark all the same; a creature on no tile and nil change nothing.
    run("g_map.colorizeThing(loose, '#0000ff') g_map.colorizeThing(Creature.create(), '#0000ff') "
        "g_map.colorizeThing(nil, '#0000ff')");
    EXPECT_EQ(loose->getColor().rgba(), Color(0, 0, 255).rgba());
    // The calls with the unplaced creature and with nil must not have spilled over to the item on
    // the tile.
    EXPECT_EQ(item->getColor().rgba(), Color::white.rgba());
}

// The two registries differ: g_attachedEffects hands out a copy, so a change to it is lost, while
// g_paperdolls hands out the stored object, so a change is seen by the next getById.
TEST_F(TablesTest, RegistriesHandOutCopiesOrTheRegisteredObject)
{
    struct Case
    {
        std::string body;
        std::string expected;
    };
    // A speed of 3.0 is 300 hundredths, held at 255 and read back as 2.55; the format call rounds
    // off what floating point adds. 0.5 is 50 hundredths and prints exactly. Category 0 gives
    // table20 because the catalogue counts the type with id 0 along with ids 1 to 19.
    const std::vector<Case> cases = {
        // A copy each time: changing it leaves the template as it was.
        {"g_attachedEffects.registerByThing(1, 'spark', 3, 2) g_attachedEffects.getById(1):setSpeed(2) "
         "return g_attachedEffects.getById(1):getSpeed(), g_attachedEffects.getById(1):getId()",
         "1,1"},
        // The registered object itself; speeds keep the clamp to 255 hundredths.
        {"g_paperdolls.register(4, 5) g_paperdolls.getById(4):setSpeed(3.0) "
         "return string.format('%.2f', g_paperdolls.getById(4):getSpeed())",
         "2.55"},
        {"g_paperdolls.register(4, 5) local a = g_paperdolls.getById(4) a:setSpeed(0.5) "
         "return g_paperdolls.getById(4):getSpeed()",
         "0.5"},
        {"return g_attachedEffects.getById(99), g_paperdolls.getById(99)", "nil,nil"},
        {"g_attachedEffects.remove(99) g_paperdolls.remove(99) return 'ok'", "ok"},
        {"g_paperdolls.register(6, 5) g_paperdolls.clear() return g_paperdolls.getById(6)", "nil"},
        {"return g_things.getThingTypes(4)", "error invalid thing type category 4"},
        {"return g_things.getThingTypes(0)", "table" + std::to_string(kTypeCount)},
        {"g_gameConfig.setLastSupportedVersion(1412) return g_gameConfig.getSpriteSize() > 0", "true"},
    };
    for (const Case& c : cases) {
        const std::string got = outcome(c.body);
        if (c.expected.starts_with("error "))
            EXPECT_TRUE(got.starts_with("error C++ call failed: ") && got.find(c.expected.substr(6)) != std::string::npos)
                << c.body << " gave " << got;
        else
            EXPECT_EQ(got, c.expected) << c.body;
    }
    // Reads on the native side what the last case set from the script, so this depends on that
    // case having run.
    EXPECT_EQ(g_gameConfig.getLastSupportedVersion(), 1412);

    // Two script names, one member: the later call holds, whichever name it used.
    run("g_client.setEffectAlpha(0.25) g_client.setOwnSpellEffectAlpha(0.5)");
    EXPECT_FLOAT_EQ(g_client.getEffectAlpha(Client::OwnSpellEffect), 0.5f);
    run("g_client.setEffectAlpha(0.75)");
    EXPECT_FLOAT_EQ(g_client.getEffectAlpha(Client::OwnSpellEffect), 0.75f);
    // Leaves the alpha at 1 instead of the 0.75 just tested.
    run("g_client.setEffectAlpha(1)");

    LogMark log;
    // Id 500 lies past the last one, 19. The script gets an object with id 0 rather than nil, so
    // it can go on calling methods on the result, and the miss shows only in the log.
    EXPECT_EQ(outcome("local t = g_things.getThingType(500, 0) return type(t), t:getId()"), "userdata,0");
    EXPECT_EQ(log.count(Fw::LogError, "Invalid thing type client id 500 in category 0"), 1);
}

// Seeded script changes to the stacks of a 3 x 3 floor: every tile's own questions agree with its
// stack after each step, and the creatures stay known by id.
TEST_F(TablesTest, RandomStackChangesKeepTilesConsistent)
{
    std::vector<CreaturePtr> creatures;
    for (uint32_t i = 0; i < 4; ++i) {
        auto creature = std::make_shared<Creature>();
        creature->setCreatureId(0x10000000 + i);
        // Makes the creature known by id before it stands on any tile; the check at the end of
        // each step depends on this for creatures not placed yet.
        g_map.addCreature(creature);
        creatures.push_back(creature);
        setGlobal("c" + std::to_string(i), creature);
    }
    // Both functions are script globals, so the later chunks can call them. pick chooses by
    // coordinates, not at random: at x 2, y 1 with two things, 3 % 2 + 1 takes the second. An
    // empty stack reads index 1 and a missing tile returns early, so in both cases the result is
    // nil.
    run("function pos(x, y) return {x = 100 + x, y = 100 + y, z = 7} end "
        "function pick(x, y) local t = g_map.getTile(pos(x, y)) if not t then return nil end "
        "  local things = t:getThings() return things[#things > 0 and (x + y) % #things + 1 or 1] end");

    // These two record that the run did something; without them the checks could pass on tiles
    // that stayed empty.
    size_t tallest = 0;
    size_t creaturesPlaced = 0;
    // A fixed seed makes a failing step repeatable. The standard fixes the output of mt19937 but
    // not that of its distributions, so the remainder in below keeps the sequence the same on each
    // platform. n must be above 0.
    std::mt19937 random(59);
    auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int step = 0; step < 600; ++step) {
        // Each step draws six numbers in a fixed order, used or not: x, y, creature, item, stack
        // position and move. Adding, dropping or reordering a draw changes the whole run after it.
        const std::string x = std::to_string(below(3)), y = std::to_string(below(3));
        const std::string at = "pos(" + x + ", " + y + ")";
        const std::string creature = "c" + std::to_string(below(4));
        // Item ids run from 1 to 9 and so include the stackable type 7.
        const std::string item = "Item.create(" + std::to_string(1 + below(9)) + ")";
        // Gives -1 to 4, so positions beyond the end of a short stack are asked for as well.
        const std::string stack = std::to_string(below(6) - 1);
        const std::string picked = "pick(" + x + ", " + y + ")";
        const std::string tile = "local t = g_map.getTile(" + at + ") ";
        // All eight texts are built and one is run. Moves on a tile not created yet are part of
        // the test: the tile lookups guard with if, while removeThing is simply handed nil. None
        // of the moves cleans the whole map or removes a creature by id, which the check by id
        // below relies on.
        const std::vector<std::string> moves = {
            "g_map.addThing(" + item + ", " + at + ", " + stack + ")",
            "g_map.addThing(" + creature + ", " + at + ", " + stack + ")",
            "g_map.removeThing(" + picked + ")",
            "g_map.cleanTile(" + at + ")",
            "local t = g_map.createTile(" + at + ") t:addThing(" + item + ", " + stack + ")",
            tile + "if t then t:clean() end",
            "local t = " + picked + " if t then t:setPosition(" + at + ") end",
            tile + "if t then assert(#t:getThings() == t:getThingCount()) end",
        };
        const std::string code = moves[below(static_cast<int>(moves.size()))];
        run(code);
        // A failure inside run only ends run, so it is picked up here, and the step and its code
        // are reported before the next step can blur the cause.
        if (HasFailure())
            FAIL() << "step " << step << ": " << code;

        // Looks at the whole floor and not just the tile of this step, so a change that disturbs
        // another tile is caught at once.
        for (const TilePtr& tile : g_map.getTiles(7)) {
            if (!tile)
                continue;
            const std::vector<ThingPtr>& things = tile->getThings();
            ASSERT_EQ(tile->getThingCount(), static_cast<int>(things.size())) << code;
            ASSERT_EQ(tile->isEmpty(), things.empty()) << code;
            std::vector<CreaturePtr> onTile;
            for (int i = 0; i < static_cast<int>(things.size()); ++i) {
                ASSERT_EQ(tile->getThing(i), things[i]) << code;
                // Index and stack position must be each other's inverse: the thing at 2 reports 2.
                ASSERT_EQ(tile->getThingStackPos(things[i]), i) << code;
                if (things[i]->isCreature())
                    onTile.push_back(std::static_pointer_cast<Creature>(things[i]));
            }
            // The tile's own list of creatures must be as long as the number of creatures found by
            // walking its stack.
            ASSERT_EQ(tile->getCreatures().size(), onTile.size()) << code;
            tallest = std::max(tallest, things.size());
            // Adds up over tiles and steps, so one creature standing still for ten steps counts
            // ten times. Only whether it is above 0 means anything.
            creaturesPlaced += onTile.size();
            ASSERT_EQ(tile->hasCreatures(), !onTile.empty()) << code;
            if (things.empty())
                ASSERT_EQ(tile->getTopThing(), nullptr) << code;
            else
                ASSERT_NE(std::find(things.begin(), things.end(), tile->getTopThing()), things.end()) << code;
        }
        // Holds for all four creatures, including those never placed or already taken off their
        // tile.
        for (const CreaturePtr& c : creatures)
            ASSERT_EQ(g_map.getCreatureById(c->getId()), c) << code;
    }
    // The run built real stacks, creatures among them.
    EXPECT_GE(tallest, 4u);
    EXPECT_GT(creaturesPlaced, 0u);
}

// Every row with nothing, then each argument in turn of a wrong kind: the call converts, runs or
// raises the conversion error (or the row's own), and never brings the process down.
TEST_F(TablesTest, EveryRowSurvivesMissingAndWrongArguments)
{
    // The sweep provokes errors by the hundred, so logging is cut to fatal ones and the old level
    // is put back at the end. The checks in the loops are EXPECT ones, which do not return early
    // and skip that last step.
    const Fw::LogLevel level = g_logger.getLevel();
    g_logger.setLevel(Fw::LogFatal);
    // Wrong for many parameters but not for all: -1.5, for one, converts to a number, and then the
    // row really runs. The state that earlier rows changed stays in place for later ones.
    const std::vector<std::string> wrongKinds = {"true", "print", "'abc'", "{}", "-1.5"};
    for (const TableRows& table : kTables) {
        for (const std::string& row : table.rows) {
            const std::string function = table.table + "." + row;
            std::vector<std::string> calls = {function + "()"};
            // One call without arguments and five kinds in each of five places make 26 calls a
            // row. With at 1 and the kind 'abc' the arguments are nil, 'abc', nil, nil, nil. Rows
            // that take fewer than five drop the rest.
            for (int at = 0; at < 5; ++at) {
                for (const std::string& kind : wrongKinds) {
                    std::string args;
                    for (int i = 0; i < 5; ++i)
                        args += std::string(i ? ", " : "") + (i == at ? kind : "nil");
                    calls.push_back(function + "(" + args + ")");
                }
            }
            for (const std::string& call : calls) {
                const std::string got = outcome(call);
                // An error is allowed only if it is a failed conversion or the refused category;
                // any other message fails the test. A call that returns normally is accepted
                // whatever it returned.
                if (got.starts_with("error ")) {
                    EXPECT_TRUE(got.find("attempt to cast a '") != std::string::npos ||
                                got.find("invalid thing type category") != std::string::npos)
                        << call << " gave " << got;
                }
                // Checked after each call, so a row that leaves values on the stack when its
                // conversion fails is named directly instead of showing up in TearDown.
                EXPECT_EQ(g_lua.getTop(), 0) << call;
            }
        }
    }
    g_logger.setLevel(level);
}

} // namespace
} // namespace classestest
