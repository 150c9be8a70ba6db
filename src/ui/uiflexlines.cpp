// The arithmetic of flex lines: breaking, growing, shrinking and spreading, in double precision.
//
// Thread ownership: plain values of one layout run, on the thread that runs it.
#include "ui/uiflexlines.h"

#include <algorithm>

namespace flexlayout {

// Lines are half-open index ranges into one item vector, so the items stay put and each step edits
// them in place. breakLines cuts the ranges, growLine and shrinkLine adjust each item's main size,
// and justify turns leftover space into an offset and a spacing, from which placeMain writes the
// positions. alignLines does the same across the lines. Nothing is kept between calls, so sizes
// must be final before positions are computed.
double usedMain(const std::vector<FlexItem>& items, const FlexLine& line, double gap)
{
    double used = 0;
    for (size_t i = line.begin; i < line.end; ++i)
        used += items[i].outer() + (i + 1 < line.end ? gap : 0.0);
    return used;
}

// Reads finalCross through outerCross, so that field must be filled in beforehand. A negative
// outer size counts as zero.
void measureLineCross(const std::vector<FlexItem>& items, FlexLine& line)
{
    line.cross = 0;
    for (size_t i = line.begin; i < line.end; ++i)
        line.cross = std::max(line.cross, items[i].outerCross());
}

double sumLinesCross(const std::vector<FlexLine>& lines, double gap)
{
    double total = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        total += lines[i].cross + (i + 1 < lines.size() ? gap : 0.0);
    return total;
}

// Each pass shares the space left among unfrozen items by grow factor. With 100 free, two items of
// 50 and grow 1, and a maximum of 60 on the first, pass one adds 10 and 50; pass two gives the
// remaining 40 to the second, ending at 60 and 140.
void growLine(std::vector<FlexItem>& items, const FlexLine& line, double free)
{
    if (free <= kFlexEpsilon)
        return;
    std::vector<bool> frozen(line.end - line.begin, false);
    bool again = true;
    while (again) {
        again = false;
        double sumGrow = 0;
        for (size_t i = line.begin; i < line.end; ++i)
            if (!frozen[i - line.begin])
                sumGrow += items[i].grow;
        if (sumGrow <= 0)
            return;
        const double ratio = free / sumGrow;
        bool froze = false;
        for (size_t i = line.begin; i < line.end; ++i) {
            if (frozen[i - line.begin])
                continue;
            FlexItem& item = items[i];
            double add = item.grow * ratio;
            // A maximum of zero or less means no limit.
            const double cap = item.maxMain > 0 ? item.maxMain : kUnbounded;
            if (item.main + add > cap) {
                // Negative when the item already exceeds its maximum; the excess then goes back
                // into the free space.
                add = cap - item.main;
                item.main = cap;
                frozen[i - line.begin] = true;
                froze = true;
            } else {
                item.main += add;
            }
            free -= add;
            if (free <= kFlexEpsilon)
                break;
        }
        // Another pass needs a newly frozen item, which bounds the loop by the item count.
        again = froze && free > kFlexEpsilon;
    }
}

void shrinkLine(std::vector<FlexItem>& items, const FlexLine& line, double need)
{
    if (need <= kFlexEpsilon)
        return;
    std::vector<bool> frozen(line.end - line.begin, false);
    bool again = true;
    while (again) {
        again = false;
        double sumScaled = 0;
        // Weights use the basis, not the current size, so they stay the same from pass to pass.
        // Bases 100 and 200 with shrink 1 give up 20 and 40 of a need of 60.
        for (size_t i = line.begin; i < line.end; ++i)
            if (!frozen[i - line.begin])
                sumScaled += items[i].shrink * items[i].basis;
        if (sumScaled <= 0)
            return;
        const double ratio = need / sumScaled;
        bool froze = false;
        for (size_t i = line.begin; i < line.end; ++i) {
            if (frozen[i - line.begin])
                continue;
            FlexItem& item = items[i];
            double sub = item.shrink * item.basis * ratio;
            if (item.main - sub < item.minMain) {
                // Negative for an item below its minimum: raising it adds to what the others must
                // give up.
                sub = item.main - item.minMain;
                item.main = item.minMain;
                frozen[i - line.begin] = true;
                froze = true;
            } else {
                item.main -= sub;
            }
            need -= sub;
            if (need <= kFlexEpsilon)
                break;
        }
        again = froze && need > kFlexEpsilon;
    }
}

Distribution justify(JustifyContent justifyContent, double remaining, size_t count, double gap)
{
    // Only the space-sharing modes clamp overflow to zero; FlexEnd and Center use the raw value,
    // so a negative remainder yields a negative offset.
    const double positive = std::max(0.0, remaining);
    const double n = double(count);
    switch (justifyContent) {
    case JustifyContent::FlexEnd: return {remaining, gap};
    case JustifyContent::Center: return {remaining * 0.5, gap};
    // A single item has no interval to divide by. Three items with 60 remaining and a gap of 10
    // are spaced 40 apart.
    case JustifyContent::SpaceBetween: return {0, count >= 2 ? positive / (n - 1) + gap : gap};
    case JustifyContent::SpaceAround: {
        const double spacing = count > 0 ? positive / n + gap : gap;
        return {spacing * 0.5, spacing};
    }
    case JustifyContent::SpaceEvenly: {
        const double spacing = positive / (n + 1) + gap;
        return {spacing, spacing};
    }
    default: return {0, gap};
    }
}

Distribution alignLines(AlignContent alignContent, double free, std::vector<FlexLine>& lines, double gap)
{
    const double positive = std::max(0.0, free);
    const double count = double(lines.size());
    switch (alignContent) {
    case AlignContent::Stretch:
        // Every line gets an equal share whatever its size, so cross totals summed earlier are
        // outdated afterwards.
        if (!lines.empty() && positive > 0)
            for (FlexLine& line : lines)
                line.cross += positive / count;
        return {0, gap};
    case AlignContent::FlexEnd: return {free, gap};
    case AlignContent::Center: return {free * 0.5, gap};
    case AlignContent::SpaceBetween: return {0, lines.size() >= 2 ? gap + positive / (count - 1) : gap};
    case AlignContent::SpaceAround: {
        if (lines.empty())
            return {0, gap};
        const double spacing = positive / count + gap;
        return {spacing * 0.5, spacing};
    }
    case AlignContent::SpaceEvenly: {
        const double spacing = positive / (count + 1) + gap;
        return {spacing, spacing};
    }
    default: return {0, gap};
    }
}


std::vector<FlexLine> breakLines(const std::vector<FlexItem>& items, bool wrapping, double innerMain, double gap)
{
    std::vector<FlexLine> lines;
    FlexLine line;
    double used = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const double outer = items[i].outer();
        // A line's first item is never wrapped, so an oversized item gets a line of its own and no
        // line is empty.
        if (wrapping && line.end > line.begin && innerMain > 0) {
            used += gap;
            // At a width of 100, a total of 100.4 stays and 101 wraps.
            if (used + outer - kWrapTolerance > innerMain) {
                lines.push_back(line);
                line = FlexLine{i, i};
                used = 0;
            }
        }
        line.end = i + 1;
        used += outer;
    }
    if (line.end > line.begin)
        lines.push_back(line);
    for (FlexLine& each : lines)
        measureLineCross(items, each);
    return lines;
}

void placeMain(std::vector<FlexItem>& items, const FlexLine& line, const Distribution& place, bool reverse)
{
    // Reverse placement needs lineMain set first, as breakLines leaves it at zero.
    double cursor = reverse ? line.lineMain - place.offset : place.offset;
    for (size_t i = line.begin; i < line.end; ++i) {
        FlexItem& item = items[i];
        const double spacing = i + 1 < line.end ? place.spacing : 0.0;
        if (reverse) {
            // Reversed, the start margin lies on the far side. From 200, a start margin of 5 and a
            // size of 50 put the item at 145.
            cursor -= item.marginMainStart + item.main;
            item.mainPos = cursor;
            cursor -= item.marginMainEnd + spacing;
        } else {
            cursor += item.marginMainStart;
            item.mainPos = cursor;
            cursor += item.main + item.marginMainEnd + spacing;
        }
    }
}

} // namespace flexlayout
