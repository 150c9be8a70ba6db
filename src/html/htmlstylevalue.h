// One CSS property value in a node's style maps, with where it came from.
#pragma once

#include <cstdint>
#include <string>

struct HtmlStyleValue
{
    std::string value;
    // The HTML id of the widget whose node passed the value down; empty when declared for the node.
    std::string sourceId;
    bool important = false;
    // Where the declaration that gave the value stands among every declaration of the sheets a
    // build applies, in their order, from 1: a value a later declaration passed down outlasts the
    // own declaration of a node that a fragment brings after it, as it does in a build of the whole
    // page. An inline value passes down after every sheet (kInlineOrder); 0 when no sheet gave it.
    uint32_t order = 0;
};

constexpr uint32_t kInlineOrder = UINT32_MAX;
