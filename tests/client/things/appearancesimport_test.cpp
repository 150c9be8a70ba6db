// The protobuf catalogue import: appearances serialised by the generated classes, the JSON catalogue
// by nlohmann-json, sprite sheets by the sheet writer, all in the test's own folder.
#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "client/things/spriteappearances.h"
#include "schema/appearances.pb.h"
#include "spritesfixture.h"
#include "support/spritesheetwriter.h"
#include "testpaths.h"

namespace {

namespace ap = veskar::protobuf::appearances;

// Both numbers are keys into m_game->features. In these tests, 100 makes the market name win over
// the type's own name and turns loadAppearances into an enrichment of already loaded items. 135
// lets the proficiency id be read.
constexpr uint16_t kFeatureSprAssets = 100;
constexpr uint16_t kFeatureProficiencies = 135;

// Appends one frame group whose sprite ids run upwards without gaps from firstSprite, x * y * z *
// layers * phases of them. For example, 1, 2, 1, 1, 3 with first id 10 gives 1 * 2 * 3 = 6 ids, 10
// to 15. The returned group belongs to the appearance, so it must not be deleted or used after it.
ap::FrameGroup* addGroup(ap::Appearance& appearance, ap::FIXED_FRAME_GROUP kind, uint32_t x, uint32_t y, uint32_t z,
                         uint32_t layers, uint32_t phases, uint32_t firstSprite)
{
    ap::FrameGroup* group = appearance.add_frame_group();
    group->set_fixed_frame_group(kind);
    ap::SpriteInfo* info = group->mutable_sprite_info();
    info->set_pattern_width(x);
    info->set_pattern_height(y);
    info->set_pattern_depth(z);
    info->set_layers(layers);
    for (uint32_t i = 0; i < x * y * z * layers * phases; ++i)
        info->add_sprite_id(firstSprite + i);
    // The phase count travels only as the number of sprite_phase entries. A group with one phase
    // gets no animation message at all, and the outfit test relies on that when it expects no idle
    // animator.
    if (phases > 1)
        for (uint32_t p = 0; p < phases; ++p) {
            // mutable_animation creates the message on the first pass and returns the same one
            // afterwards, so the phases collect in one animation.
            ap::SpritePhase* phase = info->mutable_animation()->add_sprite_phase();
            phase->set_duration_min(100);
            phase->set_duration_max(100);
        }
    return group;
}

class AppearancesTest : public SpritesTest
{
protected:
    // Writes the assets folder: the hash, the appearances and a catalogue with the given sheets.
    void writeAssets(const ap::Appearances& appearances, nlohmann::json sheets = nlohmann::json::array(),
                     bool withHash = true)
    {
        // Without this file the import still succeeds, but it logs a warning and falls back to a
        // fixed hash text; FailuresClearTheLoadedFlag leaves it out for that reason.
        if (withHash)
            m_tmp.write("assets/assets.json.sha256", "c0ffee");
        // The file name must match the one in the appearances entry of the catalogue below, since
        // the import finds the file through that entry.
        m_tmp.write("assets/appearances.dat", appearances.SerializeAsString());
        nlohmann::json catalogue = nlohmann::json::array();
        catalogue.push_back({{"type", "appearances"}, {"file", "appearances.dat"}});
        // An entry of a type the import has no use for. No static.dat is written here, so a load
        // that tried to open it would show up in the tests that expect success.
        catalogue.push_back({{"type", "staticdata"}, {"file", "static.dat"}});
        // Sheets keep the caller's order in the catalogue. That matters when ranges overlap,
        // because the sheet listed first answers for the shared ids.
        for (auto& sheet : sheets)
            catalogue.push_back(sheet);
        m_tmp.write("assets/catalog-content.json", catalogue.dump());
    }
    // The ids are 64 bits wide so that a test can write values no sprite id can hold, such as -1
    // or 5000000000, and see them refused instead of wrapped before they reach the JSON.
    static nlohmann::json sheet(int64_t first, int64_t last, int type, const std::string& file)
    {
        return {{"type", "sprite"}, {"firstspriteid", first}, {"lastspriteid", last}, {"spritetype", type}, {"file", file}};
    }
    // The reference points into a type that g_things holds, so use it only until the next load or
    // terminate. An id in a gap of the list yields the null type, which isNull reports.
    const ThingType& type(uint16_t id, ThingCategory category) { return *g_things.getThingType(id, category); }
};

// One row per schema flag that the import reads: what it sets on the type.
TEST_F(AppearancesTest, FlagsTable)
{
    // set fills the flags message, and check looks at the type built from it. features lists what
    // must be switched on for the row and defaults to none, so most rows leave it out.
    struct Row
    {
        const char* name;
        std::function<void(ap::AppearanceFlags&)> set;
        std::function<bool(const ThingType&)> check;
        std::vector<uint16_t> features = {};
    };
    // Clip goes by its value, but bottom and top count as soon as the field is present, even when
    // false. For hooks the value decides and not the field: south holding EAST gives an east hook.
    // The lens help id is cut to 8 bits, so 1112 reads as 1112 - 4 * 256 = 88.
    const Row rows[] = {
        {"bank", [](auto& f) { f.mutable_bank()->set_waypoints(150); },
         [](const ThingType& t) { return t.isGround() && t.getGroundSpeed() == 150; }},
        {"clip true", [](auto& f) { f.set_clip(true); }, [](const ThingType& t) { return t.isGroundBorder(); }},
        {"clip false", [](auto& f) { f.set_clip(false); }, [](const ThingType& t) { return !t.isGroundBorder(); }},
        {"bottom false", [](auto& f) { f.set_bottom(false); }, [](const ThingType& t) { return t.isOnBottom(); }},
        {"top false", [](auto& f) { f.set_top(false); }, [](const ThingType& t) { return t.isOnTop(); }},
        {"container", [](auto& f) { f.set_container(true); }, [](const ThingType& t) { return t.isContainer(); }},
        {"cumulative", [](auto& f) { f.set_cumulative(true); }, [](const ThingType& t) { return t.isStackable(); }},
        {"usable", [](auto& f) { f.set_usable(true); }, [](const ThingType& t) { return t.isUsable(); }},
        {"forceuse", [](auto& f) { f.set_forceuse(true); }, [](const ThingType& t) { return t.isForceUse(); }},
        {"multiuse", [](auto& f) { f.set_multiuse(true); }, [](const ThingType& t) { return t.isMultiUse(); }},
        {"write", [](auto& f) { f.mutable_write()->set_max_text_length(300); },
         [](const ThingType& t) { return t.isWritable() && t.getMaxTextLength() == 300; }},
        {"write_once", [](auto& f) { f.mutable_write_once()->set_max_text_length_once(40); },
         [](const ThingType& t) { return t.isWritableOnce() && t.getMaxTextLength() == 40; }},
        {"liquidpool", [](auto& f) { f.set_liquidpool(true); }, [](const ThingType& t) { return t.isSplash(); }},
        {"unpass", [](auto& f) { f.set_unpass(true); }, [](const ThingType& t) { return t.isNotWalkable(); }},
        {"unmove", [](auto& f) { f.set_unmove(true); }, [](const ThingType& t) { return t.isNotMoveable(); }},
        {"unsight", [](auto& f) { f.set_unsight(true); }, [](const ThingType& t) { return t.blockProjectile(); }},
        {"avoid", [](auto& f) { f.set_avoid(true); }, [](const ThingType& t) { return t.isNotPathable(); }},
        {"take", [](auto& f) { f.set_take(true); }, [](const ThingType& t) { return t.isPickupable(); }},
        {"liquidcontainer", [](auto& f) { f.set_liquidcontainer(true); },
         [](const ThingType& t) { return t.isFluidContainer(); }},
        {"hang", [](auto& f) { f.set_hang(true); }, [](const ThingType& t) { return t.isHangable(); }},
        {"hook south = EAST", [](auto& f) { f.mutable_hook()->set_south(ap::HOOK_TYPE_EAST); },
         [](const ThingType& t) { return t.isHookEast() && !t.isHookSouth(); }},
        {"hook east = SOUTH", [](auto& f) { f.mutable_hook()->set_east(ap::HOOK_TYPE_SOUTH); },
         [](const ThingType& t) { return t.isHookSouth() && !t.isHookEast(); }},
        {"hook without values", [](auto& f) { f.mutable_hook(); },
         [](const ThingType& t) { return !t.isHookSouth() && !t.isHookEast(); }},
        {"rotate", [](auto& f) { f.set_rotate(true); }, [](const ThingType& t) { return t.isRotateable(); }},
        {"light",
         [](auto& f) {
             // Each mutable_light call returns the same submessage, so the second line adds the
             // colour to the brightness already set.
             f.mutable_light()->set_brightness(7);
             f.mutable_light()->set_color(215);
         },
         [](const ThingType& t) { return t.hasLight() && t.getLight().intensity == 7 && t.getLight().color == 215; }},
        {"dont_hide", [](auto& f) { f.set_dont_hide(true); }, [](const ThingType& t) { return t.isDontHide(); }},
        {"translucent", [](auto& f) { f.set_translucent(true); }, [](const ThingType& t) { return t.isTranslucent(); }},
        {"shift",
         [](auto& f) {
             f.mutable_shift()->set_x(8);
             f.mutable_shift()->set_y(16);
         },
         [](const ThingType& t) { return t.hasDisplacement() && t.getDisplacement() == Point(8, 16); }},
        {"height", [](auto& f) { f.mutable_height()->set_elevation(24); },
         [](const ThingType& t) { return t.hasElevation() && t.getElevation() == 24; }},
        {"lying_object", [](auto& f) { f.set_lying_object(true); }, [](const ThingType& t) { return t.isLyingCorpse(); }},
        {"animate_always", [](auto& f) { f.set_animate_always(true); },
         [](const ThingType& t) { return t.isAnimateAlways(); }},
        {"automap", [](auto& f) { f.mutable_automap()->set_color(129); },
         [](const ThingType& t) { return t.hasMiniMapColor() && t.getMinimapColor() == 129; }},
        {"lenshelp", [](auto& f) { f.mutable_lenshelp()->set_id(1112); },
         [](const ThingType& t) { return t.hasLensHelp() && t.getLensHelp() == static_cast<uint8_t>(1112); }},
        {"fullbank", [](auto& f) { f.set_fullbank(true); }, [](const ThingType& t) { return t.isFullGround(); }},
        {"ignore_look", [](auto& f) { f.set_ignore_look(true); }, [](const ThingType& t) { return t.isIgnoreLook(); }},
        {"clothes", [](auto& f) { f.mutable_clothes()->set_slot(4); },
         [](const ThingType& t) { return t.isCloth() && t.getClothSlot() == 4; }},
        {"market, name of the type",
         [](auto& f) {
             // Covers every conversion of the market block in one row: the category as a number
             // (rings read as 11), ids cut to 16 bits (70000 becomes 4464) and the professions
             // folded into a bit mask.
             auto* m = f.mutable_market();
             m->set_category(ap::ITEM_CATEGORY_RINGS);
             m->set_trade_as_object_id(70000); // 16 bits kept
             m->set_show_as_object_id(3);
             // Must lose to the type's own name, "thing", because feature 100 is off in this row.
             // The next row switches it on and expects "other".
             m->set_name("other");
             // Three professions go in, but the expected mask 0b1001 has only bits 0 and 3 set, so
             // one of the three adds no bit of its own.
             m->add_restrict_to_profession(ap::PLAYER_PROFESSION_NONE);
             m->add_restrict_to_profession(ap::PLAYER_PROFESSION_KNIGHT);
             m->add_restrict_to_profession(ap::PLAYER_PROFESSION_DRUID);
             m->set_minimum_level(8);
         },
         [](const ThingType& t) {
             const MarketData& m = t.getMarketData();
             return t.isMarketable() && m.category == 11 && m.tradeAs == 70000 % 65536 && m.showAs == 3 &&
                 m.name == "thing" && m.restrictVocation == 0b1001 && m.requiredLevel == 8;
         }},
        {"market name with feature 100", [](auto& f) { f.mutable_market()->set_name("other"); },
         [](const ThingType& t) { return t.getMarketData().name == "other"; }, {kFeatureSprAssets}},
        {"wrap", [](auto& f) { f.set_wrap(true); }, [](const ThingType& t) { return t.isWrapable(); }},
        {"unwrap", [](auto& f) { f.set_unwrap(true); }, [](const ThingType& t) { return t.isUnwrapable(); }},
        {"topeffect", [](auto& f) { f.set_topeffect(true); }, [](const ThingType& t) { return t.isTopEffect(); }},
        {"default_action", [](auto& f) { f.mutable_default_action()->set_action(ap::PLAYER_ACTION_OPEN); },
         [](const ThingType& t) { return t.getDefaultAction() == 3; }},
        {"npcsaledata",
         [](auto& f) {
             // Two offers check that the repeated field is kept in order. The first fills every
             // compared member, the second has only a name and must still become an entry of its
             // own.
             auto* npc = f.add_npcsaledata();
             npc->set_name("Rashid");
             npc->set_location("Svargrond");
             npc->set_sale_price(10);
             npc->set_buy_price(20);
             npc->set_currency_object_type_id(3031);
             npc->set_currency_quest_flag_display_name("gold");
             f.add_npcsaledata()->set_name("Second");
         },
         [](const ThingType& t) {
             const auto& offers = t.getNpcSaleData();
             return offers.size() == 2 && offers[0] == NPCData{"Rashid", "Svargrond", 10, 20, 3031, "gold"} &&
                 offers[1].name == "Second" && t.hasBit(ThingBitNpcSaleData);
         }},
        {"cyclopediaitem", [](auto& f) { f.mutable_cyclopediaitem()->set_cyclopedia_type(9); },
         [](const ThingType& t) { return t.getCyclopediaType() == 9; }},
        {"ammo", [](auto& f) { f.set_ammo(true); }, [](const ThingType& t) { return t.isAmmo(); }},
        {"show_off_socket", [](auto& f) { f.set_show_off_socket(true); }, [](const ThingType& t) { return t.isPodium(); }},
        {"upgradeclassification", [](auto& f) { f.mutable_upgradeclassification()->set_upgrade_classification(3); },
         [](const ThingType& t) { return t.getClassification() == 3; }},
        {"wearout", [](auto& f) { f.set_wearout(true); }, [](const ThingType& t) { return t.hasWearOut(); }},
        {"clockexpire", [](auto& f) { f.set_clockexpire(true); }, [](const ThingType& t) { return t.hasClockExpire(); }},
        {"expire", [](auto& f) { f.set_expire(true); }, [](const ThingType& t) { return t.hasExpire(); }},
        {"expirestop", [](auto& f) { f.set_expirestop(true); }, [](const ThingType& t) { return t.hasExpireStop(); }},
        {"deco_kit", [](auto& f) { f.set_deco_kit(true); },
         [](const ThingType& t) { return t.hasAttribute(ThingAttrDecoKit); }},
        {"proficiency without 135", [](auto& f) { f.mutable_proficiency()->set_proficiency_id(5); },
         [](const ThingType& t) { return t.getProficiencyId() == 0 && !t.hasBit(ThingBitProficiency); }},
        {"proficiency with 135", [](auto& f) { f.mutable_proficiency()->set_proficiency_id(5); },
         [](const ThingType& t) { return t.getProficiencyId() == 5 && t.hasBit(ThingBitProficiency); },
         {kFeatureProficiencies}},
        {"skillwheel_gem",
         [](auto& f) {
             f.mutable_skillwheel_gem()->set_gem_quality_id(2);
             f.mutable_skillwheel_gem()->set_vocation_id(4);
         },
         [](const ThingType& t) {
             return t.hasSkillWheelGem() && t.getSkillWheelGemQualityId() == 2 && t.getSkillWheelGemVocationId() == 4;
         }},
        {"dual_wielding", [](auto& f) { f.set_dual_wielding(true); }, [](const ThingType& t) { return t.isDualWield(); }},
        {"imbueable", [](auto& f) { f.mutable_imbueable()->set_slot_count(3); },
         [](const ThingType& t) { return t.getImbueSlots() == 3 && t.hasBit(ThingBitImbueable); }},
        {"restrict_to_vocation",
         [](auto& f) {
             // Unlike the market professions, these stay a list of enum numbers in the order
             // given, 3 and then 10. In the weapon rows further down several kinds share a number:
             // bow, crossbow and throw all read as 19.
             f.add_restrict_to_vocation(ap::PLAYER_PROFESSION_SORCERER);
             f.add_restrict_to_vocation(ap::PLAYER_PROFESSION_PROMOTED);
         },
         [](const ThingType& t) { return t.getRestrictVocation() == std::vector<uint32_t>{3, 10}; }},
        {"minimum_level", [](auto& f) { f.set_minimum_level(250); },
         [](const ThingType& t) { return t.getMinimumLevel() == 250; }},
        {"weapon sword", [](auto& f) { f.set_weapon_type(ap::WEAPON_TYPE_SWORD); },
         [](const ThingType& t) { return t.getWeaponType() == 20; }},
        {"weapon axe", [](auto& f) { f.set_weapon_type(ap::WEAPON_TYPE_AXE); },
         [](const ThingType& t) { return t.getWeaponType() == 17; }},
        {"weapon club", [](auto& f) { f.set_weapon_type(ap::WEAPON_TYPE_CLUB); },
         [](const ThingType& t) { return t.getWeaponType() == 18; }},
        {"weapon fist", [](auto& f) { f.set_weapon_type(ap::WEAPON_TYPE_FIST); },
         [](const ThingType& t) { return t.getWeaponType() == 27; }},
        {"weapon bow", [](auto& f) { f.set_weapon_type(ap::WEAPON_TYPE_BOW); },
         [](const ThingType& t) { return t.getWeaponType() == 19; }},
        {"weapon crossbow", [](auto& f) { f.set_weapon_type(ap::WEAPON_TYPE_CROSSBOW); },
         [](const ThingType& t) { return t.getWeaponType() == 19; }},
        {"weapon throw", [](auto& f) { f.set_weapon_type(ap::WEAPON_TYPE_THROW); },
         [](const ThingType& t) { return t.getWeaponType() == 19; }},
        {"weapon wand", [](auto& f) { f.set_weapon_type(ap::WEAPON_TYPE_WAND_ROD); },
         [](const ThingType& t) { return t.getWeaponType() == 21; }},
        {"weapon none", [](auto& f) { f.set_weapon_type(ap::WEAPON_TYPE_NOWEAPON); },
         [](const ThingType& t) { return t.getWeaponType() == 0; }},
        {"flags not read", [](auto& f) {
             // These fields are present in the message but must leave the flag mask at 0. The two
             // hook booleans here are separate from the hook submessage, which is the one that
             // sets a hook.
             f.set_no_movement_animation(true);
             f.set_corpse(true);
             f.set_hook_south(true);
             f.set_hook_east(true);
             f.mutable_transparencylevel()->set_level(3);
         },
         [](const ThingType& t) { return t.getFlags() == 0; }},
    };
    for (const Row& row : rows) {
        // All rows share the same EXPECT lines, so a failure could not be told apart without the
        // row name in its output.
        SCOPED_TRACE(row.name);
        // The features belong to the fixture's game object and outlive a row. Left in place,
        // feature 100 from one row would change how later rows read their market name.
        m_game->features.clear();
        for (uint16_t feature : row.features)
            m_game->features[feature] = true;
        ap::Appearance appearance;
        appearance.set_id(100);
        // The name also serves as the market name in the rows without feature 100, so changing it
        // breaks the market row.
        appearance.set_name("thing");
        row.set(*appearance.mutable_flags());
        ThingType type;
        // Builds the type directly, without files or g_things. The features must be set before
        // this call, because they decide what is read from the flags.
        type.unserializeAppearance(100, ThingCategoryItem, appearance);
        // EXPECT and not ASSERT, so one bad row does not hide the results of the rows after it.
        EXPECT_TRUE(row.check(type));
        EXPECT_EQ(type.getId(), 100);
        EXPECT_EQ(type.getName(), "thing");
    }
}

TEST_F(AppearancesTest, ImportBuildsEveryCategoryAndTheSheets)
{
    // The expected sizes depend on this: a sprite from the 64 x 64 sheet covers 64 / 32 = 2 tiles
    // each way, hence Size(2, 2) for item 103.
    setSpriteSize(32);
    ap::Appearances appearances;
    ap::Appearance* item = appearances.add_object();
    item->set_id(102);
    item->set_name("Sword");
    item->set_description("sharp");
    // Sprite 5 lies in the first sheet, the only one whose file exists, so the image check at the
    // end can decode it.
    addGroup(*item, ap::FIXED_FRAME_GROUP_OBJECT_INITIAL, 1, 1, 1, 1, 1, 5);
    ap::Appearance* big = appearances.add_object();
    big->set_id(103);
    // Sprite 3000 is the first id of the type 3 sheet. The item itself has only 1 x 1 patterns, so
    // its larger size can come only from the sheet.
    addGroup(*big, ap::FIXED_FRAME_GROUP_OBJECT_INITIAL, 1, 1, 1, 1, 1, 3000);
    // An effect with an id and nothing else: it must still take its slot in the list, with no
    // size.
    appearances.add_effect()->set_id(7);
    ap::Appearance* missile = appearances.add_missile();
    missile->set_id(2);
    addGroup(*missile, ap::FIXED_FRAME_GROUP_OBJECT_INITIAL, 3, 3, 1, 1, 1, 20);

    // Only this sheet gets a file. The other two are named in the catalogue but never written, so
    // the load must register sheets without opening them.
    m_tmp.write("assets/sheet-a.bmp.lzma", testsheet::sheetFile(testsheet::solidSheet(255, 0, 0, 255)));
    // Ids 1 to 1000 claimed, but a type-0 sheet holds 144: lowered to 144. The second sheet overlaps
    // the first; the third is a 64 x 64 sheet (type 3).
    writeAssets(appearances, {sheet(1, 1000, 0, "sheet-a.bmp.lzma"), sheet(100, 200, 0, "sheet-b.bmp.lzma"),
                              sheet(3000, 3030, 3, "sheet-c.bmp.lzma")});

    // Set before the load so that the hash check at the end of the test covers what the load logs.
    LogMark mark;
    ASSERT_TRUE(g_things.loadAppearances("/assets/"));
    EXPECT_TRUE(g_things.isDatLoaded());
    EXPECT_EQ(g_things.getAssetHash(), "c0ffee");
    EXPECT_EQ(g_spriteAppearances.getSheetCount(), 3u);
    EXPECT_EQ(g_spriteAppearances.getPath(), "/assets/");
    // One more than the highest last id: the sheets end at 3030, and id 0 is counted too.
    EXPECT_EQ(g_spriteAppearances.getSpritesCount(), 3031);
    // Id 144 lies in both ranges, 1 to 144 and 100 to 200, and the sheet listed first wins.
    EXPECT_EQ(g_spriteAppearances.getSheetBySpriteId(144)->getFile(), "sheet-a.bmp.lzma");
    EXPECT_EQ(g_spriteAppearances.getSheetBySpriteId(144)->getLastId(), 144);
    // Shows that the lowered end is really used: with the claimed range of 1 to 1000 the first
    // sheet would have answered for 150 as well.
    EXPECT_EQ(g_spriteAppearances.getSheetBySpriteId(150)->getFile(), "sheet-b.bmp.lzma");

    // Each list is indexed by id, so its length is the highest id plus one: 103 + 1 for items, 7 +
    // 1 for effects, 2 + 1 for missiles. The creatures, which have no entry in this catalogue,
    // keep just slot 0.
    EXPECT_EQ(g_things.getThingTypes(ThingCategoryItem).size(), 104u);
    EXPECT_EQ(g_things.getThingTypes(ThingCategoryCreature).size(), 1u);
    EXPECT_EQ(g_things.getThingTypes(ThingCategoryEffect).size(), 8u);
    EXPECT_EQ(g_things.getThingTypes(ThingCategoryMissile).size(), 3u);
    const ThingType& sword = type(102, ThingCategoryItem);
    EXPECT_EQ(sword.getName(), "Sword");
    EXPECT_EQ(sword.getDescription(), "sharp");
    EXPECT_EQ(sword.getSize(), Size(1, 1));
    EXPECT_EQ(sword.getSprites(), std::vector<uint32_t>{5});
    // Nothing defines id 101, yet it lies below 103, so its slot is filled with the null type.
    EXPECT_TRUE(type(101, ThingCategoryItem).isNull());
    EXPECT_EQ(type(103, ThingCategoryItem).getSize(), Size(2, 2));
    EXPECT_EQ(type(7, ThingCategoryEffect).getSize(), Size(-1, -1)); // no group, no sheet
    EXPECT_EQ(type(2, ThingCategoryMissile).getSprites().size(), 9u);

    // The sheet decodes on demand from the file the catalogue named.
    bool busy = false;
    const ImagePtr image = g_spriteAppearances.getSpriteImage(5, busy);
    ASSERT_TRUE(image);
    // The first byte of the first pixel must be the first value given to solidSheet; a decode that
    // swapped the colour channels would give 0 here.
    EXPECT_EQ(image->getPixels()[0], 255);
    // The hash file was written for this load, so the warning about a missing hash must not
    // appear.
    EXPECT_FALSE(mark.has(Fw::LogWarning, "asset hash"));
}

TEST_F(AppearancesTest, OutfitGroupsReLaidToTheLargestPatterns)
{
    ap::Appearances appearances;
    ap::Appearance* outfit = appearances.add_outfit();
    outfit->set_id(128);
    addGroup(*outfit, ap::FIXED_FRAME_GROUP_OUTFIT_IDLE, 1, 4, 1, 1, 1, 1); // ids 1..4
    addGroup(*outfit, ap::FIXED_FRAME_GROUP_OUTFIT_MOVING, 1, 2, 1, 1, 3, 10); // ids 10..15
    writeAssets(appearances);
    ASSERT_TRUE(g_things.loadAppearances("/assets/"));

    const ThingType& t = type(128, ThingCategoryCreature);
    // The phases of the groups add up, 1 idle + 3 moving = 4, while each pattern count takes the
    // larger value, max(4, 2) = 4. That makes 4 * 4 = 16 ids in one common layout.
    EXPECT_EQ(t.getPhases(), 4);
    EXPECT_EQ(t.getNumPatternY(), 4);
    // Idle phase as it was; each moving phase's pattern y 2 and 3 repeat its pattern y 1.
    EXPECT_EQ(t.getSprites(), (std::vector<uint32_t>{1, 2, 3, 4, 10, 11, 11, 11, 12, 13, 13, 13, 14, 15, 15, 15}));
    ASSERT_NE(t.getAnimator(), nullptr);
    // Only the moving group's three phases are animated; the idle phase is part of getPhases but
    // not of the animator. The idle group carried no animation message, so its animator stays
    // null.
    EXPECT_EQ(t.getAnimator()->getPhaseCount(), 3);
    EXPECT_EQ(t.getIdleAnimator(), nullptr);
}

TEST_F(AppearancesTest, AGroupWithoutSpriteInfoGivesIdsZeroInTheReLayout)
{
    ap::Appearance appearance;
    appearance.set_id(5);
    appearance.add_frame_group()->set_fixed_frame_group(ap::FIXED_FRAME_GROUP_OUTFIT_IDLE); // counts all 0
    addGroup(appearance, ap::FIXED_FRAME_GROUP_OUTFIT_MOVING, 2, 1, 1, 1, 1, 7);
    ThingType t;
    t.unserializeAppearance(5, ThingCategoryCreature, appearance);
    // The empty group still counts as one phase. With the larger pattern x of 2 it takes two
    // slots, and since it has no sprite to repeat, both hold 0 ahead of the moving group's 7 and
    // 8.
    EXPECT_EQ(t.getPhases(), 2);
    EXPECT_EQ(t.getNumPatternX(), 2);
    EXPECT_EQ(t.getSprites(), (std::vector<uint32_t>{0, 0, 7, 8}));
}

TEST_F(AppearancesTest, AnimationPhasesAndStart)
{
    ap::Appearance appearance;
    appearance.set_id(1);
    ap::SpriteInfo* info = appearance.add_frame_group()->mutable_sprite_info();
    info->set_pattern_width(1);
    info->set_pattern_height(1);
    info->set_pattern_depth(1);
    info->set_layers(1);
    info->add_sprite_id(7); // two ids short: the rest read 0
    ap::SpriteAnimation* animation = info->mutable_animation();
    // Three phases are added, and only the middle one is given durations. The first and last must
    // nevertheless read 100 and 200 in the checks below.
    animation->add_sprite_phase();
    animation->add_sprite_phase()->set_duration_min(100);
    animation->mutable_sprite_phase(1)->set_duration_max(200);
    animation->add_sprite_phase();
    animation->set_loop_count(0x1FF); // low 8 bits, signed: -1
    animation->set_default_start_phase(9); // past the count: starts at 0
    // The type stores the opposite sense: synchronized true must give isAsync false.
    animation->set_synchronized(true);

    ThingType t;
    t.unserializeAppearance(1, ThingCategoryEffect, appearance);
    // The group names no kind, and its animation is found as the idle animator, whereas the moving
    // group of an outfit fills getAnimator.
    ThingTypeAnimator* animator = t.getIdleAnimator();
    ASSERT_NE(animator, nullptr);
    ASSERT_EQ(animator->getDurations().size(), 3u);
    for (const auto& d : animator->getDurations()) {
        EXPECT_EQ(d.minimum, 100);
        EXPECT_EQ(d.maximum, 200);
    }
    EXPECT_EQ(animator->getLoopCount(), -1);
    EXPECT_FALSE(animator->isAsync());
    EXPECT_EQ(t.getSprites(), (std::vector<uint32_t>{7, 0, 0}));
}

TEST_F(AppearancesTest, LimitsFailTheImport)
{
    struct Case
    {
        const char* name;
        std::function<void(ap::Appearance&)> build;
        const char* error;
    };
    // Each case passes one limit only. 16 * 16 * 16 = 4096 is exactly allowed, so the single
    // sprite of the second group is what fails it, which shows that the groups are summed. 200 +
    // 56 = 256 phases is one too many, while their 256 sprites stay far below 4096.
    const Case cases[] = {
        {"4097 sprites over two groups",
         [](ap::Appearance& a) {
             addGroup(a, ap::FIXED_FRAME_GROUP_OUTFIT_IDLE, 16, 16, 16, 1, 1, 1);
             addGroup(a, ap::FIXED_FRAME_GROUP_OUTFIT_MOVING, 1, 1, 1, 1, 1, 1);
         },
         "a thing type has more than 4096 sprites"},
        {"255 in every count",
         [](ap::Appearance& a) {
             // The product 255 * 255 * 255 * 255 = 4228250625 does not fit a signed 32-bit
             // integer, so the limit check must not overflow. The counts are set by hand because
             // addGroup would try to add that many ids, and the import must refuse them from the
             // counts alone.
             ap::SpriteInfo* info = a.add_frame_group()->mutable_sprite_info();
             info->set_pattern_width(255);
             info->set_pattern_height(255);
             info->set_pattern_depth(255);
             info->set_layers(255);
         },
         "a thing type has more than 4096 sprites"},
        {"256 phases",
         [](ap::Appearance& a) {
             addGroup(a, ap::FIXED_FRAME_GROUP_OUTFIT_IDLE, 1, 1, 1, 1, 200, 1);
             addGroup(a, ap::FIXED_FRAME_GROUP_OUTFIT_MOVING, 1, 1, 1, 1, 56, 1);
         },
         "a thing type has more than 255 phases"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ap::Appearances appearances;
        ap::Appearance* a = appearances.add_outfit();
        a->set_id(1);
        c.build(*a);
        writeAssets(appearances);
        // A new mark for each case, so the count of 1 is not disturbed by the error of the case
        // before.
        LogMark mark;
        EXPECT_FALSE(g_things.loadAppearances("/assets/"));
        EXPECT_EQ(mark.count(Fw::LogError, std::string("Failed to load '/assets/' (Appearances): ") + c.error), 1);
        EXPECT_FALSE(g_things.isDatLoaded());
    }
}

TEST_F(AppearancesTest, CountsAreKeptIn8Bits)
{
    ap::Appearance appearance;
    ap::SpriteInfo* info = appearance.add_frame_group()->mutable_sprite_info();
    // 257 - 256 = 1, and the number of sprites follows from the stored counts: 1 * 1 * 1 * 1 = 1.
    // The second id, 5, is therefore left out even though the message has it.
    info->set_pattern_width(257); // stored as 1
    info->set_pattern_height(1);
    info->set_pattern_depth(1);
    info->set_layers(1);
    info->add_sprite_id(4);
    info->add_sprite_id(5);
    ThingType t;
    // The message has no id of its own here; the type takes the one passed in.
    t.unserializeAppearance(1, ThingCategoryItem, appearance);
    EXPECT_EQ(t.getNumPatternX(), 1);
    EXPECT_EQ(t.getSprites(), std::vector<uint32_t>{4});
}

TEST_F(AppearancesTest, FailuresClearTheLoadedFlag)
{
    ap::Appearances appearances;
    appearances.add_object()->set_id(100);
    // The empty sheet list is spelled out only to reach the last argument, which leaves out the
    // hash file.
    writeAssets(appearances, nlohmann::json::array(), false);
    LogMark hash;
    ASSERT_TRUE(g_things.loadAppearances("/assets/"));
    // The fixed text that stands in when the hash file cannot be read. A missing hash is a warning
    // and not a failure, so the load still returns true.
    EXPECT_EQ(g_things.getAssetHash(), "appearancesHash");
    EXPECT_EQ(hash.count(Fw::LogWarning, "Cannot load asset hash identifier from assets.json.sha256: "), 1);
    ASSERT_TRUE(g_things.isDatLoaded());

    struct Case
    {
        const char* name;
        std::string appearances;
        // Empty means a valid catalogue that names appearances.dat, "-" means no catalogue file,
        // and any other text is written as it stands.
        std::string catalogue;
        const char* error;
    };
    // The zero byte needs the std::string(1, '\0') form, because a plain literal would end at it.
    // Protobuf allows no field number 0, so parsing stops there. In the last case the JSON is
    // valid, but the first id is text where a number is needed.
    const Case cases[] = {
        {"unparsable", std::string(1, '\0') + "\x08\x01", "", "Couldn't parse appearances lib."},
        {"no catalogue", "", "-", "catalog-content.json"},
        {"catalogue not JSON", "", "[", "parse error"},
        {"sheet id not a number", "", R"([{"type":"sprite","firstspriteid":"1","lastspriteid":2,"spritetype":0,"file":"s"}])",
         "type must be number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the manager so that no case builds on the one before. The good load that follows
        // puts the loaded flag at true, without which the final check could not show that a
        // failure clears it.
        g_things.terminate();
        g_things.init();
        ASSERT_TRUE(g_things.loadAppearances("/assets/")); // an earlier good load
        m_tmp.write("other/appearances.dat", c.appearances);
        // The folder is shared by the cases, so a catalogue from an earlier one would still be
        // there for the case that needs none. remove only returns false when there is no file.
        std::filesystem::remove(m_tmp / "other/catalog-content.json");
        if (c.catalogue != "-")
            m_tmp.write("other/catalog-content.json",
                        c.catalogue.empty() ? R"([{"type":"appearances","file":"appearances.dat"}])" : c.catalogue);
        LogMark mark;
        EXPECT_FALSE(g_things.loadAppearances("/other/"));
        // The text stops before the reason, which differs from case to case and is looked for in
        // the next check.
        EXPECT_EQ(mark.count(Fw::LogError, "Failed to load '/other/' (Appearances): "), 1);
        EXPECT_TRUE(mark.has(Fw::LogError, c.error));
        EXPECT_FALSE(g_things.isDatLoaded());
    }
}

TEST_F(AppearancesTest, IdsAbove16BitsAreSkipped)
{
    ap::Appearances appearances;
    appearances.add_object()->set_id(100);
    // Cut to 16 bits this would be 10240 and would stretch the item list to 10241 entries; the
    // size of 101 checked below rules that out.
    appearances.add_object()->set_id(4000000000u);
    // 65636 - 65536 = 100, so a cut id would overwrite the valid object 100.
    appearances.add_object()->set_id(65636);
    writeAssets(appearances, {sheet(-1, 5, 0, "neg"), sheet(1, 5000000000, 0, "huge")});
    LogMark mark;
    ASSERT_TRUE(g_things.loadAppearances("/assets/"));
    EXPECT_EQ(g_things.getThingTypes(ThingCategoryItem).size(), 101u);
    EXPECT_EQ(mark.count(Fw::LogWarning, "Appearance id 4000000000 in category 0 is above 65535, skipped"), 1);
    EXPECT_EQ(mark.count(Fw::LogWarning, "Appearance id 65636 in category 0 is above 65535, skipped"), 1);
    // Both sheets are dropped, one for a first id below 0 and one for a last id beyond 32 bits,
    // and the load as a whole still succeeds.
    EXPECT_EQ(g_spriteAppearances.getSheetCount(), 0u);
    EXPECT_EQ(mark.count(Fw::LogWarning, "Sprite sheet 'neg' range -1-5 is outside the sprite ids, skipped"), 1);
    EXPECT_EQ(mark.count(Fw::LogWarning, "Sprite sheet 'huge' range 1-5000000000 is outside the sprite ids, skipped"), 1);
}

TEST_F(AppearancesTest, Feature100EnrichesDatItemsOnly)
{
    testdat::Layout layout;
    useLayout(layout);
    // The enrichment changes types that exist already, so a plain catalogue has to be loaded
    // first; its items end at id 102.
    ASSERT_TRUE(load("catalogue", testdat::plainCatalogue(layout, 3)));
    m_game->features[kFeatureSprAssets] = true;
    // Holds the object itself, so the later comparison shows that item 100 was kept and not
    // rebuilt with equal contents.
    const ThingTypePtr before = g_things.getThingType(100, ThingCategoryItem);

    ap::Appearances appearances;
    ap::Appearance* item = appearances.add_object();
    item->set_id(101);
    item->mutable_flags()->mutable_market()->set_name("Golden");
    item->mutable_flags()->add_npcsaledata()->set_name("Trader");
    // Past the end of the item list. It must be reported and passed over, with neither a new slot
    // nor a failed load as the result.
    appearances.add_object()->set_id(900);
    appearances.add_object()->set_id(65636); // narrowed, it would be item 100
    appearances.add_object()->mutable_flags()->set_container(true); // id 0: the null type
    ap::Appearance* creature = appearances.add_outfit();
    creature->set_id(1);
    creature->mutable_flags()->set_container(true);
    m_tmp.write("enrich.dat", appearances.SerializeAsString());

    LogMark mark;
    // With feature 100 on, the path names a single file and not a folder with a catalogue. The
    // .dat ending may be left out, as here, or given, as in the broken case below.
    ASSERT_TRUE(g_things.loadAppearances("/enrich"));
    EXPECT_EQ(g_things.getThingType(100, ThingCategoryItem), before);
    EXPECT_EQ(g_things.getThingType(101, ThingCategoryItem)->getMarketData().name, "Golden");
    EXPECT_EQ(g_things.getThingType(101, ThingCategoryItem)->getNpcSaleData().size(), 1u);
    EXPECT_FALSE(g_things.getThingType(100, ThingCategoryItem)->isMarketable());
    EXPECT_FALSE(g_things.getNullThingType()->isContainer());
    // Still 103, ids 0 to 102: a full import would have grown the list to 901 for id 900.
    EXPECT_EQ(g_things.getThingTypes(ThingCategoryItem).size(), 103u);
    EXPECT_EQ(mark.count(Fw::LogError, "Invalid thing type client id 900 in category 0"), 1);
    EXPECT_EQ(mark.count(Fw::LogWarning, "Appearance id 65636 in category 0 is above 65535, skipped"), 1);

    m_tmp.write("broken.dat", std::string(1, '\0') + "\x08");
    LogMark broken;
    EXPECT_FALSE(g_things.loadAppearances("/broken.dat"));
    // The reason always says appearances.dat, whatever the file is called, and differs from the
    // "appearances lib." text of the catalogue import. The real path stands in the first part.
    EXPECT_EQ(broken.count(Fw::LogError, "Failed to load '/broken.dat' (Appearances): Couldn't parse appearances.dat."), 1);
}

TEST_F(AppearancesTest, ScriptLoadsAppearances)
{
    ap::Appearances appearances;
    appearances.add_effect()->set_id(3);
    writeAssets(appearances);
    // Category 2 is the effect list from the script's side. Effect 3 makes it 3 + 1 = 4 entries
    // long, and tostring is needed because Lua cannot join a boolean to a string.
    runLua("ok = tostring(g_things.loadAppearances('/assets/')) .. ' ' .. #g_things.getThingTypes(2)");
    EXPECT_EQ(luaGlobal("ok"), "true 4");
}

} // namespace

namespace {

// The fuzz seeds parse and import: the fuzzer starts from whole catalogues, not from a header error.
TEST_F(AppearancesTest, EveryFuzzSeedImports)
{
    // Counted so that an empty corpus folder fails the test at the end; otherwise the loop would
    // pass without having checked anything.
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VESKAR_FUZZ_CORPUS) + "/fuzz_appearances")) {
        ap::Appearances appearances;
        // Parsed here first, because writeAssets takes a message and serialises it again. A seed
        // that does not parse ends the test at once and is named in the output.
        ASSERT_TRUE(appearances.ParseFromString(readRealFile(entry.path()))) << entry.path();
        // Overwrites the assets of the previous seed. The catalogue lists no sheets, so the seeds
        // must import without them.
        writeAssets(appearances);
        EXPECT_TRUE(g_things.loadAppearances("/assets/")) << entry.path();
        ++seeds;
    }
    EXPECT_GE(seeds, 2);
}

} // namespace
