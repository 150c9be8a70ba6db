// The protobuf catalogue import: the JSON catalogue's sprite sheets, the appearances file turned into
// thing types, and the "appearances.dat" enrichment of dat item types.
#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "app/gameconfig.h"
#include "client/client.h"
#include "client/things/spriteappearances.h"
#include "client/things/thingtypeanimator.h"
#include "client/things/thingtypemanager.h"
#include "core/exception.h"
#include "core/logger.h"
#include "resources/resourcemanager.h"
#include "schema/appearances.pb.h"

namespace ap = veskar::protobuf::appearances;

namespace {

// Selects the route in loadAppearances: on, existing item types are only enriched; off, the sheets
// and all four type lists are replaced from the catalogue.
constexpr uint16_t kFeatureSprAssets = Client::kFeatureSprAssets;
constexpr uint16_t kFeatureProficiencies = 135;
// Stored as the asset hash when the hash file can't be read, so m_assetHash is set on either path.
constexpr std::string_view kFallbackHash = "appearancesHash";

// False when there is no game, which makes loadAppearances take the catalogue route and
// applyAppearanceFlags skip proficiencies.
bool gameFeature(uint16_t feature)
{
    const GameService* game = g_client.getGame();
    return game && game->getFeature(feature);
}

// The market category of the matching weapon class; 0 for no weapon.
uint32_t weaponCategory(ap::WEAPON_TYPE type)
{
    switch (type) {
        case ap::WEAPON_TYPE_SWORD: return ap::ITEM_CATEGORY_SWORDS;
        case ap::WEAPON_TYPE_AXE: return ap::ITEM_CATEGORY_AXES;
        case ap::WEAPON_TYPE_CLUB: return ap::ITEM_CATEGORY_CLUBS;
        case ap::WEAPON_TYPE_FIST: return ap::ITEM_CATEGORY_FIST_WEAPONS;
        // Three weapon types share the one distance category, so the weapon type can't be
        // recovered from the result.
        case ap::WEAPON_TYPE_BOW:
        case ap::WEAPON_TYPE_CROSSBOW:
        case ap::WEAPON_TYPE_THROW: return ap::ITEM_CATEGORY_DISTANCE_WEAPONS;
        case ap::WEAPON_TYPE_WAND_ROD: return ap::ITEM_CATEGORY_WANDS_RODS;
        default: return 0;
    }
}

// ParseFromArray takes its length as an int, so the size is tested first; && stops a larger buffer
// from reaching the narrowing cast. False means either too large or not parseable.
bool parseAppearances(ap::Appearances& appearances, const std::string& bytes)
{
    return bytes.size() <= static_cast<size_t>(std::numeric_limits<int>::max()) &&
        appearances.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()));
}

// Remembers where a frame group's ids start in m_spriteIds and the grid they are laid out on. The
// ThingType members hold one shape only, so without this record the earlier groups' ids could no
// longer be addressed when the shapes differ.
struct GroupShape
{
    size_t first = 0;
    uint32_t x = 0, y = 0, z = 0, layers = 0, phases = 0;
};

} // namespace

