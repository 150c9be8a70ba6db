// Prey messages: a prey slot in each of its states, the slot's free rerolls and time left, and the
// reroll prices. No prey state is kept here: each message is read whole and handed to the scripts,
// which know what its values mean. The slot messages test the client version, the prices the
// protocol version.
#include "client/protocol/protocolgame.h"

#include <string>
#include <vector>

#include "client/game/game.h"
#include "client/game/gamefeatures.h"
#include "client/script/worldvalues.h"
#include "client/world/outfit.h"
#include "net/inputmessage.h"
#include "script/luainterface.h"
#include "client/script/preymarketevents.h"

namespace {

constexpr uint16_t kClientWideRerollTrailer = 1150;
constexpr uint16_t kProtocolRerollPriceBytes = 1230;
// The feature that also drops the four trailing fields of the reroll prices.
constexpr uint8_t kFeatureShortRerollPrices = 134;

enum PreyState : uint8_t
{
    PreyLocked = 0,
    PreyInactive = 1,
    PreyActive = 2,
    PreySelection = 3,
    PreySelectionChangeMonster = 4,
    PreyListSelection = 5,
    PreyWildcardSelection = 6,
};

// The free-reroll value and the byte after it that end every slot state.
struct RerollTrailer
{
    uint32_t value = 0;
    uint8_t byte = 0;
};

RerollTrailer getRerollTrailer(InputMessage& msg)
{
    RerollTrailer trailer;
    if (g_game.getClientVersion() >= kClientWideRerollTrailer) {
        trailer.value = msg.getU32();
        trailer.byte = msg.getU8();
    } else {
        trailer.value = msg.getU16();
    }
    return trailer;
}

struct SlotTriple
{
    uint8_t first = 0;
    uint16_t second = 0;
    uint8_t third = 0;
};

SlotTriple getSlotTriple(InputMessage& msg)
{
    SlotTriple triple;
    triple.first = msg.getU8();
    triple.second = msg.getU16();
    triple.third = msg.getU8();
    return triple;
}

std::vector<uint16_t> getRaceList(InputMessage& msg)
{
    std::vector<uint16_t> races;
    const uint16_t count = msg.getU16();
    for (uint16_t i = 0; i < count; ++i)
        races.push_back(msg.getU16());
    return races;
}

} // namespace

void ProtocolGame::parsePreyFreeRerolls(InputMessage& msg)
{
    // The table sends this form here only without the dropped-rerolls feature; a script calling it
    // with the feature set still reads that form.
    if (g_game.getFeature(Vsk::GameDroppedPreyRerolls)) {
        skipOpcodeE6(msg);
        return;
    }
    const uint8_t slot = msg.getU8();
    const uint16_t value = msg.getU16();
    gameevents::onPreyFreeRerolls(slot, value);
}

void ProtocolGame::parsePreyTimeLeft(InputMessage& msg)
{
    const uint8_t slot = msg.getU8();
    const uint16_t value = msg.getU16();
    gameevents::onPreyTimeLeft(slot, value);
}

void ProtocolGame::parsePreyData(InputMessage& msg)
{
    const uint8_t slot = msg.getU8();
    const uint8_t state = msg.getU8();
    switch (state) {
        case PreyLocked: {
            const uint8_t lockedState = msg.getU8();
            const RerollTrailer trailer = getRerollTrailer(msg);
            gameevents::onPreyLocked(slot, lockedState, trailer.value, trailer.byte);
            break;
        }
        case PreyInactive: {
            const RerollTrailer trailer = getRerollTrailer(msg);
            gameevents::onPreyInactive(slot, trailer.value, trailer.byte);
            break;
        }
        case PreyActive: {
            const std::string name = msg.getString();
            const Outfit outfit = getOutfit(msg, false);
            const SlotTriple triple = getSlotTriple(msg);
            const uint16_t activeValue = msg.getU16();
            const RerollTrailer trailer = getRerollTrailer(msg);
            gameevents::onPreyActive(slot, name, outfit, triple.first, triple.second, triple.third, activeValue,
                                 trailer.value, trailer.byte);
            break;
        }
        case PreySelection:
        case PreySelectionChangeMonster: {
            const SlotTriple triple = state == PreySelectionChangeMonster ? getSlotTriple(msg) : SlotTriple{};
            std::vector<std::string> names;
            std::vector<Outfit> outfits;
            const uint8_t count = msg.getU8();
            for (uint8_t i = 0; i < count; ++i) {
                names.push_back(msg.getString());
                outfits.push_back(getOutfit(msg, false));
            }
            const RerollTrailer trailer = getRerollTrailer(msg);
            if (state == PreySelection)
                gameevents::onPreySelection(slot, names, outfits, trailer.value, trailer.byte);
            else
                gameevents::onPreySelectionChangeMonster(slot, names, outfits, triple.first, triple.second,
                      triple.third, trailer.value, trailer.byte);
            break;
        }
        case PreyListSelection:
        case PreyWildcardSelection: {
            if (state == PreyWildcardSelection)
                getSlotTriple(msg);
            const std::vector<uint16_t> races = getRaceList(msg);
            const RerollTrailer trailer = getRerollTrailer(msg);
            if (state == PreyListSelection)
                gameevents::onPreyListSelection(slot, races, trailer.value, trailer.byte);
            else
                gameevents::onPreyWildcardSelection(slot, races, trailer.value, trailer.byte);
            break;
        }
        default:
            // A state this client does not know: what follows is left to the dispatcher.
            break;
    }
}

void ProtocolGame::parsePreyRerollPrice(InputMessage& msg)
{
    const uint32_t price = msg.getU32();
    uint8_t firstPriceByte = 0;
    uint8_t secondPriceByte = 0;
    if (g_game.getProtocolVersion() >= kProtocolRerollPriceBytes) {
        firstPriceByte = msg.getU8();
        secondPriceByte = msg.getU8();
        if (!g_game.getFeature(kFeatureShortRerollPrices)) {
            msg.getU32();
            msg.getU32();
            msg.getU8();
            msg.getU8();
        }
    }
    gameevents::onPreyRerollPrice(price, firstPriceByte, secondPriceByte);
}
