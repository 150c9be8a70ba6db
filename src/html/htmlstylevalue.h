// One CSS property value in a node's style maps, with where it came from.
#pragma once

#include <string>

struct HtmlStyleValue
{
    std::string value;
    // The HTML id of the widget whose node passed the value down; empty when declared for the node.
    std::string sourceId;
    bool important = false;
};
