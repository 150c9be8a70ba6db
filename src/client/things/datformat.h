// How a dat catalogue is laid out for the client version and game features in use: the version picks
// the meaning of the stored attribute codes, the features switch optional fields on.
#pragma once

#include <cstdint>

// Client versions at which the dat layout changes.
inline constexpr uint16_t kDatVersionOldTable = 740;   // the code table of 740 to 754
inline constexpr uint16_t kDatVersionPatternZ = 755;   // pattern z and the displacement payload
inline constexpr uint16_t kDatVersionChargeable = 780; // code 8 becomes Chargeable
inline constexpr uint16_t kDatVersionPlain = 860;      // codes stored as they are meant
inline constexpr uint16_t kDatVersionUsable = 1000;    // codes 16, 35 and 254 move

// Game features that change the dat layout.
inline constexpr uint16_t kFeatureSpriteIds32 = 18;
inline constexpr uint16_t kFeatureFrameAnimators = 59;
inline constexpr uint16_t kFeatureFrameGroups = 71;
inline constexpr uint16_t kFeatureSignedDisplacement = 116;

struct DatFormat
{
    uint16_t clientVersion = 0;
    // Sprite ids are 32-bit (else 16-bit).
    bool spriteIds32 = false;
    // Groups with several phases carry an animator record.
    bool frameAnimators = false;
    // Creatures carry a group count and each group its type (idle or moving).
    bool frameGroups = false;
    // Displacements are signed 16-bit (else unsigned).
    bool signedDisplacement = false;

    // The layout the game session's client version and features give now (version 0 and no features
    // while no game is installed).
    static DatFormat current();
};

// The current attribute code of a code stored by a dat file of that client version.
uint8_t translateDatAttribute(uint8_t stored, uint16_t clientVersion);
