// The graph widget's frame: the points and labels rebuilt from the values when they changed, the
// polylines, the hover markers and boxes pushed apart, the title and the outlined value labels.
#include <algorithm>
#include <cmath>
#include <limits>

#include "graphics/drawpoolmanager.h"
#include "graphics/painter.h"
#include "platform/platformwindow.h"
#include "ui/uigraph.h"

namespace {

// Turns the stored series into draw actions on the foreground pass. drawSelf first lets
// updateGraphs refill points and labels if m_needsUpdate is set and the padding has an area, then
// drawChart records in painting order: polylines, hover lines, dots, info boxes, title, labels.
// Hover geometry is cached in each Graph: updateHover refills it when the pointer reaches another
// sample, and layoutInfoBoxes then places the boxes again from savedInfoBox. updateHover needs at
// least one value and a positive width, which showsHover and the padding check in drawChart
// ensure.
constexpr float kInvisible = 0.003f;
constexpr float kQuarterTurnBack = -1.5707964f;
const Color kLightGrey(192, 192, 192, 255);
const Color kLabelDiagonalShadow(0, 0, 0, 200);
const Color kLabelEdgeShadow(0, 0, 0, 150);
constexpr Point kDiagonalOffsets[] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
constexpr Point kEdgeOffsets[] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
// The labels of a graph without values.
const std::string kEmptyMinLabel = "0";
const std::string kEmptyMaxLabel = "1";
const std::string kEmptyAverageLabel = "0.5";

// Toward zero, saturating: values near the ends of int become floats that an int cannot hold.
int toInt(double value)
{
    // The negated test also holds for NaN, which compares false with everything, so NaN reaches
    // the isnan branch and gives 0 instead of an undefined cast.
    if (!(value > static_cast<double>(std::numeric_limits<int>::min())))
        return std::isnan(value) ? 0 : std::numeric_limits<int>::min();
    // A series value of 2147483647 arrives from float as 2147483648.0; this test saturates it
    // before the cast could overflow.
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

// Overlapping in both axes, edges inclusive; an empty rectangle meets nothing.
bool meets(const Rect& a, const Rect& b)
{
    // Rows 0 to 21 and 21 to 42 share a row and count as overlapping; 0 to 21 and 22 to 43 do not.
    return a.isValid() && b.isValid() && a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() &&
           b.top() <= a.bottom();
}

// Main thread: one connected strip of the points, converted into a buffer reused between frames.
void drawPolyline(const std::vector<Point>& points, int width, const Color& color)
{
    // clear keeps the capacity, so frames of similar size allocate nothing. Being static, the
    // buffer is shared by all calls, which ties this function to one thread.
    static std::vector<float> vertices;
    vertices.clear();
    vertices.reserve(points.size() * 2);
    for (const Point& p : points) {
        vertices.push_back(static_cast<float>(p.x));
        vertices.push_back(static_cast<float>(p.y));
    }
    if (!g_painter)
        return;
    g_painter->setColor(color);
    // GL refuses widths below 1 with an error; scripts may set any int.
    g_painter->drawLine(vertices.data(), static_cast<int>(points.size()), static_cast<float>(std::max(width, 1)));
}

} // namespace

bool UIGraph::showsHover(const Graph& graph) const
{
    // The check for values is a precondition of updateHover, which dereferences the smallest and
    // largest element and clamps to n - 1.
    return graph.visible && m_showInfo && hasState(Fw::HoverState) && !graph.values.empty();
}

void UIGraph::updateGraphs(const Rect& padding)
{
    // Returning here also protects the m_graphs.front() further down.
    if (m_graphs.empty()) {
        m_minLabel = kEmptyMinLabel;
        m_maxLabel = kEmptyMaxLabel;
        m_averageLabel = kEmptyAverageLabel;
        return;
    }
    const int left = padding.left();
    const int top = padding.top();
    const float width = static_cast<float>(padding.width());
    const float height = static_cast<float>(padding.height());
    bool anyValues = false;
    for (Graph& graph : m_graphs) {
        // Cleared before the empty check, so a series that lost its values does not keep its old
        // polyline.
        graph.points.clear();
        const size_t n = graph.values.size();
        if (n == 0)
            continue;
        const auto [lowest, highest] = std::minmax_element(graph.values.begin(), graph.values.end());
        const float min = static_cast<float>(*lowest);
        const float max = static_cast<float>(*highest);
        // n values span n - 1 gaps: five values across 100 pixels stand 25 apart. The lower bound
        // of 1 keeps a single value from dividing by zero and puts it at the left edge.
        const float step = width / static_cast<float>(std::max<size_t>(n - 1, 1));
        // Each series is scaled to its own range. The subtraction is done in float because the
        // int32_t difference of two extremes could overflow. With top 10, height 50 and values
        // from 0 to 10, a 5 lands at 10 + 50 - 0.5 * 50 = 35. A flat series has v - min = 0
        // throughout, so it lies along the bottom.
        const float scale = max == min ? 1.0f : 1.0f / (max - min);
        graph.points.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            const float v = static_cast<float>(graph.values[i]);
            graph.points.emplace_back(toInt(static_cast<float>(i) * step + static_cast<float>(left)),
                                      toInt(static_cast<float>(top) + height - (v - min) * scale * height));
        }
        // Each series with values overwrites both labels, so the last such series decides them,
        // while the average below is taken from the first graph.
        m_minLabel = formatValue(toInt(min));
        m_maxLabel = formatValue(toInt(max));
        anyValues = true;
    }
    if (!anyValues) {
        m_minLabel = kEmptyMinLabel;
        m_maxLabel = kEmptyMaxLabel;
    }
    const Graph& first = m_graphs.front();
    if (first.values.empty()) {
        m_averageLabel = kEmptyAverageLabel;
    } else {
        // Summing in float avoids integer overflow; toInt then drops the fraction, so 1 and 2
        // average to 1.
        float sum = 0.0f;
        for (const int32_t v : first.values)
            sum += static_cast<float>(v);
        m_averageLabel = formatValue(toInt(sum / static_cast<float>(first.values.size())));
    }
}

