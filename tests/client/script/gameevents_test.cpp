// Every event of g_game, g_sprites and g_things raised once through its raiser, with what a handler
// receives compared with the event's argument list: the count, each argument's kind and every key of
// each table. Kinds: 'n' number, 's' string, 'b' boolean, 'nil' an absent value; a table lists its
// keys (a key left out is one the record lacks). Records are filled natively, their lists with one
// element where the element is a record, so that the element's keys are seen too.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "client/script/characterevents.h"
#include "client/script/chatevents.h"
#include "client/script/othergameevents.h"
#include "client/script/preymarketevents.h"
#include "client/script/sessionevents.h"
#include "client/script/storeevents.h"
#include "client/script/trackerevents.h"
#include "script/luadescribe.h"
#include "script/luatest.h"

namespace {

// The shape of what a handler received, and its comparison with a transcribed shape: the first
// difference as a path with both sides, or an empty text.
constexpr const char* kShapeScript = R"(
    local function shape(v)
      local t = type(v)
      if t == 'number' then return 'n' elseif t == 'string' then return 's'
      elseif t == 'boolean' then return 'b' elseif t == 'nil' then return 'nil'
      elseif t == 'userdata' then return 'o' end
      local out = {}
      for k, x in pairs(v) do out[k] = shape(x) end
      return out
    end
    local function differ(got, want, path)
      if type(want) ~= 'table' or type(got) ~= 'table' then
        if got ~= want then
          return path .. ': got ' .. (type(got) == 'table' and 'a table' or tostring(got)) ..
                 ', want ' .. (type(want) == 'table' and 'a table' or tostring(want))
        end
        return nil
      end
      for k, w in pairs(want) do
        local d = differ(got[k], w, path .. '.' .. tostring(k))
        if d then return d end
      end
      for k in pairs(got) do
        if want[k] == nil then return path .. '.' .. tostring(k) .. ': not in the event table' end
      end
      return nil
    end
    function record(...)
      received = { n = select('#', ...) }
      for i = 1, received.n do received[i] = shape((select(i, ...))) end
    end
    function compare(want)
      if not received then return 'not raised' end
      if received.n ~= #want then return 'count ' .. received.n .. ', want ' .. #want end
      received.n = nil
      return differ(received, want, 'args') or ''
    end
    POS = { x = 'n', y = 'n', z = 'n' }
    OUTFIT = { type = 'n', auxType = 'n', head = 'n', body = 'n', legs = 'n', feet = 'n' }
)";

// Checks event raisers by kind rather than by value, driven by tables of rows. For each row,
// check() installs the Lua function record as the handler, runs the native raiser, and lets the
// Lua function compare set what arrived against the row's shape text. The two sides meet in the
// Lua global received, so rows run strictly one after another. Two tests at the end leave the
// tables aside and install handlers of their own, for exact values and for a broken g_game.
class GameEventTableTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        // The rows need only record and compare; describe serves the handlers of ValuesAtTheEdges,
        // which look at values and not just at kinds.
        run(kDescribeScript);
        // record turns a nil argument into the text 'nil', so it keeps its place and its count.
        // Inside a table a nil has no key to visit, so there it shows as a missing key instead.
        // compare removes received.n before it descends, as otherwise the count itself would be
        // reported as a key that the shape lacks.
        run(kShapeScript);
        // Fresh tables replace whatever these globals held, so a row can assign a field to them
        // and no handler from elsewhere answers a raise.
        run("g_game, g_sprites, g_things = {}, {}, {}");
    }

    // One event raised one way. An event whose raiser has several forms, such as onClientEvent or
    // onMarketEnter, has a row for each form tried.
    struct Row
    {
        // These are plain pointers and the row owns no text. Whatever a pointer refers to must
        // live until checkAll has returned.
        const char* global;
        const char* field;
        // Kept as a function because the handler is installed just before the raise, in check(). A
        // raise made while the table is being built would find no handler.
        std::function<void()> raise;
        // A script table constructor: one entry per argument.
        const char* shape;
    };

    // Empty when the handler received what the row says.
    std::string check(const Row& row)
    {
        // For onPing this runs "received = nil g_game.onPing = record". Clearing received first
        // means that a raise which reaches no handler gives 'not raised', not a match against what
        // the previous row left behind.
        run(std::string("received = nil ") + row.global + "." + row.field + " = record");
        // The height of the stack is compared per row, so a raiser that leaves a value behind is
        // named directly, even when its arguments have the right shape.
        const int top = g_lua.getTop();
        row.raise();
        EXPECT_EQ(g_lua.getTop(), top) << row.field;
        // The shape is pasted in as Lua source, so names such as POS are looked up when this line
        // runs. An absent argument has to be written as the quoted 'nil': compare takes the
        // expected count from #want, and a real nil in the constructor would make that length
        // undependable.
        const std::string result = eval<std::string>(std::string("compare(") + row.shape + ")");
        // Removing the handler keeps rows apart. If the raiser of onForceWalk called onWalk by
        // mistake, a handler left over from the onWalk row would record the value and the row
        // would pass; with the field cleared, the result is 'not raised'.
        run(std::string(row.global) + "." + row.field + " = nil");
        return result;
    }

    // The list and the temporaries made for it last until the end of the calling statement, which
    // is what lets rows point into temporary strings.
    void checkAll(std::initializer_list<Row> rows)
    {
        // The expectation does not stop the test, so one wrong event leaves the rows after it to
        // run. A failure names the event and gives the first difference as a path: a number where
        // the second argument should be a text reads "args.2: got n, want s".
        for (const Row& row : rows)
            EXPECT_EQ(check(row), "") << row.global << "." << row.field;
    }

    // The width is part of what is tested. uint8_t is a character type in C++, and a value of it
    // must still arrive as a number, which the shape 'n' tells apart from a one-character text.
    const uint8_t u8 = 8;
    const uint16_t u16 = 16;
    const uint32_t u32 = 32;
    // Small on purpose of the kind check: 64 converts exactly, so the loss of low bits above 2^53
    // cannot show in a row and has its own test, ValuesAtTheEdges.
    const uint64_t u64 = 64;
    const bool flag = true;
    const std::string text = "text";
    // Has to differ from a default Position, which arrives as nil and not as a table. The
    // onTeleport row passes both: this one gives POS, Position() gives 'nil'.
    const Position position{1, 2, 3};
    // A default outfit, unlike a default position, still arrives as a table with the six keys of
    // OUTFIT.
    const Outfit outfit;
    // Null pointers cover the absent case without building game objects. As an argument of its own
    // a null gives 'nil'; as a member of a tuple it leaves a gap in that tuple's table.
    const ItemPtr noItem;
    const CreaturePtr noCreature;
};

