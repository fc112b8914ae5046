#pragma once
// A cell area divided into a regular grid on which lines are drawn along the right and
// bottom edges of chosen rectangular ranges of grid cells, and the table cell that holds
// one such view over its whole area.

#include <memory>
#include <string>
#include <vector>

#include "CCustomBaseTableViewCell.h"
#include "NSRange.h"
#include "UIColor.h"
#include "UIView.h"

struct SSplitGuid {
    unsigned row = 0;
    unsigned col = 0;
};

// One range of grid cells and which of its edges to draw.
class CSplitGridData {
public:
    enum : int {
        kDrawNothing = 0x1,
        kDrawRight = 0x8,
        kDrawBottom = 0x10,
    };

    // The caller's index of the range; drawing does not use it.
    unsigned m_nIndex = 0;
    NSRange m_row{0, 0};
    NSRange m_col{0, 0};
    int m_nDrawtype = 0;
};

class CSplitGridView : public UIView {
public:
    explicit CSplitGridView(CGRect frame = CGRect{});

    std::string className() const override { return "CSplitGridView"; }

    // The line segments (pairs of end points) drawn for an area of the size; none for a
    // grid without rows or columns.
    std::vector<CGPoint> lineSegments(CGSize size) const;
    void drawRect(CGRect rect) override;

    // The owner marks the view for redrawing after changing these.
    SSplitGuid m_grid;
    // Drawn in order.
    std::vector<std::shared_ptr<CSplitGridData>> m_arData;
    std::shared_ptr<UIColor> m_boundscolor;
};

class CSplitGridTableViewCell : public CCustomBaseTableViewCell {
public:
    CSplitGridTableViewCell(UITableViewCellStyle style, SSplitGuid grid,
                            std::string reuseIdentifier = {});

    std::string className() const override { return "CSplitGridTableViewCell"; }

    // Appended to the ranges; drawn the next time the view is drawn.
    void addSplitGridData(std::shared_ptr<CSplitGridData> data);
    // The line colour of the split view.
    const std::shared_ptr<UIColor>& m_boundscolor() const { return m_split->m_boundscolor; }
    void setM_boundscolor(std::shared_ptr<UIColor> color);
    const std::shared_ptr<CSplitGridView>& splitView() const { return m_split; }

    void layoutSubviews() override;

private:
    std::shared_ptr<CSplitGridView> m_split;
};
