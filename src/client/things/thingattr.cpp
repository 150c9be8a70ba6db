// Texts of the thing categories in messages.
#include "client/things/thingattr.h"

std::string_view thingCategoryName(uint8_t category)
{
    static constexpr std::string_view kNames[] = {"item", "creature", "effect", "missile"};
    return category < std::size(kNames) ? kNames[category] : "unknown";
}
