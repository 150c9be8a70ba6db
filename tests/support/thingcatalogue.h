// Plain thing types for the tests that read things from the wire: the catalogue holds only what a
// test's cases name, so an id past it is the unknown id a hostile server sends.
#pragma once

#include <cstdint>
#include <memory>

#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"

// Ids 0 to last of one category of g_things, unmarked, in place of what the category held; the
// caller marks the few its cases need.
inline ThingTypeList& fillThingTypes(ThingCategory category, uint16_t last)
{
    ThingTypeList& types = g_things.editThingTypes(category);
    types.clear();
    for (uint16_t id = 0; id <= last; ++id) {
        auto type = std::make_shared<ThingType>();
        type->setIdentity(id, category);
        types.push_back(type);
    }
    return types;
}
