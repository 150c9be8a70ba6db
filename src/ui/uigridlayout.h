// The grid layout: the visible children in equal cells, row by row, with a fixed number of columns or
// (flow) as many as the parent's width holds.
#pragma once

#include <cstdint>
#include <memory>

#include "core/size.h"
#include "ui/uilayout.h"

class UIGridLayout : public UILayout
{
public:
    explicit UIGridLayout(UIWidgetPtr parentWidget) : UILayout(std::move(parentWidget)) {}
    static std::shared_ptr<UIGridLayout> create(const UIWidgetPtr& parentWidget)
    {
        return std::make_shared<UIGridLayout>(parentWidget);
    }

    void applyStyle(const QXMLNodePtr& styleNode) override;
    void addWidget(const UIWidgetPtr& widget) override { (void)widget; updateLater(); }
    void removeWidget(const UIWidgetPtr& widget) override { (void)widget; updateLater(); }
    bool isUIGridLayout() const override { return true; }

    // Each stores the value (the counts and the spacing in their narrow widths) and runs update.
    void setCellSize(const Size& size);
    void setCellWidth(int width);
    void setCellHeight(int height);
    void setCellSpacing(int spacing);
    void setNumColumns(int columns);
    void setNumLines(int lines);
    void setAutoSpacing(bool autoSpacing);
    void setFitChildren(bool fitChildren);
    void setFlow(bool flow);

    const Size& getCellSize() const { return m_cellSize; }
    int getCellSpacing() const { return m_cellSpacing; }
    // With flow on, the pass computes these: an owed pass runs first.
    int getNumColumns() const
    {
        const_cast<UIGridLayout*>(this)->updateIfPending();
        return m_numColumns;
    }
    int getNumLines() const
    {
        const_cast<UIGridLayout*>(this)->updateIfPending();
        return m_numLines;
    }
    bool isAutoSpacing() const { return m_autoSpacing; }
    bool isFitChildren() const { return m_fitChildren; }
    bool isFlow() const { return m_flow; }

protected:
    bool coalescesUpdates() const override { return true; }
    bool internalUpdate() override;

private:
    Size m_cellSize{16, 16};
    uint8_t m_cellSpacing = 0;
    uint8_t m_numColumns = 1;
    uint16_t m_numLines = 0;
    bool m_autoSpacing = false;
    bool m_fitChildren = false;
    bool m_flow = false;
};

using UIGridLayoutPtr = std::shared_ptr<UIGridLayout>;
