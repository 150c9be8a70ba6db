// The test side's writers of the item and outfit wire forms, shaped by the session's client version
// and features and, for items, by the item type in the catalogue: every message family writes these
// forms the same way. The values written are fixed; the forms say which of them the reader keeps.
#pragma once

#include <cstdint>

#include "client/game/game.h"
#include "client/protocol/readerfeatures.h"
#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "support/wirewriter.h"

namespace thingwire {

struct OutfitForm
{
    uint16_t lookType = 5;
    uint16_t lookTypeEx = 0;
    uint16_t mount = 0;
};

// Colours 1 to 4 and addons 3; with mountBlock the mount and the outfit extensions as the outfit
// window and the creature form carry them.
inline void writeOutfit(WireWriter& w, const OutfitForm& o, bool mountBlock)
{
    using namespace ReaderFeature;
    const uint16_t client = g_game.getClientVersion();
    if (g_game.getFeature(LooktypeU16))
        w.u16(o.lookType);
    else
        w.u8(static_cast<uint8_t>(o.lookType));
    if (o.lookType != 0) {
        w.u8(1).u8(2).u8(3).u8(4);
        if (g_game.getFeature(PlayerAddons))
            w.u8(3);
    } else {
        w.u16(o.lookTypeEx);
    }
    if (g_game.getFeature(Mounts) && mountBlock) {
        w.u16(o.mount);
        if (client >= 1281 && o.mount != 0)
            w.u8(1).u8(2).u8(3).u8(4);
    }
    if (g_game.getFeature(OutfitExtensions) && mountBlock)
        w.u16(1).u16(2).u16(3).string("glow");
}

struct ItemForm
{
    uint16_t id = 100;
    uint8_t containerKind = 0;
    uint16_t podiumLook = 0;
    uint16_t podiumMount = 0;
    // For stackable, fluid, splash and chargeable types.
    uint16_t count = 7;
    // The item look of a podium whose outfit look is 0.
    uint16_t podiumLookEx = 100;
};

// The item's fields after its id, as its type in g_things asks for them.
inline void writeItem(WireWriter& w, const ItemForm& it)
{
    using namespace ReaderFeature;
    const uint16_t client = g_game.getClientVersion();
    const auto on = [](uint8_t f) { return g_game.getFeature(f); };
    const ThingTypePtr& type = g_things.getThingType(it.id, ThingCategoryItem);
    w.u16(it.id);
    if (client < 1281 && on(ThingMarks))
        w.u8(0);
    if (type->isStackable() || type->isFluidContainer() || type->isSplash() || type->isChargeable()) {
        if (on(CountU16))
            w.u16(it.count);
        else
            w.u8(static_cast<uint8_t>(it.count));
    }
    if (on(ItemAnimationPhase) && type->getAnimationPhases() > 1)
        w.u8(0);
    if (type->isContainer()) {
        if (on(ContainerKinds)) {
            w.u8(it.containerKind);
            const bool third = client >= 1332;
            switch (it.containerKind) {
            case 1: case 2: case 8: w.u32(1); break;
            case 3: w.u32(1).u32(2); break;
            case 9: w.u32(1); if (third) w.u32(2); break;
            case 11: w.u32(1).u32(2); if (third) w.u32(3); break;
            default: break;
            }
        } else {
            if (on(ContainerTypes))
                w.u8(1).u32(5);
            if (on(ContainerQuickLoot))
                w.u8(1).u32(6);
        }
    }
    if (on(ItemPodium) && type->isPodium()) {
        w.u16(it.podiumLook);
        if (it.podiumLook != 0)
            w.u8(1).u8(2).u8(3).u8(4).u8(0);
        else if (on(PodiumLooktypeEx))
            w.u16(it.podiumLookEx);
        w.u16(it.podiumMount);
        if (it.podiumMount != 0)
            w.u8(1).u8(2).u8(3).u8(4);
        w.u8(1).u8(1);
    }
    if (on(ItemTier) && type->getClassification() != 0)
        w.u8(3);
    if (on(ExpiringItems) && type->hasExpire())
        w.u32(60).u8(0);
    if (on(WearOutItems) && type->hasWearOut())
        w.u32(12).u8(0);
    if (on(DecoKitItems) && type->hasAttribute(ThingAttrDecoKit))
        w.u16(9);
    if (on(ItemShader))
        w.string("shine");
    if (on(ItemTooltip))
        w.string("a tip");
}

} // namespace thingwire
