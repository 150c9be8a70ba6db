// Walking the JSON catalogue "catalog-content" that the protobuf loaders share: the entries of one
// kind, read without operator[] (undefined for a missing key on a const document).
#pragma once

#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

// The entries whose "type" equals `type`, in catalogue order. An object without "type" is skipped; an
// entry that is not an object, or whose "type" is not a string, throws the JSON library's type error.
std::vector<const nlohmann::json*> catalogEntriesOfType(const nlohmann::json& catalogue, std::string_view type);
