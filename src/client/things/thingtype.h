// One kind of thing the world can hold (an item, a creature look, a magic effect or a missile): its
// identity, sprite grid and sprite ids, attribute set with the values attributes carry, market and NPC
// data, and the animators of its frame groups.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "client/light.h"
#include "client/things/thingattr.h"
#include "client/things/thingtypeanimator.h"
#include "core/luaobject.h"
#include "core/color.h"
#include "core/point.h"
#include "core/rect.h"
#include "core/size.h"

class FileStream;
struct DatFormat;
class LightView;
class Texture;
using TexturePtr = std::shared_ptr<Texture>;

// Where one frame lies in a phase's picture: the cell's whole area (origin), the bounding box of its
// visible pixels (drawn) and the drawn box's offset inside the cell.
struct FrameRect
{
    Rect drawn{0, 0, -1, -1};
    Rect origin{0, 0, -1, -1};
    Point offset{0, 0};

    bool operator==(const FrameRect&) const = default;
};

// One phase's composed texture and the rectangles of its frames. Built aside and published whole, so
// drawing threads always read a texture with the rectangles made for it.
struct ThingTexture
{
    TexturePtr texture;
    std::vector<FrameRect> rects;
};
using ThingTexturePtr = std::shared_ptr<const ThingTexture>;

struct MarketData
{
    std::string name;
    uint8_t category = 0;
    uint16_t requiredLevel = 0;
    // Bit v - 1 for vocation v.
    uint16_t restrictVocation = 0;
    uint16_t showAs = 0;
    uint16_t tradeAs = 0;

    bool operator==(const MarketData&) const = default;
};

// One NPC's offer of an item type.
struct NPCData
{
    std::string name;
    std::string location;
    int32_t salePrice = 0;
    int32_t buyPrice = 0;
    int32_t currencyObjectTypeId = 0;
    std::string currencyQuestFlagDisplayName;

    bool operator==(const NPCData&) const = default;
};

// How a type's sprite ids are ordered: dat types keep one sprite per tile of the type's size, protobuf
// types one sprite per whole frame.
enum class SpriteLayout : uint8_t
{
    PerTile,
    PerFrame,
};

class ThingType;
using ThingTypePtr = std::shared_ptr<ThingType>;
using ThingTypeList = std::vector<ThingTypePtr>;

// Filled on the logic thread by a catalogue reader, then read-only for the world and the drawing
// threads (a markup override may still change opacity, custom image and FullGround, and a script
// setPathable). Held through shared references: whoever keeps a type keeps it alive across reloads.
class ThingType : public LuaObject
{
public:
    static constexpr uint16_t kMaxSprites = 4096;
    static constexpr uint16_t kMaxPhases = 255;
    // Items whose mean price is fixed whatever their NPC offers: the three coins.
    static constexpr uint16_t kGoldCoin = 3031;
    static constexpr uint16_t kPlatinumCoin = 3035;
    static constexpr uint16_t kCrystalCoin = 3043;

    ThingType() = default;
    ~ThingType() override = default;

    // ---- Reading ----
    // Fills the type from the dat stream at its position for the given layout (the session's by
    // default): attributes, frame groups and sprite ids. Throws stdext::exception on bad data; what was
    // read before stays.
    void unserialize(uint16_t clientId, ThingCategory category, FileStream& stream);
    void unserialize(uint16_t clientId, ThingCategory category, FileStream& stream, const DatFormat& format);

    // ---- Identity ----
    uint16_t getId() const { return m_id; }
    ThingCategory getCategory() const { return m_category; }
    bool isNull() const { return m_null; }
    std::string getName() const { return m_name; }
    std::string getDescription() const { return m_description; }

    // ---- Sprite grid ----
    const Size& getSize() const { return m_size; }
    int getWidth() const { return m_size.width(); }
    int getHeight() const { return m_size.height(); }
    // Largest exact size in pixels the dat file gave (0 for protobuf types).
    int getRealSize() const { return m_realSize; }
    int getLayers() const { return m_layers; }
    int getNumPatternX() const { return m_numPatternX; }
    int getNumPatternY() const { return m_numPatternY; }
    int getNumPatternZ() const { return m_numPatternZ; }
    // Phases summed over every frame group.
    int getPhases() const { return m_phases; }
    // The moving group's phase count when it has an animator, else the phase total.
    int getAnimationPhases() const;
    const Point& getDisplacement() const { return m_displacement; }
    int getDisplacementX() const { return m_displacement.x; }
    int getDisplacementY() const { return m_displacement.y; }
    // -1 unknown, 0 some pixels show what lies beneath, 1 fully opaque.
    int8_t getOpaque() const { return m_opaque.load(std::memory_order_relaxed); }
    const std::vector<uint32_t>& getSprites() const { return m_spriteIds; }