// Mostly plain values, so it is the count and the order that these rows pin down. An event without
// arguments has the shape {}, which fails as soon as one argument arrives.
TEST_F(GameEventTableTest, SessionEvents)
{
    using namespace gameevents;
    const UnjustifiedPoints points;
    // The outer braces of a shape are the argument list. So {'n'} is one number, while the {{'n',
    // 'n'}} of onGMActions is a single argument, a table of two numbers. The onClientEvent rows
    // spell their first argument as uint8_t{...} because a bare literal would be an int; that
    // number comes first in the handler's arguments, followed by the values of that form.
    checkAll({
        {"g_sprites", "onLoadSpr", [&] { spriteevents::onLoadSpr(text); }, "{'s'}"},
        {"g_sprites", "onLoadZRVSpr", [&] { spriteevents::onLoadZRVSpr(text); }, "{'s'}"},
        {"g_things", "onLoadDat", [&] { thingevents::onLoadDat(text); }, "{'s'}"},
        {"g_game", "onPendingGame", [&] { onPendingGame(); }, "{}"},
        {"g_game", "onLogin", [&] { onLogin(); }, "{}"},
        {"g_game", "onEnterGame", [&] { onEnterGame(); }, "{}"},
        {"g_game", "onGameStart", [&] { onGameStart(); }, "{}"},
        {"g_game", "onGameEnd", [&] { onGameEnd(); }, "{}"},
        {"g_game", "onConnectionFailing", [&] { onConnectionFailing(flag); }, "{'b'}"},
        {"g_game", "onPing", [&] { onPing(); }, "{}"},
        {"g_game", "onUpdateNeeded", [&] { onUpdateNeeded(text); }, "{'s'}"},
        {"g_game", "onLoginError", [&] { onLoginError(text); }, "{'s'}"},
        {"g_game", "onLoginAdvice", [&] { onLoginAdvice(text); }, "{'s'}"},
        {"g_game", "onLoginWait", [&] { onLoginWait(text, u8); }, "{'s', 'n'}"},
        {"g_game", "onSessionEnd", [&] { onSessionEnd(u8); }, "{'n'}"},
        {"g_game", "onServerError", [&] { onServerError(u8, text); }, "{'n', 's'}"},
        {"g_game", "onProtocolVersionChange", [&] { onProtocolVersionChange(u16); }, "{'n'}"},
        {"g_game", "onClientVersionChange", [&] { onClientVersionChange(u16); }, "{'n'}"},
        {"g_game", "onMapDescription", [&] { onMapDescription(); }, "{}"},
        {"g_game", "onMapKnown", [&] { onMapKnown(); }, "{}"},
        {"g_game", "onTeleport", [&] { onTeleport(nullptr, position, Position()); }, "{'nil', POS, 'nil'}"},
        {"g_game", "onMapChangeAwareRange", [&] { onMapChangeAwareRange(u8, u8); }, "{'n', 'n'}"},
        {"g_game", "onChangeWorldTime", [&] { onChangeWorldTime(u8, u8); }, "{'n', 'n'}"},
        {"g_game", "onWorldLightChange", [&] { onWorldLightChange(Light{}, Light{}); },
         "{{color='n', intensity='n'}, {color='n', intensity='n'}}"},
        {"g_game", "onAddAutomapFlag", [&] { onAddAutomapFlag(position, u8, text); }, "{POS, 'n', 's'}"},
        {"g_game", "onRemoveAutomapFlag", [&] { onRemoveAutomapFlag(position, u8, text); }, "{POS, 'n', 's'}"},
        {"g_game", "onFightModeChange", [&] { onFightModeChange(u8); }, "{'n'}"},
        {"g_game", "onChaseModeChange", [&] { onChaseModeChange(u8); }, "{'n'}"},
        {"g_game", "onSafeFightChange", [&] { onSafeFightChange(flag); }, "{'b'}"},
        {"g_game", "onPVPModeChange", [&] { onPVPModeChange(u8); }, "{'n'}"},
        {"g_game", "onOpenPvpSituationsChange", [&] { onOpenPvpSituationsChange(u8); }, "{'n'}"},
        {"g_game", "onWalk", [&] { onWalk(u8); }, "{'n'}"},
        {"g_game", "onForceWalk", [&] { onForceWalk(u8); }, "{'n'}"},
        {"g_game", "onCancelAttackAndFollow", [&] { onCancelAttackAndFollow(); }, "{}"},
        {"g_game", "onAttackingCreatureChange", [&] { onAttackingCreatureChange(noCreature, noCreature); },
         "{'nil', 'nil'}"},
        {"g_game", "onFollowingCreatureChange", [&] { onFollowingCreatureChange(noCreature, noCreature); },
         "{'nil', 'nil'}"},
        {"g_game", "onDeath", [&] { onDeath(u8, u8); }, "{'n', 'n'}"},
        {"g_game", "onSpellCooldown", [&] { onSpellCooldown(u16, u32); }, "{'n', 'n'}"},
        {"g_game", "onSpellGroupCooldown", [&] { onSpellGroupCooldown(u8, u32); }, "{'n', 'n'}"},
        {"g_game", "onMultiUseCooldown", [&] { onMultiUseCooldown(u32); }, "{'n'}"},
        {"g_game", "onPassiveData", [&] { onPassiveData(u32, u32, flag); }, "{'n', 'n', 'b'}"},
        {"g_game", "onPlayerHelpersUpdate", [&] { onPlayerHelpersUpdate(u16); }, "{'n'}"},
        {"g_game", "onTutorialHint", [&] { onTutorialHint(u8); }, "{'n'}"},
        {"g_game", "onGMActions", [&] { onGMActions({1, 2}); }, "{{'n', 'n'}}"},
        {"g_game", "onUnjustifiedPointsChange", [&] { onUnjustifiedPointsChange(points); },
         "{{killsDay='n', killsDayRemaining='n', killsWeek='n', killsWeekRemaining='n', killsMonth='n', "
         "killsMonthRemaining='n', skullTime='n'}}"},
        {"g_game", "onRestingAreaState", [&] { onRestingAreaState(u8, u8, text); }, "{'n', 'n', 's'}"},
        {"g_game", "updateInventoryItems", [&] { updateInventoryItems(); }, "{}"},
        {"g_game", "onOpenOutfitWindow",
         [&] { onOpenOutfitWindow(noCreature, {{1, text, 2, 3}}, noCreature, {{1, text, 2}}, {{1, text}}, {}, {}, {}, {}); },
         "{'nil', {{'n', 's', 'n', 'n'}}, 'nil', {{'n', 's', 'n'}}, {{'n', 's'}}, {}, {}, {}, {}}"},
        {"g_game", "onClientEvent", [&] { onClientEvent(uint8_t{1}, u8); }, "{'n', 'n'}"},
        {"g_game", "onClientEvent", [&] { onClientEvent(uint8_t{2}, text); }, "{'n', 's'}"},
        {"g_game", "onClientEvent", [&] { onClientEvent(uint8_t{4}, u16); }, "{'n', 'n'}"},
        {"g_game", "onClientEvent", [&] { onClientEvent(uint8_t{5}, u8, u16); }, "{'n', 'n', 'n'}"},
        {"g_game", "onClientEvent", [&] { onClientEvent(uint8_t{6}, u16, u8); }, "{'n', 'n', 'n'}"},
        {"g_game", "onClientEvent", [&] { onClientEvent(uint8_t{8}, text, u8); }, "{'n', 's', 'n'}"},
        {"g_game", "onClientEvent", [&] { onClientEvent(uint8_t{9}, u16, text, u8); }, "{'n', 'n', 's', 'n'}"},
        {"g_game", "onClientEvent", [&] { onClientEvent(uint8_t{10}, u16, text); }, "{'n', 'n', 's'}"},
        {"g_game", "onClientEvent", [&] { onClientEvent(uint8_t{13}, u32); }, "{'n', 'n'}"},
    });
}

