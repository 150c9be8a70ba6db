// The records of clickable text spans: a span of a widget's text and its rectangles on screen.
#pragma once

#include <cstddef>
#include <string>

#include "core/rect.h"

struct TextEvent
{
    std::string text;
    // Byte indexes into the widget text, end exclusive.
    std::size_t start = 0;
    std::size_t end = 0;
    bool noUnderline = false;
};

// One line's part of a span, in screen coordinates.
struct TextEventRegion
{
    Rect rect;
    std::string text;
};