namespace {

// The text area and the swatch follow their box up and down.
void recentre(UIGraph::Graph& graph)
{
    // Needed after every vertical move of infoBox, since the text area and the swatch hold
    // absolute coordinates of their own.
    const int middle = graph.infoBox.verticalCenter();
    graph.infoTextArea.moveVerticalCenter(middle);
    graph.colorSwatch.moveVerticalCenter(middle);
}

} // namespace

bool UIGraph::updateHover(Graph& graph, const Rect& padding)
{
    const int left = padding.left();
    const int top = padding.top();
    const int width = padding.width();
    const int height = padding.height();
    const size_t n = graph.values.size();
    const float step = static_cast<float>(width) / static_cast<float>(std::max<size_t>(n - 1, 1));
    const float pointerX = static_cast<float>(g_window.getMousePosition().x);
    // Adding 0.5 before the cast picks the nearest sample. With left 10 and step 25, a pointer at
    // 70 gives 2.4 + 0.5 and so index 2, one at 75 gives 2.6 + 0.5 and so index 3. The clamp
    // covers a pointer over the padding outside the chart.
    const int64_t wanted = static_cast<int64_t>(std::trunc((pointerX - static_cast<float>(left)) / step + 0.5f));
    const int index = static_cast<int>(std::clamp<int64_t>(wanted, 0, static_cast<int64_t>(n) - 1));
    // While the index stays the same, the text and geometry stay as they are. The initial -1 never
    // equals a clamped index, so the first hover always builds them.
    if (index == graph.hoveredIndex)
        return false;

    graph.hoveredIndex = index;
    const int32_t v = graph.values[static_cast<size_t>(index)];
    const float x = static_cast<float>(index) * step + static_cast<float>(left);
    graph.infoLine = Rect::fromCoords(toInt(x), top, toInt(x), padding.bottom());
    graph.infoText = graph.infoLabel + formatValue(v);

    const auto [lowest, highest] = std::minmax_element(graph.values.begin(), graph.values.end());
    const float min = static_cast<float>(*lowest);
    const float max = static_cast<float>(*highest);
    const float range = max == min ? 1.0f : max - min;
    // The same mapping as in updateGraphs, so the dot sits on the polyline.
    const float y = static_cast<float>(top) + static_cast<float>(height) -
                    (static_cast<float>(v) - min) / range * static_cast<float>(height);

    Size textSize(0, 0);
    if (const BitmapFontPtr& font = getFontPtr()) {
        std::vector<Point> positions;
        font->calculateGlyphsPositions(graph.infoText, Fw::AlignTopLeft, positions, &textSize);
    }
    const int w = textSize.width();
    const int h = textSize.height();

    // Coordinates are inclusive, so the box is h + 8 rows high and centred on the sample: with h =
    // 14 and y = 100 it runs from 89 to 110.
    const int boxTop = toInt(y - static_cast<float>(h + 8) * 0.5f);
    const int boxBottom = boxTop + h + 7;
    int boxLeft = 0;
    int boxRight = 0;
    // The box goes right of the hover line in the left half of the chart and left of it otherwise,
    // towards the roomier side.
    if (x < static_cast<float>(left + (width - 1) / 2)) {
        boxLeft = toInt(x + 10.0f);
        boxRight = boxLeft + w + 23;
    } else {
        boxRight = toInt(x - 10.0f);
        boxLeft = boxRight - w - 23;
    }
    graph.infoBox = Rect::fromCoords(boxLeft, boxTop, boxRight, boxBottom);
    // Only the horizontal place is final here; recentre sets the vertical one. The text starts 20
    // pixels right of boxLeft, which leaves room for the swatch.
    graph.infoTextArea = Rect::fromCoords(boxRight - w - 3, 0, boxRight - 4, h - 1);
    // Gives the swatch the same gap at the left as above and below: with h = 14 the box has 22
    // rows and the gap is (21 - 9) / 2 = 6.
    const int swatchLeft = toInt(boxLeft + (static_cast<double>(boxBottom - boxTop) - 9.0) * 0.5);
    graph.colorSwatch = Rect(swatchLeft, 0, 10, 10);
    recentre(graph);
    graph.pointDot = Rect(toInt(x - 3.0f), toInt(y - 3.0f), 5, 5);
    graph.dotOutline = Rect(graph.pointDot.left() - 1, graph.pointDot.top() - 1, 7, 7);
    // Keeps the unpushed position, so that repeated layouts do not add up their shifts.
    graph.savedInfoBox = graph.infoBox;
    return true;
}