// These rows carry many lists of tuples. A tuple arrives as a table numbered from 1 in its own
// order, so its shape is a list of kinds without names: a quest log entry is {'n', 's', 'b'}.
TEST_F(GameEventTableTest, ChatTradeQuestAndDialogEvents)
{
    using namespace gameevents;
    // Filled by name rather than in the row, because both lists need an element: with empty ones
    // the shape would be {} for each, and the id and text keys of a button would go unchecked.
    NpcChatWindowData npc;
    npc.npcIds = {1};
    npc.buttons = {NpcChatWindowButton{}};
    // A missing value is written in two ways here. The position at the end of onTalk is an
    // argument, hence 'nil' and a count of 6. The empty item of an offer sits inside a table,
    // where writing 'nil' at [1] would fail: the received table has no such key, and a real nil is
    // not equal to the text 'nil'. That is why the offer's shape starts at [2].
    checkAll({
        {"g_game", "onTalk", [&] { onTalk(text, u16, u8, text, u16, Position()); }, "{'s', 'n', 'n', 's', 'n', 'nil'}"},
        {"g_game", "onTextMessage", [&] { onTextMessage(u8, text); }, "{'n', 's'}"},
        {"g_game", "onChannelList", [&] { onChannelList({{u16, text}}); }, "{{{'n', 's'}}}"},
        {"g_game", "onOpenChannel", [&] { onOpenChannel(u16, text); }, "{'n', 's'}"},
        {"g_game", "onOpenPrivateChannel", [&] { onOpenPrivateChannel(text); }, "{'s'}"},
        {"g_game", "onOpenOwnPrivateChannel", [&] { onOpenOwnPrivateChannel(u16, text); }, "{'n', 's'}"},
        {"g_game", "onCloseChannel", [&] { onCloseChannel(u16); }, "{'n'}"},
        {"g_game", "onChannelEvent", [&] { onChannelEvent(u16, text, u8); }, "{'n', 's', 'n'}"},
        {"g_game", "onRuleViolationChannel", [&] { onRuleViolationChannel(u16); }, "{'n'}"},
        {"g_game", "onRuleViolationRemove", [&] { onRuleViolationRemove(text); }, "{'s'}"},
        {"g_game", "onRuleViolationCancel", [&] { onRuleViolationCancel(text); }, "{'s'}"},
        {"g_game", "onRuleViolationLock", [&] { onRuleViolationLock(); }, "{}"},
        {"g_game", "onAddVip", [&] { onAddVip(u32, text, u32, text, u32, flag, {1}); },
         "{'n', 's', 'n', 's', 'n', 'b', {'n'}}"},
        {"g_game", "onVipGroupChange", [&] { onVipGroupChange({{u8, text, flag}}, u8); }, "{{{'n', 's', 'b'}}, 'n'}"},
        // An offer whose item is empty: nil at [1], the other four present.
        {"g_game", "onOpenNpcTrade", [&] { onOpenNpcTrade({{noItem, text, u32, u32, u32}}); },
         "{{{[2]='s', [3]='n', [4]='n', [5]='n'}}}"},
        {"g_game", "onPlayerGoods", [&] { onPlayerGoods(u64, {{noItem, u16}}); }, "{'n', {{[2]='n'}}}"},
        {"g_game", "onCloseNpcTrade", [&] { onCloseNpcTrade(); }, "{}"},
        {"g_game", "onOwnTrade", [&] { onOwnTrade(text, {}); }, "{'s', {}}"},
        {"g_game", "onCounterTrade", [&] { onCounterTrade(text, {}); }, "{'s', {}}"},
        {"g_game", "onCloseTrade", [&] { onCloseTrade(); }, "{}"},
        {"g_game", "onItemInfo", [&] { onItemInfo({{noItem, text}}); }, "{{{[2]='s'}}}"},
        {"g_game", "onQuestLog", [&] { onQuestLog({{u16, text, flag}}); }, "{{{'n', 's', 'b'}}}"},
        {"g_game", "onQuestLine", [&] { onQuestLine(u16, {{text, text, u16}}); }, "{'n', {{'s', 's', 'n'}}}"},
        {"g_game", "onQuestTracker", [&] { onQuestTracker(u8, {{u16, u16, text, text, text}}); },
         "{'n', {{'n', 'n', 's', 's', 's'}}}"},
        {"g_game", "onUpdateQuestTracker", [&] { onUpdateQuestTracker(u16, u16, text, text, text); },
         "{'n', 'n', 's', 's', 's'}"},
        {"g_game", "onModalDialog", [&] { onModalDialog(u32, text, text, {{u8, text}}, u8, u8, {{u8, text}}, flag); },
         "{'n', 's', 's', {{'n', 's'}}, 'n', 'n', {{'n', 's'}}, 'b'}"},
        {"g_game", "onEditText", [&] { onEditText(u32, u16, u16, text, text, text); }, "{'n', 'n', 'n', 's', 's', 's'}"},
        {"g_game", "onEditList", [&] { onEditList(u32, u8, text); }, "{'n', 'n', 's'}"},
        {"g_game", "onNpcChatWindow", [&] { onNpcChatWindow(npc); }, "{{npcIds={'n'}, buttons={{id='n', text='s'}}}}"},
        {"g_game", "onNpcChatWindowClose", [&] { onNpcChatWindowClose(); }, "{}"},
        {"g_game", "onReceiveExivaOptions",
         [&] { onReceiveExivaOptions(flag, flag, flag, flag, flag, flag, {text}, {}, {}, {}); },
         "{'b', 'b', 'b', 'b', 'b', 'b', {'s'}, {}, {}, {}}"},
    });
}

