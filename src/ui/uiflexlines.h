// The arithmetic of flex lines: the items as the layout measured them, broken into lines, grown
// or shrunk along the main axis and spread along both axes. No widget is touched here.
//
// Thread ownership: plain values of one layout run, on the thread that runs it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "ui/uiwidget.h"

namespace flexlayout {

inline constexpr double kUnbounded = std::numeric_limits<double>::max();
// Free space or overflow at or below this is left as it is.
inline constexpr double kFlexEpsilon = 0.1;
// An item overflowing its line by less than this still fits on it.
inline constexpr double kWrapTolerance = 0.5;

struct FlexItem
{
    // Held for the whole run: the rectangle handlers may drop every other owner.
    UIWidgetPtr widget;
    uint64_t index = 0;
    int32_t order = 0;
    float grow = 0.0f;
    float shrink = 1.0f;
    FlexBasis basisSpec;
    AlignSelf alignSelf = AlignSelf::Auto;
    double basis = 0;
    double main = 0;
    double minMain = 0;
    double maxMain = kUnbounded;
    double cross = 0;
    double minCross = 0;
    double maxCross = kUnbounded;
    double marginMainStart = 0;
    double marginMainEnd = 0;
    double marginCrossStart = 0;
    double marginCrossEnd = 0;
    bool autoMainStart = false;
    bool autoMainEnd = false;
    double natural = 0;
    double mainPos = 0;
    double crossPos = 0;
    double finalCross = 0;
    bool crossAuto = true;
    bool widthChanged = false;
    bool rectChanged = false;

    double outer() const { return marginMainStart + main + marginMainEnd; }
    double outerCross() const { return marginCrossStart + finalCross + marginCrossEnd; }
    bool live() const { return widget && !widget->isDestroyed(); }
};

// A run of consecutive items of the sorted list.
struct FlexLine
{
    size_t begin = 0;
    size_t end = 0;
    double cross = 0;
    double usedMain = 0;
    double lineMain = 0;
};

struct Distribution
{
    double offset = 0;
    double spacing = 0;
};

// The items' outer sizes along the main axis with the gaps between them.
double usedMain(const std::vector<FlexItem>& items, const FlexLine& line, double gap);
// The largest outer cross size of the line's items.
void measureLineCross(const std::vector<FlexItem>& items, FlexLine& line);
// The lines' cross sizes with the gaps between them.
double sumLinesCross(const std::vector<FlexLine>& lines, double gap);
// Consecutive runs of the sorted items; one line unless wrapping into a positive main size.
std::vector<FlexLine> breakLines(const std::vector<FlexItem>& items, bool wrapping, double innerMain, double gap);
// Hands free space to the growing items, freezing those that reach their maximum.
void growLine(std::vector<FlexItem>& items, const FlexLine& line, double free);
// Takes an overflow back in proportion to shrink × basis, freezing items at their minimum.
void shrinkLine(std::vector<FlexItem>& items, const FlexLine& line, double need);
Distribution justify(JustifyContent justifyContent, double remaining, size_t count, double gap);
// Stretching grows the lines themselves; the other values place them.
Distribution alignLines(AlignContent alignContent, double free, std::vector<FlexLine>& lines, double gap);
// The items' main positions along their line, from its end for the reverse directions.
void placeMain(std::vector<FlexItem>& items, const FlexLine& line, const Distribution& place, bool reverse);

} // namespace flexlayout
