// What a thing type is (its category) and what it can do (its attributes): the attribute codes the
// catalogues store, and the bit of a type's 64-bit attribute mask that each code with a meaning owns.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The catalogue keeps one list per category 0..3; a type of the invalid category belongs to none.
enum ThingCategory : uint8_t
{
    ThingCategoryItem = 0,
    ThingCategoryCreature = 1,
    ThingCategoryEffect = 2,
    ThingCategoryMissile = 3,
    ThingInvalidCategory = 4,
    ThingLastCategory = ThingInvalidCategory,
};

// "item", "creature", "effect", "missile"; "unknown" for any other value.
std::string_view thingCategoryName(uint8_t category);

// Attribute codes as the dat reader leaves them after translating the stored codes of older client
// versions. Code 38 and every code not listed has no meaning; 253 is read and ignored; 255 ends a
// type's attribute list in the dat file.
enum ThingAttr : uint8_t
{
    ThingAttrGround = 0,
    ThingAttrGroundBorder = 1,
    ThingAttrOnBottom = 2,
    ThingAttrOnTop = 3,
    ThingAttrContainer = 4,
    ThingAttrStackable = 5,
    ThingAttrForceUse = 6,
    ThingAttrMultiUse = 7,
    ThingAttrWritable = 8,
    ThingAttrWritableOnce = 9,
    ThingAttrFluidContainer = 10,
    ThingAttrSplash = 11,
    ThingAttrNotWalkable = 12,
    ThingAttrNotMoveable = 13,
    ThingAttrBlockProjectile = 14,
    ThingAttrNotPathable = 15,
    ThingAttrPickupable = 16,
    ThingAttrHangable = 17,
    ThingAttrHookSouth = 18,
    ThingAttrHookEast = 19,
    ThingAttrRotateable = 20,
    ThingAttrLight = 21,
    ThingAttrDontHide = 22,
    ThingAttrTranslucent = 23,
    ThingAttrDisplacement = 24,
    ThingAttrElevation = 25,
    ThingAttrLyingCorpse = 26,
    ThingAttrAnimateAlways = 27,
    ThingAttrMinimapColor = 28,
    ThingAttrLensHelp = 29,
    ThingAttrFullGround = 30,
    ThingAttrIgnoreLook = 31,
    ThingAttrCloth = 32,
    ThingAttrMarket = 33,
    ThingAttrUsable = 34,
    ThingAttrWrapable = 35,
    ThingAttrUnwrapable = 36,
    ThingAttrTopEffect = 37,
    ThingAttrWearOut = 39,
    ThingAttrClockExpire = 40,
    ThingAttrExpire = 41,
    ThingAttrExpireStop = 42,
    ThingAttrPodium = 43,
    ThingAttrDecoKit = 44,
    ThingAttrDefaultAction = 251,
    ThingAttrFloorChange = 252,
    ThingAttrIgnored = 253,
    ThingAttrChargeable = 254,
    ThingLastAttr = 255,
};

// The bits of the attribute mask. Most belong to a code; the last few are set only by the protobuf
// reader, which has no code for them.
enum ThingAttrBit : uint8_t
{
    ThingBitGround = 0,
    ThingBitGroundBorder = 1,
    ThingBitOnBottom = 2,
    ThingBitOnTop = 3,
    ThingBitContainer = 4,
    ThingBitStackable = 5,
    ThingBitForceUse = 6,
    ThingBitMultiUse = 7,
    ThingBitWritable = 8,
    ThingBitChargeable = 9,
    ThingBitWritableOnce = 10,
    ThingBitFluidContainer = 11,
    ThingBitSplash = 12,
    ThingBitNotWalkable = 13,
    ThingBitNotMoveable = 14,
    ThingBitBlockProjectile = 15,
    ThingBitNotPathable = 16,
    ThingBitPickupable = 17,
    ThingBitHangable = 18,
    ThingBitHookSouth = 19,
    ThingBitHookEast = 20,
    ThingBitRotateable = 21,
    ThingBitLight = 22,
    ThingBitDontHide = 23,
    ThingBitTranslucent = 24,
    ThingBitDisplacement = 25,
    ThingBitElevation = 26,
    ThingBitLyingCorpse = 27,
    ThingBitAnimateAlways = 28,
    ThingBitMinimapColor = 29,
    ThingBitLensHelp = 30,
    ThingBitFullGround = 31,
    ThingBitIgnoreLook = 32,
    ThingBitCloth = 33,
    ThingBitMarket = 34,
    ThingBitUsable = 35,
    ThingBitWrapable = 36,
    ThingBitUnwrapable = 37,
    ThingBitWearOut = 38,
    ThingBitClockExpire = 39,
    ThingBitExpire = 40,
    ThingBitExpireStop = 41,
    ThingBitPodium = 42,
    ThingBitTopEffect = 43,
    ThingBitDefaultAction = 44,
    ThingBitDecoKit = 45,
    ThingBitNpcSaleData = 46,
    ThingBitAmmo = 47,
    ThingBitFloorChange = 48,
    ThingBitDualWield = 49,
    ThingBitSkillWheelGem = 50,
    ThingBitProficiency = 51,
    ThingBitImbueable = 52,
};

