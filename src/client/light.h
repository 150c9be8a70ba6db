// The light a thing emits: how far it shines and its colour as an index into the 216-colour cube.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/typename.h"

struct Light
{
    uint8_t intensity = 0;
    uint8_t color = 215;

    bool operator==(const Light&) const = default;
};

// Declared a struct: cast errors name it so.
template<> struct stdext::display_as_struct<Light> : std::true_type {};
