// Selection of catalogue entries by their "type".
#include "client/things/catalogentries.h"

#include <string>

#include <nlohmann/json.hpp>

std::vector<const nlohmann::json*> catalogEntriesOfType(const nlohmann::json& catalogue, std::string_view type)
{
    // The pointers refer to elements inside the catalogue itself, so they stay usable only while
    // the caller keeps that document alive and does not modify it.
    std::vector<const nlohmann::json*> entries;
    for (const nlohmann::json& entry : catalogue) {
        if (entry.is_object() && !entry.contains("type"))
            continue;
        if (entry.at("type").get<std::string>() == type)
            entries.push_back(&entry);
    }
    return entries;
}