// Runs on a fresh type from unserializeAppearance and on an already loaded item type from
// loadAppearances. It only adds: a flag missing from the message clears nothing, and the NPC and
// vocation lists are appended to. Plain bool flags count by value, while flags that carry data
// count by presence.
void ThingType::applyAppearanceFlags(const ap::AppearanceFlags& flags)
{
    if (flags.has_bank()) {
        setAttribute(ThingAttrGround);
        m_groundSpeed = static_cast<uint16_t>(flags.bank().waypoints());
    }
    if (flags.clip())
        setAttribute(ThingAttrGroundBorder);
    // Presence decides, not the value: a stored false still sets these two.
    if (flags.has_bottom())
        setAttribute(ThingAttrOnBottom);
    if (flags.has_top())
        setAttribute(ThingAttrOnTop);
    if (flags.container())
        setAttribute(ThingAttrContainer);
    if (flags.cumulative())
        setAttribute(ThingAttrStackable);
    if (flags.usable())
        setAttribute(ThingAttrUsable);
    if (flags.forceuse())
        setAttribute(ThingAttrForceUse);
    if (flags.multiuse())
        setAttribute(ThingAttrMultiUse);
    if (flags.has_write()) {
        setAttribute(ThingAttrWritable);
        m_maxTextLength = static_cast<uint16_t>(flags.write().max_text_length());
    }
    // Shares m_maxTextLength with the writable flag above; when both are present, this later block
    // decides the length.
    if (flags.has_write_once()) {
        setAttribute(ThingAttrWritableOnce);
        m_maxTextLength = static_cast<uint16_t>(flags.write_once().max_text_length_once());
    }
    if (flags.liquidpool())
        setAttribute(ThingAttrSplash);
    if (flags.unpass())
        setAttribute(ThingAttrNotWalkable);
    if (flags.unmove())
        setAttribute(ThingAttrNotMoveable);
    if (flags.unsight())
        setAttribute(ThingAttrBlockProjectile);
    if (flags.avoid())
        setAttribute(ThingAttrNotPathable);
    if (flags.take())
        setAttribute(ThingAttrPickupable);
    if (flags.liquidcontainer())
        setAttribute(ThingAttrFluidContainer);
    if (flags.hang())
        setAttribute(ThingAttrHangable);
    if (flags.has_hook()) {
        const ap::AppearanceFlagHook& hook = flags.hook();
        // The attribute follows the value stored in the field, not the field's name: a south field
        // that holds HOOK_TYPE_EAST sets the east hook. Any other value present gives south. Both
        // attributes can end up set.
        for (const auto& [present, value] : {std::pair{hook.has_south(), hook.south()}, std::pair{hook.has_east(), hook.east()}}) {
            if (!present)
                continue;
            setAttribute(value == ap::HOOK_TYPE_EAST ? ThingAttrHookEast : ThingAttrHookSouth);
        }
    }
    if (flags.rotate())
        setAttribute(ThingAttrRotateable);
    if (flags.has_light()) {
        setAttribute(ThingAttrLight);
        m_light.intensity = static_cast<uint8_t>(flags.light().brightness());
        m_light.color = static_cast<uint8_t>(flags.light().color());
    }
    if (flags.dont_hide())
        setAttribute(ThingAttrDontHide);
    if (flags.translucent())
        setAttribute(ThingAttrTranslucent);
    if (flags.has_shift()) {
        setAttribute(ThingAttrDisplacement);
        m_displacement = Point(static_cast<int>(flags.shift().x()), static_cast<int>(flags.shift().y()));
    }
    if (flags.has_height()) {
        setAttribute(ThingAttrElevation);
        m_elevation = static_cast<uint8_t>(flags.height().elevation());
    }
    if (flags.lying_object())
        setAttribute(ThingAttrLyingCorpse);
    if (flags.animate_always())
        setAttribute(ThingAttrAnimateAlways);
    if (flags.has_automap()) {
        setAttribute(ThingAttrMinimapColor);
        m_minimapColor = static_cast<uint8_t>(flags.automap().color());
    }
    if (flags.has_lenshelp()) {
        setAttribute(ThingAttrLensHelp);
        m_lensHelp = static_cast<uint8_t>(flags.lenshelp().id());
    }
    if (flags.fullbank())
        setAttribute(ThingAttrFullGround);
    if (flags.ignore_look())
        setAttribute(ThingAttrIgnoreLook);
    if (flags.has_clothes()) {
        setAttribute(ThingAttrCloth);
        m_clothSlot = static_cast<uint8_t>(flags.clothes().slot());
    }
    if (flags.has_market()) {
        setAttribute(ThingAttrMarket);
        const ap::AppearanceFlagMarket& market = flags.market();
        m_market.category = static_cast<uint8_t>(market.category());
        m_market.tradeAs = static_cast<uint16_t>(market.trade_as_object_id());
        m_market.showAs = static_cast<uint16_t>(market.show_as_object_id());
        // On the catalogue route the market name is the thing's own name, so m_name must already
        // be filled. On the enrichment route a name that is already there wins, and the message's
        // name only fills an empty one.
        if (!gameFeature(kFeatureSprAssets))
            m_market.name = m_name;
        else if (m_market.name.empty())
            m_market.name = market.name();
        // Profession n becomes bit n - 1, so 1 and 3 give 1 | 4 = 5. The range test keeps the
        // shift valid and the result within 16 bits: 0 would shift by -1, and 17 would need a
        // seventeenth bit. Values outside it are ignored.
        for (int profession : market.restrict_to_profession())
            if (profession > 0 && profession <= 16)
                m_market.restrictVocation |= static_cast<uint16_t>(1u << (profession - 1));
        m_market.requiredLevel = static_cast<uint16_t>(market.minimum_level());
    }
    if (flags.wrap())
        setAttribute(ThingAttrWrapable);
    if (flags.unwrap())
        setAttribute(ThingAttrUnwrapable);
    if (flags.topeffect())
        setAttribute(ThingAttrTopEffect);
    // Stores a value without setting any attribute or bit, as the cyclopedia type, the
    // classification and the minimum level below also do.
    if (flags.has_default_action())
        m_defaultAction = static_cast<uint8_t>(flags.default_action().action());
    // The bit is set only when there is at least one offer, so a type that has it also has entries
    // in m_npcData.
    if (flags.npcsaledata_size() > 0) {
        setBit(ThingBitNpcSaleData);
        for (const ap::AppearanceFlagNPC& npc : flags.npcsaledata())
            m_npcData.push_back({npc.name(), npc.location(), static_cast<int32_t>(npc.sale_price()),
                                 static_cast<int32_t>(npc.buy_price()), static_cast<int32_t>(npc.currency_object_type_id()),
                                 npc.currency_quest_flag_display_name()});
    }
    if (flags.has_cyclopediaitem())
        m_cyclopediaType = flags.cyclopediaitem().cyclopedia_type();
    if (flags.ammo())
        setBit(ThingBitAmmo);
    if (flags.show_off_socket())
        setAttribute(ThingAttrPodium);
    if (flags.has_upgradeclassification())
        m_classification = static_cast<uint16_t>(flags.upgradeclassification().upgrade_classification());
    if (flags.wearout())
        setAttribute(ThingAttrWearOut);
    if (flags.clockexpire())
        setAttribute(ThingAttrClockExpire);
    if (flags.expire())
        setAttribute(ThingAttrExpire);
    if (flags.expirestop())
        setAttribute(ThingAttrExpireStop);
    if (flags.deco_kit())
        setAttribute(ThingAttrDecoKit);
    // Presence alone is not enough: with the feature off, neither the bit nor the id is written.
    if (flags.has_proficiency() && gameFeature(kFeatureProficiencies)) {
        setBit(ThingBitProficiency);
        m_proficiencyId = flags.proficiency().proficiency_id();
    }
    if (flags.has_skillwheel_gem()) {
        setBit(ThingBitSkillWheelGem);
        setSkillWheelGem(flags.skillwheel_gem().gem_quality_id(), flags.skillwheel_gem().vocation_id());
    }
    if (flags.dual_wielding())
        setBit(ThingBitDualWield);
    if (flags.has_imbueable()) {
        setBit(ThingBitImbueable);
        m_imbueSlots = flags.imbueable().slot_count();
    }
    // Kept as a list of vocation numbers, unlike the market's restrictVocation, which is a bit
    // mask.
    for (int vocation : flags.restrict_to_vocation())
        m_restrictVocation.push_back(static_cast<uint32_t>(vocation));
    if (flags.has_minimum_level())
        m_minimumLevel = flags.minimum_level();
    // When the field is present it overwrites m_weaponType even if the type maps to 0; when it is
    // absent the old value stays.
    if (flags.has_weapon_type())
        m_weaponType = weaponCategory(flags.weapon_type());
}

