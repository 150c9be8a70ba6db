// The graph widget's series: creation, values with their capacity and thinning, the per-graph
// setters with their index checks, and the short value texts.
#include "ui/uigraph.h"

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/logger.h"

namespace {

// Shown after an addValue of a graph that does not exist, one line each below the warning.
constexpr std::string_view kAddValueUsage[] = {"    if graph:getGraphsCount() == 0 then",
                                               "        graph:createGraph()",
                                               "        graph:setLineWidth(1, 1)",
                                               "        graph:setLineColor(1, \"#FF0000\")",
                                               "    end",
                                               "    graph:addValue(1,value)"};

} // namespace

UIGraph::~UIGraph() = default;

UIGraph::Graph* UIGraph::graphAt(size_t index, std::string_view operation)
{
    if (index >= 1 && index <= m_graphs.size())
        return &m_graphs[index - 1];
    const std::string message =
        fmt::format("[UIGraph::{} ({})] Graph of index {} out of bounds.", operation, getId(), index);
    if (operation != "addValue") {
        g_logger.warning(message);
        return nullptr;
    }
    // The usage keeps its lines; the widget's id stays inside the first.
    std::vector<std::string> lines{message + " Use:"};
    lines.insert(lines.end(), std::begin(kAddValueUsage), std::end(kAddValueUsage));
    g_logger.logLines(Fw::LogWarning, lines);
    return nullptr;
}

void UIGraph::clear()
{
    m_graphs.clear();
    m_needsUpdate = true;
}

size_t UIGraph::createGraph()
{
    m_graphs.emplace_back();
    return m_graphs.size();
}

void UIGraph::addValue(size_t index, int32_t value, bool ignoreSmallValues)
{
    Graph* graph = graphAt(index, "addValue");
    if (!graph)
        return;
    // Every call trims to the capacity, a thinned value too: a smaller capacity set since the last
    // kept value holds from the next call on, whatever that value is.
    const auto trim = [this, graph] {
        if (graph->values.size() <= m_capacity)
            return;
        while (graph->values.size() > m_capacity)
            graph->values.pop_front();
        m_needsUpdate = true;
    };
    if (ignoreSmallValues) {
        if (!graph->values.empty() && graph->values.back() <= 2 && value <= 2 && ++m_smallValueRun <= kSmallValueRun) {
            trim();
            return;
        }
        m_smallValueRun = 0;
    }
    graph->values.push_back(value);
    trim();
    m_needsUpdate = true;
}

void UIGraph::setCapacity(int32_t capacity)
{
    // Widened with its sign: a negative capacity is beyond any count and never trims.
    m_capacity = static_cast<uint64_t>(static_cast<int64_t>(capacity));
    m_needsUpdate = true;
}

void UIGraph::setLineWidth(size_t index, int32_t width)
{
    if (Graph* graph = graphAt(index, "setLineWidth")) {
        graph->lineWidth = width;
        m_needsUpdate = true;
    }
}

void UIGraph::setLineColor(size_t index, const Color& color)
{
    if (Graph* graph = graphAt(index, "setLineColor"))
        graph->lineColor = color;
}

void UIGraph::setInfoText(size_t index, const std::string& label)
{
    if (Graph* graph = graphAt(index, "setInfoText"))
        graph->infoLabel = label;
}

void UIGraph::setInfoLineColor(size_t index, const Color& color)
{
    if (Graph* graph = graphAt(index, "setInfoLineColor"))
        graph->infoLineColor = color;
}

void UIGraph::setTextBackground(size_t index, const Color& color)
{
    if (Graph* graph = graphAt(index, "setTextBackground"))
        graph->textBackground = color;
}

void UIGraph::setGraphVisible(size_t index, bool visible)
{
    if (Graph* graph = graphAt(index, "setGraphVisible"))
        graph->visible = visible;
}

void UIGraph::onGeometryChange(const Rect& oldRect, const Rect& newRect)
{
    UIWidget::onGeometryChange(oldRect, newRect);
    m_needsUpdate = true;
}

void UIGraph::onLayoutUpdate()
{
    UIWidget::onLayoutUpdate();
    m_needsUpdate = true;
}

void UIGraph::onVisibilityChange(bool visible)
{
    UIWidget::onVisibilityChange(visible);
    m_needsUpdate = visible;
}

std::string UIGraph::formatValue(int32_t value)
{
    // In 64 bits, as the magnitude of the smallest int does not fit an int.
    const uint64_t magnitude = value < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(value)) : static_cast<uint64_t>(value);
    const std::string_view sign = value < 0 ? "-" : "";
    if (magnitude < 1000)
        return fmt::format("{}{}", sign, magnitude);
    // Whole units are told apart by the integer itself: the single-precision quotient of a whole
    // number of thousands is not always whole (3000 x 0.001f is 3.0000002).
    if (magnitude < 1000000) {
        if (magnitude % 1000 == 0)
            return fmt::format("{}{}K", sign, magnitude / 1000);
        return fmt::format("{}{:.1f}K", sign, static_cast<float>(magnitude) * 0.001f);
    }
    // A whole number of millions by the integer, as the single-precision quotient of one above 100
    // may fall short (1,077,000,000 x 0.000001f is 1076.99994); otherwise by the quotient, so that a
    // value within a float's step of a whole one (50,000,001) prints as that whole number too.
    if (magnitude % 1000000 == 0)
        return fmt::format("{}{}KK", sign, magnitude / 1000000);
    const float b = static_cast<float>(magnitude) * 0.000001f;
    if (b >= 100.0f || b == std::trunc(b))
        return fmt::format("{}{}KK", sign, static_cast<int64_t>(b));
    return fmt::format("{}{:.1f}KK", sign, b);
}
