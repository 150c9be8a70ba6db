// The kinds of object an inspection request names. Kind 0 names an object by its position (its own
// request); the server answers requests by id for kinds 1, 3 and 4 only.
#pragma once

#include <cstdint>

namespace Vsk {

enum InspectObjectTypes : uint8_t
{
    InspectObjectAtPosition = 0,
    InspectObjectKind1 = 1,
    InspectObjectKind2 = 2,
    InspectObjectKind3 = 3,
    InspectObjectKind4 = 4,
};

} // namespace Vsk
