// Words of style keys turned into enumeration values.
#include "ui/uidefinitions.h"

#include <array>
#include <string_view>
#include <utility>

#include "core/stringutils.h"

namespace {

constexpr std::array<std::pair<std::string_view, Fw::AnchorEdge>, 6> kAnchorEdgeWords{{
    {"top", Fw::AnchorTop},
    {"bottom", Fw::AnchorBottom},
    {"left", Fw::AnchorLeft},
    {"right", Fw::AnchorRight},
    {"verticalcenter", Fw::AnchorVerticalCenter},
    {"horizontalcenter", Fw::AnchorHorizontalCenter},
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
