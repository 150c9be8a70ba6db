// The box layouts: the visible children stacked top-down (or bottom-up) or left-to-right (or
// right-to-left), the cross axis filled or, for fixed-size children, aligned; optionally the parent is
// resized to fit what was stacked.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/uilayout.h"

class UIBoxLayout : public UILayout
{
public:
    explicit UIBoxLayout(UIWidgetPtr parentWidget) : UILayout(std::move(parentWidget)) {}

    void applyStyle(const QXMLNodePtr& styleNode) override;
    void addWidget(const UIWidgetPtr& widget) override { (void)widget; updateLater(); }
    void removeWidget(const UIWidgetPtr& widget) override { (void)widget; updateLater(); }
    bool isUIBoxLayout() const override { return true; }

    // Stored in 8 bits: a spacing of 200 becomes -56, as scripts and styles have always seen it.
    void setSpacing(int spacing)
    {
        m_spacing = static_cast<int8_t>(spacing);
        update();
    }
    void setFitChildren(bool fitChildren)
    {
        m_fitChildren = fitChildren;
        update();
    }
    int getSpacing() const { return m_spacing; }
    bool isFitChildren() const { return m_fitChildren; }

protected:
    bool coalescesUpdates() const override { return true; }
    // Resizes the parent along the stacking axis to the extent, later: never inside the pass that
    // measured it, so the parent's own parent layout is not re-entered from here.
    void fitParentLater(int extent, bool vertical);

    bool m_fitChildren = false;
    int8_t m_spacing = 0;
};

class UIVerticalLayout : public UIBoxLayout
{
public:
    explicit UIVerticalLayout(UIWidgetPtr parentWidget) : UIBoxLayout(std::move(parentWidget)) {}
    static std::shared_ptr<UIVerticalLayout> create(const UIWidgetPtr& parentWidget)
    {
        return std::make_shared<UIVerticalLayout>(parentWidget);
    }

    void applyStyle(const QXMLNodePtr& styleNode) override;
    bool isUIVerticalLayout() const override { return true; }

    void setAlignBottom(bool alignBottom)
    {
        m_alignBottom = alignBottom;
        update();
    }
    bool isAlignBottom() const { return m_alignBottom; }

protected:
    bool internalUpdate() override;

private:
    bool m_alignBottom = false;
};

class UIHorizontalLayout : public UIBoxLayout
{
public:
    explicit UIHorizontalLayout(UIWidgetPtr parentWidget) : UIBoxLayout(std::move(parentWidget)) {}
    static std::shared_ptr<UIHorizontalLayout> create(const UIWidgetPtr& parentWidget)
    {
        return std::make_shared<UIHorizontalLayout>(parentWidget);
    }

    void applyStyle(const QXMLNodePtr& styleNode) override;
    bool isUIHorizontalLayout() const override { return true; }

    void setAlignRight(bool alignRight)
    {
        m_alignRight = alignRight;
        update();
    }
    bool isAlignRight() const { return m_alignRight; }

protected:
    bool internalUpdate() override;

private:
    bool m_alignRight = false;
};

using UIBoxLayoutPtr = std::shared_ptr<UIBoxLayout>;
using UIVerticalLayoutPtr = std::shared_ptr<UIVerticalLayout>;
using UIHorizontalLayoutPtr = std::shared_ptr<UIHorizontalLayout>;

// The cells of one HTML table row take their column widths in order, less their own paddings (never
// below 0); children of other displays use no column, and cells past the last column keep theirs.
void applyTableRowCellWidths(UIWidget& row, const std::vector<int64_t>& columnWidths);
