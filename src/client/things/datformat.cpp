// The per-version translation of stored dat attribute codes, and the layout of the current session.
#include "client/things/datformat.h"

#include <array>

#include "client/client.h"
#include "client/things/thingattr.h"

namespace {

// Stored codes of client versions 740 to 754 whose meaning moved; the others stay.
constexpr std::array<uint8_t, 256> kCodes740 = [] {
    std::array<uint8_t, 256> codes{};
    // Starting from the identity lets codes without an assignment below, such as 21 and 29 to 255,
    // pass through unchanged.
    for (int c = 0; c < 256; ++c)
        codes[c] = static_cast<uint8_t>(c);
    for (int c = 1; c <= 4; ++c)
        codes[c] = static_cast<uint8_t>(c + 1);
    codes[5] = ThingAttrMultiUse;
    codes[6] = ThingAttrForceUse;
    // Stored 7 becomes 8 and stored 15 becomes 16; from 16 on, the codes follow no single shift
    // and are set one by one.
    for (int c = 7; c <= 15; ++c)
        codes[c] = static_cast<uint8_t>(c + 1);
    codes[16] = ThingAttrLight;
    codes[17] = ThingAttrFloorChange;
    codes[18] = ThingAttrFullGround;
    codes[19] = ThingAttrElevation;
    codes[20] = ThingAttrDisplacement;
    codes[22] = ThingAttrMinimapColor;
    codes[23] = ThingAttrRotateable;
    codes[24] = ThingAttrLyingCorpse;
    codes[25] = ThingAttrHangable;
    codes[26] = ThingAttrHookSouth;
    codes[27] = ThingAttrHookEast;
    codes[28] = ThingAttrAnimateAlways;
    return codes;
}();

} // namespace

uint8_t translateDatAttribute(uint8_t stored, uint16_t clientVersion)
{
    // Each threshold is only a lower bound, so the tests must run from newest to oldest: version
    // 800 fails the first two and stops at the Chargeable branch.
    if (clientVersion >= kDatVersionUsable) {
        if (stored == 16)
            return ThingAttrIgnored;
        if (stored == 254)
            return ThingAttrUsable;
        if (stored == 35)
            return ThingAttrDefaultAction;
        // Code 16 is an extra one here, so later codes move down by one: 17 gives 16. The
        // exceptions must come first, or 35 would give 34 and 254 would give 253.
        return stored > 16 ? static_cast<uint8_t>(stored - 1) : stored;
    }
    if (clientVersion >= kDatVersionPlain)
        return stored;
    if (clientVersion >= kDatVersionChargeable) {
        if (stored == 8)
            return ThingAttrChargeable;
        // Same idea around code 8: stored 9 gives 8, while 7 stays 7.
        return stored > 8 ? static_cast<uint8_t>(stored - 1) : stored;
    }
    if (clientVersion >= kDatVersionPatternZ)
        return stored == 23 ? static_cast<uint8_t>(ThingAttrFloorChange) : stored;
    if (clientVersion >= kDatVersionOldTable)
        return kCodes740[stored];
    // Versions below 740 land here, including the 0 of a default DatFormat.
    return stored;
}

DatFormat DatFormat::current()
{
    DatFormat format;
    if (const GameService* game = g_client.getGame()) {
        format.clientVersion = game->getClientVersion();
        format.spriteIds32 = game->getFeature(kFeatureSpriteIds32);
        format.frameAnimators = game->getFeature(kFeatureFrameAnimators);
        format.frameGroups = game->getFeature(kFeatureFrameGroups);
        format.signedDisplacement = game->getFeature(kFeatureSignedDisplacement);
    }
    return format;
}
