// The world classes' script interface against the client's inventory (client_bindings.txt): the real
// registrations on a fresh state, class by class, then the call forms scripts rely on.
#include <functional>
#include <set>

#include "classesfixture.h"

namespace classestest {
namespace {

// Rows whose native part comes with a later subsystem: they must not appear yet.
const std::set<std::string>& kPendingRows = clientinventory::kPendingRows;

// Outcome of a script call, as text: "error <message>", "default" (no result, nil, false, 0, "" or a
// table) or "result <value>".
constexpr const char* kOutcome =
    "local function outcome(ok, v, ...) "
    "  if not ok then return 'error ' .. tostring(v) end "
    "  if select('#', v, ...) == 0 or v == nil or v == false or v == 0 or v == '' or type(v) == 'table' "
    "  then return 'default' end "
    "  return 'result ' .. tostring(v) "
    "end ";

// Checks the parsed list itself, before the other tests take it as the measure. A lost or doubled
// row would otherwise make them pass on less than the whole interface.
TEST_F(ClassesTest, InventoryHoldsEveryWorldClass)
{
    size_t rows = 0;
    for (const auto& [name, rowsOf] : inventory.classes)
        rows += rowsOf.methods.size() + rowsOf.statics.size();
    EXPECT_EQ(inventory.order.size(), 28u);
    // The world classes, the thing type's 88, the map widget's 55 and the other widgets' 110; Tile
    // stores two names twice.
    EXPECT_EQ(rows, 372u + 88u + 55u + 110u);
    // The rows are a plain list, so Tile's repeated names count twice in the total above; only the
    // set below brings 40 down to 38.
    const std::vector<std::string>& tile = inventory.classes.at("Tile").methods;
    EXPECT_EQ(tile.size(), 40u);
    EXPECT_EQ(std::set<std::string>(tile.begin(), tile.end()).size(), 38u);
    // These four serve as bases without being listed before their first use, so they count as seen
    // from the start.
    std::set<std::string> seen = {"LuaObject", "Protocol", "UIWidget", "UIAnchorLayout"};
    for (const std::string& owner : inventory.order) {
        // The order has to put each base ahead of its derived classes. The owner is added only
        // after its own check, so a class naming itself as its base would fail too.
        EXPECT_TRUE(seen.contains(inventory.classes.at(owner).base)) << owner << " before its base";
        seen.insert(owner);
    }
}

TEST_F(ClassesTest, EveryClassMatchesTheInventory)
{
    for (const std::string& owner : inventory.order) {
        SCOPED_TRACE(owner);
        const ClassRows& rows = inventory.classes.at(owner);
        // An assertion, because rawget on anything but a table would raise in the lines that
        // follow.
        ASSERT_EQ(eval("type(" + owner + ")"), "table");
        // Every class has three tables, all carrying its name and its base's. They are read with
        // rawget, since a normal lookup could fall through to the base and find the base's entry
        // instead.
        for (const std::string& global : {owner, owner + "_fieldmethods", owner + "_mt"}) {
            EXPECT_EQ(eval("rawget(" + global + ", '__name')"), owner) << global;
            EXPECT_EQ(eval("rawget(" + global + ", '__baseName')"), rows.base) << global;
        }
        // Inheritance works by lookup: a name missing from the class table is searched for in the
        // base's table itself, not in a copy of it.
        EXPECT_EQ(eval("tostring(getmetatable(" + owner + ").__index == " + rows.base + ")"), "true");

        // Collects the expected names as the two loops go, for the reverse check at the end that
        // the table holds nothing else.
        std::set<std::string> listed;
        for (const std::string& name : rows.statics) {
            listed.insert(name);
            EXPECT_EQ(eval("tostring(rawget(" + owner + ", '" + name + "') ~= nil)"), "true") << name;
        }
        for (const std::string& name : rows.methods) {
            listed.insert(name);
            const std::string field = owner + "." + name;
            const std::string value = "rawget(" + owner + ", '" + name + "')";
            // A pending row must be absent. As soon as its binding is registered this fails, and
            // the row has to leave the pending set.
            if (kPendingRows.contains(field)) {
                EXPECT_EQ(eval("type(" + value + ")"), "nil") << field << " is pending but appears";
                continue;
            }
            // Done on the Lua stack because the question is whether the value is a C function.
            // rawGet replaces the name with the value, leaving table and value, which the double
            // pop clears; skipping it would leave the stack growing with each row.
            g_lua.getGlobal(owner);
            g_lua.pushString(name);
            g_lua.rawGet(-2);
            const bool native = lua_iscfunction(g_lua.getState(), -1) != 0;
            g_lua.pop(2);
            // The raw lookup also means that a method merely inherited from the base does not
            // satisfy the row.
            EXPECT_TRUE(native) << field << " is no native function of its own";
            if (!native)
                continue;

            // Only nil: the object is missing, so the warning and the default, unless a later
            // argument refuses nil first.
            LogMark log;
            // Calls the row through pcall with a lone nil as its object and sorts what comes back.
            // A getter that returns 0 and a setter that returns nothing both read as "default", so
            // one expectation serves rows of different result types.
            const std::string outcome = eval(std::string("(function() ") + kOutcome + "return outcome(pcall(" + value +
                                             ", nil)) end)()");
            // Arguments are converted before the object is looked at. A row whose further argument
            // refuses nil therefore stops with a cast error, and the warning about the object must
            // not have been logged by then.
            if (outcome.starts_with("error ")) {
                EXPECT_NE(outcome.find("attempt to cast a 'nil' lua value to '"), std::string::npos)
                    << field << ": " << outcome;
                EXPECT_FALSE(log.has(luabinder::kNilObjectWarning)) << field;
            } else {
                EXPECT_EQ(outcome, "default") << field;
                EXPECT_EQ(log.count(Fw::LogWarning, luabinder::kNilObjectWarning), 1) << field;
            }
        }

        // Nothing beyond the list (the class tables' own names aside).
        g_lua.getGlobal(owner);
        // A nil key starts the traversal. Each step pushes key and value; popping the value leaves
        // the key on top, both to be read and to lead to the next entry. At the end the key is
        // gone too, and the last pop removes the table.
        g_lua.pushNil();
        while (g_lua.next(-2)) {
            g_lua.pop();
            const std::string key(g_lua.toStringView(-1));
            if (key != "__name" && key != "__baseName") {
                EXPECT_TRUE(listed.contains(key)) << owner << "." << key << " is not in the inventory";
            }
        }
        g_lua.pop();
    }
}

TEST_F(ClassesTest, ObjectsAnswerUnderTheirOwnClassWithTheirBasesMethods)
{
    // Builds one object per class; later lines fetch the same objects from m_objects.
    for (const auto& [owner, object] : liveObjects()) {
        setGlobal("object", object);
        // The two bases without objects of their own stand in as items.
        EXPECT_EQ(eval("object:getClassName()"), owner == "AttachableObject" || owner == "Thing" ? "Item" : owner);
    }
    setGlobal("player", m_objects.at("LocalPlayer"));
    // A local player reaches Player, Creature, Thing and AttachableObject methods.
    EXPECT_EQ(eval("tostring(player.getName == Creature.getName and player.isItem == Thing.isItem and "
                   "player.getAttachedEffects == AttachableObject.getAttachedEffects)"),
              "true");
    // A class without a factory of its own reaches its nearest base's.
    EXPECT_EQ(eval("LocalPlayer.create():getClassName() .. ' ' .. Monster.create():getClassName()"), "Creature Creature");
    // Plain indexing follows the bases, so nil here means that neither the class nor a class above
    // it offers a factory.
    EXPECT_EQ(eval("tostring(Tile.create) .. ' ' .. tostring(Paperdoll.create) .. ' ' .. tostring(Thing.create)"),
              "nil nil nil");
}

// Counting with pairs sees only what is stored in Tile's own table; names reached through its base
// do not add to the number.
TEST_F(ClassesTest, TileCoveredQuestionsStoredTwiceAreOneFunctionEach)
{
    // 40 stores, 38 names (and the class's two own names): the second store of each replaced the first.
    EXPECT_EQ(eval("(function() local n = 0 for k in pairs(Tile) do n = n + 1 end return n end)()"), "40");
    setGlobal("tile", liveObjects().at("Tile"));
    // Looks the name up from the object, from the class and raw in the class table, and wants one
    // and the same function each time.
    EXPECT_EQ(eval("tostring(tile.isCovered == Tile.isCovered and rawget(Tile, 'isCovered') == Tile.isCovered)"), "true");
    EXPECT_EQ(eval("tostring(tile:isCovered(7)) .. ' ' .. tostring(tile:isCompletelyCovered(7, true))"), "false false");
}

// One call form and its answer. The result is a function, so the call runs when the loop reaches
// it and not while the table is being built.
struct Case
{
    // Printed when the case fails; the cases have no names other than this.
    const char* what;
    std::function<std::string()> result;
    std::string expected;
};

// The objects are shared by all the cases, and so is the script state: what one case sets, a later
// one can see.
TEST_F(ClassesTest, CallFormsOfTheWorldClasses)
{
    const auto objects = liveObjects();
    const auto map = std::static_pointer_cast<UIMap>(objects.at("UIMap"));
    const auto effect = std::static_pointer_cast<AttachedEffect>(objects.at("AttachedEffect"));
    const auto creature = std::static_pointer_cast<Creature>(objects.at("Creature"));
    // 0x10000001 is 268435457 in decimal, the number the case about an item's id expects from the
    // creature.
    creature->setCreatureId(0x10000001);
    // Two icons for the case that lists them; the monster is left without any for the case after
    // it.
    creature->setIcons({{1, 2, 300}, {4, 5, 6}});
    const std::map<std::string, std::string> globals = {
        {"map", "UIMap"},         {"effect", "AttachedEffect"}, {"doll", "Paperdoll"}, {"player", "LocalPlayer"},
        {"creature", "Creature"}, {"monster", "Monster"},       {"tile", "Tile"}};
    for (const auto& [name, owner] : globals)
        setGlobal(name, objects.at(owner));

    // The expression is captured by value, since the string it is made from is gone by the time
    // the case runs.
    const auto lua = [this](const std::string& expression) {
        return [this, expression] { return eval(expression); };
    };
    // Keeps the kind of value that was refused and cuts off the type it should have become. The
    // opening words up to the first quote are 19 characters, so the search for the closing quote
    // starts after them: "attempt to cast a 'string' lua value to" shrinks to "attempt to cast a
    // 'string' ... '". A message without those words is returned whole, so a failure shows what
    // was raised instead.
    const auto raised = [this](const std::string& call) {
        return [this, call] {
            const std::string message = eval("select(2, pcall(function() " + call + " end))");
            const auto at = message.find("attempt to cast a '");
            if (at == std::string::npos)
                return "no cast error: " + message;
            return message.substr(at, message.find('\'', at + 19) + 1 - at) + " ... '";
        };
    };
    // Adds to the value whether the call logged one nil-object warning, since 0 or false alone
    // does not tell an answer from a missing object.
    const auto warned = [this](const std::string& expression) {
        return [this, expression] {
            LogMark log;
            const std::string value = eval(expression);
            return value + (log.count(Fw::LogWarning, luabinder::kNilObjectWarning) == 1 ? " warned" : " silent");
        };
    };
    // Sets the light from the script and reads it back natively, so the conversion of the table is
    // tested without a script getter.
    const auto light = [this, effect](const std::string& table) {
        return [this, effect, table] {
            run("effect:setLight(" + table + ")");
            return std::to_string(effect->getLight().intensity) + " " + std::to_string(effect->getLight().color);
        };
    };

    // The order matters: the case with the outfit flag relies on the handler and the variable left
    // by the one before it. Addon bits must all be held, so 1 against 3 gives 0 and 3 against 3
    // gives 1; they are numbers, and a script testing the bare value would take 0 as true. An
    // intensity of 300 keeps its low eight bits, 300 - 256 = 44. An item getter called on a
    // creature shows whose member it is: the id and the stackable question belong to the thing and
    // answer, the tier belongs to the item and only warns.
    const Case cases[] = {
        {"a surplus argument is dropped before any conversion",
         lua("(function() local a, b = UIMap.create(), UIMap.create() a:setZoom(5, 7) b:setZoom(5) "
             "return tostring(a:getZoom() == b:getZoom()) end)()"),
         "true"},
        {"the camera of no map is nil", lua("tostring(UIMap.getCameraPosition(nil))"), "nil"},
        {"the dimension of no map is -1 by -1",
         lua("(function() local s = UIMap.getVisibleDimension(nil) return s.width .. ' ' .. s.height end)()"), "-1 -1"},
        {"the spectators of no map are an empty table",
         lua("(function() local t = UIMap.getSpectators(nil) return type(t) .. #t .. tostring(next(t)) end)()"),
         "table0nil"},
        {"a floor view mode that is no number raises", raised("map:setFloorViewMode('x')"),
         "attempt to cast a 'string' ... '"},
        {"a floor view mode as a numeric string",
         lua("(function() map:setFloorViewMode('2') return map:getFloorViewMode() end)()"), "2"},
        {"a floor view mode of nil", lua("(function() map:setFloorViewMode(nil) return map:getFloorViewMode() end)()"), "0"},
        {"a tile selection style of true raises", raised("tile:select(true)"), "attempt to cast a 'boolean' ... '"},
        {"a tile selection style as text", lua("(function() tile:select('2') return tostring(tile:isSelected()) end)()"),
         "true"},
        {"a light of nil raises", raised("effect:setLight(nil)"), "attempt to cast a 'nil' ... '"},
        {"a light of a number raises", raised("effect:setLight(5)"), "attempt to cast a 'number' ... '"},
        {"a light keeps eight bits of each field", light("{intensity = 300, color = 215}"), "44 215"},
        {"an empty light table is intensity 0 and colour 0", light("{}"), "0 0"},
        {"a missing addon bit is the number 0",
         lua("(function() doll:setAddons(1) local r = doll:hasAddon(3) return type(r) .. r end)()"), "number0"},
        {"held addon bits are the number 1", lua("(function() doll:setAddons(3) return doll:hasAddon(3) end)()"), "1"},
        {"negative experience raises", raised("player:setExperience(-1)"), "attempt to cast a 'number' ... '"},
        {"fractional experience raises", raised("player:setExperience(1.5)"), "attempt to cast a 'number' ... '"},
        {"experience above 2^31 stays positive",
         lua("(function() player:setExperience(3000000000) return string.format('%d', player:getExperience()) end)()"),
         "3000000000"},
        {"experience of nil is 0",
         lua("(function() player:setExperience(nil) return player:getExperience() end)()"), "0"},
        {"an outfit set from scripts raises no event",
         lua("(function() fired = 'no' creature.onOutfitChange = function() fired = 'yes' end "
             "creature:setOutfit({type = 5}) return fired .. ' ' .. creature:getOutfit().type end)()"),
         "no 5"},
        {"the outfit event needs the flag", lua("(function() creature:setOutfit({type = 6}, true) return fired end)()"),
         "yes"},
        {"icons are arrays of three numbers",
         lua("(function() local out = {} for i, icon in ipairs(creature:getIcons()) do "
             "out[i] = #icon .. ':' .. table.concat(icon, ',') end return table.concat(out, ' ') end)()"),
         "3:1,2,300 3:4,5,6"},
        {"a creature without icons has an empty table",
         lua("(function() local t = monster:getIcons() return type(t) .. #t end)()"), "table0"},
        {"an item's id is the thing's, so a creature answers", lua("string.format('%d', Item.getId(creature))"),
         "268435457"},
        {"an item's tier is the item's own, so a creature does not", warned("Item.getTier(creature)"), "0 warned"},
        {"stackable is the thing's question", warned("tostring(Item.isStackable(creature))"), "false silent"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result(), c.expected) << c.what;
}

TEST_F(ClassesTest, NameShaderKeepsItsBytesAndSkipsAMissingCreature)
{
    setGlobal("creature", liveObjects().at("Creature"));
    const auto creature = std::static_pointer_cast<Creature>(m_objects.at("Creature"));
    // The doubled backslash hands the escape to Lua, which turns it into a zero byte in the middle
    // of the name.
    run("creature:setNameShader('glow\\0x')");
    // The length is given because the constructor would otherwise stop at the zero byte and
    // compare against four characters.
    EXPECT_EQ(creature->getNameShader(), std::string("glow\0x", 6));
    EXPECT_EQ(eval("#creature:getNameShader()"), "6");

    LogMark log;
    run("Creature.setNameShader(nil, 'other')");
    // An object of the wrong class is treated like a missing one: a warning, no error, and the
    // call is skipped.
    run("Creature.setNameShader(StaticText.create(), 'other')");
    EXPECT_EQ(eval("'[' .. Creature.getNameShader(nil) .. ']'"), "[]");
    // Two setters and the getter, one warning each.
    EXPECT_EQ(log.count(Fw::LogWarning, luabinder::kNilObjectWarning), 3);
    EXPECT_EQ(creature->getNameShader(), std::string("glow\0x", 6)) << "nothing stored for a missing creature";
}

TEST_F(ClassesTest, FactoriesRefuseWhatNoTypeBacks)
{
    struct Factory
    {
        const char* call;
        const char* expected;
        // Tells a refusal that is logged from one that is silent, such as an item whose id comes
        // out as 0.
        bool logsError;
    };
    // In category 2 the id 19 is accepted while 0 and 20 are not. Item.create does not return nil
    // for the unknown id 20 but an item with id 0, and it keeps only the low 16 bits, so 65536 + 7
    // gives 7. The second argument of Item.create(7, 9) does not change the id.
    const Factory factories[] = {
        {"tostring(AttachedEffect.create(1, 4))", "nil", true},
        {"tostring(AttachedEffect.create(0, 2))", "nil", true},
        {"tostring(AttachedEffect.create(20, 2))", "nil", true},
        {"AttachedEffect.create(19, 2):getClassName()", "AttachedEffect", false},
        {"Item.create(20):getId()", "0", false},
        {"Item.create():getId()", "0", false},
        {"Item.create(65536 + 7):getId()", "7", false},
        {"Item.create(7):getId()", "7", false},
        {"Item.create(7, 9):getId()", "7", false},
        {"tostring(StaticText.create() ~= StaticText.create())", "true", false},
        {"ProtocolGame:create():getClassName()", "ProtocolGame", false},
        {"Effect.create(1, 2):getClassName() .. Missile.create():getClassName()", "EffectMissile", false},
    };
    for (const Factory& f : factories) {
        // A new mark for each row, so that an error from an earlier refusal is not counted against
        // this one.
        LogMark log;
        EXPECT_EQ(eval(f.call), f.expected) << f.call;
        EXPECT_EQ(log.has("AttachedEffectManager::getInstance("), f.logsError) << f.call;
    }
    LogMark log;
    run("AttachedEffect.create(0, 0)");
    // The message repeats both arguments, so the loop above looks only for its fixed beginning and
    // the full text is checked once here.
    EXPECT_TRUE(log.has("AttachedEffectManager::getInstance(0, 0): invalid thing with id or category."));
}

TEST_F(ClassesTest, TileTimerAboveFiveMinutesKeepsItsWarning)
{
    setGlobal("tile", liveObjects().at("Tile"));
    LogMark log;
    // One millisecond past the limit. The value is refused and not lowered to 300000, so the timer
    // read below is still 0.
    run("tile:setTimer(300001, 'red')");
    EXPECT_TRUE(log.has("Max tile timer value is 300000 (300s)!"));
    EXPECT_EQ(eval("tile:getTimer()"), "0");
}

// A row stored in a class table but bound to a base's member reads its object as that base: called on
// an object of a sibling class it runs silently, while every other row of the class skips the call
// with the nil-object warning. A row whose later argument refuses nil first tells nothing.
TEST_F(ClassesTest, RowsBoundToABaseMemberTakeAnyObjectOfThatBase)
{
    // The class whose rows are called, the class of the object handed to them, and the rows
    // expected to accept it.
    struct Probe
    {
        const char* owner;
        const char* stranger;
        std::set<std::string> onBase;
    };
    // A creature is a thing but no item, so only rows bound to the thing's members run on it. A
    // Player object lacks what LocalPlayer adds, so there only the row bound to Player's own
    // member does.
    const Probe probes[] = {
        {"Item",
         "Creature",
         {"getId", "isStackable", "isMarketable", "isFluidContainer", "getMarketData", "getNpcSaleData",
          "getMeanPrice", "isDualWield"}},
        {"LocalPlayer", "Player", {"getVocation"}},
    };
    const auto objects = liveObjects();
    for (const Probe& probe : probes) {
        setGlobal("stranger", objects.at(probe.stranger));
        std::set<std::string> silent;
        for (const std::string& name : inventory.classes.at(probe.owner).methods) {
            LogMark log;
            const std::string outcome = eval(std::string("(function() ") + kOutcome + "return outcome(pcall(" +
                                             probe.owner + "." + name + ", stranger)) end)()");
            // Such a row stopped at an argument before its object was examined, so it cannot be
            // sorted either way. A row listed in onBase must not end here, or its listing would go
            // unproven.
            if (outcome.starts_with("error ")) {
                EXPECT_FALSE(probe.onBase.contains(name)) << probe.owner << "." << name << ": " << outcome;
                continue;
            }
            if (log.count(Fw::LogWarning, luabinder::kNilObjectWarning) == 0)
                silent.insert(name);
        }
        // Comparing whole sets works in both directions: a row that starts to accept the stranger
        // fails the test just like one that stops doing so.
        EXPECT_EQ(silent, probe.onBase) << probe.owner << " rows that take a " << probe.stranger;
    }
}

TEST_F(ClassesTest, PlayerVocationIsApartFromTheCreatureVocation)
{
    setGlobal("player", liveObjects().at("LocalPlayer"));
    setGlobal("monster", m_objects.at("Monster"));
    const auto player = std::static_pointer_cast<LocalPlayer>(m_objects.at("LocalPlayer"));
    player->setPlayerVocation(4);
    // The script's setter reaches the creature's vocation, not the player's 4 set natively above.
    // The same getter name then gives 4 through the player and 9 when taken from Creature.
    run("player:setVocation(9)");
    EXPECT_EQ(eval("player:getVocation() .. ' ' .. Creature.getVocation(player)"), "4 9");
    LogMark log;
    // A monster is no player, so the player's getter answers with the default and a warning,
    // although the monster is a creature with a vocation getter of its own.
    EXPECT_EQ(eval("LocalPlayer.getVocation(monster)"), "0");
    EXPECT_EQ(log.count(Fw::LogWarning, luabinder::kNilObjectWarning), 1);
}

// Every row on a live object of its class: nil for every argument, then in turn a function and an
// object of an unrelated class in each place. A call either works or raises a cast error; nothing
// else reaches the script and nothing breaks.
TEST_F(ClassesTest, EveryRowOnALiveObjectTakesNilAndWrongKinds)
{
    // Drawing needs a GL context, which this program has none of.
    const std::set<std::string> kNeedsDrawing = {"UIMap.drawSelf"};
    const auto objects = liveObjects();
    setGlobal("stranger", std::make_shared<AnimatedText>("x", 1));
    // Each row is called 13 times: once with nil throughout, then with each of the two wrong
    // values in each of six places. The arguments are passed by index, because a table with holes
    // has no dependable length to unpack. Failures are collected and joined, so one run shows them
    // all and an empty string means success.
    run("function sweep(class, object, names) "
        "  local failures = {} "
        "  local wrong = {function() end, stranger} "
        "  for _, name in ipairs(names) do "
        "    local f = _G[class][name] "
        "    local ok, err = pcall(f, object, nil, nil, nil, nil, nil, nil) "
        "    if not ok and not tostring(err):find('attempt to cast a ', 1, true) then "
        "      failures[#failures + 1] = name .. '(nil): ' .. tostring(err) end "
        "    for i = 1, 6 do for _, bad in ipairs(wrong) do "
        "      local args = {} args[i] = bad "
        "      ok, err = pcall(f, object, args[1], args[2], args[3], args[4], args[5], args[6]) "
        "      if not ok and not tostring(err):find('attempt to cast a ', 1, true) then "
        "        failures[#failures + 1] = name .. '(' .. i .. '): ' .. tostring(err) end "
        "    end end "
        "  end "
        "  return table.concat(failures, '\\n') "
        "end");
    // Counts the rows that were really called, for the check at the end.
    int swept = 0;
    for (const std::string& owner : inventory.order) {
        const ClassRows& rows = inventory.classes.at(owner);
        std::string names;
        for (const std::string& name : rows.methods) {
            if (kPendingRows.contains(owner + "." + name) || kNeedsDrawing.contains(owner + "." + name))
                continue;
            // Builds the text of a Lua list, quoted names parted by commas, to be placed between
            // braces in the call.
            names += (names.empty() ? "'" : ", '") + name + "'";
            ++swept;
        }
        // With every row skipped there is nothing to call, and no object of that class is asked
        // for.
        if (names.empty())
            continue;
        // One object goes through all the rows of its class, so each call meets whatever state the
        // earlier ones left.
        setGlobal("object", objects.at(owner));
        EXPECT_EQ(eval("sweep('" + owner + "', object, {" + names + "})"), "") << owner;
    }
    // Guards against a hollow pass: if the inventory came out nearly empty or too much were
    // skipped, the loop would report no failures at all.
    EXPECT_GT(swept, 450);
}

} // namespace
} // namespace classestest