// Here whole records arrive as tables with named keys. The comparison runs both ways, so a key
// missing from the record and a key missing from the shape each fail the row; a new field in a
// record needs its key added here as well.
TEST_F(GameEventTableTest, CharacterBestiaryAndBosstiaryEvents)
{
    using namespace gameevents;
    // The shape of the first argument alone; the row adds the two lists and the outer braces. Keys
    // are matched letter for letter, so spellings such as xperiencee and XpBoostPercent must stay
    // exactly as scripts receive them.
    const std::string general =
        "{xperiencee='n', level='n', levelPercent='n', baseExpGain='n', lowLevelExpBonus='n', XpBoostPercent='n', "
        "staminaExpBonus='n', XpBoostBonusRemainingTime='n', canBuyXpBoost='n', health='n', maxHealth='n', mana='n', "
        "maxMana='n', soul='n', staminaMinutes='n', regenerationCondition='n', offlineTrainingTime='n', speed='n', "
        "baseSpeed='n', capacity='n', baseCapacity='n', freeCapacity='n', magicLevel='n', baseMagicLevel='n', "
        "loyaltyMagicLevel='n', magicLevelPercent='n'}";
    // A slot without data and a list without elements look different to a script. The unset slots
    // have no data key at all, while bossesUnlockedData is there as an empty table.
    BosstiarySlotsData slots;
    slots.slotTwoData = BosstiarySlotEntry{};
    // The raiser splits this one record into four arguments: the eight leading numbers become one
    // table with look keys, and each of the three lists becomes an argument of its own. One
    // default entry per list is enough to bring out the keys of its elements.
    const AppearancesData appearances{0, 0, 0, 0, 0, 0, 0, 0, {OutfitAppearanceEntry{}}, {MountAppearanceEntry{}},
                                      {OtherAppearanceEntry{}}};
    // A default record already yields a number under its plain keys, so only the lists have to be
    // filled. An empty list would arrive as {} and hide the keys of its elements.
    OffenceStatsData offence;
    offence.perfectShotDamage = {1};
    offence.weaponAccuracy = {AccuracyValue{}};
    offence.damageSpecificTargets = {NamedValue{}};
    // The assignment runs from right to left: elementalPierce takes the one-element list, and the
    // other two are then assigned from it. The chain is possible because the three lists hold the
    // same kind of element; a list of another element type needs its own line.
    offence.damageElements = offence.critDamageElements = offence.elementalPierce = {ElementValue{}};
    offence.extraDamageSkills = offence.extraDamageSpells = offence.extraHealingSpells = {SkillValues{}};
    DefenceStatsData defence;
    defence.resistances = {ElementValue{}};
    MiscStatsData misc;
    // Both lists hold TimedEntry, so both show the same id and duration keys in the shape.
    misc.concoctions = misc.activeFoods = {TimedEntry{}};
    misc.weaponProficiencyAugments = misc.wheelAugments = misc.equippedAugments = {AugmentEntry{}};
    // The outer braces are the list and the inner ones its single element. The text is pasted in
    // wherever a list of ElementValue is expected, in the offence and the defence shape alike, so
    // a change to the keys of that record is made once.
    const std::string element = "{{element='n', value='n'}}";
    const std::string skill = "{{skillId='n', valueA='n', valueB='n'}}";
    // The opening {{ stands for the argument list and the record within it, closed by the }} at
    // the very end. The text is assembled from pieces, so it needs a named string: the row keeps
    // only a pointer, and this local outlives the checkAll call.
    const std::string offenceShape =
        "{{critChanceTotal='n', critChanceEquipament='n', critChanceFlat='n', critChanceImbuement='n', "
        "critChanceWheel='n', critChanceConcoction='n', critDamageTotal='n', critDamageEquipament='n', "
        "critDamageFlat='n', critDamageImbuement='n', critDamageWheel='n', critDamageConcoction='n', "
        "lifeLeechTotal='n', lifeLeechEquipament='n', lifeLeechImbuement='n', lifeLeechWheel='n', "
        "lifeLeechEventBonus='n', manaLeechTotal='n', manaLeechEquipament='n', manaLeechImbuement='n', "
        "manaLeechWheel='n', manaLeechEventBonus='n', onslaught='n', onslaughtBase='n', onslaughtBonus='n', "
        "onslaughtEventBonus='n', cleavePercent='n', perfectShotDamage={'n'}, flatDamage='n', flatDamageBase='n', "
        "flatDamageWheel='n', weaponAttack='n', weaponFlatModifier='n', weaponDamage='n', weaponSkillType='n', "
        "weaponSkillLevel='n', weaponSkillModifier='n', weaponElement='n', weaponElementDamage='n', "
        "weaponElementType='n', weaponAccuracy={{range='n', chance='n'}}, damagePowerfulFoes='n', "
        "damageSpecificTargets={{name='s', value='n'}}, damageElements=" + element +
        ", offensiveRuneDamage='n', autoAttackDamage='n', critDamageElements=" + element +
        ", critDamageOffensiveRunes='n', critDamageAutoAttack='n', lifeGainHit='n', manaGainHit='n', "
        "lifeGainKill='n', manaGainKill='n', extraDamageSkills=" + skill + ", extraDamageSpells=" + skill +
        ", extraHealingSpells=" + skill + ", damageHighHp='n', damageLowHp='n', armorPenetration='n', "
        "elementalPierce=" + element + "}}";
    // Shares keys such as dodgeTotal with the misc record, yet the two shapes are compared
    // separately, each against its own event.
    const std::string defenceShape =
        "{{dodgeTotal='n', dodgeBase='n', dodgeBonus='n', dodgeWheel='n', magicShieldCapacity='n', "
        "magicShieldCapacityFlat='n', magicShieldCapacityPercent='n', reflectPhysical='n', armor='n', defense='n', "
        "defenseEquipment='n', defenseSkillType='n', shieldingSkill='n', defenseWheel='n', mitigation='n', "
        "mitigationBase='n', mitigationEquipment='n', mitigationShield='n', mitigationWheel='n', "
        "mitigationCombatTactics='n', resistances=" + element + "}}";
    const std::string augment = "{{spellId='n', type='n', value='n'}}";
    // The three augment lists use one shape text because they were all filled with an
    // AugmentEntry. Their keys differ only in the record that holds them, so a list sent under the
    // wrong name shows up as a missing key.
    const std::string miscShape =
        "{{momentumTotal='n', momentumBase='n', momentumBonus='n', momentumWheel='n', dodgeTotal='n', dodgeBase='n', "
        "dodgeBonus='n', dodgeWheel='n', damageReflectionTotal='n', damageReflectionBase='n', "
        "damageReflectionBonus='n', haveBlesses='n', totalBlesses='n', concoctions={{id='n', duration='n'}}, "
        "activeFoods={{id='n', duration='n'}}, weaponProficiencyAugments=" + augment + ", wheelAugments=" + augment +
        ", equippedAugments=" + augment + "}}";
    // The shape of the general stats is a temporary string whose c_str() goes into the row. That
    // is valid because the temporary lives to the end of this whole statement, the checks
    // included. Moving the rows into a named array first would leave the pointer dangling by the
    // time they are checked.
    checkAll({
        // The colour table and three look lists: four values, "isCurrent" a number.
        {"g_game", "onParseCyclopediaCharacterAppearances", [&] { onParseCyclopediaCharacterAppearances(appearances); },
         "{{lookHead='n', lookBody='n', lookLegs='n', lookFeet='n', lookMountHead='n', lookMountBody='n', "
         "lookMountLegs='n', lookMountFeet='n'}, {{lookType='n', name='s', addons='n', type='n', isCurrent='n'}}, "
         "{{mountId='n', name='s', type='n', isCurrent='n'}}, {{lookType='n', name='s', type='n', isCurrent='n'}}}"},
        {"g_game", "onCyclopediaCharacterOffenceStats", [&] { onCyclopediaCharacterOffenceStats(offence); },
         offenceShape.c_str()},
        {"g_game", "onCyclopediaCharacterDefenceStats", [&] { onCyclopediaCharacterDefenceStats(defence); },
         defenceShape.c_str()},
        {"g_game", "onCyclopediaCharacterMiscStats", [&] { onCyclopediaCharacterMiscStats(misc); }, miscShape.c_str()},
        {"g_game", "onParseCyclopediaCharacterGeneralStats",
         [&] { onParseCyclopediaCharacterGeneralStats(GeneralStatsData{}, {{1, 2, 3}}, {{1, 2}}); },
         ("{" + general + ", {{'n', 'n', 'n'}}, {{'n', 'n'}}}").c_str()},
        {"g_game", "onParseCyclopediaCharacterCombatStats",
         [&] { onParseCyclopediaCharacterCombatStats(CombatStatsData{}, 0.5, {}, {}, {}, {}, {}); },
         "{{weaponElement='n', weaponMaxHitChance='n', weaponElementDamage='n', weaponElementType='n', defense='n', "
         "armor='n', haveBlessings='n'}, 'n', {}, {}, {}, {}, {}}"},
        {"g_game", "onCyclopediaCharacterRecentDeaths", [&] { onCyclopediaCharacterRecentDeaths({RecentDeathEntry{}}); },
         "{{{timestamp='n', cause='s'}}}"},
        {"g_game", "onCyclopediaCharacterRecentKills", [&] { onCyclopediaCharacterRecentKills({RecentPvpKillEntry{}}); },
         "{{{timestamp='n', description='s', status='n'}}}"},
        {"g_game", "onUpdateCyclopediaCharacterItemSummary",
         [&] { onUpdateCyclopediaCharacterItemSummary(ItemSummaryData{{ItemSummaryEntry{}}, {}, {}, {}, {}}); },
         "{{inventory={{itemId='n', tier='n', amount='n'}}, store={}, stash={}, depot={}, inbox={}}}"},
        {"g_game", "onParseCyclopediaStoreSummary",
         [&] { onParseCyclopediaStoreSummary(u32, u32, {{text, u8}}, u8, u8, flag, u8, flag, u8, {u16}, {{u16, text, u8}}); },
         "{'n', 'n', {{'s', 'n'}}, 'n', 'n', 'b', 'n', 'b', 'n', {'n'}, {{'n', 's', 'n'}}}"},
        {"g_game", "onParseCyclopediaCharacterInspection",
         [&] { onParseCyclopediaCharacterInspection(CharacterInspectionData{}); },
         "{{inspectionType='n', creatureId='n', inventoryItems={}, playerName='s', outfit=OUTFIT, playerDescriptions={}}}"},
        {"g_game", "onParseCyclopediaCharacterBadges",
         [&] { onParseCyclopediaCharacterBadges(u8, u8, u8, text, {{u32, text}}); }, "{'n', 'n', 'n', 's', {{'n', 's'}}}"},
        {"g_game", "onParseCharacterInspection", [&] { onParseCharacterInspection(CharacterInspectionData{}); },
         "{{inspectionType='n', creatureId='n', inventoryItems={}, playerName='s', outfit=OUTFIT, playerDescriptions={}}}"},
        // An item that does not exist: nil under "item", the rest present.
        {"g_game", "onParseItemDetail", [&] { onParseItemDetail(ItemDetailData{}); },
         "{{inspectionType='n', creatureId='n', name='s', imbuements={}, descriptions={}}}"},
        {"g_game", "onInspectionState", [&] { onInspectionState(u32, u8); }, "{'n', 'n'}"},
        {"g_game", "onParseBestiaryRaces", [&] { onParseBestiaryRaces({BestiaryRace{}}); },
         "{{{race='n', bestClass='s', count='n', unlockedCount='n'}}}"},
        {"g_game", "onParseBestiaryOverview", [&] { onParseBestiaryOverview(text, {BestiaryOverviewMonster{}}, u16); },
         "{'s', {{id='n', currentLevel='n', occurrence='n', creatureAnimusMasteryBonus='n'}}, 'n'}"},
        {"g_game", "onUpdateBestiaryCharmsData",
         [&] { onUpdateBestiaryCharmsData(BestiaryCharmsData{0, 0, 0, {CharmEntry{}}, {1}}); },
         "{{points='n', resetAllCharmsCost='n', availableCharmSlots='n', charms={{id='n', name='s', description='s', "
         "unlockPrice='n', unlocked='b', asignedStatus='b', raceId='n', removeRuneCost='n', availableCharmSlots='n', "
         "tier='n'}}, finishedMonsters={'n'}}}"},
        {"g_game", "onParseSendBosstiary", [&] { onParseSendBosstiary({BosstiaryData{}}); },
         "{{{raceId='n', category='n', kills='n', isTrackerActived='n'}}}"},
        // Only the second slot has data: the other two data keys are absent.
        {"g_game", "onParseBosstiarySlots", [&] { onParseBosstiarySlots(slots); },
         "{{playerPoints='n', totalPointsNextBonus='n', currentBonus='n', nextBonus='n', isSlotOneUnlocked='b', "
         "bossIdSlotOne='n', isSlotTwoUnlocked='b', bossIdSlotTwo='n', slotTwoData={bossRace='n', killCount='n', "
         "lootBonus='n', killBonus='n', bossRaceRepeat='n', removePrice='n', inactive='n'}, isTodaySlotUnlocked='b', "
         "boostedBossId='n', bossesUnlocked='b', bossesUnlockedData={}}}"},
        {"g_game", "onBossCooldown", [&] { onBossCooldown({BossCooldownEntry{}}); },
         "{{{bossRaceId='n', cooldownTime='n'}}}"},
        {"g_game", "onProcessHighscores",
         [&] {
             // A HighscoreEntry is a struct but arrives like a tuple, by position and without
             // keys. Its eight values u32, text, text, u8, text, u16, u8, u64 give 'n', 's', 's',
             // 'n', 's', 'n', 'n', 'n', so swapping two members of different kinds fails the row,
             // while swapping two numbers does not.
             onProcessHighscores(text, text, u8, u8, {{u32, text}}, {{u8, text}}, u16, u16,
                                 {HighscoreEntry{u32, text, text, u8, text, u16, u8, u64}}, u32);
         },
         "{'s', 's', 'n', 'n', {{'n', 's'}}, {{'n', 's'}}, 'n', 'n', {{'n', 's', 's', 'n', 's', 'n', 'n', 'n'}}, 'n'}"},
    });
}

