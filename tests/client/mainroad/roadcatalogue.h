// The catalogue the drawn session is played with: a ground item, the player's look and the monster's
// look, each one solid colour far from the others, made by the project's own dat and spr writers; and
// the probe of a drawn tile's colour. Header-only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "roadsession.h"
#include "roadwire.h"
#include "support/datwriter.h"
#include "support/glstage.h"
#include "support/sprwriter.h"

namespace mainroad {

constexpr glstage::Rgba kGroundColour{40, 170, 60, 255};
constexpr glstage::Rgba kPlayerColour{30, 60, 230, 255};
constexpr glstage::Rgba kMonsterColour{220, 40, 30, 255};

struct Catalogue
{
    std::string dat;
    std::string spr;
};

// Items start at 100 and the ground is the only one; each look has four facings, all one sprite.
inline Catalogue makeCatalogue(uint16_t version)
{
    testspr::SprWriter sprites;
    for (const glstage::Rgba& c : {kGroundColour, kPlayerColour, kMonsterColour})
        sprites.addSolid(0, 32 * 32, static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]),
                         static_cast<uint8_t>(c[2]));
    testdat::DatWriter dat(testdat::Layout{version});
    dat.header(kDatSignature, kGroundItem, kMonsterLook, 0, 0);
    dat.attr(0).u16(150); // ground, speed 150
    dat.endAttrs();
    testdat::Group ground;
    ground.firstId = 1;
    dat.groups({ground}, false);
    for (const uint32_t sprite : {2u, 3u}) {
        testdat::Group look;
        look.patternX = 4;
        look.ids = {sprite, sprite, sprite, sprite};
        dat.simpleType(look, true);
    }
    return {dat.bytes(), sprites.bytes()};
}

// The colour at the middle of the tile dx, dy away from the camera's, in a frame of the map drawn into
// (0, 0, 240, 176): tiles are 16 pixels on screen (the 480 x 352 frame buffer shown at half size) and
// the camera tile's middle is (120, 88).
inline ::testing::AssertionResult tileIs(int dx, int dy, const glstage::Rgba& expected, int tolerance = 6)
{
    return glstage::near(glstage::readPixel(120 + 16 * dx, 88 + 16 * dy), expected, tolerance, 3)
           << " on tile (" << dx << ", " << dy << ")";
}

} // namespace mainroad
