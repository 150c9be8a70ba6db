// The game features that add keys to an outfit's script table, shared by its writer and its reader so
// both sides always agree on which keys a script sees.
#pragma once

#include <cstdint>

#include "client/client.h"

namespace outfitfeatures {

constexpr uint16_t kPlayerAddons = 44;
constexpr uint16_t kPlayerMounts = 12;
constexpr uint16_t kFamiliars = 123;
constexpr uint16_t kWingsAurasEffectsShaders = 118;

// False while no game session is installed.
inline bool has(uint16_t feature)
{
    const GameService* game = g_client.getGame();
    return game && game->getFeature(feature);
}

} // namespace outfitfeatures