// Covers records whose set of keys depends on their content or on their depth: the forge
// configuration and the nested store categories.
TEST_F(GameEventTableTest, StoreForgeAndImbuementEvents)
{
    using namespace gameevents;
    ForgeConfigData config;
    // Decides which keys the table has. The flag itself is still sent, as hasConvergence='b', but
    // the shape leaves out the two dust keys that belong to it, and receiving either of them would
    // fail the row as not in the event table.
    config.hasConvergence = false;
    // A top category with one sub-category, which lists a child of its own that scripts never see.
    StoreCategory top{"Top", {StoreCategory{"Sub", {StoreCategory{"Deeper", {}, 0, {}, ""}}, 0, {"a.png"}, "Top"}}, 0, {}, ""};
    // The store shape fixes two levels. The top category has no parent key; its sub-category has
    // one, and its own subCategories must be empty although the native record holds "Deeper". Were
    // that child sent, the result would be "args.1.1.subCategories.1.subCategories.1: not in the
    // event table".
    checkAll({
        {"g_game", "onParseStoreGetCategories", [&] { onParseStoreGetCategories({top}); },
         "{{{name='s', state='n', icons={}, subCategories={{name='s', parent='s', state='n', icons={'s'}, "
         "subCategories={}}}}}}"},
        {"g_game", "onParseStoreGetPurchaseStatus", [&] { onParseStoreGetPurchaseStatus(text); }, "{'s'}"},
        {"g_game", "onParseStoreGetCoin", [&] { onParseStoreGetCoin(u32, u32); }, "{'n', 'n'}"},
        {"g_game", "onParseStoreGetHistory", [&] { onParseStoreGetHistory(u32, u32, {{u32, u8, int32_t{-1}, u8, text}}); },
         "{'n', 'n', {{'n', 'n', 'n', 'n', 's'}}}"},
        {"g_game", "onParseStoreError", [&] { onParseStoreError(text, u8); }, "{'s', 'n'}"},
        {"g_game", "onParseStoreOfferDescriptions", [&] { onParseStoreOfferDescriptions(u32, text); }, "{'n', 's'}"},
        // Without convergence the two convergence dust keys are absent.
        {"g_game", "forgeData", [&] { forgeData(config); },
         "{{classPrices={}, fusionGrades={}, convergenceFusionPrices={}, convergenceTransferPrices={}, dustPercent='n', "
         "dustToSliver='n', sliverToCore='n', dustPercentUpgrade='n', maxDustLevel='n', maxDustCap='n', "
         "normalDustFusion='n', normalDustTransfer='n', fusionChanceBase='n', fusionChanceImproved='n', "
         "fusionReduceTierLoss='n', hasConvergence='b'}}"},
        {"g_game", "onOpenForge", [&] { onOpenForge(ForgeOpenData{}); },
         "{{fusionItems={}, convergenceFusion={}, transfers={}, convergenceTransfers={}, dustLevel='n'}}"},
        {"g_game", "onBrowseForgeHistory", [&] { onBrowseForgeHistory(u16, u16, u8, {ForgeHistoryEntry{}}); },
         "{'n', 'n', 'n', {{createdAt='n', actionType='n', description='s', bonus='n'}}}"},
        {"g_game", "forgeResultData", [&] { forgeResultData(ForgeResultData{}); },
         "{{actionType='n', convergence='b', success='b', leftItemId='n', leftTier='n', rightItemId='n', "
         "rightTier='n', bonus='n', coreCount='n'}}"},
        {"g_game", "onCloseForgeCloseWindows", [&] { onCloseForgeCloseWindows(); }, "{}"},
        {"g_game", "onOpenImbuementWindow", [&] { onOpenImbuementWindow(u16, u32); }, "{'n', 'n'}"},
        {"g_game", "onImbuementItem", [&] { onImbuementItem(u16, u8, u8, {}, {Imbuement{}}, {}); },
         "{'n', 'n', 'n', {}, {{id='n', name='s', description='s', group='s', imageId='n', duration='n', "
         "premiumOnly='b', sources={}, cost='n', successRate='n', protectionCost='n'}}, {}}"},
        {"g_game", "onImbuementScroll", [&] { onImbuementScroll({}, {}); }, "{{}, {}}"},
        {"g_game", "onCloseImbuementWindow", [&] { onCloseImbuementWindow(); }, "{}"},
        {"g_game", "onUpdateImbuementTracker", [&] { onUpdateImbuementTracker({ImbuementTrackerEntry{}}); },
         "{{{slot='n', totalSlots='n', slots={}}}}"},
    });
}

