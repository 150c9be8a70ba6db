// The game features that change the shared wire forms (thing, creature, item, outfit and tile).
#pragma once

#include <cstdint>

namespace ReaderFeature {

// These are feature numbers, not bit flags, and each is distinct. They must be tested one at a
// time: 12 | 13 is 13, which would name EnvironmentEffect alone and lose Mounts.
constexpr uint8_t EnvironmentEffect = 13;
constexpr uint8_t CreatureEmblems = 14;
constexpr uint8_t ItemAnimationPhase = 15;
constexpr uint8_t ThingMarks = 41;
constexpr uint8_t LooktypeU16 = 42;
constexpr uint8_t PlayerAddons = 44;
constexpr uint8_t CreatureIcons = 54;
constexpr uint8_t ContainerTypes = 83;
constexpr uint8_t ContainerQuickLoot = 84;
constexpr uint8_t ItemPodium = 85;
constexpr uint8_t ItemTier = 86;
constexpr uint8_t WearOutItems = 87;
constexpr uint8_t ExpiringItems = 88;
constexpr uint8_t PodiumLooktypeEx = 89;
constexpr uint8_t ItemShader = 101;
constexpr uint8_t CreatureShader = 102;
constexpr uint8_t CreatureAttachedEffects = 103;
constexpr uint8_t CountU16 = 104;
constexpr uint8_t ContainerKinds = 106;
constexpr uint8_t DecoKitItems = 112;
constexpr uint8_t ItemTooltip = 117;
constexpr uint8_t OutfitExtensions = 118;
constexpr uint8_t CreaturePaperdolls = 128;
// Stands outside the numeric order of the list; its place has no effect, only the number counts.
constexpr uint8_t Mounts = 12;

} // namespace ReaderFeature
