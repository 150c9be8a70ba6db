// The recorder's text of a keyed script table, built from its fields in any order: the recorder
// lists keys sorted, so expectations can name the fields as the record declares them.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace recordtext {

using Fields = std::vector<std::pair<std::string, std::string>>;

inline std::string keyed(Fields fields)
{
    std::sort(fields.begin(), fields.end());
    std::string text = "{";
    for (size_t i = 0; i < fields.size(); ++i)
        text += (i ? "," : "") + fields[i].first + "=" + fields[i].second;
    return text + "}";
}

inline std::string array(const std::vector<std::string>& values)
{
    std::string text = "{";
    for (size_t i = 0; i < values.size(); ++i)
        text += (i ? "," : "") + values[i];
    return text + "}";
}

} // namespace recordtext