    // Index into getSprites() of the sprite of one tile (w, h) of a frame (PerTile) or of the whole
    // frame (PerFrame, where w and h are not used); the phase counts modulo the phases. None when a
    // count is 0, a coordinate is negative or the index leaves the list (frame groups of different
    // layer counts leave the list shorter than the formula reaches).
    std::optional<std::size_t> getSpriteIndex(int w, int h, int layer, int xPattern, int yPattern, int zPattern,
                                              int phase, SpriteLayout layout) const;
    // The same with the layout the session uses (PerFrame while the protobuf assets are in use).
    std::optional<std::size_t> getSpriteIndex(int w, int h, int layer, int xPattern, int yPattern, int zPattern,
                                              int phase) const;
    // The sprite id there; 0 ("no sprite") where getSpriteIndex has none.
    uint32_t getSpriteId(int w, int h, int layer, int xPattern, int yPattern, int zPattern, int phase) const;

    // Absent when the group has at most one phase or the catalogue gave no animator. Items, effects
    // and missiles have only the idle animator.
    ThingTypeAnimator* getAnimator() const { return m_animator.get(); }
    ThingTypeAnimator* getIdleAnimator() const { return m_idleAnimator.get(); }

    // ---- Attributes ----
    bool hasAttribute(ThingAttr attr) const;
    bool hasBit(ThingAttrBit bit) const { return (m_flags >> bit) & 1; }
    uint64_t getFlags() const { return m_flags; }

    bool isGround() const { return hasBit(ThingBitGround); }
    bool isGroundBorder() const { return hasBit(ThingBitGroundBorder); }
    bool isOnBottom() const { return hasBit(ThingBitOnBottom); }
    bool isOnTop() const { return hasBit(ThingBitOnTop); }
    bool isContainer() const { return hasBit(ThingBitContainer); }
    bool isStackable() const { return hasBit(ThingBitStackable); }
    bool isForceUse() const { return hasBit(ThingBitForceUse); }
    bool isMultiUse() const { return hasBit(ThingBitMultiUse); }
    bool isWritable() const { return hasBit(ThingBitWritable); }
    bool isChargeable() const { return hasBit(ThingBitChargeable); }
    bool isWritableOnce() const { return hasBit(ThingBitWritableOnce); }
    bool isFluidContainer() const { return hasBit(ThingBitFluidContainer); }
    bool isSplash() const { return hasBit(ThingBitSplash); }
    bool isNotWalkable() const { return hasBit(ThingBitNotWalkable); }
    bool isNotMoveable() const { return hasBit(ThingBitNotMoveable); }
    bool blockProjectile() const { return hasBit(ThingBitBlockProjectile); }
    bool isNotPathable() const { return hasBit(ThingBitNotPathable); }
    bool isPickupable() const { return hasBit(ThingBitPickupable); }
    bool isHangable() const { return hasBit(ThingBitHangable); }
    bool isHookSouth() const { return hasBit(ThingBitHookSouth); }
    bool isHookEast() const { return hasBit(ThingBitHookEast); }
    bool isRotateable() const { return hasBit(ThingBitRotateable); }
    bool hasLight() const { return hasBit(ThingBitLight); }
    bool isDontHide() const { return hasBit(ThingBitDontHide); }
    bool isTranslucent() const { return hasBit(ThingBitTranslucent); }
    bool hasDisplacement() const { return hasBit(ThingBitDisplacement); }
    bool hasElevation() const { return hasBit(ThingBitElevation); }
    bool isLyingCorpse() const { return hasBit(ThingBitLyingCorpse); }
    bool isAnimateAlways() const { return hasBit(ThingBitAnimateAlways); }
    bool hasMiniMapColor() const { return hasBit(ThingBitMinimapColor); }
    bool hasLensHelp() const { return hasBit(ThingBitLensHelp); }
    bool isFullGround() const { return hasBit(ThingBitFullGround); }
    bool isIgnoreLook() const { return hasBit(ThingBitIgnoreLook); }
    bool isCloth() const { return hasBit(ThingBitCloth); }
    bool isMarketable() const { return hasBit(ThingBitMarket); }
    bool isUsable() const { return hasBit(ThingBitUsable); }
    bool isWrapable() const { return hasBit(ThingBitWrapable); }
    bool isUnwrapable() const { return hasBit(ThingBitUnwrapable); }
    bool isTopEffect() const { return hasBit(ThingBitTopEffect); }
    bool hasWearOut() const { return hasBit(ThingBitWearOut); }
    bool hasClockExpire() const { return hasBit(ThingBitClockExpire); }
    bool hasExpire() const { return hasBit(ThingBitExpire); }
    bool hasExpireStop() const { return hasBit(ThingBitExpireStop); }
    bool isPodium() const { return hasBit(ThingBitPodium); }
    bool hasFloorChange() const { return hasBit(ThingBitFloorChange); }
    bool isAmmo() const { return hasBit(ThingBitAmmo); }
    bool isDualWield() const { return hasBit(ThingBitDualWield); }
    bool hasSkillWheelGem() const { return hasBit(ThingBitSkillWheelGem); }

