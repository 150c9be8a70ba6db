// The catalogue's lookups and caches: the null type, invalid ids and categories, the attribute search,
// the proficiency cache, cyclopedia names, the JSON catalogue cache and what survives a reload.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "client/things/catalogentries.h"
#include "thingsfixture.h"

namespace {

using testdat::Layout;

// After init, index 0 of every list holds the same shared null type. Id 0 is thus a valid lookup
// in a real category and logs nothing, while an id past the list or the invalid category logs an
// error.
TEST_F(ThingsTest, InitLeavesOneNullTypePerList)
{
    for (uint8_t category = 0; category < ThingLastCategory; ++category) {
        const ThingTypeList& list = g_things.getThingTypes(static_cast<ThingCategory>(category));
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0], g_things.getNullThingType());
    }
    EXPECT_TRUE(g_things.getNullThingType()->isNull());
    EXPECT_EQ(g_things.getNullThingType()->getCategory(), ThingInvalidCategory);

    LogMark silent;
    EXPECT_EQ(g_things.getThingType(0, ThingCategoryItem), g_things.getNullThingType());
    EXPECT_TRUE(silent.entries().empty());

    LogMark mark;
    EXPECT_EQ(g_things.getThingType(5, ThingCategoryItem), g_things.getNullThingType());
    EXPECT_EQ(g_things.getThingTypeChecked(5, ThingCategoryItem), nullptr);
    EXPECT_EQ(g_things.getThingType(0, ThingInvalidCategory), g_things.getNullThingType());
    // Both lookups of id 5 log the same message, hence 2. They differ in the answer: getThingType
    // gives the null type, the checked one a null pointer.
    EXPECT_EQ(mark.count(Fw::LogError, "Invalid thing type client id 5 in category 0"), 2);
    EXPECT_EQ(mark.count(Fw::LogError, "Invalid thing type client id 0 in category 4"), 1);
    // A non-null answer from the checked lookup can still be the null type, because id 0 is within
    // the list.
    EXPECT_EQ(g_things.getThingTypeChecked(0, ThingCategoryEffect), g_things.getNullThingType().get());
}

TEST_F(ThingsTest, ScriptLookupsAndTheInvalidCategory)
{
    // An invalid category raises a Lua error, which pcall turns into values the test can read. An
    // unknown id raises nothing and gives the null type, whose category is 4.
    runLua(R"(
        local ok, err = pcall(g_things.getThingTypes, 4)
        failure = tostring(ok) .. ' ' .. tostring(err)
        nullType = tostring(g_things.getThingType(9, 1):getCategory())
        count = #g_things.getThingTypes(2)
    )");
    EXPECT_NE(luaGlobal("failure").find("false"), std::string::npos);
    EXPECT_NE(luaGlobal("failure").find("invalid thing type category 4"), std::string::npos) << luaGlobal("failure");
    EXPECT_EQ(luaGlobal("nullType"), "4");
    EXPECT_EQ(luaGlobal("count"), "1");
}

TEST_F(ThingsTest, AttributeSearchProficienciesAndCyclopediaNames)
{
    Layout layout;
    useLayout(layout);
    ASSERT_TRUE(load("catalogue", testdat::plainCatalogue(layout, 4)));
    EXPECT_EQ(g_things.findThingTypeByAttr(ThingAttrNotWalkable, ThingCategoryItem).size(), 4u);
    EXPECT_TRUE(g_things.findThingTypeByAttr(ThingAttrContainer, ThingCategoryItem).empty());
    EXPECT_TRUE(g_things.findThingTypeByAttr(ThingAttrNotWalkable, ThingInvalidCategory).empty());
    // The catalogue's four items have the ids 100 to 103, and the search returns them in id order.
    const ThingTypeList grounds = g_things.findThingTypeByAttr(ThingAttrGround, ThingCategoryItem);
    ASSERT_EQ(grounds.size(), 4u);
    EXPECT_EQ(grounds.front()->getId(), 100);
    EXPECT_EQ(grounds.back()->getId(), 103);

    // This is the live list, indexed by client id, so changes made through it are seen by the
    // later lookups.
    ThingTypeList& items = g_things.editThingTypes(ThingCategoryItem);
    // This call also fills the cache while no item has a proficiency, which is what lets the next
    // check show a stale answer.
    EXPECT_TRUE(g_things.getProficiencyThings().empty());
    items[102]->setProficiencyId(7);
    EXPECT_TRUE(g_things.getProficiencyThings().empty()) << "fresh until marked stale";
    // Setting a proficiency id does not touch the cache; whoever changes one must call this before
    // the list is read again.
    g_things.invalidateProficiencyThings();
    ASSERT_EQ(g_things.getProficiencyThings().size(), 1u);
    EXPECT_EQ(g_things.getProficiencyThings()[0]->getId(), 102);
    // Item 100 gets its proficiency after item 102 but comes first in the rebuilt list.
    items[100]->setProficiencyId(3);
    g_things.invalidateProficiencyThings();
    ASSERT_EQ(g_things.getProficiencyThings().size(), 2u);
    EXPECT_EQ(g_things.getProficiencyThings()[0]->getId(), 100) << "id order";

    items[101]->setName("sword");
    items[102]->setName("axe");
    // Item 102 now has two names, and the market name wins. Item 101 has no market name and falls
    // back to its own.
    items[102]->setMarketData(MarketData{"battle axe", 1, 0, 0, 0, 0});
    EXPECT_EQ(g_things.getCyclopediaItemName(101), "sword");
    EXPECT_EQ(g_things.getCyclopediaItemName(102), "battle axe");
    EXPECT_EQ(g_things.getCyclopediaItemName(50), "");
    LogMark mark;
    EXPECT_EQ(g_things.getCyclopediaItemName(900), "");
    EXPECT_TRUE(mark.has(Fw::LogError, "Invalid thing type client id 900 in category 0"));
}