void UIGraph::layoutInfoBoxes(const Rect& padding)
{
    // A slot stays empty until its graph is placed, so a box gives way only to those of earlier
    // graphs.
    std::vector<Rect> slots(m_graphs.size());
    const auto moveTop = [](Graph& graph, int newTop) {
        graph.infoBox.moveTop(newTop);
        recentre(graph);
    };
    const auto moveBottom = [](Graph& graph, int newBottom) {
        graph.infoBox.moveBottom(newBottom);
        recentre(graph);
    };
    for (size_t i = 0; i < m_graphs.size(); ++i) {
        Graph& graph = m_graphs[i];
        // Only the boxes shown this frame take part: a hidden series' old box must not push others.
        if (!showsHover(graph))
            continue;
        graph.infoBox = graph.savedInfoBox;
        recentre(graph);
        // Tries above the slot first, then below it, held to the padding after each move. With
        // padding top 0, a slot at 20 to 41 and a box at 30 to 51, the box goes up to -3 to 18, is
        // held at 0 to 21, still meets the slot and ends at 43 to 64.
        for (size_t j = 0; j < slots.size(); ++j) {
            if (j == i)
                continue;
            const Rect& slot = slots[j];
            if (meets(graph.infoBox, slot))
                moveBottom(graph, slot.top() - 2);
            if (graph.infoBox.top() < padding.top())
                moveTop(graph, padding.top());
            if (meets(graph.infoBox, slot))
                moveTop(graph, slot.bottom() + 2);
            if (graph.infoBox.bottom() > padding.bottom())
                moveBottom(graph, padding.bottom());
        }
        slots[i] = graph.infoBox;
    }
}