    // ---- Values the attributes carry (meaningful while their attribute is set) ----
    int getGroundSpeed() const { return m_groundSpeed; }
    int getMaxTextLength() const { return m_maxTextLength; }
    const Light& getLight() const { return m_light; }
    int getElevation() const { return m_elevation; }
    int getMinimapColor() const { return m_minimapColor; }
    int getLensHelp() const { return m_lensHelp; }
    int getClothSlot() const { return m_clothSlot; }
    // PLAYER_ACTION: 0 none, 1 look, 2 use, 3 open, 4 auto-walk highlight.
    uint8_t getDefaultAction() const { return m_defaultAction; }
    const MarketData& getMarketData() const { return m_market; }
    const std::vector<NPCData>& getNpcSaleData() const { return m_npcData; }
    // The fixed price of the three coins; otherwise the buy prices of the NPC offers averaged
    // (truncated), 0 without offers.
    int32_t getMeanPrice() const;
    uint16_t getClassification() const { return m_classification; }
    uint32_t getCyclopediaType() const { return m_cyclopediaType; }
    uint32_t getProficiencyId() const { return m_proficiencyId; }
    uint32_t getWeaponType() const { return m_weaponType; }
    uint32_t getMinimumLevel() const { return m_minimumLevel; }
    uint32_t getImbueSlots() const { return m_imbueSlots; }
    const std::vector<uint32_t>& getRestrictVocation() const { return m_restrictVocation; }
    uint32_t getSkillWheelGemQualityId() const { return m_gemQualityId; }
    uint32_t getSkillWheelGemVocationId() const { return m_gemVocationId; }
    float getOpacity() const { return m_opacity; }
    const std::string& getCustomImage() const { return m_customImage; }
    // Pixels cached by creature drawing for its frame-buffer route; 0 until first needed.
    uint8_t getOutfitFrameSize() const { return m_outfitFrameSize; }

    // true clears the NotPathable bit, false sets it.
    void setPathable(bool pathable);

    // ---- Textures (any drawing thread; unload on the logic thread) ----
    // The phase's texture and rectangles; built now or queued on the thread pool when there is none
    // yet (the returned entry then has no texture). Never null.
    ThingTexturePtr getTexture(int phase);
    // Adds one textured rectangle of the frame to the current draw pool, and the type's light.
    void draw(const Point& dest, int layer, int xPattern, int yPattern, int zPattern, int phase,
              const Color& color = Color::white, bool drawThings = true, LightView* lightView = nullptr);
    // Pixels of the frame's visible part measured from its cell's top-left corner; 0 without texture.
    int getExactSize(int layer = 0, int xPattern = 0, int yPattern = 0, int zPattern = 0, int phase = 0);
    bool hasTexture() const;
    int64_t getLastTimeUsage() const { return m_lastTimeUsage.load(std::memory_order_relaxed); }
    // Drops every phase's texture; the rectangles stay.
    void unload();
    bool isLoading() const { return m_loading.load(std::memory_order_acquire); }
    // Builds one phase now (false when a sprite source was busy or a sprite is missing).
    bool buildTexture(int phase);

