// The reader of "style" and "layout" attribute texts.
#include <string>
#include <vector>

#include "core/stringutils.h"
#include "html/htmlnode.h"

void HtmlNode::parseInlineStyle(const std::string& text, std::map<std::string, std::string>& map)
{
    for (std::string piece : stdext::splitString(text, ";")) {
        stdext::trimSpaces(piece);
        const std::vector<std::string> parts = stdext::splitString(piece, ":");
        if (parts.size() < 2)
            continue;
        std::string name = parts[0];
        std::string value = parts[1];
        stdext::trimSpaces(name);
        stdext::trimSpaces(value);
        // A blank name or value ("a : : b") is as empty as a missing one.
        if (name.empty() || value.empty())
            continue;
        map[std::move(name)] = std::move(value);
    }
}