// Fills one type in a fixed order: identity, name, flags, then the frame groups, whose sprite ids
// are appended to one flat list. Groups of different shapes are afterwards laid out again on a
// common grid, because the type keeps only one set of pattern sizes. Throws when the phase or
// sprite limit is passed; loadAppearances catches that and reports the whole load as failed.
void ThingType::unserializeAppearance(uint16_t clientId, ThingCategory category, const ap::Appearance& appearance)
{
    setIdentity(clientId, category);
    // The name first: the market name may copy it.
    m_name = appearance.name();
    m_description = appearance.description();
    applyAppearanceFlags(appearance.flags());

    // Converts sheet pixels to tiles: with a sprite size of 32, a 64x32 sheet sprite gives m_size
    // 2x1. The cast to int drops any fraction.
    const float spriteScale = 1.0f / static_cast<float>(g_gameConfig.getSpriteSize());
    std::vector<GroupShape> groups;
    groups.reserve(static_cast<size_t>(appearance.frame_group_size()));
    // Must be empty before the loop, since each group takes the current size as its starting
    // offset.
    m_spriteIds.clear();
    // Counted in 32 bits so that passing the limit is noticed before the total is narrowed into
    // m_phases.
    uint32_t phaseTotal = 0;
    m_phases = 0;

    for (const ap::FrameGroup& group : appearance.frame_group()) {
        const ap::SpriteInfo& info = group.sprite_info();
        // These members are overwritten by each group, so after the loop they describe the last
        // one. The count and the GroupShape below are built from the narrowed members, not from
        // the message, so list length and index arithmetic agree.
        m_numPatternX = static_cast<uint8_t>(info.pattern_width());
        m_numPatternY = static_cast<uint8_t>(info.pattern_height());
        m_numPatternZ = static_cast<uint8_t>(info.pattern_depth());
        m_layers = static_cast<uint8_t>(info.layers());
        m_opaque = info.is_opaque() ? 1 : 0;

        const ap::SpriteAnimation& animation = info.animation();
        // A group with no animation still has one phase; a factor of 0 would leave it without any
        // sprites.
        const uint32_t phases = std::max(1, animation.sprite_phase_size());
        phaseTotal += phases;
        // The phase is 8-bit everywhere: past 255 every later sprite would sit at a wrong index.
        if (phaseTotal > kMaxPhases)
            throw stdext::exception("a thing type has more than 255 phases");
        // The running total over the groups: one with 1 phase followed by one with 8 gives 9.
        m_phases = static_cast<uint8_t>(phaseTotal);

        const uint32_t firstSprite = info.sprite_id_size() > 0 ? info.sprite_id(0) : 0;
        // Id 0 stands for no sprite, and the sheet lookup takes an int, so larger ids are not
        // asked for. If no sheet is found, m_size keeps its earlier value.
        if (firstSprite != 0 && firstSprite <= static_cast<uint32_t>(std::numeric_limits<int>::max())) {
            if (const SpriteSheetPtr sheet = g_spriteAppearances.getSheetBySpriteId(static_cast<int>(firstSprite))) {
                const Size size = sheet->getSpriteSize();
                m_size = Size(static_cast<int>(static_cast<float>(size.width()) * spriteScale),
                              static_cast<int>(static_cast<float>(size.height()) * spriteScale));
            }
        }

        if (animation.sprite_phase_size() > 1) {
            std::vector<ThingTypeAnimator::Duration> durations;
            durations.reserve(static_cast<size_t>(animation.sprite_phase_size()));
            // Used for phases without a duration of their own. The loop replaces it with the first
            // phase that has one; if none has, every phase gets 1 to 1.
            ThingTypeAnimator::Duration fallback{1, 1};
            for (const ap::SpritePhase& phase : animation.sprite_phase()) {
                if (phase.duration_min() != 0 || phase.duration_max() != 0) {
                    fallback = {static_cast<uint16_t>(phase.duration_min()), static_cast<uint16_t>(phase.duration_max())};
                    break;
                }
            }
            // A phase counts as missing its duration only if both bounds are 0. With (0, 0), (100,
            // 200), (0, 0) all three phases run 100 to 200, while (0, 50) is kept as it is.
            for (const ap::SpritePhase& phase : animation.sprite_phase()) {
                if (phase.duration_min() == 0 && phase.duration_max() == 0)
                    durations.push_back(fallback);
                else
                    durations.push_back(
                        {static_cast<uint16_t>(phase.duration_min()), static_cast<uint16_t>(phase.duration_max())});
            }
            // The last argument is the negated synchronized flag, so true means the animation is
            // not synchronized.
            auto animator = std::make_unique<ThingTypeAnimator>(
                std::move(durations), static_cast<int8_t>(animation.loop_count()),
                static_cast<int8_t>(animation.default_start_phase()), !animation.synchronized());
            // Any group other than the moving one lands in m_idleAnimator, and a later such group
            // with more than one phase replaces the earlier animator.
            if (group.fixed_frame_group() == ap::FIXED_FRAME_GROUP_OUTFIT_MOVING)
                m_animator = std::move(animator);
            else
                m_idleAnimator = std::move(animator);
        }

        // Five factors of up to 2^32: counted in 64 bits so no product wraps below the limit.
        const uint64_t count = uint64_t{m_numPatternX} * m_numPatternY * m_numPatternZ * m_layers * phases;
        // Tested before the list grows, so an oversized group is refused without allocating for
        // it. The sum covers all groups so far, not just this one.
        if (m_spriteIds.size() + count > kMaxSprites)
            throw stdext::exception("a thing type has more than 4096 sprites");
        // Has to be taken before the resize: the present size is the index of this group's first
        // id.
        GroupShape shape{m_spriteIds.size(), m_numPatternX, m_numPatternY, m_numPatternZ, m_layers, phases};
        m_spriteIds.resize(m_spriteIds.size() + static_cast<size_t>(count), 0);
        // Ids the list does not hold read 0 (no sprite) rather than past its end.
        const size_t available = std::min<size_t>(static_cast<size_t>(count), static_cast<size_t>(info.sprite_id_size()));
        // Copies at most count ids, so surplus ids in the message are ignored and the next group's
        // start stays right.
        for (size_t i = 0; i < available; ++i)
            m_spriteIds[shape.first + i] = info.sprite_id(static_cast<int>(i));
        groups.push_back(shape);
    }

    // A single group needs none of this, because the members already hold its shape.
    if (groups.size() >= 2) {
        // Starting from 1 keeps the common grid from having a zero side even if every group has
        // one.
        uint32_t mx = 1, my = 1, mz = 1, ml = 1;
        for (const GroupShape& g : groups) {
            mx = std::max(mx, g.x);
            my = std::max(my, g.y);
            mz = std::max(mz, g.z);
            ml = std::max(ml, g.layers);
        }
        // Phases are left out of the comparison: they follow one another across groups and may
        // differ freely. When all the shapes match, the flat list is already in its final layout.
        const bool differs = std::any_of(groups.begin(), groups.end(), [&](const GroupShape& g) {
            return g.x != mx || g.y != my || g.z != mz || g.layers != ml;
        });
        if (differs) {
            // Counted again because padding to the common grid can pass the limit where the
            // original list did not. A group 16 wide with 8 phases and one 64 high with 1 phase
            // hold 128 + 64 = 192 ids, but on a 16x64 grid they need 8192 + 1024 = 9216.
            uint64_t rebuiltCount = 0;
            for (const GroupShape& g : groups)
                rebuiltCount += uint64_t{g.phases} * mz * my * mx * ml;
            if (rebuiltCount > kMaxSprites)
                throw stdext::exception("a thing type has more than 4096 sprites");
            // Built in a separate vector because the old ids are still read while the new ones are
            // written.
            std::vector<uint32_t> rebuilt;
            rebuilt.reserve(static_cast<size_t>(rebuiltCount));
            // A group without sprites (a 0 count) gives ids 0: min(z, gz - 1) would index before it.
            const auto clampTo = [](uint32_t v, uint32_t count) { return std::min(v, count - 1); };
            for (const GroupShape& g : groups) {
                const bool empty = g.x == 0 || g.y == 0 || g.z == 0 || g.layers == 0;
                // The nesting sets the layout: phase outermost, then z, y, x, with the layer
                // changing fastest. It must match the order of factors in the index below.
                // Positions beyond a group's own shape repeat its last one, so a group 1 wide on a
                // grid 4 wide gives its single column four times.
                for (uint32_t p = 0; p < g.phases; ++p)
                    for (uint32_t z = 0; z < mz; ++z)
                        for (uint32_t y = 0; y < my; ++y)
                            for (uint32_t x = 0; x < mx; ++x)
                                for (uint32_t l = 0; l < ml; ++l) {
                                    // Still writes an id for each cell, since skipping them would
                                    // shift every later group.
                                    if (empty) {
                                        rebuilt.push_back(0);
                                        continue;
                                    }
                                    // Uses the group's own sizes, not the common ones, because the
                                    // old list is packed by them. With first 0, a 4x1x1 grid and 2
                                    // layers, phase 1, x 2, layer 0 gives (1 * 4 + 2) * 2 = 12.
                                    const uint64_t index =
                                        g.first +
                                        ((((uint64_t{p} * g.z + clampTo(z, g.z)) * g.y + clampTo(y, g.y)) * g.x +
                                          clampTo(x, g.x)) *
                                             g.layers +
                                         clampTo(l, g.layers));
                                    rebuilt.push_back(m_spriteIds[static_cast<size_t>(index)]);
                                }
            }
            // Ids and pattern sizes must change together, as an index computed from one set is
            // meaningless in the other. m_phases stays, since no phase was added or dropped.
            m_spriteIds = std::move(rebuilt);
            m_numPatternX = static_cast<uint8_t>(mx);
            m_numPatternY = static_cast<uint8_t>(my);
            m_numPatternZ = static_cast<uint8_t>(mz);
            m_layers = static_cast<uint8_t>(ml);
        }
    }
}

