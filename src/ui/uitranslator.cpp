// Words of style keys turned into enumeration values.
#include "ui/uidefinitions.h"

#include <array>
#include <string_view>
#include <utility>

#include "core/stringutils.h"

namespace {

// Words are compared whole, after the style text is lower-cased and its blanks erased, so an entry
// must be lower case without blanks or it can never match: "Vertical Center" finds
// "verticalcenter".
constexpr std::array<std::pair<std::string_view, Fw::AnchorEdge>, 6> kAnchorEdgeWords{{
    {"top", Fw::AnchorTop},
    {"bottom", Fw::AnchorBottom},
    {"left", Fw::AnchorLeft},
    {"right", Fw::AnchorRight},
    {"verticalcenter", Fw::AnchorVerticalCenter},
    {"horizontalcenter", Fw::AnchorHorizontalCenter},
}};

// A lone edge word centres on the other axis, so "left" gives AlignLeftCenter. Corner words put
// the vertical part first: "Top Left" matches, but "left top" falls through to AlignNone.
constexpr std::array<std::pair<std::string_view, Fw::AlignmentFlag>, 9> kAlignmentWords{{
    {"topleft", Fw::AlignTopLeft},
    {"topright", Fw::AlignTopRight},
    {"bottomleft", Fw::AlignBottomLeft},
    {"bottomright", Fw::AlignBottomRight},
    {"left", Fw::AlignLeftCenter},
    {"right", Fw::AlignRightCenter},
    {"top", Fw::AlignTopCenter},
    {"bottom", Fw::AlignBottomCenter},
    {"center", Fw::AlignCenter},
}};

} // namespace

Fw::AnchorEdge Fw::translateAnchorEdge(std::string text)
{
    stdext::toLowerCase(text);
    stdext::eraseWhiteSpace(text);
    for (const auto& [word, edge] : kAnchorEdgeWords)
        if (text == word)
            return edge;
    return AnchorNone;
}

Fw::AlignmentFlag Fw::translateAlignment(std::string text)
{
    stdext::toLowerCase(text);
    stdext::eraseWhiteSpace(text);
    for (const auto& [word, align] : kAlignmentWords)
        if (text == word)
            return align;
    return AlignNone;
}

Fw::AutoFocusPolicy Fw::translateAutoFocusPolicy(std::string text)
{
    stdext::toLowerCase(text);
    stdext::trimSpaces(text);
    if (text == "first")
        return AutoFocusFirst;
    if (text == "last")
        return AutoFocusLast;
    // Unknown or empty text ends here, and with this policy UIWidget::removeChild moves the focus
    // to no other child after removing the focused one.
    return AutoFocusNone;
}