// Many of these events are long runs of numbers, where the shape can prove the count and the place
// of a text or a table, but not that two numbers have kept their order.
TEST_F(GameEventTableTest, PreyMarketAndRewardEvents)
{
    using namespace gameevents;
    // onMarketEnter has two forms, and scripts get four arguments from both. The form with
    // three-value items is called with a list and one number, and the raiser supplies the last two
    // numbers itself; the form with two-value items passes all four. In onMarketDetail the map
    // {{1, text}} gives {'s'}, since an entry under key 1 looks the same as the first element of a
    // list.
    checkAll({
        {"g_game", "onPreyLocked", [&] { onPreyLocked(u8, u8, u32, u8); }, "{'n', 'n', 'n', 'n'}"},
        {"g_game", "onPreyInactive", [&] { onPreyInactive(u8, u32, u8); }, "{'n', 'n', 'n'}"},
        {"g_game", "onPreyActive", [&] { onPreyActive(u8, text, outfit, u8, u16, u8, u16, u32, u8); },
         "{'n', 's', OUTFIT, 'n', 'n', 'n', 'n', 'n', 'n', 'n'}"},
        {"g_game", "onPreySelection", [&] { onPreySelection(u8, {text}, {outfit}, u32, u8); },
         "{'n', {'s'}, {OUTFIT}, 'n', 'n'}"},
        {"g_game", "onPreySelectionChangeMonster",
         [&] { onPreySelectionChangeMonster(u8, {text}, {outfit}, u8, u16, u8, u32, u8); },
         "{'n', {'s'}, {OUTFIT}, 'n', 'n', 'n', 'n', 'n'}"},
        {"g_game", "onPreyListSelection", [&] { onPreyListSelection(u8, {u16}, u32, u8); }, "{'n', {'n'}, 'n', 'n'}"},
        {"g_game", "onPreyWildcardSelection", [&] { onPreyWildcardSelection(u8, {u16}, u32, u8); },
         "{'n', {'n'}, 'n', 'n'}"},
        {"g_game", "onPreyFreeRerolls", [&] { onPreyFreeRerolls(u8, u16); }, "{'n', 'n'}"},
        {"g_game", "onPreyTimeLeft", [&] { onPreyTimeLeft(u8, u16); }, "{'n', 'n'}"},
        {"g_game", "onPreyRerollPrice", [&] { onPreyRerollPrice(u32, u8, u8); }, "{'n', 'n', 'n'}"},
        {"g_game", "onMarketEnter", [&] { onMarketEnter({{u16, u8, u16}}, u8); }, "{{{'n', 'n', 'n'}}, 'n', 'n', 'n'}"},
        {"g_game", "onMarketEnter", [&] { onMarketEnter({{u16, u16}}, u8, u64, u8); }, "{{{'n', 'n'}}, 'n', 'n', 'n'}"},
        {"g_game", "onMarketDetail", [&] { onMarketDetail(u16, {{1, text}}, {{u32, u8, u32, u64, u64, u64}}, {}, u8); },
         "{'n', {'s'}, {{'n', 'n', 'n', 'n', 'n', 'n'}}, {}, 'n'}"},
        {"g_game", "onMarketBrowse", [&] { onMarketBrowse({MarketOffer{}}, {text}); },
         "{{{'n', 'n', 'n', 'n', 'n', 'n', 'n', 'n', 'n'}}, {'s'}}"},
        {"g_game", "onMarketLeave", [&] { onMarketLeave(); }, "{}"},
        {"g_game", "onOpenRewardWall", [&] { onOpenRewardWall(u8, u32, u8, u8, text, u16, u32, u16); },
         "{'n', 'n', 'n', 'n', 's', 'n', 'n', 'n'}"},
        {"g_game", "onDailyReward", [&] { onDailyReward(DailyRewardData{}); },
         "{{days='n', freeRewards={}, premiumRewards={}, bonuses={}, maxUnlockableDragons='n'}}"},
        {"g_game", "onRewardHistory", [&] { onRewardHistory({{u32, flag, text, u16}}); }, "{{{'n', 'b', 's', 'n'}}}"},
        {"g_game", "onDailyRewardCollectionState", [&] { onDailyRewardCollectionState(u8); }, "{'n'}"},
    });
}