void UIGraph::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolType::FOREGROUND)
        return;
    const Rect& rect = drawnRect();
    if (getBackgroundColor().aF() > kInvisible)
        drawBackground(rect);
    drawImage(rect);

    // Paddings wider than the widget leave no area: the points would divide by it.
    const Rect padding = getPaddingRect();
    const bool hasArea = padding.width() > 0 && padding.height() > 0;
    // Without an area the flag stays set, so the rebuild waits for a frame that has one.
    if (m_needsUpdate && rect.isValid() && hasArea) {
        updateGraphs(padding);
        m_needsUpdate = false;
    }
    if (!m_graphs.empty())
        drawChart(hasArea ? padding : Rect());

    drawBorder(rect);
    drawIcon(rect);
    drawText(rect);
}

void UIGraph::drawChart(const Rect& padding)
{
    for (const Graph& graph : m_graphs)
        if (graph.visible)
            g_drawPool.addAction([points = graph.points, width = graph.lineWidth, color = graph.lineColor] {
                drawPolyline(points, width, color);
            });

    if (padding.isValid()) {
        bool rebuilt = false;
        for (Graph& graph : m_graphs) {
            if (!showsHover(graph))
                continue;
            // The call stands left of the || so that it runs for every hovered graph; the other
            // way round, the first rebuild would skip the rest.
            rebuilt = updateHover(graph, padding) || rebuilt;
            const std::vector<Point> line{graph.infoLine.topLeft(), graph.infoLine.bottomLeft()};
            g_drawPool.addAction([line, color = graph.infoLineColor] { drawPolyline(line, 1, color); });
        }
        if (rebuilt)
            layoutInfoBoxes(padding);

        // A separate pass from the boxes, so that every box covers the dots of all series.
        for (const Graph& graph : m_graphs) {
            if (!showsHover(graph))
                continue;
            g_drawPool.addFilledRect(graph.dotOutline, Color::white);
            g_drawPool.addFilledRect(graph.pointDot, graph.lineColor);
        }
        const BitmapFontPtr& font = getFontPtr();
        for (const Graph& graph : m_graphs) {
            if (!showsHover(graph))
                continue;
            g_drawPool.addFilledRect(graph.infoBox, graph.textBackground);
            g_drawPool.addFilledRect(graph.colorSwatch, graph.lineColor);
            if (font)
                font->calculateDrawTextCoords(graph.infoText, graph.infoTextArea, kLightGrey, Fw::AlignLeftCenter);
        }
    }

    // Without a usable area the title and labels still take their anchors from the raw padding
    // rectangle.
    const Rect area = padding.isValid() ? padding : getPaddingRect();
    if (!m_title.empty())
        if (const BitmapFontPtr& font = getFontPtr())
            font->calculateDrawTextCoords(m_title, area, kLightGrey, Fw::AlignTopCenter);
    if (m_showLabels) {
        const int x = area.left() - 10;
        drawLabel(m_maxLabel, Point(x, area.top()));
        drawLabel(m_minLabel, Point(x, area.bottom()));
        drawLabel(m_averageLabel, Point(x, area.top() + (area.bottom() - area.top()) / 2));
    }
}

void UIGraph::drawLabel(const std::string& label, const Point& anchor)
{
    const BitmapFontPtr& font = getFontPtr();
    if (!font)
        return;
    // The rotation must be popped again below, or it would apply to what is drawn next; the font
    // check therefore returns before the push.
    g_drawPool.pushTransformMatrix();
    g_drawPool.rotate(anchor, kQuarterTurnBack);
    // 100 by 16 pixels around the anchor, which the quarter turn makes 16 wide and 100 high.
    const Rect box = Rect::fromCoords(anchor.x - 50, anchor.y - 8, anchor.x + 49, anchor.y + 7);
    // Eight shifted dark copies form the outline; the light text has to come last to lie on top.
    for (const Point& offset : kDiagonalOffsets)
        font->calculateDrawTextCoords(label, box.translated(offset), kLabelDiagonalShadow, Fw::AlignCenter);
    for (const Point& offset : kEdgeOffsets)
        font->calculateDrawTextCoords(label, box.translated(offset), kLabelEdgeShadow, Fw::AlignCenter);
    font->calculateDrawTextCoords(label, box, kLightGrey, Fw::AlignCenter);
    g_drawPool.popTransformMatrix();
}
