// The named reverb presets scripts choose from, as OpenAL publishes them.
#pragma once

#include <cstddef>
#include <string_view>

#include <AL/efx-presets.h>

// Read from any thread: the table is constant.
namespace reverb {

// The preset of that exact (case-sensitive) name, or null.
const EFXEAXREVERBPROPERTIES* findPreset(std::string_view name);
std::size_t presetCount();
// Names in table order; empty past the end.
std::string_view presetName(std::size_t index);

} // namespace reverb