// Some tables here take their keys from the data and not from a fixed record, so the key names in
// those shapes repeat what the row itself passes in.
TEST_F(GameEventTableTest, TrackerTaskBlessingAndWheelEvents)
{
    using namespace gameevents;
    // The seven members become seven separate arguments. Among them {{1, 2}} is a map entry, key 1
    // with value 2, and so arrives as one number under [1] and not as a list of two.
    const WheelGemData gems{{1}, {}, {}, {WheelGem{}}, {{1, 2}}, {}, 3};
    // A fragment without outer braces, since these are the last seven arguments of a longer list.
    // The row puts six numbers in front and the closing brace behind, which makes 13 arguments in
    // all.
    const char* const gemShape = "{'n'}, {}, {}, {{gemID='n', locked='n', gemDomain='n', gemType='n', lesserBonus='n', "
                                 "regularBonus='n', supremeBonus='n'}}, {[1]='n'}, {}, 'n'";
    // In onBountyTaskData the key rerollPoints comes from the map given here, and in
    // onTaskHuntingShopData the value "1" stays a text, so its shape is 's' although it looks like
    // a number. The short form of onDestinyWheel takes two values and still delivers 13: those
    // two, four zeros, six empty tables and a last number. Handlers can therefore read the same
    // positions in both forms. The first wheel shape is again a temporary that lasts only as long
    // as this statement.
    checkAll({
        {"g_game", "onSupplyTracker", [&] { onSupplyTracker(u16); }, "{'n'}"},
        {"g_game", "onImpactTracker", [&] { onImpactTracker(u8, u32, u8, text); }, "{'n', 'n', 'n', 's'}"},
        {"g_game", "onLootStats", [&] { onLootStats(noItem, text); }, "{'nil', 's'}"},
        {"g_game", "onKillTracker", [&] { onKillTracker(text, outfit, {}); }, "{'s', OUTFIT, {}}"},
        {"g_game", "onPartyAnalyzer", [&] { onPartyAnalyzer(u32, u32, u8, {PartyMemberEntry{}}, {PartyMemberName{}}); },
         "{'n', 'n', 'n', {{memberID='n', highlight='n', loot='n', supply='n', damage='n', healing='n'}}, "
         "{{memberID='n', memberName='s'}}}"},
        {"g_game", "onSupplyStashEnter", [&] { onSupplyStashEnter({{u16, u32}}); }, "{{{'n', 'n'}}}"},
        {"g_game", "onQuickLootContainers", [&] { onQuickLootContainers(flag, {{u8, u16, u16}}); },
         "{'b', {{'n', 'n', 'n'}}}"},
        {"g_game", "onParseCyclopediaTracker", [&] { onParseCyclopediaTracker(u8, {{u16, u32, u16, u16, u16, u8}}); },
         "{'n', {{'n', 'n', 'n', 'n', 'n', 'n'}}}"},
        {"g_game", "onBountyTaskData", [&] { onBountyTaskData({{"rerollPoints", 1}}, {}, {}); },
         "{{rerollPoints='n'}, {}, {}}"},
        {"g_game", "onBountyPreferredData", [&] { onBountyPreferredData({}, u32, {u16}); }, "{{}, 'n', {'n'}}"},
        {"g_game", "onWeeklyTaskData", [&] { onWeeklyTaskData({}, {}, {}); }, "{{}, {}, {}}"},
        {"g_game", "onTaskHuntingShopData", [&] { onTaskHuntingShopData({{{"id", "1"}}}); }, "{{{id='s'}}}"},
        {"g_game", "onSoulsealsData", [&] { onSoulsealsData({SoulsealEntry{}}); },
         "{{{name='s', raceId='n', soulsealPoints='n', category='n', done='b', outfit=OUTFIT}}}"},
        {"g_game", "onUpdateBlessDialog", [&] { onUpdateBlessDialog(BlessDialogData{}); },
         "{{totalBless='n', blesses={}, premium='n', promotion='n', pvpMinXpLoss='n', pvpMaxXpLoss='n', pveExpLoss='n', "
         "equipPvpLoss='n', equipPveLoss='n', skull='n', aol='n', logs={}}}"},
        {"g_game", "onWeaponProficiencyExperience", [&] { onWeaponProficiencyExperience(u16, u32, flag); },
         "{'n', 'n', 'b'}"},
        {"g_game", "onWeaponProficiency", [&] { onWeaponProficiency(u16, u32, {{u8}}, u16); }, "{'n', 'n', {{'n'}}, 'n'}"},
        {"g_game", "onDestinyWheel", [&] { onDestinyWheel(u32, u8, u8, u8, u16, u16, gems); },
         (std::string("{'n', 'n', 'n', 'n', 'n', 'n', ") + gemShape + "}").c_str()},
        // The player may not open the window: four zeros and the record empty.
        {"g_game", "onDestinyWheel", [&] { onDestinyWheel(u32, uint8_t{0}); },
         "{'n', 'n', 'n', 'n', 'n', 'n', {}, {}, {}, {}, {}, {}, 'n'}"},
    });
}

