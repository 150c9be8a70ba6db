// A line chart for statistics that scripts feed: several bounded series of integers drawn as
// polylines scaled to the padding rectangle, with the largest, smallest and average value written
// down the left side, a title, and while hovered a marker and a labelled box per series.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/uiwidget.h"

class UIGraph;
using UIGraphPtr = std::shared_ptr<UIGraph>;

// Logic thread for every operation; drawSelf runs while the logic thread waits for the foreground
// pool's preparation. The draw actions it records run later on the main thread and own copies of the
// points they draw, never references into the graphs.
class UIGraph : public UIWidget
{
public:
    // One series and what its hover information was last laid out as.
    struct Graph
    {
        std::vector<Point> points;
        std::deque<int32_t> values;
        Rect infoLine{0, 0, 0, 0};
        Rect savedInfoBox;
        Rect infoTextArea;
        Rect infoBox;
        Rect colorSwatch{0, 0, 10, 10};
        Rect pointDot{0, 0, 5, 5};
        Rect dotOutline{0, 0, 7, 7};
        std::string infoText;
        std::string infoLabel = "Value: ";
        Color infoLineColor = Color::white;
        Color textBackground{0, 0, 0, 100};
        Color lineColor = Color::white;
        int lineWidth = 1;
        int hoveredIndex = -1;
        bool visible = true;
    };

    // How many values in a row of 2 or less a thinned series drops before it keeps one.
    static constexpr size_t kSmallValueRun = 10;

    UIGraph() = default;
    ~UIGraph() override;

    static UIGraphPtr create() { return std::make_shared<UIGraph>(); }

    void clear();
    // The new number of graphs, which is the new graph's 1-based index.
    size_t createGraph();
    size_t getGraphsCount() const { return m_graphs.size(); }
    // Graph indexes count from 1; one out of range only logs a warning.
    void addValue(size_t index, int32_t value, bool ignoreSmallValues = false);
    // Negative reads as "no limit"; the series are trimmed by their next addValue.
    void setCapacity(int32_t capacity);
    void setTitle(const std::string& title) { m_title = title; }
    void setShowLabels(bool show) { m_showLabels = show; }
    void setShowInfo(bool show) { m_showInfo = show; }
    void setLineWidth(size_t index, int32_t width);
    void setLineColor(size_t index, const Color& color);
    void setInfoText(size_t index, const std::string& label);
    void setInfoLineColor(size_t index, const Color& color);
    void setTextBackground(size_t index, const Color& color);
    void setGraphVisible(size_t index, bool visible);

    const std::vector<Graph>& getGraphs() const { return m_graphs; }
    uint64_t getCapacity() const { return m_capacity; }
    const std::string& getTitle() const { return m_title; }
    const std::string& getMinLabel() const { return m_minLabel; }
    const std::string& getMaxLabel() const { return m_maxLabel; }
    const std::string& getAverageLabel() const { return m_averageLabel; }
    bool isShowingLabels() const { return m_showLabels; }
    bool isShowingInfo() const { return m_showInfo; }
    bool needsUpdate() const { return m_needsUpdate; }

    // 999, 1.5K, 1000.0K, 2.5KK, 150KK: the short form of the labels and the info boxes.
    static std::string formatValue(int32_t value);

    void drawSelf(DrawPoolType drawPane) override;

protected:
    void onGeometryChange(const Rect& oldRect, const Rect& newRect) override;
    void onLayoutUpdate() override;
    void onVisibilityChange(bool visible) override;

private:
    // The graph of a 1-based index, or null after the operation's warning.
    Graph* graphAt(size_t index, std::string_view operation);
    // The points and the three labels from the values (only with a padding area).
    void updateGraphs(const Rect& padding);
    // Whether the graph shows hover information this frame.
    bool showsHover(const Graph& graph) const;
    // Rebuilds the graph's hover information when the pointer names another sample; true if it did.
    bool updateHover(Graph& graph, const Rect& padding);
    // Moves the boxes apart so that none overlaps another.
    void layoutInfoBoxes(const Rect& padding);
    void drawChart(const Rect& padding);
    void drawLabel(const std::string& label, const Point& anchor);

    std::string m_minLabel;
    std::string m_maxLabel;
    std::string m_averageLabel;
    std::string m_title;
    bool m_showLabels = true;
    bool m_showInfo = true;
    bool m_needsUpdate = false;
    uint64_t m_capacity = 100;
    uint64_t m_smallValueRun = 0;
    std::vector<Graph> m_graphs;
};