// Reads the asset hash, then either enriches the loaded item types or replaces sheets and type
// lists from the catalogue. Exceptions derived from std::exception are logged and turned into
// false. In the catalogue route the sheets are registered before the types are built, because
// unserializeAppearance takes m_size from them.
bool ThingTypeManager::loadAppearances(const std::string& dir)
{
    // Has its own try block so that a missing hash file costs only a warning and doesn't stop the
    // import.
    try {
        m_assetHash = g_resources.readFileContents(ResourceManager::guessFilePath(dir + "assets", "json.sha256"));
    } catch (const std::exception& e) {
        m_assetHash = kFallbackHash;
        g_logger.warning("Cannot load asset hash identifier from assets.json.sha256: {}", e.what());
    }

    try {
        if (gameFeature(kFeatureSprAssets)) {
            const std::string bytes = g_resources.readFileContents(ResourceManager::guessFilePath(dir, "dat"));
            ap::Appearances appearances;
            if (!parseAppearances(appearances, bytes))
                throw stdext::exception("Couldn't parse appearances.dat.");
            // Only the object list is used on this route; outfits, effects and missiles are left
            // as they are.
            for (const ap::Appearance& appearance : appearances.object()) {
                if (appearance.id() > std::numeric_limits<uint16_t>::max()) {
                    // Narrowed, 65636 would enrich item 100.
                    g_logger.warning("Appearance id {} in category {} is above 65535, skipped", appearance.id(), 0);
                    continue;
                }
                // Types that are missing or null are passed over, so this route adds flags to
                // known items but creates none. Name, description and sprites are not taken from
                // the message.
                ThingType* type = getThingTypeChecked(static_cast<uint16_t>(appearance.id()), ThingCategoryItem);
                if (type && !type->isNull())
                    type->applyAppearanceFlags(appearance.flags());
            }
            // The flags may have given items a proficiency, so anything derived from the earlier
            // state has to be worked out again.
            m_proficiencyThingsStale = true;
            return true;
        }

        // A failure below leaves lists half replaced: never reported as loaded over them.
        m_datLoaded = false;
        // Old sheets go first, otherwise their id ranges would stand beside the new ones.
        g_spriteAppearances.unload();
        std::string appearancesFile;
        int64_t spritesCount = 0;
        const std::shared_ptr<const nlohmann::json> catalogue = loadCatalogContent(dir);
        for (const nlohmann::json& entry : *catalogue) {
            // Objects without a type are skipped, but an entry that is not an object goes on to
            // at(), which throws and ends the load.
            if (entry.is_object() && !entry.contains("type"))
                continue;
            const std::string type = entry.at("type").get<std::string>();
            if (type == "appearances") {
                appearancesFile = entry.at("file").get<std::string>();
            } else if (type == "sprite") {
                // Read as 64-bit so that an id beyond the int range is seen by the check below and
                // not silently narrowed. A missing key throws here and fails the whole load,
                // unlike a bad range, which loses only its own sheet.
                const int64_t last = entry.at("lastspriteid").get<int64_t>();
                const std::string file = entry.at("file").get<std::string>();
                const int spriteType = entry.at("spritetype").get<int>();
                const int64_t first = entry.at("firstspriteid").get<int64_t>();
                constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
                if (first < 0 || first > kMax || last < 0 || last > kMax) {
                    g_logger.warning("Sprite sheet '{}' range {}-{} is outside the sprite ids, skipped", file, first, last);
                    continue;
                }
                // A throwaway sheet, made only to ask how many sprites this sprite type fits. If
                // that were 100 and first were 200, limit would be 299 and a stated last id of 350
                // would be cut to 299.
                auto probe = SpriteSheet(0, 0, spriteType, file);
                const int64_t limit = first + probe.getSpritesPerSheet() - 1;
                int64_t lastId = last;
                if (lastId > limit) {
                    g_logger.debug("Sprite sheet '{}' lastspriteid {} exceeds capacity {}, clamping to {}", file, last,
                                   limit, limit);
                    lastId = limit;
                }
                if (lastId > kMax)
                    lastId = kMax;
                g_spriteAppearances.addSpriteSheet(std::make_shared<SpriteSheet>(static_cast<int>(first),
                                                                                 static_cast<int>(lastId), spriteType, file));
                // The count is the highest id plus one, since ids start at 0: a last id of 299
                // gives 300. Sheets may come in any order because the maximum is kept.
                spritesCount = std::max(spritesCount, lastId + 1);
            }
        }
        // A last id equal to the largest int makes the count one too many for an int, so it is
        // capped before the cast.
        g_spriteAppearances.setSpritesCount(static_cast<int>(std::min<int64_t>(spritesCount, std::numeric_limits<int>::max())));
        g_spriteAppearances.setPath(dir);

        const std::string bytes = g_resources.readFileContents(dir + appearancesFile);
        ap::Appearances appearances;
        if (!parseAppearances(appearances, bytes))
            throw stdext::exception("Couldn't parse appearances lib.");

        // The position in this array is cast to ThingCategory below, so the order must stay that
        // of the enum, with at least ThingLastCategory entries.
        const google::protobuf::RepeatedPtrField<ap::Appearance>* lists[] = {
            &appearances.object(), &appearances.outfit(), &appearances.effect(), &appearances.missile()};
        for (int k = 0; k < ThingLastCategory; ++k) {
            const auto category = static_cast<ThingCategory>(k);
            // Only ids that fit 16 bits count, so an entry that is skipped later can't inflate the
            // list.
            uint32_t largest = 0;
            for (const ap::Appearance& appearance : *lists[k])
                if (appearance.id() <= std::numeric_limits<uint16_t>::max())
                    largest = std::max(largest, appearance.id());
            ThingTypeList& list = m_thingTypes[category];
            // Raised once per replaced list, before its contents change.
            ++m_listRevision;
            list.clear();
            // One slot more than the largest id lets an id index the list directly. Gaps share the
            // null type, and a category without entries still gets slot 0.
            list.resize(size_t{largest} + 1, m_nullThingType);
            for (const ap::Appearance& appearance : *lists[k]) {
                if (appearance.id() > std::numeric_limits<uint16_t>::max()) {
                    g_logger.warning("Appearance id {} in category {} is above 65535, skipped", appearance.id(), k);
                    continue;
                }
                auto type = std::make_shared<ThingType>();
                // A throw in here abandons the remaining types too, with m_datLoaded still false.
                type->unserializeAppearance(static_cast<uint16_t>(appearance.id()), category, appearance);
                // If an id occurs twice, the later appearance replaces the earlier one.
                list[appearance.id()] = std::move(type);
            }
        }
        // Set only once all four lists are complete, which is what makes the flag mean a whole
        // load.
        m_datLoaded = true;
        m_proficiencyThingsStale = true;
        return true;
    } catch (const std::exception& e) {
        g_logger.error("Failed to load '{}' (Appearances): {}", dir, e.what());
        return false;
    }
}