    // ---- Writers for catalogue readers and markup overrides (logic thread, before the world
    // uses the type; opacity, custom image and FullGround also afterwards) ----
    void setIdentity(uint16_t clientId, ThingCategory category);
    void setAttribute(ThingAttr attr);
    void setBit(ThingAttrBit bit, bool on = true);
    void setName(std::string name) { m_name = std::move(name); }
    void setDescription(std::string description) { m_description = std::move(description); }
    void setSize(const Size& size) { m_size = size; }
    void setRealSize(uint8_t realSize) { m_realSize = realSize; }
    void setGrid(uint8_t layers, uint8_t patternX, uint8_t patternY, uint8_t patternZ, uint8_t phases);
    void setDisplacement(const Point& displacement) { m_displacement = displacement; }
    void setOpaque(int8_t opaque) { m_opaque.store(opaque, std::memory_order_relaxed); }
    void setSprites(std::vector<uint32_t> spriteIds) { m_spriteIds = std::move(spriteIds); }
    void setAnimator(std::unique_ptr<ThingTypeAnimator> animator) { m_animator = std::move(animator); }
    void setIdleAnimator(std::unique_ptr<ThingTypeAnimator> animator) { m_idleAnimator = std::move(animator); }
    void setGroundSpeed(uint16_t speed) { m_groundSpeed = speed; }
    void setMaxTextLength(uint16_t length) { m_maxTextLength = length; }
    void setLight(const Light& light) { m_light = light; }
    void setElevation(uint8_t elevation) { m_elevation = elevation; }
    void setMinimapColor(uint8_t color) { m_minimapColor = color; }
    void setLensHelp(uint8_t lensHelp) { m_lensHelp = lensHelp; }
    void setClothSlot(uint8_t slot) { m_clothSlot = slot; }
    void setDefaultAction(uint8_t action) { m_defaultAction = action; }
    void setMarketData(MarketData market) { m_market = std::move(market); }
    void setNpcSaleData(std::vector<NPCData> offers) { m_npcData = std::move(offers); }
    void setClassification(uint16_t classification) { m_classification = classification; }
    void setCyclopediaType(uint32_t type) { m_cyclopediaType = type; }
    void setProficiencyId(uint32_t id) { m_proficiencyId = id; }
    void setWeaponType(uint32_t type) { m_weaponType = type; }
    void setMinimumLevel(uint32_t level) { m_minimumLevel = level; }
    void setImbueSlots(uint32_t slots) { m_imbueSlots = slots; }
    void setRestrictVocation(std::vector<uint32_t> vocations) { m_restrictVocation = std::move(vocations); }
    void setSkillWheelGem(uint32_t qualityId, uint32_t vocationId);
    void setOpacity(float opacity) { m_opacity = opacity; }
    void setCustomImage(std::string image) { m_customImage = std::move(image); }
    void setOutfitFrameSize(uint8_t size) { m_outfitFrameSize = size; }

private:
    void readAttributes(FileStream& stream, const DatFormat& format);
    void readFrameGroups(FileStream& stream, const DatFormat& format);

    ThingCategory m_category = ThingInvalidCategory;
    bool m_null = true;
    // Set by the first texture build on any thread.
    std::atomic<int8_t> m_opaque{-1};
    Size m_size{-1, -1};
    Point m_displacement{0, 0};
    std::unique_ptr<ThingTypeAnimator> m_animator;
    std::unique_ptr<ThingTypeAnimator> m_idleAnimator;
    uint8_t m_phases = 0;
    uint8_t m_realSize = 0;
    uint8_t m_numPatternX = 0;
    uint8_t m_numPatternY = 0;
    uint8_t m_numPatternZ = 0;
    uint8_t m_layers = 0;
    uint8_t m_outfitFrameSize = 0;
    uint8_t m_minimapColor = 0;
    uint8_t m_clothSlot = 0;
    uint8_t m_lensHelp = 0;
    uint8_t m_elevation = 0;
    uint8_t m_defaultAction = 0;
    uint16_t m_id = 0;
    uint16_t m_groundSpeed = 0;
    uint16_t m_maxTextLength = 0;
    uint16_t m_classification = 0;
    uint32_t m_cyclopediaType = 0;
    uint32_t m_proficiencyId = 0;
    uint32_t m_weaponType = 0;
    uint32_t m_minimumLevel = 0;
    uint32_t m_imbueSlots = 0;
    std::vector<uint32_t> m_restrictVocation;
    uint64_t m_flags = 0;
    MarketData m_market;
    std::vector<NPCData> m_npcData;
    Light m_light;
    float m_opacity = 1.0f;
    std::string m_customImage;
    std::vector<uint32_t> m_spriteIds;
    std::string m_name;
    std::string m_description;
    uint32_t m_gemQualityId = 0;
    uint32_t m_gemVocationId = 0;

    // One slot per phase, made on first use.
    std::atomic<ThingTexturePtr>* textureSlots();
    std::once_flag m_textureSlotsOnce;
    std::unique_ptr<std::atomic<ThingTexturePtr>[]> m_textureSlots;
    int m_textureSlotCount = 0;
    std::atomic<bool> m_loading{false};
    std::atomic<int64_t> m_lastTimeUsage{0};
    // The sprite-source generation in which a protobuf sprite of the type was missing (-1: none); the
    // type is neither rebuilt nor logged again until a sprite source is reloaded.
    std::atomic<int64_t> m_missingSpriteGeneration{-1};
};
