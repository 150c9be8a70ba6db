// The lists of the outfit window, one tuple per choice in the server's order; scripts receive each
// list as an array of arrays of the tuple's values.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

// Id, name, addons, mode.
using OutfitChoiceList = std::vector<std::tuple<uint16_t, std::string, uint8_t, uint8_t>>;
// Id, name, mode.
using MountChoiceList = std::vector<std::tuple<uint16_t, std::string, uint8_t>>;
// Id and name: familiars, wings, auras, effects and shaders.
using AppearanceChoiceList = std::vector<std::tuple<uint16_t, std::string>>;