namespace thingattr {

inline constexpr int8_t kNoBit = -1;

// Mask bit of every code, kNoBit where a code has no meaning.
inline constexpr std::array<int8_t, 256> kCodeBits = [] {
    std::array<int8_t, 256> bits{};
    bits.fill(kNoBit);
    // Codes 0 to 37 and 39 to 44 in code order, then the high codes; 38 stays without a bit.
    constexpr std::pair<uint8_t, ThingAttrBit> kTable[] = {
        {ThingAttrGround, ThingBitGround},
        {ThingAttrGroundBorder, ThingBitGroundBorder},
        {ThingAttrOnBottom, ThingBitOnBottom},
        {ThingAttrOnTop, ThingBitOnTop},
        {ThingAttrContainer, ThingBitContainer},
        {ThingAttrStackable, ThingBitStackable},
        {ThingAttrForceUse, ThingBitForceUse},
        {ThingAttrMultiUse, ThingBitMultiUse},
        {ThingAttrWritable, ThingBitWritable},
        {ThingAttrWritableOnce, ThingBitWritableOnce},
        {ThingAttrFluidContainer, ThingBitFluidContainer},
        {ThingAttrSplash, ThingBitSplash},
        {ThingAttrNotWalkable, ThingBitNotWalkable},
        {ThingAttrNotMoveable, ThingBitNotMoveable},
        {ThingAttrBlockProjectile, ThingBitBlockProjectile},
        {ThingAttrNotPathable, ThingBitNotPathable},
        {ThingAttrPickupable, ThingBitPickupable},
        {ThingAttrHangable, ThingBitHangable},
        {ThingAttrHookSouth, ThingBitHookSouth},
        {ThingAttrHookEast, ThingBitHookEast},
        {ThingAttrRotateable, ThingBitRotateable},
        {ThingAttrLight, ThingBitLight},
        {ThingAttrDontHide, ThingBitDontHide},
        {ThingAttrTranslucent, ThingBitTranslucent},
        {ThingAttrDisplacement, ThingBitDisplacement},
        {ThingAttrElevation, ThingBitElevation},
        {ThingAttrLyingCorpse, ThingBitLyingCorpse},
        {ThingAttrAnimateAlways, ThingBitAnimateAlways},
        {ThingAttrMinimapColor, ThingBitMinimapColor},
        {ThingAttrLensHelp, ThingBitLensHelp},
        {ThingAttrFullGround, ThingBitFullGround},
        {ThingAttrIgnoreLook, ThingBitIgnoreLook},
        {ThingAttrCloth, ThingBitCloth},
        {ThingAttrMarket, ThingBitMarket},
        {ThingAttrUsable, ThingBitUsable},
        {ThingAttrWrapable, ThingBitWrapable},
        {ThingAttrUnwrapable, ThingBitUnwrapable},
        {ThingAttrTopEffect, ThingBitTopEffect},
        {ThingAttrWearOut, ThingBitWearOut},
        {ThingAttrClockExpire, ThingBitClockExpire},
        {ThingAttrExpire, ThingBitExpire},
        {ThingAttrExpireStop, ThingBitExpireStop},
        {ThingAttrPodium, ThingBitPodium},
        {ThingAttrDecoKit, ThingBitDecoKit},
        {ThingAttrDefaultAction, ThingBitDefaultAction},
        {ThingAttrFloorChange, ThingBitFloorChange},
        {ThingAttrChargeable, ThingBitChargeable},
    };
    for (const auto& [code, bit] : kTable)
        bits[code] = static_cast<int8_t>(bit);
    return bits;
}();

// The mask bit of a code, none for a code without meaning.
constexpr std::optional<uint8_t> bitOf(uint8_t code)
{
    const int8_t bit = kCodeBits[code];
    return bit == kNoBit ? std::nullopt : std::optional<uint8_t>(static_cast<uint8_t>(bit));
}

} // namespace thingattr
