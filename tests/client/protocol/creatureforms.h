// The server's side of the creature wire form, written field by field at the client version and
// features the game holds, for the tests that read creatures from the wire; the outfit inside it is
// the form every message family shares.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/game/game.h"
#include "client/protocol/readerfeatures.h"
#include "support/thingwirewriters.h"
#include "support/wirewriter.h"

namespace sessiontest {

// The look the forms carry unless a test names another: the creature catalogues of these tests hold it.
inline constexpr uint16_t kCreatureFormLook = 5;

using thingwire::OutfitForm;
using thingwire::writeOutfit;
static_assert(OutfitForm{}.lookType == kCreatureFormLook, "the creature catalogues hold the shared outfit's look");

struct CreatureForm
{
    uint16_t tag = 97;
    uint32_t removeId = 0;
    uint32_t id = 0x10000001;
    uint8_t kind = 0;
    uint32_t masterId = 0;
    std::string name = "Rat";
    uint8_t type = 0; // field 12
    OutfitForm outfit;
    uint8_t icons = 2;
    uint8_t paperdolls = 1;
    std::vector<uint16_t> effects = {7, 8};
    uint8_t direction = 2;
};

inline void writeCreature(WireWriter& w, const CreatureForm& c)
{
    const uint16_t client = g_game.getClientVersion();
    using namespace ReaderFeature;
    const auto on = [](uint8_t f) { return g_game.getFeature(f); };
    w.u16(c.tag);
    if (c.tag == 99) {
        w.u32(c.id).u8(c.direction);
        if (client >= 953)
            w.u8(1);
        return;
    }
    if (c.tag == 97) {
        w.u32(c.removeId).u32(c.id);
        if (client >= 910)
            w.u8(c.kind);
        if (client >= 1281 && c.kind == 3)
            w.u32(c.masterId);
        w.string(c.name);
    } else {
        w.u32(c.id);
    }
    w.u8(80).u8(c.direction);
    writeOutfit(w, c.outfit, true);
    w.u8(3).u8(215).u16(220);
    if (client >= 1281) {
        w.u8(c.icons);
        for (uint8_t i = 0; i < c.icons; ++i) {
            w.u8(i + 1).u8(1).u16(5);
            if (client >= 1530)
                w.u8(0);
        }
    }
    if (client >= 1530)
        w.u8(0);
    w.u8(1).u8(2);
    if (c.tag == 97 && on(CreatureEmblems))
        w.u8(1);
    const uint8_t type = on(ThingMarks) ? c.type : 0;
    if (on(ThingMarks))
        w.u8(type);
    if (client >= 1281 && type == 3)
        w.u32(c.masterId);
    if (client >= 1281 && type == 0)
        w.u8(4);
    if (on(CreatureIcons))
        w.u8(2);
    if (on(ThingMarks)) {
        w.u8(255);
        if (client < 1281)
            w.u16(0);
    }
    if (client >= 1281)
        w.u8(0);
    if (client >= 854)
        w.u8(1);
    if (on(CreaturePaperdolls)) {
        w.u8(c.paperdolls);
        for (uint8_t i = 0; i < c.paperdolls; ++i)
            w.u16(9).u8(255).u8(0).u8(0).u8(0).u8(0).u8(0).string("");
    }
    if (on(CreatureShader))
        w.string("outline");
    if (on(CreatureAttachedEffects)) {
        w.u8(static_cast<uint8_t>(c.effects.size()));
        for (uint16_t id : c.effects)
            w.u16(id);
    }
}

} // namespace sessiontest
