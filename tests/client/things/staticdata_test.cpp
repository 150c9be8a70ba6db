// The static data races, the proficiencies file and the markup overrides of single types, over
// catalogues and files written in the test's own folder.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "schema/staticdata.pb.h"
#include "thingsfixture.h"
#include "testpaths.h"

namespace {

namespace sd = veskar::protobuf::staticdata;

// Writes catalogues, protobuf data and markup into the test's folder, loads them through the
// global g_things and checks the resulting types, paths and log lines. StaticDataTest covers the
// files that are found through catalog-content.json, and its tests write the data and the
// catalogue before loading. OverrideTest starts from a loaded item catalogue, which the markup
// then changes in place. The last test loads every stored race seed. The proficiencies feature,
// whose number is defined here, is switched through the m_game feature map.
constexpr uint16_t kFeatureProficiencies = 135;

class StaticDataTest : public ThingsTest
{
protected:
    // The catalogue of the folder "/assets/" with the given entries.
    void writeCatalogue(const nlohmann::json& entries) { m_tmp.write("assets/catalog-content.json", entries.dump()); }

    // Serves the monster and the boss list alike. The message owns the creature, and the pointer
    // stays valid while more are added.
    static sd::Creature* addCreature(google::protobuf::RepeatedPtrField<sd::Creature>* list, uint32_t raceId,
                                     const std::string& name)
    {
        sd::Creature* creature = list->Add();
        creature->set_raceid(raceId);
        creature->set_name(name);
        return creature;
    }
};

TEST_F(StaticDataTest, RacesFromMonstersThenBosses)
{
    sd::Staticdata data;
    // The boss is added first on purpose: the checks below expect it last, after the three
    // monsters.
    sd::Creature* cave = addCreature(data.mutable_bosses(), 9, "Cave Rat");
    cave->set_category(2);
    sd::Creature* coin = addCreature(data.mutable_monsters(), 5, "Coin Mimic");
    // This creature has an item look as well as a type and a head colour. The item look wins, and
    // the other two are dropped from the result.
    coin->mutable_outfit()->set_lookitem(3031);
    coin->mutable_outfit()->set_looktype(35);
    coin->mutable_outfit()->mutable_colors()->set_head(94);
    sd::Creature* rat = addCreature(data.mutable_monsters(), 21, "Rat");
    rat->mutable_outfit()->set_looktype(21);
    rat->mutable_outfit()->set_lookaddons(3);
    rat->mutable_outfit()->mutable_colors()->set_body(77); // head stays 0: the default
    addCreature(data.mutable_monsters(), 22, "RAT");
    data.add_houses()->set_id(1);
    m_tmp.write("assets/static.dat", data.SerializeAsString());
    // No old.dat is written, so the load works only if the later staticdata entry is the one used.
    writeCatalogue({{{"type", "appearances"}, {"file", "a.dat"}},
                    {{"type", "staticdata"}, {"file", "old.dat"}},
                    {{"type", "staticdata"}, {"file", "static.dat"}}});

    ASSERT_TRUE(g_things.loadStaticData("/assets/"));
    const std::vector<RaceType>& races = g_things.getRaces();
    ASSERT_EQ(races.size(), 4u);
    EXPECT_EQ(races[0].name, "Coin Mimic");
    EXPECT_EQ(races[3].name, "Cave Rat");
    EXPECT_TRUE(races[3].boss);
    EXPECT_TRUE(races[3].hasCategory);
    EXPECT_EQ(races[3].category, 2u);
    EXPECT_FALSE(races[0].boss);
    EXPECT_FALSE(races[0].hasCategory);

    // An item look: auxType only, no type, addons or colours.
    EXPECT_EQ(races[0].outfit, (RaceLook{ThingInvalidCategory, 0, 3031, 0, 0, 0, 0, 0}));
    EXPECT_EQ(races[1].outfit, (RaceLook{ThingInvalidCategory, 21, 0, 3, 0, 77, 0, 0}));

    std::vector<std::string> names;
    for (const RaceType& race : g_things.getRacesByName("rat"))
        names.push_back(race.name);
    // Case-sensitive substring: lower-case "rat" is in none of the names.
    EXPECT_TRUE(names.empty());
    names.clear();
    for (const RaceType& race : g_things.getRacesByName("Rat"))
        names.push_back(race.name);
    // In list order, monsters before bosses; "RAT" stays out.
    EXPECT_EQ(names, (std::vector<std::string>{"Rat", "Cave Rat"}));
    // The empty string is part of every name, so all four races match.
    EXPECT_EQ(g_things.getRacesByName("").size(), 4u);

    EXPECT_EQ(g_things.getRaceData(21).name, "Rat");
    // An unknown id gives an empty race with id 0 rather than an error.
    const RaceType unknown = g_things.getRaceData(4000);
    EXPECT_EQ(unknown.raceId, 0u);
    EXPECT_TRUE(unknown.name.empty());
}

TEST_F(StaticDataTest, RacesThroughScripts)
{
    sd::Staticdata data;
    // A boss without a category, so boss is true while hasCategory is false and category reads 0.
    sd::Creature* rat = addCreature(data.mutable_bosses(), 21, "Rat");
    rat->mutable_outfit()->set_looktype(21);
    rat->mutable_outfit()->mutable_colors()->set_feet(9);
    m_tmp.write("assets/static.dat", data.SerializeAsString());
    writeCatalogue({{{"type", "staticdata"}, {"file", "static.dat"}}});
    runLua(R"(
        loaded = tostring(g_things.loadStaticData('/assets/'))
        local race = g_things.getRaceData(21)
        described = race.raceId .. ' ' .. race.name .. ' ' .. race.outfit.type .. ' ' .. race.outfit.feet .. ' '
            .. tostring(race.boss) .. ' ' .. tostring(race.hasCategory) .. ' ' .. race.category
        local list = g_things.getRacesByName('a')
        found = #list .. ' ' .. list[1].name .. ' ' .. #g_things.getRacesByName('x')
    )");
    EXPECT_EQ(luaGlobal("loaded"), "true");
    EXPECT_EQ(luaGlobal("described"), "21 Rat 21 9 true false 0");
    EXPECT_EQ(luaGlobal("found"), "1 Rat 0");
}

TEST_F(StaticDataTest, FailuresLogTheirLineAndAnswerFalse)
{
    struct Case
    {
        const char* name;
        std::string catalogue; // "" writes none
        std::string file;      // contents of static.dat, when written
        const char* expected;
    };
    // The expected texts are parts of a log line, not whole lines. The unparsable file starts with
    // a zero byte, which is no valid protobuf tag. That byte is built separately because a string
    // made from a literal would end at it and leave an empty file.
    const Case cases[] = {
        {"no catalogue", "", "", "Failed to load '/assets/' (StaticData): "},
        {"no staticdata entry", R"([{"type":"appearances","file":"a.dat"}])", "", "(StaticData): "},
        {"file not a string", R"([{"type":"staticdata","file":7}])", "", "type must be string, but is "},
        {"entry not an object", R"([3])", "", "(StaticData): "},
        {"unparsable file", R"([{"type":"staticdata","file":"static.dat"}])", std::string(1, '\0') + "\x08\x01",
         "Couldn't parse staticdata lib."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away the catalogue of the case before. In the first case there is none, which
        // remove() accepts.
        std::filesystem::remove(m_tmp / "assets/catalog-content.json");
        if (!c.catalogue.empty())
            m_tmp.write("assets/catalog-content.json", c.catalogue);
        m_tmp.write("assets/static.dat", c.file);
        g_things.terminate(); // forget the cached catalogue of the last case
        g_things.init();
        LogMark mark;
        EXPECT_FALSE(g_things.loadStaticData("/assets/"));
        EXPECT_EQ(mark.count(Fw::LogError, c.expected), 1);
    }
}

TEST_F(StaticDataTest, ProficienciesFileNeedsTheFeature)
{
    m_tmp.write("assets/prof.json", "{}");
    // No none.json is written, so the path can only come from the second entry.
    writeCatalogue({{{"type", "proficiencies"}, {"file", "none.json"}}, {{"type", "proficiencies"}, {"file", "prof.json"}}});

    LogMark mark;
    // Catalogue and file are both in place here, so the feature being off is the only reason for
    // the refusal.
    EXPECT_FALSE(g_things.resolveProficienciesFile("/assets/"));
    EXPECT_EQ(g_things.getProficienciesFile(), "");

    m_game->features[kFeatureProficiencies] = true;
    EXPECT_TRUE(g_things.resolveProficienciesFile("/assets/"));
    EXPECT_EQ(g_things.getProficienciesFile(), "/assets/prof.json");
    // Stored, but hidden again while the feature is off.
    m_game->features.erase(kFeatureProficiencies);
    EXPECT_EQ(g_things.getProficienciesFile(), "");
    // With the feature on again, an empty path below means that the stored one was cleared and not
    // merely hidden.
    m_game->features[kFeatureProficiencies] = true;

    // Every failure is silent and leaves the path empty.
    EXPECT_FALSE(g_things.resolveProficienciesFile("/missing/"));
    EXPECT_EQ(g_things.getProficienciesFile(), "");
    m_tmp.write("other/catalog-content.json", R"([{"type":"proficiencies","file":"gone.json"}])");
    EXPECT_FALSE(g_things.resolveProficienciesFile("/other/"));
    m_tmp.write("bad/catalog-content.json", "[1]");
    EXPECT_FALSE(g_things.resolveProficienciesFile("/bad/"));
    EXPECT_EQ(g_things.getProficienciesFile(), "");
    EXPECT_TRUE(mark.entries().empty());
}

class OverrideTest : public ThingsTest
{
protected:
    // The base setup runs first, as the layout and the load build on it. A failed ASSERT in SetUp
    // makes gtest skip the test body, so no test runs against a missing catalogue.
    void SetUp() override
    {
        ThingsTest::SetUp();
        testdat::Layout layout;
        useLayout(layout);
        ASSERT_TRUE(load("catalogue", testdat::plainCatalogue(layout, 4)));
    }
};

TEST_F(OverrideTest, OpacityImageAndInvertedFullGround)
{
    ThingType& ground = *g_things.getThingType(101, ThingCategoryItem);
    // Item 101 gets the flag first, otherwise the override that clears it would show no change.
    ground.setBit(ThingBitFullGround, true);
    // The colour key is not a known override; it is passed over without a log line, as the empty
    // log below shows.
    m_tmp.write("mods/over.qxml", "items\n"
                                  "  100\n"
                                  "    opacity: 0.5\n"
                                  "    image: /images/x.png\n"
                                  "    full-ground: false\n"
                                  "    colour: red\n"
                                  "  101\n"
                                  "    full-ground: true\n");
    LogMark mark;
    ASSERT_TRUE(g_things.loadQxml("/mods/over"));
    const ThingType& first = item(100);
    EXPECT_FLOAT_EQ(first.getOpacity(), 0.5f);
    EXPECT_EQ(first.getCustomImage(), "/images/x.png");
    // As written: false sets the flag, true clears it.
    EXPECT_TRUE(first.isFullGround());
    EXPECT_FALSE(item(101).isFullGround());
    EXPECT_TRUE(mark.entries().empty());
}

TEST_F(OverrideTest, FailuresAndSkippedIds)
{
    struct Case
    {
        const char* name;
        const char* text;
        bool result;
        const char* expected;
    };
    // Two kinds of trouble: a wrong category, an id that is no number or a bad value ends the load
    // with false, while an id without a type is logged and skipped. In the fourth case item 102
    // comes after the skipped id 900 and must still get its value.
    const Case cases[] = {
        {"bad category", "things\n  100\n    opacity: 0.5\n", false, "not a valid thing category"},
        {"non-numeric id", "items\n  abc\n    opacity: 0.5\n", false, "Failed to read dat qxml '/mods/bad.qxml': "},
        {"value that does not cast", "items\n  100\n    opacity: half\n", false, "failed to cast node value 'half'"},
        {"id off the list", "items\n  900\n    opacity: 0.25\n  102\n    opacity: 0.75\n", true,
         "Invalid thing type client id 900 in category 0"},
        // 65636 narrowed to 16 bits would be item 100.
        {"id above 16 bits", "items\n  65636\n    opacity: 0.25\n", true, "Invalid thing type client id 65636 in category 0"},
        {"null type", "creatures\n  0\n    opacity: 0.25\n", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_tmp.write("mods/bad.qxml", c.text);
        LogMark mark;
        EXPECT_EQ(g_things.loadQxml("/mods/bad.qxml"), c.result);
        // The null type case has no expected text, so its log is not counted.
        if (*c.expected) {
            EXPECT_EQ(mark.count(Fw::LogError, c.expected), 1);
        }
        // A failed load logs one line that holds both the path prefix and the cause, so the two
        // counts can match the same line.
        if (!c.result) {
            EXPECT_EQ(mark.count(Fw::LogError, "Failed to read dat qxml '/mods/bad.qxml': "), 1);
        }
        // Item 100 keeps its default in every case, including the value that does not cast.
        EXPECT_FLOAT_EQ(item(100).getOpacity(), 1.0f);
    }
    // Set by the fourth case and still there after the later loads, which do not reset earlier
    // overrides.
    EXPECT_FLOAT_EQ(item(102).getOpacity(), 0.75f);
    EXPECT_FLOAT_EQ(g_things.getNullThingType()->getOpacity(), 1.0f);
}

TEST_F(OverrideTest, EarlierOverridesStayAfterAFailure)
{
    // Item 100 is changed before the reader reaches the unknown category. Nothing is rolled back,
    // so a false result can still leave some types overridden.
    m_tmp.write("mods/half.qxml", "items\n  100\n    opacity: 0.5\nbogus\n  101\n");
    runLua("ok = tostring(g_things.loadQxml('/mods/half'))");
    EXPECT_EQ(luaGlobal("ok"), "false");
    EXPECT_FLOAT_EQ(item(100).getOpacity(), 0.5f);
}

} // namespace

namespace {

TEST_F(ThingsTest, EveryStaticDataFuzzSeedGivesRaces)
{
    int seeds = 0;
    // The iterator throws if the folder does not exist, which gtest reports as a failure.
    for (const auto& entry : std::filesystem::directory_iterator(VESKAR_STATICDATA_SEEDS)) {
        EXPECT_NO_THROW(g_things.loadRaces(readRealFile(entry.path()))) << entry.path();
        EXPECT_FALSE(g_things.getRaces().empty()) << entry.path();
        ++seeds;
    }
    // Without this an empty folder would pass, as the loop would check nothing.
    EXPECT_GE(seeds, 2);
}

} // namespace
