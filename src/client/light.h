// The light a thing emits: how far it shines and its colour as an index into the 216-colour cube.
#pragma once

#include <cstdint>

struct Light
{
    uint8_t intensity = 0;
    uint8_t color = 215;

    bool operator==(const Light&) const = default;
};
