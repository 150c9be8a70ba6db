// The client's widget classes as scripts drive them: zoom steps and their events, the minimap's
// camera and floors, the item widget's changes, directions of the missile and creature widgets,
// graph indexes and the progress sweep. Each case is a script chunk and the text it must give.
#include "classesfixture.h"

namespace classestest {
namespace {

// One row of the table: a script to run and the text it must give. The members only point at
// string literals, which live for the whole program, so the table owns nothing.
struct WidgetCase
{
    // Printed when the row fails. It is the only thing that names the row in the output, so keep
    // it distinct.
    const char* what;
    // The body of a script function, not an expression: it may declare locals and has to end in a
    // return. It can use the helpers that kPrelude defines, such as count, seen and newMinimap.
    const char* chunk;
    // Compared as exact text, with results often joined without a separator. "false7false3" reads
    // as setZoom(7) answering false, zoom 7, setZoom(1) answering false, zoom 3.
    const char* expected;
};

// Counts events into `events` and shows them as one text.
constexpr const char* kPrelude =
    "events = {} "
    "function show(v) if type(v) == 'table' then return v.x .. '/' .. v.y .. '/' .. v.z end return tostring(v) end "
    "function count(w, name) w[name] = function(_, ...) local a = {} "
    "  for i = 1, select('#', ...) do a[i] = show((select(i, ...))) end "
    "  events[#events + 1] = name .. '(' .. table.concat(a, ',') .. ')' end end "
    "function seen() return table.concat(events, ' ') end "
    // A minimap and its layout hold each other until the minimap is destroyed.
    "made = {} "
    "function newMinimap() local m = UIMinimap.create() made[#made + 1] = m return m end "
    "function destroyMade() for _, w in ipairs(made) do w:destroy() end made = {} end ";

// Events show the new value first, then the old: a map starts at zoom 11, so its steps in give
// (9,11), (7,9), (5,7) and (3,5), and the fifth call answers false. In the item row the changes
// are id 7, id 0, id 7, clearItem, id 7 and a nil item, which makes the 6 at the end. In the graph
// row "011" is count 0, new index 1, count 1. Rows that need a minimap take it from newMinimap, so
// that destroyMade can reach it afterwards.
const WidgetCase kCases[] = {
    {"map zoom steps in to the lower bound, the fifth step refused without an event",
     "local m = UIMap.create() count(m, 'onZoomChange') "
     "local r = {} for i = 1, 5 do r[i] = tostring(m:zoomIn()) end "
     "return table.concat(r, ',') .. ' ' .. m:getZoom() .. ' ' .. seen()",
     "true,true,true,true,false 3 onZoomChange(9,11) onZoomChange(7,9) onZoomChange(5,7) onZoomChange(3,5)"},
    {"map setZoom answers false and still sets, held to the lower bound",
     "local m = UIMap.create() local a = m:setZoom(7) local z = m:getZoom() local b = m:setZoom(1) "
     "return tostring(a) .. z .. tostring(b) .. m:getZoom()",
     "false7false3"},
    {"map zoom steps out to the upper bound",
     "local m = UIMap.create() m:setLimitVisibleDimension(false) m:setZoom(512) local a = m:zoomOut() local z = m:getZoom() "
     "return tostring(a) .. z .. tostring(m:zoomOut())",
     "true513false"},
    {"minimap zooms five steps in, then refuses; the same zoom is no event",
     "local m = newMinimap() count(m, 'onZoomChange') "
     "local r = {} for i = 1, 6 do r[i] = tostring(m:zoomIn()) end "
     "local n = #events m:setZoom(5) "
     "return table.concat(r, ',') .. ' ' .. tostring(m:setZoom(5)) .. ' ' .. (#events - n)",
     "true,true,true,true,true,false true 0"},
    {"minimap setZoom of the current zoom is true without an event",
     "local m = newMinimap() count(m, 'onZoomChange') return tostring(m:setZoom(0)) .. #events",
     "true0"},
    {"minimap minimum zoom above the zoom leaves it, then refuses below",
     "local m = newMinimap() m:setMixZoom(2) return m:getZoom() .. tostring(m:setZoom(1)) .. m:getMinZoom()",
     "0false2"},
    {"minimap camera is nil until set, floor up from floor 0 refused without an event",
     "local m = newMinimap() count(m, 'onCameraPositionChange') local before = m:getCameraPosition() "
     "m:setCameraPosition({x = 100, y = 200, z = 0}) local n = #events "
     "return tostring(before) .. ' ' .. n .. ' ' .. tostring(m:floorUp()) .. ' ' .. (#events - n) .. ' ' .. "
     "m:getCameraPosition().z",
     "nil 1 false 0 0"},
    {"minimap floor down moves the camera one floor",
     "local m = newMinimap() m:setCameraPosition({x = 100, y = 200, z = 6}) "
     "return tostring(m:floorDown()) .. m:getCameraPosition().z",
     "true7"},
    {"minimap separator opacity is held to 1",
     "local m = newMinimap() m:setFloorSeparatorOpacity(1.5) return m:getFloorSeparatorOpacity()",
     "1"},
    {"a new minimap pins children through its own map anchor layout",
     "local m = newMinimap() local w = UIWidget.create() m:addChild(w) "
     "m:centerInPosition(w, {x = 1, y = 1, z = 7}) "
     "return tostring(m:getLayout():getClassName())",
     "UIMapAnchorLayout"},
    {"the minimap's scale is 2 to its zoom",
     "local m = newMinimap() m:setZoom(3) return m:getScale()",
     "8"},
    {"a new item widget shows no item",
     "local w = UIItem.create() return w:getItemId() .. w:getItemCount() .. w:getItemSubType() .. "
     "w:getItemCountOrSubType() .. tostring(w:getItem()) .. tostring(w:isItemVisible()) .. tostring(w:isVirtual())",
     "0000niltruefalse"},
    {"count and subtype are one setter, each raising one change, even without an item",
     "local w = UIItem.create() count(w, 'onItemChange') w:setItemCount(3) w:setItemSubType(3) "
     "return #events .. tostring(w:getItem())",
     "2nil"},
    {"an item id, then id 0, clearItem and a nil item each drop it with a change",
     "local w = UIItem.create() count(w, 'onItemChange') w:setItemId(7) local id = w:getItemId() "
     "w:setItemId(0) local a = tostring(w:getItem()) w:setItemId(7) w:clearItem() local b = tostring(w:getItem()) "
     "w:setItemId(7) w:setItem(nil) "
     "return id .. a .. b .. w:getItemId() .. ' ' .. #events",
     "7nilnil0 6"},
    {"an item id past the types shows an item of id 0",
     "local w = UIItem.create() w:setItemId(5000) return tostring(w:getItem() ~= nil) .. w:getItemId()",
     "true0"},
    {"an effect id that is no type still makes an effect of id 0",
     "local w = UIEffect.create() w:setEffectId(5000) return tostring(w:getEffect() ~= nil) .. w:getEffectId()",
     "true0"},
    {"a missile widget faces 8 without a missile, south with one",
     "local w = UIMissile.create() local a = w:getDirection() w:setMissileId(3) return a .. w:getDirection()",
     "82"},
    {"a creature widget faces 8 empty, south once an outfit makes its creature",
     "local w = UICreature.create() local a = w:getDirection() w:setOutfit({type = 5}) "
     "return a .. tostring(w:getCreature() ~= nil) .. w:getDirection()",
     "8true2"},
    {"creature size 64 resizes the widget and keeps its corner",
     "local w = UICreature.create() w:setPosition({x = 5, y = 6}) w:setCreatureSize(64) "
     "local r = w:getRect() return w:getCreatureSize() .. ' ' .. r.x .. ',' .. r.y .. ',' .. r.width .. ',' .. r.height",
     "64 5,6,64,64"},
    {"without sprite files a sprite widget keeps id 0 and no sprite",
     "local w = UISprite.create() w:setSpriteId(12) w:clearSprite() return w:getSpriteId() .. tostring(w:hasSprite())",
     "0false"},
    {"graph indexes start at 1 and 0 is out of bounds",
     "local g = UIGraph.create() local n = g:getGraphsCount() local i = g:createGraph() "
     "return n .. i .. g:getGraphsCount()",
     "011"},
    {"progress percent is held to 0..100",
     "local p = UIProgressRect.create() p:setPercent(150) local a = p:getPercent() p:setPercent(-1) "
     "return a .. ' ' .. p:getPercent()",
     "100 0"},
    {"a zero duration finishes at once, update then finish",
     "local p = UIProgressRect.create() count(p, 'onProgressUpdate') count(p, 'onProgressFinish') "
     "p:setDuration(0) p:start() "
     "return p:getPercent() .. ' ' .. seen() .. ' ' .. p:getTimeElapsed() .. '/' .. p:getDuration()",
     "100 onProgressUpdate(100,0,0) onProgressFinish() 0/0"},
};

// The rows share one script state, so globals set by one are visible to the next. The loop
// therefore renews `events` before a row and destroys the listed minimaps after it.
TEST_F(ClassesTest, WidgetClassesBehaveAsScriptsExpect)
{
    // Once is enough, because the helpers are globals and outlive the call that defines them.
    run(kPrelude);
    for (const WidgetCase& c : kCases) {
        // The helpers look `events` up by name whenever they run, so a new table replaces the old
        // one for them too, and rows that return #events count from 0.
        run("events = {}");
        // eval takes an expression, so the statements are wrapped in a function that is called on
        // the spot. EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
        EXPECT_EQ(eval("(function() " + std::string(c.chunk) + " end)()"), c.expected) << c.what;
        // Runs after a mismatch as well. It also empties `made`, so a later row does not destroy
        // the same minimap again.
        run("destroyMade()");
    }
}

TEST_F(ClassesTest, GraphIndexesOutsideTheListWarnAndChangeNothing)
{
    // The test keeps its own handle to the widget, so the script can change it while the result is
    // read directly in C++.
    const auto graph = UIGraph::create();
    setGlobal("graph", graph);
    // The capacity is set before there is any graph, and the graph created further down still has
    // to obey it.
    run("graph:setCapacity(3)");
    {
        // A mark with its own scope keeps this warning out of the count taken for the later calls.
        LogMark log;
        run("graph:addValue(1, 5)");
        // Index 1 would be the first graph, but none has been created yet, so even 1 is outside
        // the list.
        EXPECT_EQ(log.count(Fw::LogWarning, "Graph of index 1 out of bounds."), 1u);
    }
    // Index 1 is valid from here on. Four values go into a capacity of 3, so the oldest one, 1,
    // drops out and 2, 3, 4 stay.
    run("graph:createGraph() for _, v in ipairs({1, 2, 3, 4}) do graph:addValue(1, v) end");
    LogMark log;
    // One index on either side of the only valid one: 0 lies below the first graph and 2 is one
    // past the last.
    run("graph:setLineColor(0, 'red') graph:setLineWidth(2, 1)");
    // The text leaves the index out so that one count covers both warnings.
    EXPECT_EQ(log.count(Fw::LogWarning, "out of bounds."), 2u);
    // ASSERT, because the next statement reads element 0 and must not run on an empty list. Script
    // index 1 is element 0 here.
    ASSERT_EQ(graph->getGraphs().size(), 1u);
    const auto& values = graph->getGraphs()[0].values;
    EXPECT_EQ(std::vector<int32_t>(values.begin(), values.end()), (std::vector<int32_t>{2, 3, 4}));
}

TEST_F(ClassesTest, AWidgetMethodOnAnotherWidgetClassWarnsAndGivesItsDefault)
{
    // The calls use a dot and pass the widget as an argument. With a colon the script would find
    // the method of the widget's own class and there would be no mismatch.
    const struct
    {
        const char* call;
        // The default follows the return type: 0 for a number, nil for an object, false for a
        // boolean.
        const char* expected;
    } cases[] = {
        {"UIMap.getZoom(newMinimap())", "0"},
        {"tostring(UIItem.getItem(UIEffect.create()))", "nil"},
        {"tostring(UIMinimap.floorUp(UIMap.create()))", "false"},
        {"UIGraph.getGraphsCount(UIProgressRect.create())", "0"},
    };
    // The first row needs newMinimap from the helpers.
    run(kPrelude);
    for (const auto& c : cases) {
        LogMark log;
        EXPECT_EQ(eval(c.call), c.expected) << c.call;
        // The text alone would not settle the first row, since a new minimap's own zoom is 0 as
        // well. The single warning shows that the call was turned away.
        EXPECT_EQ(log.count(Fw::LogWarning, luabinder::kNilObjectWarning), 1u) << c.call;
    }
    // Once after the loop is enough, because `made` keeps the minimap of the first row until then.
    run("destroyMade()");
}

TEST_F(ClassesTest, MapAnchorLayoutAnswersThroughItsBase)
{
    // rawget skips the metatable, so nil means that the class table has no `fill` of its own. The
    // plain lookup must then arrive at the very function of the base class.
    EXPECT_EQ(eval("tostring(rawget(UIMapAnchorLayout, 'fill') == nil and UIMapAnchorLayout.fill == UIAnchorLayout.fill)"),
              "true");
    // Equal function values mean that `create` is shared as well: calling it on either table runs
    // the same function.
    EXPECT_EQ(eval("tostring(UIMapAnchorLayout.create == UIAnchorLayout.create)"), "true");
}

} // namespace
} // namespace classestest