// These rows go through the same check as the others, so an event added here needs nothing but its
// raiser call and a shape.
TEST_F(GameEventTableTest, EventsBeyondTheTables)
{
    using namespace gameevents;
    // A null pointer is passed where a creature or thing would go. In onUseWith it stands third
    // with a number after it, which shows that an absent target keeps its place and does not shift
    // the value behind it.
    checkAll({
        {"g_game", "onAutoWalk", [&] { onAutoWalk(nullptr, {1, 2}); }, "{'nil', {'n', 'n'}}"},
        {"g_game", "onUse", [&] { onUse(position, u16, 1, 0); }, "{POS, 'n', 'n', 'n'}"},
        {"g_game", "onUseWith", [&] { onUseWith(position, u16, nullptr, 0); }, "{POS, 'n', 'nil', 'n'}"},
        {"g_game", "onPingBack", [&] { onPingBack(int64_t{5}); }, "{'n'}"},
        {"g_game", "onConnectionError", [&] { onConnectionError(text, 104); }, "{'s', 'n'}"},
        {"g_game", "onVipStateChange", [&] { onVipStateChange(u32, u32, {}); }, "{'n', 'n', {}}"},
        {"g_game", "onStoreInit", [&] { onStoreInit(text, u16); }, "{'s', 'n'}"},
        {"g_game", "onResourcesBalanceChange", [&] { onResourcesBalanceChange(u64, u64, u8); }, "{'n', 'n', 'n'}"},
        {"g_game", "onMarketReadOffer", [&] { onMarketReadOffer(u8, u16, u16, u16, text, u64, u8, u32, u16, u8); },
         "{'n', 'n', 'n', 'n', 's', 'n', 'n', 'n', 'n', 'n'}"},
    });
}

// The values at the edges: a 64-bit amount above 2^53, a text with a zero byte, an empty list, and the
// -1 of the tiered market form.
TEST_F(GameEventTableTest, ValuesAtTheEdges)
{
    // A kind check would pass with any number here, so this handler keeps the value. 2^53 + 1 is
    // rounded to the nearest double, 2^53, and the empty list must still come as {} and not as
    // nil.
    run("g_game.onPlayerGoods = function(...) got = describe(...) end");
    gameevents::onPlayerGoods(uint64_t{9007199254740993ull}, {});
    EXPECT_EQ(eval<std::string>("got"), "9007199254740992 {}");
    // The result runs two values together: #text gives 3, and describe adds the mode 1 and the
    // quoted text, hence "31" at the front. A text cut off at its zero byte would give "11"
    // instead.
    run("g_game.onTextMessage = function(mode, text) got = #text .. describe(mode, text) end");
    gameevents::onTextMessage(uint8_t{1}, std::string("a\0b", 3));
    EXPECT_EQ(eval<std::string>("got"), "31 \"a\\0b\"");
    run("g_game.onMarketEnter = function(...) got = describe(...) end");
    // Called with a list and one number only. The handler nevertheless gets four values, {} 3 -1
    // -1, so a script can tell this form by the -1 in the last two places, which the kinds in the
    // table rows cannot show.
    gameevents::onMarketEnter(std::vector<std::tuple<uint16_t, uint8_t, uint16_t>>{}, uint8_t{3});
    EXPECT_EQ(eval<std::string>("got"), "{} 3 -1 -1");
}

// A family's raisers meet a g_game that is nil, a number, or a handler that fails: at most the event
// call's error lines, the raiser goes on, and the stack is as it was.
TEST_F(GameEventTableTest, RaisersSurviveAMisusedGlobal)
{
    // Taken once, before any misuse, so that a value left behind by one setup would also show up
    // in the ones after it.
    const int top = g_lua.getTop();
    // The three setups fail at different points: indexing nil, indexing a number, and an error
    // inside a handler that was found and called. In the third, g_game has no onPlayerGoods field,
    // so the second raise also covers a handler that is simply not there.
    for (const char* setup : {"g_game = nil", "g_game = 5", "g_game = { onLoginError = function() error('boom') end }"}) {
        SCOPED_TRACE(setup);
        run(setup);
        // Created inside the loop and after the setup has run, so the messages examined below
        // belong to the two raises of this setup.
        LogCapture log;
        gameevents::onLoginError(text);
        // Raised straight after the failing event to show that the first failure neither throws
        // into the caller nor blocks the next event.
        gameevents::onPlayerGoods(u64, {});
        EXPECT_EQ(g_lua.getTop(), top);
        // Limits what may be logged without requiring anything: an empty log passes. "boom" and
        // "attempt to index" may stand anywhere in a message, while the other two texts must begin
        // it, as find has to return 0.
        for (const std::string& message : log.messages())
            EXPECT_TRUE(message.find("boom") != std::string::npos || message.find("Protected lua call failed") == 0 ||
                        message.find("Lua exception") == 0 || message.find("attempt to index") != std::string::npos)
                << message;
    }
    // After three broken setups a proper handler is put in the same place, which shows that the
    // earlier failures did not leave the Lua state unusable.
    run("g_game = { onLoginError = function(m) got = m end }");
    gameevents::onLoginError(text);
    EXPECT_EQ(eval<std::string>("got"), "text") << "the next raise is delivered";
}

} // namespace
