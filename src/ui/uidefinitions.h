// The small enumerations of the widget tree: anchor edges, widget state bits, focus values and the
// CSS-like values every widget carries for the HTML layout.
#pragma once

#include <cstdint>
#include <string>

#include "text/alignment.h"

namespace Fw {

enum AnchorEdge : uint8_t
{
    AnchorNone = 0,
    AnchorTop = 1,
    AnchorBottom = 2,
    AnchorLeft = 3,
    AnchorRight = 4,
    AnchorVerticalCenter = 5,
    AnchorHorizontalCenter = 6,
};

enum WidgetState : int32_t
{
    InvalidState = -1,
    DefaultState = 0,
    ActiveState = 1,
    FocusState = 2,
    HoverState = 4,
    PressedState = 8,
    DisabledState = 16,
    CheckedState = 32,
    OnState = 64,
    FirstState = 128,
    MiddleState = 256,
    LastState = 512,
    AlternateState = 1024,
    DraggingState = 2048,
    HiddenState = 4096,
    MobileState = 8192,
};

enum FocusReason : uint8_t
{
    MouseFocusReason = 0,
    KeyboardFocusReason = 1,
    ActiveFocusReason = 2,
};

enum AutoFocusPolicy : uint8_t
{
    AutoFocusNone = 0,
    AutoFocusFirst = 1,
    AutoFocusLast = 2,
};

// The anchor edge a style or script word names: letter case and white space do not matter; an
// unknown word is none.
AnchorEdge translateAnchorEdge(std::string text);
// The alignment a style word names ("topLeft", "center", ...): letter case and white space do not
// matter; an unknown word is none.
AlignmentFlag translateAlignment(std::string text);
// "first" or "last", lower-cased and trimmed; any other word is none.
AutoFocusPolicy translateAutoFocusPolicy(std::string text);

} // namespace Fw

enum class DisplayType : uint8_t
{
    None = 0,
    Block = 1,
    Inline = 2,
    InlineBlock = 3,
    Flex = 4,
    InlineFlex = 5,
    Grid = 6,
    InlineGrid = 7,
    Table = 8,
    TableRowGroup = 9,
    TableHeaderGroup = 10,
    TableFooterGroup = 11,
    TableRow = 12,
    TableCell = 13,
    TableColumnGroup = 14,
    TableColumn = 15,
    TableCaption = 16,
    ListItem = 17,
    RunIn = 18,
    Contents = 19,
    Initial = 20,
    Inherit = 21,
};

enum class PositionType : uint8_t
{
    Static = 0,
    Absolute = 1,
    Relative = 2,
};

enum class OverflowType : uint8_t
{
    Visible = 0,
    Hidden = 1,
    Scroll = 2,
    Auto = 3,
    Clip = 4,
};

enum class SizeMode : uint8_t
{
    Auto = 0,
    FitContent = 1,
    Px = 2,
    Em = 3,
    Percent = 4,
};

// One axis's CSS size as the widget last received it.
struct SizeSpec
{
    SizeMode mode = SizeMode::Px;
    int32_t value = -1;
    int32_t resolved = -1;
    int32_t generation = 0;
    bool pending = false;
};

// What a table layout wrote to one axis of a part, and the part's own size it read before: while the
// rectangle still holds what was written, the next layout reads the own size, so a pass never takes
// its last output for new input. -1: nothing written.
struct TableSizeMemo
{
    int32_t own = -1;
    int32_t written = -1;
};

enum class FlexDirection : uint8_t
{
    Row = 0,
    RowReverse = 1,
    Column = 2,
    ColumnReverse = 3,
};

enum class FlexWrap : uint8_t
{
    NoWrap = 0,
    Wrap = 1,
    WrapReverse = 2,
};

enum class JustifyContent : uint8_t
{
    FlexStart = 0,
    FlexEnd = 1,
    Center = 2,
    SpaceBetween = 3,
    SpaceAround = 4,
    SpaceEvenly = 5,
};

enum class AlignItems : uint8_t
{
    Stretch = 0,
    FlexStart = 1,
    FlexEnd = 2,
    Center = 3,
    Baseline = 4,
};

enum class AlignContent : uint8_t
{
    Stretch = 0,
    FlexStart = 1,
    FlexEnd = 2,
    Center = 3,
    SpaceBetween = 4,
    SpaceAround = 5,
    SpaceEvenly = 6,
};

enum class AlignSelf : uint8_t
{
    Auto = 0,
    Stretch = 1,
    FlexStart = 2,
    FlexEnd = 3,
    Center = 4,
    Baseline = 5,
};

struct FlexBasis
{
    enum Type : uint8_t
    {
        Auto = 0,
        Length = 1,
        Percent = 2,
        Content = 3,
    };
    uint8_t type = Auto;
    float value = 0.0f;

    bool operator==(const FlexBasis&) const = default;
};

// A CSS length as a style key gave it: the unit (none while the key was never given) and the number.
struct CssLength
{
    enum Unit : uint8_t
    {
        Unset = 0,
        Px = 1,
        Em = 2,
        Percent = 3,
    };
    uint8_t unit = Unset;
    int32_t value = 0;

    bool operator==(const CssLength&) const = default;
};