TEST_F(ThingsTest, ATypeHeldByAScriptOutlivesAReload)
{
    Layout layout;
    useLayout(layout);
    ASSERT_TRUE(load("first", testdat::plainCatalogue(layout, 2)));
    // The script now shares ownership of the type, so the object lives on when the reload replaces
    // the list.
    runLua("held = g_things.getThingType(100, 0)");
    // The rename comes after the script took its reference, so seeing "old" later proves that both
    // refer to one object.
    g_things.editThingTypes(ThingCategoryItem)[100]->setName("old");

    testdat::DatWriter dat(layout);
    // Attribute 0 is the ground with its speed, here 300 where the first catalogue has 150, so the
    // speed tells the two types of id 100 apart.
    dat.header(2, 100, 0, 0, 0).attr(0).u16(300).simpleType();
    ASSERT_TRUE(load("second", dat.bytes()));
    EXPECT_EQ(item(100).getGroundSpeed(), 300);
    runLua("still = held:getName() .. ',' .. held:getGroundSpeed() .. ',' .. g_things.getThingType(100, 0):getGroundSpeed()");
    EXPECT_EQ(luaGlobal("still"), "old,150,300");
}

TEST_F(ThingsTest, TerminateStillAnswersANullType)
{
    Layout layout;
    useLayout(layout);
    ASSERT_TRUE(load("catalogue", testdat::plainCatalogue(layout, 1)));
    // The fixture's TearDown calls terminate again, so a second call must do no harm.
    g_things.terminate();
    EXPECT_TRUE(g_things.isDatLoaded()) << "the loaded flag stays";
    // The lists are empty now, without even an entry 0, so the null type answered here has to live
    // outside them.
    const ThingTypePtr& type = g_things.getThingType(100, ThingCategoryItem);
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(type->isNull());
    EXPECT_TRUE(g_things.getThingTypes(ThingCategoryItem).empty());
    EXPECT_EQ(g_things.getCyclopediaItemName(100), "");
}

TEST_F(ThingsTest, TheJsonCatalogueIsParsedOncePerPath)
{
    m_tmp.write("assets/catalog-content.json", R"([{"type": "appearances", "file": "a.dat"}, {"file": "x"},
        {"type": "staticdata", "file": "s.dat"}, {"type": "appearances", "file": "b.dat"}])");
    const auto first = g_things.loadCatalogContent("/assets/");
    ASSERT_NE(first, nullptr);
    // The file changes on disk, but the cache goes by path alone, so the second load returns the
    // same object with its four entries.
    m_tmp.write("assets/catalog-content.json", "[]");
    EXPECT_EQ(g_things.loadCatalogContent("/assets/"), first) << "the same path is not read again";
    EXPECT_EQ(first->size(), 4u);

    // Matches keep the order of the file, which makes b.dat the second one.
    const auto entries = catalogEntriesOfType(*first, "appearances");
    ASSERT_EQ(entries.size(), 2u) << "the entry without type is skipped";
    EXPECT_EQ(entries[1]->at("file").get<std::string>(), "b.dat");
    // A missing type only skips the entry, but a type that isn't a string, or an entry that isn't
    // an object, throws.
    EXPECT_THROW(catalogEntriesOfType(nlohmann::json::parse(R"([{"type": 5}])"), "x"), nlohmann::json::type_error);
    EXPECT_THROW(catalogEntriesOfType(nlohmann::json::parse(R"([3])"), "x"), nlohmann::json::type_error);

    m_tmp.write("other/catalog-content.json", "[{\"type\": \"sounds\"}]");
    EXPECT_EQ(g_things.loadCatalogContent("/other/")->size(), 1u);
    // A missing file and malformed JSON both end in an exception, so a caller never gets a null
    // catalogue for them.
    EXPECT_THROW(g_things.loadCatalogContent("/none/"), std::exception);
    m_tmp.write("broken/catalog-content.json", "[{");
    EXPECT_THROW(g_things.loadCatalogContent("/broken/"), std::exception);
}

} // namespace
